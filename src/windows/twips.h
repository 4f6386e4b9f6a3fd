#pragma once
#include <QRect>
#include <QString>
#include <cstdint>

#include "windows/work_area.h"

// Window geometry arithmetic in twips (1/1440 inch, 15 per pixel here).
namespace vorlux::twips {

inline constexpr int kPerPixel = 15;

// Nearest 32-bit integer, halves to even (0.5 -> 0, 1.5 -> 2). Values outside
// the 32-bit range saturate; NaN gives 0.
int32_t roundHalfEven(double value);

// Position that centres a window of `outerSize` twips in a work-area axis
// starting at `areaOffset` with `areaSize` twips: offset + round(size - outer)
// / 2, the halving truncated toward zero. An addition that would overflow
// saturates instead of failing.
int32_t centredPosition(int32_t areaOffset, int32_t areaSize, double outerSize);

// A pixel rectangle (the screen's available geometry) as four twips values.
WorkArea workAreaFromPixels(const QRect& pixels);

// Twips to the nearest pixel, halves to even.
int toPixels(int32_t twips);

}  // namespace vorlux::twips
