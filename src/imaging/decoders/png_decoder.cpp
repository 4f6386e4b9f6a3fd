#include <png.h>

#include <cstring>
#include <memory>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/decoders/png_structure.h"
#include "imaging/limits.h"

// libpng itself rather than Qt's reader: Qt 6.4 mis-reads 16-bit colour
// pictures with a tRNS colour key, and libpng lets us cap every allocation.
namespace vorlux {

namespace {

int channelsOf(int colourType) {
  switch (colourType) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // RGB
    case 3:
      return 1;  // palette index
    case 4:
      return 2;  // grey + alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;
  }
}

constexpr uint32_t kIhdr = 0x49484452, kIdat = 0x49444154, kIend = 0x49454E44;

// The filtered rows of a width x height picture: a filter byte ahead of each
// row's packed samples.
int64_t filteredBytes(int64_t width, int64_t height, int bitsPerPixel) {
  return height * (1 + (width * bitsPerPixel + 7) / 8);
}

// The same over Adam7's seven passes, each a sub-picture of its own.
int64_t interlacedBytes(int64_t width, int64_t height, int bitsPerPixel) {
  static constexpr int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kDx[7] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr int kY0[7] = {0, 0, 4, 0, 2, 0, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
  int64_t bytes = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const int64_t columns = width > kX0[pass] ? (width - kX0[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    const int64_t rows = height > kY0[pass] ? (height - kY0[pass] + kDy[pass] - 1) / kDy[pass] : 0;
    if (columns > 0 && rows > 0) bytes += filteredBytes(columns, rows, bitsPerPixel);
  }
  return bytes;
}

struct PngSource {
  std::span<const uint8_t> data;
  size_t position = 0;
};

void readFromSpan(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->data.size() - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data.data() + source->position, length);
  source->position += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Owns libpng's structures; destroyed on every way out.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source;
  std::span<const uint8_t> colourProfile;  // held by `info`
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The two functions below call libpng, which reports errors by longjmp back
// to their setjmp; they hold no objects with destructors for it to skip.

// Reads up to the first pixels and sets the transforms that make every
// picture 8-bit R,G,B,A. False on any error.
bool readHeader(PngReader& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r.source, readFromSpan);
  png_set_user_limits(r.png, uint32_t(kMaxSide), uint32_t(kMaxSide));
  png_set_chunk_malloc_max(r.png, 64 * 1024 * 1024);
  png_set_chunk_cache_max(r.png, 1000);
  // Ancillary chunks we do not use are skipped unread: each would otherwise
  // take memory of its own, and some, such as sPLT, take their whole length.
  static constexpr png_byte kUnused[] = "sPLT\0tEXt\0zTXt\0iTXt\0eXIf\0hIST\0pCAL\0sCAL\0tIME\0";
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof kUnused / 5));
  png_read_info(r.png, r.info);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileBytes = 0;
  if (png_get_iCCP(r.png, r.info, &name, &compression, &profile, &profileBytes) == PNG_INFO_iCCP)
    r.colourProfile = {profile, profileBytes};
  png_set_expand(r.png);  // palette, low-depth grey and tRNS to full channels
  png_set_scale_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);  // no-op when alpha is present
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  return png_get_rowbytes(r.png, r.info) == size_t(png_get_image_width(r.png, r.info)) * 4;
}

void putOverWhite(const uint8_t* rgba, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, rgba += 4)
    putRgb(bgr + 3 * x, overWhite(rgba[0], rgba[3]), overWhite(rgba[1], rgba[3]),
           overWhite(rgba[2], rgba[3]));
}

// Row by row through `rgba`, one row long, straight into the bitmap.
bool readRowsInto(PngReader& r, uint8_t* rgba, Bitmap& bitmap) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  for (int y = 0; y < bitmap.height(); ++y) {
    png_read_row(r.png, rgba, nullptr);
    putOverWhite(rgba, bitmap.row(y), bitmap.width());
  }
  return true;
}

// Interlaced pictures come out whole, after the last pass.
bool readImage(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  return true;
}

}  // namespace

Status checkPngStructure(std::span<const uint8_t> data) {
  // Signature, then IHDR: length, type, width, height, bit depth, colour
  // type, compression, filter, interlace.
  if (data.size() < 33 || readU32be(data, 12) != kIhdr) return Status::Damaged;
  const int64_t width = readU32be(data, 16);
  const int64_t height = readU32be(data, 20);
  const int channels = channelsOf(data[25]);
  if (channels == 0 || width == 0 || height == 0) return Status::Damaged;
  if (!withinLimits(width, height)) return Status::TooLarge;
  const int bitsPerPixel = data[24] * channels;
  const int64_t needed = data[28] == 0 ? filteredBytes(width, height, bitsPerPixel)
                                       : interlacedBytes(width, height, bitsPerPixel);
  int64_t pictureData = 0;
  for (size_t at = 8; data.size() - at >= 12;) {  // length, type, checksum
    const size_t length = readU32be(data, at);
    const uint32_t type = readU32be(data, at + 4);
    const bool whole = length <= data.size() - at - 12;
    if (type == kIdat) {
      pictureData += int64_t(whole ? length : data.size() - at - 8);
    } else if (!whole && pictureData == 0) {
      return Status::Damaged;
    }
    if (!whole || type == kIend) break;
    at += 12 + length;
  }
  return maxInflatedBytes(pictureData) < needed ? Status::Damaged : Status::Ok;
}

Result<DecodedPicture> decodePng(std::span<const uint8_t> data) {
  if (Status s = checkPngStructure(data); s != Status::Ok) return refusedPicture(s);
  const int64_t width = readU32be(data, 16);
  const int64_t height = readU32be(data, 20);
  const int channels = channelsOf(data[25]);

  PngReader r;
  r.source.data = data;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!r.png) return refusedPicture(Status::OutOfMemory);
  r.info = png_create_info_struct(r.png);
  if (!r.info) return refusedPicture(Status::OutOfMemory);
  if (!readHeader(r)) return refusedPicture(Status::Damaged);
  if (png_get_image_width(r.png, r.info) != width || png_get_image_height(r.png, r.info) != height)
    return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = data[24] * channels;
  out.colourProfile = makeColourProfile(r.colourProfile);
  if (Status s = allocatePicture(width, height, out); s != Status::Ok) return refusedPicture(s);
  // An exhausted heap here reaches the core's boundary as OutOfMemory.
  const size_t rowBytes = size_t(width) * 4;
  if (png_get_interlace_type(r.png, r.info) == PNG_INTERLACE_NONE) {
    const std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes]);
    if (!readRowsInto(r, row.get(), out.bitmap)) return refusedPicture(Status::Damaged);
    return success(std::move(out));
  }
  const std::unique_ptr<uint8_t[]> rgba(new uint8_t[rowBytes * size_t(height)]);
  const std::unique_ptr<png_bytep[]> rows(new png_bytep[size_t(height)]);
  for (int64_t y = 0; y < height; ++y) rows[size_t(y)] = rgba.get() + size_t(y) * rowBytes;
  if (!readImage(r, rows.get())) return refusedPicture(Status::Damaged);
  for (int y = 0; y < height; ++y) putOverWhite(rows[size_t(y)], out.bitmap.row(y), int(width));
  return success(std::move(out));
}

}  // namespace vorlux
