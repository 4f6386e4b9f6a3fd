#pragma once
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <optional>

// Device-independent bitmaps (\dibitmap): a BMP file without its 14-byte file
// header, read by the imaging core's BMP decoder once the header is restored.
namespace vorlux::rtf {

// Width and height the DIB's header declares, or nothing when it is not one.
std::optional<QSize> dibSize(QByteArrayView dib);

// The picture, or a null image when the core refuses it.
QImage decodeDib(QByteArrayView dib);

}  // namespace vorlux::rtf
