#include "picture_file.h"

#include <utility>

#include "imaging/core_boundary.h"
#include "imaging/decoders/picture_decoder.h"
#include "mapped_file.h"

namespace vorlux {
namespace {

Status load(const QString& path, LoadedPicture& out) {
  MappedFile file;
  if (Status s = file.open(path); s != Status::Ok) return s;
  DecodedPicture picture = decodePicture(file.bytes());
  if (picture.status != Status::Ok) return picture.status;
  out.bitmap = std::move(picture.bitmap);
  out.fileBitsPerPixel = picture.sourceBitsPerPixel;
  out.fileBytes = int64_t(file.bytes().size());
  out.colourProfile = std::move(picture.colourProfile);
  return Status::Ok;
}

}  // namespace

Status loadPictureFile(const QString& path, LoadedPicture& out) {
  // The old picture goes first: its memory is what the new one may reuse.
  out = LoadedPicture{};
  const Status s = atCoreBoundary([&] { return load(path, out); });
  if (s != Status::Ok) out = LoadedPicture{};
  return s;
}

PictureInfo readPictureFileInfo(const QString& path) {
  PictureInfo info;
  info.status = atCoreBoundary([&] {
    MappedFile file;
    if (Status s = file.open(path); s != Status::Ok) return s;
    info = readPictureInfo(file.bytes());
    return info.status;
  });
  return info;
}

}  // namespace vorlux
