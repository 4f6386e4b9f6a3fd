/*
 * Makes small bitmaps and JPEG byte vectors in memory, and reads facts back from a JPEG's header
 * for comparison. Both libjpeg encoders go through encodeRaw, which takes one callback for the
 * settings and one for the rows. The other JPEG makers patch the bytes of a finished file or write
 * the markers by hand, so their output can disagree with its own coded data. libjpeg's fatal
 * errors return by longjmp to the function that called it, which then gives back an empty vector
 * or default facts.
 */
#include "jpeg_fixtures.h"

#include <QFile>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace jpeg_fixtures {
namespace {

// `pub` must stay the first member: libjpeg keeps only a pointer to it, and jumpOut casts that
// pointer back to the whole struct.
struct ThrowingError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// libjpeg requires that error_exit does not return. The jump lands in the setjmp of readFacts or
// encodeRaw, whose frame is still live.
void jumpOut(j_common_ptr c) { std::longjmp(reinterpret_cast<ThrowingError*>(c->err)->jump, 1); }
void quiet(j_common_ptr) {}

}  // namespace

vorlux::Bitmap smoothBitmap(int width, int height) {
  vorlux::Bitmap bitmap;
  vorlux::Bitmap::create(width, height, bitmap);
  for (int y = 0; y < bitmap.height(); ++y) {
    uint8_t* row = bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      // Blue climbs from 0 to 255 across the row: at width 64, x = 32 gives 129 and x = 63 gives
      // 255. The max keeps a picture one pixel wide from dividing by zero.
      row[3 * x] = uint8_t(255 * x / std::max(1, width - 1));
      row[3 * x + 1] = uint8_t(255 * y / std::max(1, height - 1));
      // The sine keeps red between 28 and 228, so the cast to a byte cannot wrap.
      row[3 * x + 2] = uint8_t(128 + 100 * std::sin((x + y) / 40.0));
    }
  }
  return bitmap;
}

vorlux::Bitmap solidBitmap(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  vorlux::Bitmap bitmap;
  vorlux::Bitmap::create(width, height, bitmap);
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < width; ++x) {
      bitmap.row(y)[3 * x] = b;
      bitmap.row(y)[3 * x + 1] = g;
      bitmap.row(y)[3 * x + 2] = r;
    }
  return bitmap;
}

double meanError(const vorlux::Bitmap& a, const vorlux::Bitmap& b) {
  // A mismatch gives a huge error instead of a failure, so a check against a small tolerance
  // fails.
  if (a.width() != b.width() || a.height() != b.height() || a.isNull()) return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int i = 0; i < 3 * a.width(); ++i) sum += std::abs(a.row(y)[i] - b.row(y)[i]);
  return sum / (3.0 * a.width() * a.height());
}

