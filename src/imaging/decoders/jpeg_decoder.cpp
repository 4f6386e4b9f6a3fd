// JPEG through libjpeg-turbo, straight into the bitmap's B,G,R rows.
#include <algorithm>
#include <string>
#include <vector>

#include "imaging/colour/colour_profile.h"
#include "imaging/core_boundary.h"
#include "imaging/decoders/exif_orientation.h"
#include "imaging/decoders/format_decoders.h"
#include "imaging/jpeg/guarded_decompressor.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/memory/memory_budget.h"

namespace vorlux {
namespace {

// The functions below take a setjmp and call libjpeg; they hold nothing with a
// destructor, so the longjmp of an error skips no C++ frame.
bool startDecompress(GuardedDecompressor* d) {
  if (setjmp(d->err.jump)) return false;
  jpeg_start_decompress(&d->cinfo);
  return true;
}

bool readBgrRows(GuardedDecompressor* d, JSAMPROW* rows) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->cinfo;
  while (c.output_scanline < c.output_height)
    jpeg_read_scanlines(&c, rows + c.output_scanline, c.output_height - c.output_scanline);
  return true;
}

// One CMYK row through `cmyk` into B,G,R. Adobe writes its CMYK inverted (0 = full ink).
void readCmykRow(jpeg_decompress_struct& c, uint8_t* cmyk, uint8_t* out) {
  const bool inverted = c.saw_Adobe_marker;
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

bool readCmykRows(GuardedDecompressor* d, uint8_t* top, int64_t stride, uint8_t* cmyk) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->cinfo;
  while (c.output_scanline < c.output_height)
    readCmykRow(c, cmyk, top + int64_t(c.output_scanline) * stride);
  return true;
}

// The rows of a turned picture, a chunk at a time, each chunk put in place in
// `target`: the picture is never held twice. `cmyk` is null for B,G,R output.

bool readTurnedRows(GuardedDecompressor* d, Bitmap& chunk, uint8_t* cmyk, int orientation,
                    Bitmap& target) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->cinfo;
  JSAMPROW rows[kTurnedChunkRows];
  for (int i = 0; i < chunk.height(); ++i) rows[i] = chunk.row(i);
  while (c.output_scanline < c.output_height) {
    const int first = int(c.output_scanline);
    const int count = std::min(chunk.height(), int(c.output_height) - first);
    for (int n = 0; n < count;) {
      if (cmyk) {
        readCmykRow(c, cmyk, rows[n++]);
      } else {
        n += int(jpeg_read_scanlines(&c, rows + n, JDIMENSION(count - n)));
      }
    }
    placeOrientedRows(chunk.pixels(), chunk.stride(), first, count, int(c.output_width),
                      int(c.output_height), orientation, target);
  }
  return true;
}

int orientationOf(const jpeg_decompress_struct& c) {
  for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1) {
      const int o = exifOrientation(m->data, m->data_length);
      if (o != 1) return o;
    }
  return 1;
}

struct Frame {
  int bitsPerPixel = 24;
  bool cmyk = false;
  int orientation = 1;
};

// The coefficients libjpeg holds for the whole picture when it has several
// scans to gather before the first row comes out.
int64_t coefficientBytes(const jpeg_decompress_struct& c) {
  if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c))) return 0;
  int64_t bytes = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const jpeg_component_info& comp = c.comp_info[i];
    const int64_t across = (int64_t(comp.width_in_blocks) + comp.h_samp_factor - 1) /
                           comp.h_samp_factor * comp.h_samp_factor;
    const int64_t down = (int64_t(comp.height_in_blocks) + comp.v_samp_factor - 1) /
                         comp.v_samp_factor * comp.v_samp_factor;
    bytes += across * down * int64_t(sizeof(JBLOCK));
  }
  return bytes;
}

// The colour space libjpeg gives out and the orientation. Sets the output
// colour space.
Status readFrame(jpeg_decompress_struct& c, Frame& frame) {
  switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE:
      frame.bitsPerPixel = 8;
      c.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      c.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      frame.bitsPerPixel = 32, frame.cmyk = true;
      c.out_color_space = JCS_CMYK;
      break;
    default:
      return Status::Unsupported;
  }
  frame.orientation = orientationOf(c);
  return Status::Ok;
}

