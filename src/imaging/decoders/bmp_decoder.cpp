#include <cstdlib>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "qt_image_decoding.h"

namespace vorlux {

DecodedPicture decodeBmp(std::span<const uint8_t> data) {
  if (data.size() < 30 || data[0] != 'B' || data[1] != 'M') return refusedPicture(Status::Damaged);
  const uint32_t infoSize = readU32le(data, 14);
  int64_t width, height;
  int bits;
  if (infoSize == 12) {  // OS/2 1.x: 16-bit sizes
    width = readU16le(data, 18);
    height = readU16le(data, 20);
    bits = readU16le(data, 24);
  } else {
    width = int32_t(readU32le(data, 18));
    // A negative height marks rows stored top-down.
    height = std::llabs(int64_t(int32_t(readU32le(data, 22))));
    bits = readU16le(data, 28);
  }
  return decodeWithQt(data, "bmp", width, height, bits);
}

}  // namespace vorlux
