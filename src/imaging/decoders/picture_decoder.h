#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/result.h"

namespace vorlux {

enum class PictureFormat { Unknown, Jpeg, Bmp, Png, Tiff, Tga, Pcx, SoftimagePic };

// The format named by the content (magic numbers, plausible headers), never
// by a file name.
PictureFormat detectFormat(std::span<const uint8_t> data);

struct DecodedPicture {
  Bitmap bitmap;                // 24-bit B,G,R; transparency composed over white
  int sourceBitsPerPixel = 0;   // depth of the file's pixels (8 for grey, 32 for CMYK...)
  ColourProfile colourProfile;  // the file's embedded ICC profile (JPEG, PNG, TIFF); null if none
};

// Decodes a whole file held in memory. Refuses with a status: unknown format,
// a valid variant we do not read (Unsupported, naming it), damaged or
// truncated data, a side over 32767 or more than 256 megapixels (checked
// before the bitmap is allocated). With Unsupported the message names what
// we do not read ("12-bit JPEG").
Result<DecodedPicture> decodePicture(std::span<const uint8_t> data);

struct PictureInfo {
  int width = 0, height = 0;   // as the decoded picture will be (turned upright)
  int sourceBitsPerPixel = 0;  // as DecodedPicture's
};

// What decodePicture would give, without the pixels: a JPEG's header is read
// and checked as the decoder checks it (limits, scans, memory) and nothing
// is decoded; the other formats are decoded.
Result<PictureInfo> readPictureInfo(std::span<const uint8_t> data);

// JPEG straight into an existing bitmap, reshaped when its size differs: the
// preview path, which must not allocate a fresh picture per refresh.
Result<void> decodeJpegInto(std::span<const uint8_t> data, Bitmap& bitmap,
                            int* sourceBitsPerPixel = nullptr);

}  // namespace vorlux
