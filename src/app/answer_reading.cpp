#include "app/answer_reading.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace vorlux {
namespace {

bool isSkipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text without the skipped characters, as far as it can hold a number:
// the first non-ASCII character ends it.
std::string compacted(QStringView text) {
  std::string s;
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    if (isSkipped(c)) continue;
    if (c >= 0x80) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

struct LeadingNumber {
  size_t length = 0;  // 0: no number
  // Decimal position of the first non-zero digit, before the exponent
  // (1 for "5", 2 for "12", 0 for "0.5", -1 for "0.05"); only when non-zero.
  long long magnitude = 0;
  bool nonZero = false;
  long long exponent = 0;  // saturated
};

LeadingNumber scan(const std::string& s) {
  LeadingNumber n;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  long long integerDigits = 0;  // significant ones
  while (i < s.size() && isDigit(s[i])) {
    if (s[i] != '0' || n.nonZero) ++integerDigits, n.nonZero = true;
    ++i, ++digits;
  }
  n.magnitude = integerDigits;
  if (i < s.size() && s[i] == '.' && (digits > 0 || (i + 1 < s.size() && isDigit(s[i + 1])))) {
    ++i;
    long long position = 0;
    while (i < s.size() && isDigit(s[i])) {
      --position;
      if (s[i] != '0' && !n.nonZero) n.nonZero = true, n.magnitude = position + 1;
      ++i, ++digits;
    }
  }
  if (digits == 0) return {};
  n.length = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    const size_t start = j;
    long long e = 0;
    while (j < s.size() && isDigit(s[j])) {
      if (e < 1'000'000'000) e = e * 10 + (s[j] - '0');
      ++j;
    }
    if (j > start) {
      n.length = j;
      n.exponent = negative ? -e : e;
    }
  }
  return n;
}

}  // namespace

std::optional<int32_t> readAnswer(QStringView text) {
  const std::string s = compacted(text);
  const LeadingNumber n = scan(s);
  if (n.length == 0) return 0;
  const char* first = s.data();
  const char* last = s.data() + n.length;
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Beyond double: far too large to fit, or so small that it reads as 0.
    if (n.nonZero && n.magnitude + n.exponent > 0) return std::nullopt;
    return 0;
  }
  if (ec != std::errc() || ptr != last) return 0;
  return roundHalfEvenToInt32(negative ? -value : value);
}

}  // namespace vorlux
