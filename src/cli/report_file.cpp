/*
 * Writes the machine-readable report: one JSON object a line for each picture, then one for the
 * run. A line is built completely in memory, with its text escaped so that no raw line break can
 * split it, and is then handed to the file in one piece. The file is opened once for appending, so
 * earlier content stays. The first failed write is remembered and stops all later ones.
 */
#include "cli/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cli/options.h"
#include "cli/outcome_text.h"
#include "imaging/io/native_path.h"

namespace vorlux::cli {
namespace {

// A grey JPEG has no chroma to sample, so the sampling in its settings would say nothing.
QByteArray reportedSampling(const JpegSettings& jpeg) {
  return jpeg.grayscale ? QByteArrayLiteral("grey") : samplingName(jpeg.subsampling).toLatin1();
}

// Builds one object: `"a":1,"b":"x"` between braces.
class JsonObject {
 public:
  // The value goes in as it is and must already be valid JSON, quotes included; plain text belongs
  // in addText. The text starts as "{", so a size above 1 means a field came before and a comma is
  // due.
  JsonObject& add(const char* key, const QByteArray& json) {
    text_ += text_.size() > 1 ? ",\"" : "\"";
    text_ += key;
    text_ += "\":";
    text_ += json;
    return *this;
  }
  JsonObject& add(const char* key, int64_t n) { return add(key, QByteArray::number(qint64(n))); }
  JsonObject& add(const char* key, double x, int decimals) {
    return add(key, QByteArray::number(x, 'f', decimals));
  }
  JsonObject& addText(const char* key, const QString& text) { return add(key, jsonString(text)); }
  // A path, with its raw bytes in base64 beside it when it is not UTF-8.
  JsonObject& addPath(const char* key, const char* bytesKey, const QString& path) {
    addText(key, path);
    // Only the bytes that are not UTF-8 show otherwise than they are.
    if (displayPath(path) != path) add(bytesKey, '"' + nativePath(path).toBase64() + '"');
    return *this;
  }
  // Closes a copy, so the object itself stays open.
  QByteArray line() const { return text_ + "}\n"; }

 private:
  QByteArray text_ = "{";
};

}  // namespace

QByteArray jsonString(const QString& text) {
  QByteArray out = "\"";
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      // Both halves must be converted together, since either alone is no valid character. The
      // extra step then skips the second half.
      out += QString(text.mid(i, 2)).toUtf8();
      ++i;
    } else if (QChar::isSurrogate(c) || c < 0x20) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
      }
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else {
      out += QString(QChar(c)).toUtf8();
    }
  }
  return out + '"';
}

QByteArray reportLine(const FileReport& report) {
  JsonObject o;
  o.add("type", "\"picture\"").addPath("input", "input_base64", report.input);
  if (!report.output.isEmpty()) o.addPath("output", "output_base64", report.output);
  // Up to date is tested first, so a picture that is also marked ok is not reported as converted.
  const char* status = report.upToDate ? "\"up_to_date\""
                       : report.ok     ? "\"converted\""
                                       : "\"failed\"";
  o.add("status", status).addText("message", report.ok ? report.note : report.problem);
  o.add("bytes_in", report.bytesBefore).add("bytes_out", report.bytesAfter);
  if (report.encoding) {
    const JpegSettings& e = *report.encoding;
    o.add("chroma", factorText(e.chrominanceFactor, e.chrominanceQuarters).toUtf8())
        .add("luma", factorText(e.luminanceFactor, e.luminanceQuarters).toUtf8())
        .add("sampling", '"' + reportedSampling(e) + '"');
  }
  // These two describe a file made by this run, so they are left out for failed and up-to-date
  // pictures.
  if (report.ok && !report.upToDate) {
    o.add("lossless", report.lossless ? "true" : "false")
        .add("kept_source", report.keptSource ? "true" : "false");
  }
  if (report.ssimulacra2) o.add("ssimulacra2", *report.ssimulacra2, 4);
  return o.add("ms", report.milliseconds, 3).line();
}

QByteArray reportLine(const SkippedPicture& skipped) {
  JsonObject o;
  o.add("type", "\"picture\"").addPath("input", "input_base64", skipped.path);
  return o.add("status", "\"skipped\"").addText("message", skipped.reason).line();
}

QByteArray summaryLine(const BatchCounts& counts, double milliseconds) {
  JsonObject o;
  o.add("type", "\"summary\"")
      .add("files", counts.files)
      .add("converted", counts.converted)
      .add("up_to_date", counts.upToDate)
      .add("failed", counts.failed)
      .add("skipped", counts.skipped)
      .add("bytes_in", counts.bytesBefore)
      .add("bytes_out", counts.bytesAfter);
  return o.add("ms", milliseconds, 3).line();
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns "" or the system's reason. The file is created when missing, with permissions narrowed
// by the umask. Call it once per object, as a second call would drop the first descriptor without
// closing it.
QString ReportFile::open(const QString& path) {
  path_ = path;
  fd_ = ::open(nativePath(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return QString::fromStdString(std::generic_category().message(errno));
  return {};
}

void ReportFile::append(const QByteArray& line) {
  // After one failure nothing more is written, so error_ keeps the first reason and no line
  // follows a broken one.
  if (fd_ < 0 || !error_.isEmpty()) return;
  // One write keeps the line whole among other writers'; a short write (a
  // full disk) is a failure, not continued as a second, separable piece.
  ssize_t written;
  // An interrupted write that returns -1 has written nothing, so repeating it cannot double the
  // line.
  do {
    written = ::write(fd_, line.constData(), size_t(line.size()));
  } while (written < 0 && errno == EINTR);
  if (written == qsizetype(line.size())) return;
  // errno is read only when the write returned -1; a short write does not set it and gets its own
  // wording.
  error_ =
      QStringLiteral("cannot write the report \"%1\": %2")
          .arg(path_, written < 0 ? QString::fromStdString(std::generic_category().message(errno))
                                  : QStringLiteral("the disk took only part of a line"));
}

}  // namespace vorlux::cli
