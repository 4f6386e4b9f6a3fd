/*
 * Builds a list marker's visible text: the paragraph number in the marker's style, between its
 * before and after texts. Bullets and markers without a style ignore the number.
 */
#include "list_markers.h"

#include <algorithm>

namespace vorlux::rtf {
namespace {

QString letters(int n, char first) {
  QString text;
  // Counts in base 26 without a zero digit, last letter first: 28 gives (28 - 1) % 26 = 1, "b",
  // then 27 / 26 = 1, "a", so "ab". Numbers below 1 count as 1.
  for (n = std::max(n, 1); n > 0; n = (n - 1) / 26) text.prepend(QChar(first + (n - 1) % 26));
  return text;
}

QString roman(int n, bool upper) {
  static const struct {
    int value;
    const char* digits;
  } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
               {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  // Keeps to what these digits can write: 0 shows as "i", anything above 3999 as "mmmcmxcix".
  n = std::clamp(n, 1, 3999);
  QString text;
  // Takes the largest value that still fits. The pairs such as "cm" stand in the table in falling
  // order, so 1994 becomes m, cm, xc, iv.
  for (const auto& entry : table) {
    for (; n >= entry.value; n -= entry.value) text += QLatin1String(entry.digits);
  }
  return upper ? text.toUpper() : text;
}

}  // namespace

bool isNumbered(const ListMarker& marker) {
  return marker.style != ListMarker::Style::None && marker.style != ListMarker::Style::Bullet;
}

QString listMarkerText(const ListMarker& marker, int n) {
  using S = ListMarker::Style;
  QString body;
  switch (marker.style) {
    case S::None:
      return {};
    case S::Bullet:
      // For a bullet the before text is the symbol itself, and the after text is not used.
      return marker.before.isEmpty() ? QString(QChar(0x2022)) : marker.before;
    case S::Decimal:
      body = QString::number(n);
      break;
    case S::LowerLetter:
      body = letters(n, 'a');
      break;
    case S::UpperLetter:
      body = letters(n, 'A');
      break;
    case S::LowerRoman:
      body = roman(n, false);
      break;
    case S::UpperRoman:
      body = roman(n, true);
      break;
  }
  return marker.before + body + marker.after;
}

}  // namespace vorlux::rtf
