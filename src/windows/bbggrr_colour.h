#pragma once
#include <QColor>
#include <cstdint>

namespace vorlux {

// A colour stored as 0x00BBGGRR, the form the window's colour table uses.
inline QColor fromBbggrr(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace vorlux
