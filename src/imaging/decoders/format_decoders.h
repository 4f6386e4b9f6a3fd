#pragma once
#include <span>

#include "imaging/decoders/picture_decoder.h"

// One decoder per file format, each refusing what it cannot read with a
// status. decodePicture picks one by content and is their boundary: what
// they throw (an exhausted heap) goes up to it.
namespace vorlux {

Result<DecodedPicture> decodeJpeg(std::span<const uint8_t> data);  // libjpeg-turbo
Result<PictureInfo> readJpegInfo(std::span<const uint8_t> data);   // the header only
Result<DecodedPicture> decodeBmp(std::span<const uint8_t> data);
Result<DecodedPicture> decodePng(std::span<const uint8_t> data);
Result<DecodedPicture> decodeTiff(std::span<const uint8_t> data);  // libtiff, first page
Result<DecodedPicture> decodeTga(std::span<const uint8_t> data);
Result<DecodedPicture> decodePcx(std::span<const uint8_t> data);
Result<DecodedPicture> decodeSoftimagePic(std::span<const uint8_t> data);

}  // namespace vorlux
