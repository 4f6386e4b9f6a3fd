/*
 * Recognises no picture format: detection yields Unknown and decoding returns UnknownFormat,
 * whatever the bytes.
 */
#include "picture_decoder.h"
namespace vorlux {
PictureFormat detectFormat(std::span<const uint8_t>) { return PictureFormat::Unknown; }
DecodedPicture decodePicture(std::span<const uint8_t>) { DecodedPicture d; d.status = Status::UnknownFormat; return d; }
}  // namespace vorlux
