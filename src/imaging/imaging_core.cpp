#include "imaging_core.h"
namespace vorlux {
ImagingCore::~ImagingCore() = default;
int16_t ImagingCore::ImageWidth() const { return 0; }
int16_t ImagingCore::ImageHeight() const { return 0; }
int16_t ImagingCore::BitsPerPixel() const { return 0; }
void ImagingCore::SetSourceFile(const QString&) {}
int32_t ImagingCore::ImageHandle() const { return 0; }
void ImagingCore::SetSaveFileName(const QString&) {}
void ImagingCore::SetSaveGrayscale(bool) {}
void ImagingCore::SetLuminanceFactor(int16_t) {}
void ImagingCore::SetChrominanceFactor(int16_t) {}
void ImagingCore::SetSubsampling(int32_t) {}
void ImagingCore::SetSaveToBuffer(bool) {}
void ImagingCore::SetSaveFileType(int32_t) {}
void ImagingCore::SaveImage() {}
int32_t ImagingCore::SaveBufferHandle() const { return 0; }
void ImagingCore::ReleaseSaveBuffer() {}
void ImagingCore::LoadFromBuffer(int32_t) {}
void ImagingCore::ConvertColorDepth(int16_t, int16_t, int16_t) {}
void ImagingCore::ResizeImage(int16_t, int16_t) {}
}  // namespace vorlux
