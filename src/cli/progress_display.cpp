/*
 * Shows a batch's progress on standard output in the chosen style and reports failures in all of
 * them. The counters grow with each finished picture, and the bar and the time left are computed
 * from them at every redraw. With a bar, a message first clears the line and the bar is drawn
 * again below it. The counters have no lock, so calls must not overlap.
 */
#include "cli/progress_display.h"

#include <unistd.h>

#include "cli/console.h"
#include "cli/outcome_text.h"

namespace vorlux::cli {
namespace {

constexpr int kBarWidth = 24;

QString durationText(double seconds) {
  // Rounds before choosing the unit, so 59.6 seconds reads "1 min 0 s", not "60 s". 3725 seconds
  // reads "1 h 2 min".
  const long s = long(seconds + 0.5);
  if (s < 60) return QStringLiteral("%1 s").arg(s);
  if (s < 3600) return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
  return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

}  // namespace

ProgressDisplay::Style ProgressDisplay::styleFor(bool quiet) {
  if (quiet) return Style::Silent;
  return ::isatty(STDOUT_FILENO) ? Style::Bar : Style::Lines;
}

ProgressDisplay::ProgressDisplay(Style style, int totalFiles, int64_t totalBytes)
    : style_(style), totalFiles_(totalFiles), totalBytes_(totalBytes) {
  if (style_ == Style::Bar) drawBar();
}

void ProgressDisplay::fileDone(const FileReport& report) {
  ++filesDone_;
  // Failed and up-to-date pictures count here as well, because the time left depends on all input
  // that is dealt with; the size totals below take converted pictures only.
  inputBytesDone_ += report.bytesBefore;
  if (report.ok && !report.upToDate) {
    bytesBefore_ += report.bytesBefore;
    bytesAfter_ += report.bytesAfter;
  }
  if (style_ == Style::Bar) clearBar();
  if (!report.ok) {
    printError(QStringLiteral("%1: %2").arg(report.input, report.problem));
  } else if (style_ == Style::Lines && report.upToDate) {
    printLine(QStringLiteral("%1 -> %2: up to date").arg(report.input, report.output));
  } else if (style_ == Style::Lines) {
    QString line = QStringLiteral("%1 -> %2: %3 -> %4")
                       .arg(report.input, report.output, byteText(report.bytesBefore),
                            byteText(report.bytesAfter));
    if (!report.note.isEmpty()) line += "; " + report.note;
    printLine(line);
  } else if (style_ == Style::Bar && !report.note.isEmpty()) {
    printLine(QStringLiteral("%1: %2").arg(report.input, report.note));
  }
  if (style_ == Style::Bar) drawBar();
}

void ProgressDisplay::refresh() {
  if (style_ == Style::Bar) drawBar();
}

void ProgressDisplay::finish() {
  if (style_ == Style::Bar) printText(QStringLiteral("\n"));
}

QString ProgressDisplay::timeLeft() const {
  using namespace std::chrono;
  // Without any finished bytes there is no speed to go by, and the division below would be by
  // zero.
  if (inputBytesDone_ <= 0 || filesDone_ >= totalFiles_) return {};
  const double elapsed = duration<double>(steady_clock::now() - start_).count();
  // Assumes the rest runs at the same bytes per second: 20 MB of 80 MB done in 10 s leaves about
  // 30 s.
  const double rest = elapsed * double(totalBytes_ - inputBytesDone_) / double(inputBytesDone_);
  return QStringLiteral("  about %1 left").arg(durationText(std::max(rest, 0.0)));
}

void ProgressDisplay::clearBar() { printText(QStringLiteral("\r\x1b[K")); }

void ProgressDisplay::drawBar() {
  // 3 of 8 files fill 9 of the 24 places. An empty batch shows a full bar instead of dividing by
  // zero.
  const int filled = totalFiles_ > 0 ? kBarWidth * filesDone_ / totalFiles_ : kBarWidth;
  const QString bar = QString(filled, QChar('#')) + QString(kBarWidth - filled, QChar('.'));
  printText(QStringLiteral("\r[%1] %2/%3 files  %4 -> %5%6\x1b[K")
                .arg(bar)
                .arg(filesDone_)
                .arg(totalFiles_)
                .arg(byteText(bytesBefore_), byteText(bytesAfter_), timeLeft()));
}

}  // namespace vorlux::cli
