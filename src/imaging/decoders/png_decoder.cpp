#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "qt_image_decoding.h"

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

}  // namespace

DecodedPicture decodePng(std::span<const uint8_t> data) {
  // Signature, then IHDR: length, type, width, height, bit depth, colour type.
  if (data.size() < 33 || readU32be(data, 12) != 0x49484452)  // "IHDR"
    return refusedPicture(Status::Damaged);
  const int64_t width = readU32be(data, 16);
  const int64_t height = readU32be(data, 20);
  const int channels = channelsOf(data[25]);
  if (channels == 0) return refusedPicture(Status::Damaged);
  return decodeWithQt(data, "png", width, height, data[24] * channels);
}

}  // namespace vorlux
