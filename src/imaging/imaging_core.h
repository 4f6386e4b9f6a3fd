#pragma once
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "bitmap_block.h"
#include "colour_profile.h"
#include "jpeg_encoder.h"
#include "memory_blocks.h"
#include "status.h"

namespace vorlux {

// The picture side of an imaging view, without any widget: it loads, converts,
// resamples and encodes one picture and reports the outcome of the last
// operation through LastError (0 = success). Nothing here throws to the caller.
// Names follow the operations the main window drives.
class ImagingCore {
 public:
  ImagingCore() = default;
  virtual ~ImagingCore();
  ImagingCore(const ImagingCore&) = delete;
  ImagingCore& operator=(const ImagingCore&) = delete;

  // Size and depth of the picture; 0 without one. BitsPerPixel is the depth
  // of the file until ConvertColorDepth(24, ...) makes it 24.
  int16_t ImageWidth() const;
  int16_t ImageHeight() const;
  int16_t BitsPerPixel() const;

  // A path loads that file (format from its content); "" empties the view.
  void SetSourceFile(const QString& path);
  // Block holding the bitmap (see BitmapBlock); 0 without a picture.
  int32_t ImageHandle() const;

  void SetSaveFileName(const QString& path);
  void SetSaveGrayscale(bool gray);
  void SetLuminanceFactor(int16_t factor);    // 1..255, else BadArgument
  void SetChrominanceFactor(int16_t factor);  // 1..255, else BadArgument
  void SetSubsampling(int32_t mode);          // 0..3, else BadArgument; starts at 2
  void SetSaveToBuffer(bool toBuffer);
  void SetSaveFileType(int32_t type);  // 0 = JPEG; SaveImage refuses others

  // Encodes the bitmap with the settings above into SaveFileName, or, with
  // SaveToBuffer, into a new memory block named by SaveBufferHandle (any
  // earlier buffer of this view is released first). The buffer path never
  // touches the file system.
  void SaveImage();
  int32_t SaveBufferHandle() const;
  // Frees the block of the last buffer save; no-op status Ok when none.
  void ReleaseSaveBuffer();
  // Decodes the JPEG in the block `handle` (held by any view) completely
  // before returning; reuses this view's bitmap memory when the size matches.
  void LoadFromBuffer(int32_t handle);

  // Makes 24 bits per pixel; only (24, 0, 0) is accepted.
  void ConvertColorDepth(int16_t bitsPerPixel, int16_t dither, int16_t palette);
  // Resamples to width x height, each 3..8000, else BadArgument.
  void ResizeImage(int16_t width, int16_t height);

  int16_t LastError() const { return static_cast<int16_t>(lastError_); }

  // Read-back for tests and the command-line tool.
  const BitmapBlock& bitmap() const { return bitmap_; }
  // The source file's ICC profile, kept through resampling and written into
  // every JPEG this view encodes; null when the file has none.
  const ColourProfile& colourProfile() const { return colourProfile_; }
  const JpegSettings& jpegSettings() const { return settings_; }
  bool saveToBuffer() const { return saveToBuffer_; }
  QString saveFileName() const { return saveFileName_; }

 protected:
  // Called after every change of the picture (load, clear, resample).
  virtual void pictureChanged() {}
  void setLastError(Status status) { lastError_ = status; }

 private:
  Status loadFile(const QString& path);
  Status saveImage();
  Status loadFromBuffer(int32_t handle);
  Status resize(int width, int height);
  std::span<const uint8_t> colourProfileBytes() const;

  BitmapBlock bitmap_;
  BitmapBlock spare_;  // resample target
  ColourProfile colourProfile_;
  int sourceBitsPerPixel_ = 0;
  JpegSettings settings_;
  QString saveFileName_;
  bool saveToBuffer_ = false;
  int32_t saveFileType_ = 0;
  BlockHandle saveBuffer_ = 0;
  std::vector<uint8_t> encodeScratch_;  // reused encoder output
  Status lastError_ = Status::Ok;
};

}  // namespace vorlux
