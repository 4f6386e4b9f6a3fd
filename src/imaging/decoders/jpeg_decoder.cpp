// JPEG through libjpeg-turbo, straight into the bitmap's B,G,R rows.
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "imaging/colour_profile.h"
#include "imaging/decoders/format_decoders.h"
#include "imaging/exif_orientation.h"
#include "imaging/jpeg_error_manager.h"
#include "imaging/limits.h"

namespace vorlux {
namespace {

// A progressive file may carry any number of scans, each a pass over the
// whole picture; far more than any encoder writes means a decompression bomb.
constexpr int kMaxScans = 1000;

struct Decompressor {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err;
  jpeg_progress_mgr progress{};
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void checkScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->tooManyScans = true;
    failJpeg(cinfo);
  }
}

// The functions below take a setjmp and call libjpeg; they hold nothing with a
// destructor, so the longjmp of an error skips no C++ frame.
bool openAndReadHeader(Decompressor* d, const uint8_t* data, size_t size, bool colourProfile) {
  d->cinfo.err = installErrorManager(d->err);
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->progress.progress_monitor = checkScans;
  d->cinfo.progress = &d->progress;
  jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);                     // Exif orientation
  if (colourProfile) jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
  jpeg_read_header(&d->cinfo, TRUE);
  return true;
}

// The ICC profile from the saved APP2 markers, in memory from malloc that the
// caller frees; false when there is none or its chunks do not fit together.
bool readColourProfile(Decompressor* d, JOCTET** profile, unsigned int* bytes) {
  if (setjmp(d->err.jump)) return false;
  return jpeg_read_icc_profile(&d->cinfo, profile, bytes);
}

bool startDecompress(Decompressor* d) {
  if (setjmp(d->err.jump)) return false;
  jpeg_start_decompress(&d->cinfo);
  return true;
}

bool readBgrRows(Decompressor* d, JSAMPROW* rows) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->cinfo;
  while (c.output_scanline < c.output_height)
    jpeg_read_scanlines(&c, rows + c.output_scanline, c.output_height - c.output_scanline);
  return true;
}

// CMYK rows through a one-row buffer. Adobe writes its CMYK inverted (0 = full ink).
bool readCmykRows(Decompressor* d, uint8_t* top, int64_t stride, uint8_t* cmyk) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->cinfo;
  const bool inverted = c.saw_Adobe_marker;
  while (c.output_scanline < c.output_height) {
    uint8_t* out = top + int64_t(c.output_scanline) * stride;
    JSAMPROW row = cmyk;
    jpeg_read_scanlines(&c, &row, 1);
    for (JDIMENSION x = 0; x < c.output_width; ++x) {
      unsigned cc = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
      if (!inverted) cc = 255 - cc, m = 255 - m, y = 255 - y, k = 255 - k;
      out[3 * x] = uint8_t((y * k + 127) / 255);
      out[3 * x + 1] = uint8_t((m * k + 127) / 255);
      out[3 * x + 2] = uint8_t((cc * k + 127) / 255);
    }
  }
  return true;
}

Status failure(const Decompressor& d) {
  if (d.err.outOfMemory) return Status::OutOfMemory;
  if (d.err.tooManyScans) return Status::Damaged;
  return Status::Damaged;
}

int orientationOf(const jpeg_decompress_struct& c) {
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      const int o = exifOrientation(m->data, m->data_length);
      if (o != 1) return o;
    }
  return 1;
}

// Owns the buffer libjpeg hands out for a colour profile.
struct MallocedBytes {
  JOCTET* data = nullptr;
  unsigned int size = 0;
  ~MallocedBytes() { std::free(data); }
};

Status decode(std::span<const uint8_t> data, Bitmap& bitmap, int* sourceBitsPerPixel,
              ColourProfile* colourProfile) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
    return Status::UnknownFormat;
  Decompressor d;
  if (!openAndReadHeader(&d, data.data(), data.size(), colourProfile != nullptr)) return failure(d);
  jpeg_decompress_struct& c = d.cinfo;
  if (!withinLimits(c.image_width, c.image_height)) return Status::TooLarge;
  if (colourProfile) {
    MallocedBytes profile;
    // A profile that does not fit together is dropped; the picture still loads.
    if (readColourProfile(&d, &profile.data, &profile.size))
      *colourProfile = makeColourProfile({profile.data, profile.size});
  }

  int bpp = 24;
  bool cmyk = false;
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
      bpp = 8;
      c.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      c.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      bpp = 32, cmyk = true;
      c.out_color_space = JCS_CMYK;
      break;
    default:
      return Status::Unsupported;
  }
  const int orientation = orientationOf(c);

  // Turned pictures decode into a scratch bitmap first, then into place.
  Bitmap scratch;
  Bitmap& target = orientation == 1 ? bitmap : scratch;
  if (Status s = target.reshape(int(c.image_width), int(c.image_height)); s != Status::Ok) return s;
  std::vector<uint8_t> cmykRow(cmyk ? size_t(c.image_width) * 4 : 0);
  // Every row at once: libjpeg then hands out as many rows per call as it can.
  std::vector<JSAMPROW> rows(cmyk ? 0 : size_t(c.image_height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = target.row(int(y));

  if (!startDecompress(&d)) return failure(d);
  if (c.output_width != c.image_width || c.output_height != c.image_height ||
      c.output_components != (cmyk ? 4 : 3))
    return Status::Unsupported;
  const bool ok = cmyk ? readCmykRows(&d, target.pixels(), target.stride(), cmykRow.data())
                       : readBgrRows(&d, rows.data());
  if (!ok) return failure(d);
  // The trailing markers are not read: every pixel is in, and a missing EOI
  // after complete data is no reason to refuse the picture.

  if (orientation != 1) {
    if (Status s = applyOrientation(scratch, orientation, bitmap); s != Status::Ok) return s;
  }
  if (sourceBitsPerPixel) *sourceBitsPerPixel = bpp;
  return Status::Ok;
}

}  // namespace

Status decodeJpegInto(std::span<const uint8_t> data, Bitmap& bitmap, int* sourceBitsPerPixel) {
  try {
    return decode(data, bitmap, sourceBitsPerPixel, nullptr);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

DecodedPicture decodeJpeg(std::span<const uint8_t> data) {
  DecodedPicture picture;
  try {
    picture.status =
        decode(data, picture.bitmap, &picture.sourceBitsPerPixel, &picture.colourProfile);
  } catch (const std::bad_alloc&) {
    picture.status = Status::OutOfMemory;
  }
  if (picture.status != Status::Ok) {
    picture.bitmap.reset();
    picture.colourProfile.reset();
  }
  return picture;
}

}  // namespace vorlux
