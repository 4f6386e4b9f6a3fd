/*
 * Converts paths between the system's bytes and QString without losing bytes that are not UTF-8.
 * pathFromNative takes one UTF-8 sequence at a time and moves a bad byte into the escape range;
 * nativePath turns that range back into bytes, so both must use the same two limits. displayPath
 * hides the escapes, and absolutePath brings in the current folder's name through pathFromNative.
 * Nothing is kept between calls.
 */
#include "native_path.h"

#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <vector>

namespace vorlux {
namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // stands for the byte 0x80
// The byte 0xFF: 0xDC80 + 0xFF - 0x80.
constexpr char16_t kLastEscape = 0xDCFF;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of `s` and its code
// point; 0 when it is not valid (overlong, a surrogate, beyond U+10FFFF).
int decodeOne(std::string_view s, char32_t& codePoint) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < size_t(length)) return 0;
  for (int i = 1; i < length; ++i) {
    if (!isContinuation(b(size_t(i)))) return 0;
    codePoint = (codePoint << 6) | (b(size_t(i)) & 0x3F);
  }
  // Overlong forms must fail: C0 AF would become '/' and go back as one byte. So must surrogates:
  // ED B2 80 would become U+DC80, the escape of the single byte 0x80.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

void appendUtf8(QByteArray& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

QString pathFromNative(std::string_view bytes) {
  QString path;
  path.reserve(qsizetype(bytes.size()));
  while (!bytes.empty()) {
    char32_t c = 0;
    const int length = decodeOne(bytes, c);
    if (length == 0) {
      // Only bytes from 0x80 up can fail to decode.
      path += QChar(char16_t(kFirstEscape + static_cast<unsigned char>(bytes[0]) - 0x80));
      // Only the bad byte goes, so what follows gets its own try: E2 41 gives U+DCE2, then A.
      bytes.remove_prefix(1);
      continue;
    }
    const char32_t pair[] = {c};
    path += QString::fromUcs4(pair, 1);
    bytes.remove_prefix(size_t(length));
  }
  return path;
}

QByteArray nativePath(const QString& path) {
  QByteArray bytes;
  bytes.reserve(path.size());
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = path.at(i).unicode();
    // Pairs are tested before escapes, as the low half of a real pair can lie in the escape range:
    // U+1F480 is D83D DC80.
    if (QChar::isHighSurrogate(u) && i + 1 < n && path.at(i + 1).isLowSurrogate()) {
      appendUtf8(bytes, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
      ++i;
    } else if (u >= kFirstEscape && u <= kLastEscape) {
      bytes += char(0x80 + (u - kFirstEscape));
    } else if (QChar::isSurrogate(u)) {
      appendUtf8(bytes, QChar::ReplacementCharacter);
    } else {
      appendUtf8(bytes, u);
    }
  }
  return bytes;
}

QString displayPath(const QString& path) {
  QString shown = path;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const char16_t u = shown.at(i).unicode();
    // The low half of a pair is stepped over, or U+1F480 would lose it to U+FFFD.
    if (QChar::isHighSurrogate(u) && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
      ++i;  // a character beyond U+FFFF
    else if (u >= kFirstEscape && u <= kLastEscape)
      shown[i] = QChar::ReplacementCharacter;
  }
  return shown;
}

QString absolutePath(const QString& path) {
  if (path.startsWith('/')) return QDir::cleanPath(path);
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // An error other than a short buffer, or a failure at 2 MiB, leaves the path relative, merely
    // cleaned.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return QDir::cleanPath(path);
    buffer.resize(buffer.size() * 2);
  }
  return QDir::cleanPath(pathFromNative(buffer.data()) + '/' + path);
}

}  // namespace vorlux
