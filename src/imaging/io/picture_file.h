#pragma once
#include <QString>
#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/result.h"

namespace vorlux {

// A picture file as the open command needs it.
struct LoadedPicture {
  Bitmap bitmap;                // 24-bit B,G,R
  int fileBitsPerPixel = 0;     // depth of the file's pixels (8 for grey, 32 for CMYK...)
  int64_t fileBytes = 0;        // length of the file
  ColourProfile colourProfile;  // the file's embedded ICC profile; null if none
};

// Reads and decodes the picture file at `path` (format from its content).
// The refusals of MappedFile::open, otherwise the decoder's status.
// Thread-safe: touches nothing but its arguments.
Result<LoadedPicture> loadPictureFile(const QString& path);

// The size and depth of the picture file at `path` without decoding it where
// the format allows (readPictureInfo); the refusals of loadPictureFile.
Result<PictureInfo> readPictureFileInfo(const QString& path);

}  // namespace vorlux