JpegFacts readFacts(const std::vector<uint8_t>& jpeg) {
  JpegFacts facts;
  jpeg_decompress_struct cinfo{};
  ThrowingError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jumpOut;
  err.pub.output_message = quiet;
  // Set before the first libjpeg call that can fail. The zeroed cinfo lets the destroy call work
  // however far the setup got.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    // A fresh value, because locals changed after setjmp are indeterminate once longjmp returns
    // here.
    return JpegFacts{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  facts.ok = true;
  facts.width = int(cinfo.image_width);
  facts.height = int(cinfo.image_height);
  facts.components = cinfo.num_components;
  facts.hSamp = cinfo.comp_info[0].h_samp_factor;
  facts.vSamp = cinfo.comp_info[0].v_samp_factor;
  if (cinfo.num_components > 1) {
    facts.chromaHSamp = cinfo.comp_info[1].h_samp_factor;
    facts.chromaVSamp = cinfo.comp_info[1].v_samp_factor;
  }
  facts.progressive = cinfo.progressive_mode;
  // A table the header does not define has a null pointer, and its fact stays 0.
  if (cinfo.quant_tbl_ptrs[0]) facts.lumaQuant0 = cinfo.quant_tbl_ptrs[0]->quantval[0];
  if (cinfo.quant_tbl_ptrs[1]) facts.chromaQuant0 = cinfo.quant_tbl_ptrs[1]->quantval[0];
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

namespace {

// Encodes rows given by `rowAt` (components bytes per pixel) with libjpeg.
template <typename Setup, typename RowAt>
std::vector<uint8_t> encodeRaw(int width, int height, int components, J_COLOR_SPACE space,
                               Setup setup, RowAt rowAt) {
  jpeg_compress_struct cinfo{};
  ThrowingError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jumpOut;
  // Starting from null makes jpeg_mem_dest allocate the buffer itself. Destroying cinfo does not
  // release it, so it is freed here.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // The defaults depend on in_color_space, so they come after it, and before `setup`, whose
  // choices they would overwrite.
  jpeg_set_defaults(&cinfo);
  setup(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rowAt(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and stores the final `out` and `size`, so the copy has to
  // wait for it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<uint8_t> libjpegEncode(const vorlux::Bitmap& bitmap, const LibjpegOptions& o) {
  return encodeRaw(
      bitmap.width(), bitmap.height(), 3, JCS_EXT_BGR,
      [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, o.quality, TRUE);
        if (o.progressive) jpeg_simple_progression(&c);
        c.restart_interval = JDIMENSION(o.restartInterval);
        c.optimize_coding = o.optimize;
        // Only the first component changes; the chroma defaults stay 1 x 1, so 2 x 2 here means
        // 4:2:0 and 1 x 1 means 4:4:4.
        c.comp_info[0].h_samp_factor = o.hSamp;
        c.comp_info[0].v_samp_factor = o.vSamp;
      },
      [&](int y) { return bitmap.row(y); });
}

std::vector<uint8_t> cmykJpeg(int width, int height, uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  // Adobe's convention, which libjpeg's marker announces: stored values are inverted.
  std::vector<uint8_t> row(size_t(width) * 4);
  for (int x = 0; x < width; ++x) {
    row[4 * x] = uint8_t(255 - c);
    row[4 * x + 1] = uint8_t(255 - m);
    row[4 * x + 2] = uint8_t(255 - y);
    row[4 * x + 3] = uint8_t(255 - k);
  }
  return encodeRaw(
      width, height, 4, JCS_CMYK,
      [](jpeg_compress_struct& cinfo) { jpeg_set_quality(&cinfo, 95, TRUE); },
      [&](int) { return row.data(); });
}

std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, int orientation) {
  const uint8_t tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0,  // little-endian, IFD at 8
                          1,    0,                        // one entry
                          0x12, 0x01, 3,  0, 1, 0, 0, 0, uint8_t(orientation),
                          0,    0,    0,  0, 0, 0, 0};  // no next IFD
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
  // The length counts itself but not the marker: 10 + 26 bytes less 2 is 34, stored high byte
  // first as 00 22.
  const size_t length = app1.size() - 2;
  app1[2] = uint8_t(length >> 8);
  app1[3] = uint8_t(length);
  std::vector<uint8_t> out = jpeg;
  out.insert(out.begin() + 2, app1.begin(), app1.end());
  return out;
}

std::vector<uint8_t> withFrameSize(const std::vector<uint8_t>& jpeg, int width, int height) {
  std::vector<uint8_t> out = jpeg;
  // The size sits 5 bytes after the marker's 0xFF, past length and precision, height first: 300
  // becomes 01 2C. The first match is patched and the coded data stays as it was.
  for (size_t i = 2; i + 9 < out.size(); ++i) {
    if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC1 || out[i + 1] == 0xC2)) {
      out[i + 5] = uint8_t(height >> 8);
      out[i + 6] = uint8_t(height);
      out[i + 7] = uint8_t(width >> 8);
      out[i + 8] = uint8_t(width);
      return out;
    }
  }
  throw std::runtime_error("no frame header");
}

std::vector<uint8_t> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
             qint64(bytes.size());
}

std::vector<uint8_t> handMadeJpeg(int width, int height, uint8_t frameMarker, int scans,
                                  int codedBytes) {
  std::vector<uint8_t> f = {0xFF, 0xD8};
  auto segment = [&](uint8_t marker, std::vector<uint8_t> body) {
    const size_t length = body.size() + 2;
    f.insert(f.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    f.insert(f.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> table(65, 1);
  table[0] = 0;
  segment(0xDB, table);
  segment(frameMarker, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                        uint8_t(width), 1, 1, 0x11, 0});
  for (int tableClass : {0x00, 0x10}) {
    // One class byte, 16 counts by code length, then the symbol. The single code is a 0 bit.
    std::vector<uint8_t> codes(18, 0);
    codes[0] = uint8_t(tableClass), codes[1] = 1;  // one code of one bit, for symbol 0
    segment(0xC4, codes);
  }
  const bool progressive = frameMarker == 0xC2 || frameMarker == 0xCA;
  for (int i = 0; i < scans; ++i) {
    // The first scan codes the DC levels, the others the AC ones over again.
    if (i == 0)
      segment(0xDA, {1, 1, 0x00, 0, uint8_t(progressive ? 0 : 63), 0});
    else
      segment(0xDA, {1, 1, 0x00, 1, 63, 0});
    // Zero bits decode as valid codes: a baseline block takes two, so one byte covers four blocks.
    // With no 0xFF among them, no byte stuffing is needed.
    f.insert(f.end(), size_t(codedBytes), 0);
  }
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

}  // namespace jpeg_fixtures
