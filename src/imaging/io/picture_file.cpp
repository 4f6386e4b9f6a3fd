/*
 * Opens a picture file as bytes in memory and hands them to the decoder, either for the whole
 * picture or for its size and depth; the first step to fail supplies the status and message
 * returned.
 */
#include "picture_file.h"

#include <utility>

#include "imaging/core_boundary.h"
#include "imaging/decoders/picture_decoder.h"
#include "mapped_file.h"

namespace vorlux {
namespace {

Result<LoadedPicture> load(const QString& path) {
  // Must outlive decodePicture and the fileBytes reading below, since bytes() is only a view that
  // ends with this object.
  MappedFile file;
  if (Result<void> opened = file.open(path); !opened.ok())
    return Result<LoadedPicture>::failed(opened.status, std::move(opened.message));
  Result<DecodedPicture> picture = decodePicture(file.bytes());
  if (!picture.ok())
    return Result<LoadedPicture>::failed(picture.status, std::move(picture.message));
  return success(LoadedPicture{std::move(picture.value.bitmap), picture.value.sourceBitsPerPixel,
                               int64_t(file.bytes().size()),
                               std::move(picture.value.colourProfile)});
}

}  // namespace

Result<LoadedPicture> loadPictureFile(const QString& path) {
  return atCoreBoundary([&] { return load(path); });
}

Result<PictureInfo> readPictureFileInfo(const QString& path) {
  return atCoreBoundary([&] {
    MappedFile file;
    if (Result<void> opened = file.open(path); !opened.ok())
      return Result<PictureInfo>::failed(opened.status, std::move(opened.message));
    return readPictureInfo(file.bytes());
  });
}

}  // namespace vorlux
