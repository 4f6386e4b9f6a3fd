/*
 * Converts between pixels and twips and works out positions in whole numbers.
 */
#include "twips.h"
#include <cmath>
namespace Twips {
int32_t roundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
// Rounds the spare space, then halves it toward zero: o 0, s 15, w 10 gives 2.
int32_t centredPosition(int32_t o, int32_t s, double w) { return o + roundHalfEven(s - w) / 2; }
std::array<int32_t, 4> workAreaFromPixels(const QRect& r) { return {r.x() * kPerPixel, r.y() * kPerPixel, r.width() * kPerPixel, r.height() * kPerPixel}; }
int toPixels(int32_t t) { return roundHalfEven(t / double(kPerPixel)); }
QString folderWithSlash(const QString& f) { return f.endsWith('/') ? f : f + '/'; }
}  // namespace Twips
