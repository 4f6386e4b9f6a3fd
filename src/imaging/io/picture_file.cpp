#include "picture_file.h"

#include <utility>

#include "imaging/core_boundary.h"
#include "imaging/decoders/picture_decoder.h"
#include "mapped_file.h"

namespace vorlux {
namespace {

Result<LoadedPicture> load(const QString& path) {
  MappedFile file;
  if (Status s = file.open(path); s != Status::Ok) return Result<LoadedPicture>::failed(s);
  DecodedPicture picture = decodePicture(file.bytes());
  if (picture.status != Status::Ok) return Result<LoadedPicture>::failed(picture.status);
  Result<LoadedPicture> loaded;
  LoadedPicture& out = loaded.value;
  out.bitmap = std::move(picture.bitmap);
  out.fileBitsPerPixel = picture.sourceBitsPerPixel;
  out.fileBytes = int64_t(file.bytes().size());
  out.colourProfile = std::move(picture.colourProfile);
  return loaded;
}

}  // namespace

Result<LoadedPicture> loadPictureFile(const QString& path) {
  return atCoreBoundary([&] { return load(path); });
}

PictureInfo readPictureFileInfo(const QString& path) {
  PictureInfo info;
  info.status = atCoreBoundary([&]() -> Result<void> {
                  MappedFile file;
                  if (Status s = file.open(path); s != Status::Ok) return s;
                  info = readPictureInfo(file.bytes());
                  return info.status;
                }).status;
  return info;
}

}  // namespace vorlux
