#include <png.h>

#include <cstring>
#include <vector>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/colour/colour_profile.h"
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

bool readRows(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  return true;
}

}  // namespace

DecodedPicture decodePng(std::span<const uint8_t> data) {
  // Signature, then IHDR: length, type, width, height, bit depth, colour type.
  if (data.size() < 33 || readU32be(data, 12) != 0x49484452)  // "IHDR"
    return refusedPicture(Status::Damaged);
  const int64_t width = readU32be(data, 16);
  const int64_t height = readU32be(data, 20);
  const int channels = channelsOf(data[25]);
  if (channels == 0 || width == 0 || height == 0) return refusedPicture(Status::Damaged);
  if (!withinLimits(width, height)) return refusedPicture(Status::TooLarge);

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
  std::vector<uint8_t> rgba(size_t(width) * 4 * size_t(height));
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) rows[y] = &rgba[size_t(y) * size_t(width) * 4];
  if (!readRows(r, rows.data())) return refusedPicture(Status::Damaged);

  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rows[y];
    uint8_t* dst = out.bitmap.row(y);
    for (int x = 0; x < width; ++x, src += 4)
      putRgb(dst + 3 * x, overWhite(src[0], src[3]), overWhite(src[1], src[3]),
             overWhite(src[2], src[3]));
  }
  return out;
}

}  // namespace vorlux
