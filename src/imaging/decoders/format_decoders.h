#pragma once
#include <span>

#include "imaging/decoders/picture_decoder.h"

// One decoder per file format, each refusing what it cannot read with a
// status. decodePicture picks one by content.
namespace vorlux {

DecodedPicture decodeJpeg(std::span<const uint8_t> data);  // libjpeg-turbo
PictureInfo readJpegInfo(std::span<const uint8_t> data);   // the header only
DecodedPicture decodeBmp(std::span<const uint8_t> data);
DecodedPicture decodePng(std::span<const uint8_t> data);
DecodedPicture decodeTiff(std::span<const uint8_t> data);  // libtiff, first page
DecodedPicture decodeTga(std::span<const uint8_t> data);
DecodedPicture decodePcx(std::span<const uint8_t> data);
DecodedPicture decodeSoftimagePic(std::span<const uint8_t> data);

}  // namespace vorlux
