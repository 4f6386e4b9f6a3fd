#include "imaging_core.h"

#include <new>
#include <span>
#include <utility>

#include "mapped_file.h"
#include "picture_decoder.h"
#include "resampler.h"
#include "resize_rules.h"

namespace vorlux {
namespace {

// Runs `op`, turning an exhausted heap into a status: nothing throws to the caller.
template <typename Op>
Status guarded(Op op) {
  try {
    return op();
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace

ImagingCore::~ImagingCore() = default;

int16_t ImagingCore::ImageWidth() const { return static_cast<int16_t>(bitmap_.width()); }
int16_t ImagingCore::ImageHeight() const { return static_cast<int16_t>(bitmap_.height()); }
int16_t ImagingCore::BitsPerPixel() const {
  return bitmap_.isNull() ? 0 : static_cast<int16_t>(sourceBitsPerPixel_);
}

void ImagingCore::SetSourceFile(const QString& path) {
  lastError_ = guarded([&] { return loadFile(path); });
  if (lastError_ != Status::Ok) {
    bitmap_.reset();
    colourProfile_.reset();
    sourceBitsPerPixel_ = 0;
  }
  pictureChanged();
}

Status ImagingCore::loadFile(const QString& path) {
  // The old picture goes first: its memory is what the new one will reuse.
  bitmap_.reset();
  spare_.reset();
  colourProfile_.reset();
  sourceBitsPerPixel_ = 0;
  if (path.isEmpty()) return Status::Ok;

  MappedFile file;
  if (Status s = file.open(path); s != Status::Ok) return s;
  DecodedPicture picture = decodePicture(file.bytes());
  if (picture.status != Status::Ok) return picture.status;
  bitmap_ = std::move(picture.bitmap);
  colourProfile_ = std::move(picture.colourProfile);
  sourceBitsPerPixel_ = picture.sourceBitsPerPixel;
  return Status::Ok;
}

void ImagingCore::SetSaveFileName(const QString& path) {
  saveFileName_ = path;
  lastError_ = Status::Ok;
}

void ImagingCore::SetSaveGrayscale(bool gray) {
  settings_.grayscale = gray;
  lastError_ = Status::Ok;
}

void ImagingCore::SetLuminanceFactor(int16_t factor) {
  const bool ok = factor >= 1 && factor <= 255;
  if (ok) settings_.luminanceFactor = factor;
  lastError_ = ok ? Status::Ok : Status::BadArgument;
}

void ImagingCore::SetChrominanceFactor(int16_t factor) {
  const bool ok = factor >= 1 && factor <= 255;
  if (ok) settings_.chrominanceFactor = factor;
  lastError_ = ok ? Status::Ok : Status::BadArgument;
}

void ImagingCore::SetSubsampling(int32_t mode) {
  const bool ok = mode >= 0 && mode <= 3;
  if (ok) settings_.subsampling = static_cast<Subsampling>(mode);
  lastError_ = ok ? Status::Ok : Status::BadArgument;
}

void ImagingCore::SetSaveToBuffer(bool toBuffer) {
  saveToBuffer_ = toBuffer;
  lastError_ = Status::Ok;
}

void ImagingCore::SetSaveFileType(int32_t type) {
  saveFileType_ = type;
  lastError_ = Status::Ok;
}

void ImagingCore::SaveImage() {
  lastError_ = guarded([&] { return saveImage(); });
}

Status ImagingCore::saveImage() {
  if (bitmap_.isNull()) return Status::NoPicture;
  if (saveFileType_ != 0) return Status::Unsupported;
  if (!saveToBuffer_) {
    if (saveFileName_.isEmpty()) return Status::BadArgument;
    std::vector<uint8_t> jpeg;
    if (Status s = encodeJpeg(bitmap_, settings_, jpeg, colourProfileBytes()); s != Status::Ok)
      return s;
    return writeFileAtomically(jpeg, saveFileName_);
  }
  // The buffer never goes near SaveFileName: that name is only a placeholder here.
  const Status s = encodeJpeg(bitmap_, settings_, saveBuffer_, colourProfileBytes());
  if (s != Status::Ok) saveBuffer_.clear();
  return s;
}

std::span<const uint8_t> ImagingCore::colourProfileBytes() const {
  return colourProfile_ ? std::span<const uint8_t>(*colourProfile_) : std::span<const uint8_t>();
}

void ImagingCore::ReleaseSaveBuffer() {
  saveBuffer_.clear();
  lastError_ = Status::Ok;
}

void ImagingCore::LoadFromBuffer(std::span<const uint8_t> jpeg) {
  lastError_ = guarded([&] { return loadFromBuffer(jpeg); });
}

Status ImagingCore::loadFromBuffer(std::span<const uint8_t> jpeg) {
  if (jpeg.empty()) return Status::BadHandle;
  if (bitmap_.holds(jpeg.data())) return Status::BadArgument;  // would decode into itself
  colourProfile_.reset();  // a JPEG from a buffer is a preview; it carries no profile
  int bpp = 0;
  const Status s = decodeJpegInto(jpeg, bitmap_, &bpp);
  if (s != Status::Ok) {
    // Whatever was decoded so far is not a picture; show none rather than a torn one.
    bitmap_.reset();
    sourceBitsPerPixel_ = 0;
  } else {
    sourceBitsPerPixel_ = bpp;
  }
  pictureChanged();
  return s;
}

void ImagingCore::ConvertColorDepth(int16_t bitsPerPixel, int16_t dither, int16_t palette) {
  if (bitmap_.isNull()) {
    lastError_ = Status::NoPicture;
  } else if (bitsPerPixel != 24 || dither != 0 || palette != 0) {
    lastError_ = Status::BadArgument;
  } else {
    // The bitmap is always stored at 24 bits; only the reported depth changes.
    sourceBitsPerPixel_ = 24;
    lastError_ = Status::Ok;
    pictureChanged();
  }
}

void ImagingCore::ResizeImage(int16_t width, int16_t height) {
  lastError_ = guarded([&] { return resize(width, height); });
}

Status ImagingCore::resize(int width, int height) {
  if (bitmap_.isNull()) return Status::NoPicture;
  if (!isResizeSide(width) || !isResizeSide(height)) return Status::BadArgument;
  if (Status s = resample(bitmap_, width, height, spare_); s != Status::Ok) return s;
  std::swap(bitmap_, spare_);
  spare_.reset();  // the allocator keeps its memory warm for the next one
  sourceBitsPerPixel_ = 24;
  pictureChanged();
  return Status::Ok;
}

}  // namespace vorlux
