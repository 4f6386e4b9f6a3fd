#pragma once
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "bitmap.h"
#include "colour_profile.h"
#include "jpeg_encoder.h"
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

  void SetSaveFileName(const QString& path);
  void SetSaveGrayscale(bool gray);
  void SetLuminanceFactor(int16_t factor);    // 1..255, else BadArgument
  void SetChrominanceFactor(int16_t factor);  // 1..255, else BadArgument
  void SetSubsampling(int32_t mode);          // 0..3, else BadArgument; starts at 2
  void SetSaveToBuffer(bool toBuffer);
  void SetSaveFileType(int32_t type);  // 0 = JPEG; SaveImage refuses others

  // Encodes the bitmap with the settings above into SaveFileName, or, with
  // SaveToBuffer, into saveBuffer() (replacing an earlier buffer). The buffer
  // path never touches the file system.
  void SaveImage();
  // The JPEG of the last buffer save; empty when none.
  const std::vector<uint8_t>& saveBuffer() const { return saveBuffer_; }
  // Empties the buffer of the last buffer save; status Ok.
  void ReleaseSaveBuffer();
  // Decodes the JPEG `jpeg` completely before returning; reuses this view's
  // bitmap memory when the size matches. BadHandle for no bytes at all.
  void LoadFromBuffer(std::span<const uint8_t> jpeg);

  // Makes 24 bits per pixel; only (24, 0, 0) is accepted.
  void ConvertColorDepth(int16_t bitsPerPixel, int16_t dither, int16_t palette);
  // Resamples to width x height, each 3..8000, else BadArgument.
  void ResizeImage(int16_t width, int16_t height);

  int16_t LastError() const { return static_cast<int16_t>(lastError_); }

  // Read-back for tests and the command-line tool.
  const Bitmap& bitmap() const { return bitmap_; }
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
  Status loadFromBuffer(std::span<const uint8_t> jpeg);
  Status resize(int width, int height);
  std::span<const uint8_t> colourProfileBytes() const;

  Bitmap bitmap_;
  Bitmap spare_;  // resample target
  ColourProfile colourProfile_;
  int sourceBitsPerPixel_ = 0;
  JpegSettings settings_;
  QString saveFileName_;
  bool saveToBuffer_ = false;
  int32_t saveFileType_ = 0;
  std::vector<uint8_t> saveBuffer_;  // capacity kept: the encoder's output is reused
  Status lastError_ = Status::Ok;
};

}  // namespace vorlux