// Reads the header and everything that can be known before pixel memory is
// taken: the size limits, the colour space, the scans the file carries and
// the memory the decode needs.
Status openFrame(GuardedDecompressor& d, std::span<const uint8_t> data, bool colourProfile,
                 Frame& frame) {
  const Status opened = d.open(data, {.exif = true, .colourProfile = colourProfile},
                               [&frame](jpeg_decompress_struct& c) { return readFrame(c, frame); });
  if (opened != Status::Ok) return opened;
  jpeg_decompress_struct& c = d.cinfo;
  const int64_t bitmapBytes = Bitmap::strideFor(int(c.image_width)) * c.image_height;
  const int64_t rowPointers = int64_t(sizeof(JSAMPROW)) * c.image_height;
  const int64_t chunk =
      frame.orientation == 1 ? 0 : Bitmap::strideFor(int(c.image_width)) * kTurnedChunkRows;
  const int64_t needed = bitmapBytes + chunk + rowPointers + coefficientBytes(c);
  const int64_t budget = pictureMemoryBudget();
  if (needed > budget) return Status::OutOfMemory;
  // libjpeg's own allocations stay within what the bitmaps leave.
  c.mem->max_memory_to_use = long(budget - bitmapBytes);
  return Status::Ok;
}

Status decode(std::span<const uint8_t> data, Bitmap& bitmap, int* sourceBitsPerPixel,
              ColourProfile* colourProfile) {
  GuardedDecompressor d;
  Frame frame;
  if (Status s = openFrame(d, data, colourProfile != nullptr, frame); s != Status::Ok) return s;
  jpeg_decompress_struct& c = d.cinfo;
  // A profile that does not fit together is dropped; the picture still loads.
  if (colourProfile) *colourProfile = makeColourProfile(d.colourProfile());

  const bool cmyk = frame.cmyk;
  const bool turned = frame.orientation != 1;
  const int w = int(c.image_width), h = int(c.image_height);
  const bool swap = swapsSides(frame.orientation);
  if (Status s = bitmap.reshape(swap ? h : w, swap ? w : h); s != Status::Ok) return s;
  Bitmap chunk;
  if (turned) {
    if (Status s = chunk.reshape(w, std::min(h, kTurnedChunkRows)); s != Status::Ok) return s;
  }
  std::vector<uint8_t> cmykRow(cmyk ? size_t(c.image_width) * 4 : 0);
  // Every row at once: libjpeg then hands out as many rows per call as it can.
  std::vector<JSAMPROW> rows(cmyk || turned ? 0 : size_t(c.image_height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = bitmap.row(int(y));

  if (!startDecompress(&d)) return d.failure();
  if (c.output_width != c.image_width || c.output_height != c.image_height ||
      c.output_components != (cmyk ? 4 : 3))
    return Status::Unsupported;
  const bool ok =
      turned ? readTurnedRows(&d, chunk, cmyk ? cmykRow.data() : nullptr, frame.orientation, bitmap)
      : cmyk ? readCmykRows(&d, bitmap.pixels(), bitmap.stride(), cmykRow.data())
             : readBgrRows(&d, rows.data());
  if (!ok) return d.failure();
  // The trailing markers are not read: every pixel is in, and a missing EOI
  // after complete data is no reason to refuse the picture.
  if (sourceBitsPerPixel) *sourceBitsPerPixel = frame.bitsPerPixel;
  return Status::Ok;
}

}  // namespace

Result<void> decodeJpegInto(std::span<const uint8_t> data, Bitmap& bitmap,
                            int* sourceBitsPerPixel) {
  return atCoreBoundary(
      [&]() -> Result<void> { return decode(data, bitmap, sourceBitsPerPixel, nullptr); });
}

Result<DecodedPicture> decodeJpeg(std::span<const uint8_t> data) {
  DecodedPicture picture;
  if (Status s = decode(data, picture.bitmap, &picture.sourceBitsPerPixel, &picture.colourProfile);
      s != Status::Ok)
    return Result<DecodedPicture>::failed(
        s, s == Status::Unsupported ? unsupportedJpegKind(data) : "");
  return success(std::move(picture));
}

Result<PictureInfo> readJpegInfo(std::span<const uint8_t> data) {
  GuardedDecompressor d;
  Frame frame;
  if (Status s = openFrame(d, data, false, frame); s != Status::Ok)
    return Result<PictureInfo>::failed(s,
                                       s == Status::Unsupported ? unsupportedJpegKind(data) : "");
  Result<PictureInfo> result;
  PictureInfo& info = result.value;
  const bool turned = swapsSides(frame.orientation);
  info.width = int(turned ? d.cinfo.image_height : d.cinfo.image_width);
  info.height = int(turned ? d.cinfo.image_width : d.cinfo.image_height);
  info.sourceBitsPerPixel = frame.bitsPerPixel;
  return result;
}

}  // namespace vorlux
