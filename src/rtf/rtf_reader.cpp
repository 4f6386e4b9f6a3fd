/*
 * Checks the size and header of the input before parsing, so refused input leaves the document
 * empty.
 */
#include "rtf_reader.h"

#include <QTextDocument>

#include "rtf_limits.h"
#include "rtf_parser.h"

namespace vorlux::rtf {
namespace {

bool hasRtfHeader(QByteArrayView data) {
  if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
  qsizetype i = 0;
  while (i < data.size() &&
         (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
    ++i;
  }
  return data.sliced(i).startsWith("{\\rtf");
}

}  // namespace

ReadResult read(QByteArrayView rtf, QTextDocument& document) {
  document.clear();
  if (rtf.size() > limits::kMaxInputBytes) return {ReadStatus::TooLarge};
  if (!hasRtfHeader(rtf)) return {ReadStatus::NotRtf};
  // A byte order mark or spaces before the first brace need no removal: the parser ignores text
  // outside groups.
  return Parser(rtf, document).run();
}

}  // namespace vorlux::rtf
