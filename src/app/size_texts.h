#pragma once
#include <QString>
#include <cstdint>

// Number texts of the settings frame. A number shown in a label gets one
// leading blank when it is not negative (" 35"), the sign's place otherwise.
namespace vorlux::size_text {

inline QString number(int64_t n) {
  return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// "921654 b., 640 x 480": bitmap block bytes, then width and height.
inline QString source(int64_t blockBytes, int width, int height) {
  return QString::number(blockBytes) + QStringLiteral(" b.,") + number(width) +
         QStringLiteral(" x") + number(height);
}

// "soubor = 48213 b.": the length of the opened file.
inline QString file(int64_t fileBytes) {
  return QStringLiteral("soubor =") + number(fileBytes) + QStringLiteral(" b.");
}

// "48213 b.": the compressed preview.
inline QString compressed(int64_t jpegBytes) {
  return QString::number(jpegBytes) + QStringLiteral(" b.");
}

}  // namespace vorlux::size_text
