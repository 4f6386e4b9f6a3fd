/*
 * Reduces the file reports to totals and words them as the closing lines of a batch. batchSummary
 * takes its numbers from countsOf, then goes through the reports again for the reasons of the
 * failures.
 */
#include "cli/batch_summary.h"

#include "cli/outcome_text.h"

namespace vorlux::cli {

BatchCounts countsOf(const std::vector<FileReport>& reports,
                     const std::vector<SkippedPicture>& skipped) {
  BatchCounts counts;
  counts.files = int64_t(reports.size());
  counts.skipped = int64_t(skipped.size());
  for (const FileReport& r : reports) {
    // Tested before ok, which is set for up-to-date pictures too; they would otherwise count as
    // converted and distort the byte totals.
    if (r.upToDate) {
      ++counts.upToDate;
    } else if (r.ok) {
      ++counts.converted;
      counts.bytesBefore += r.bytesBefore;
      counts.bytesAfter += r.bytesAfter;
    } else {
      ++counts.failed;
    }
  }
  return counts;
}

QStringList batchSummary(const std::vector<FileReport>& reports,
                         const std::vector<SkippedPicture>& skipped) {
  const BatchCounts counts = countsOf(reports, skipped);
  QStringList lines;
  lines << QStringLiteral("%1 files: %2 converted, %3 failed")
               .arg(counts.files)
               .arg(counts.converted)
               .arg(counts.failed);
  // Extends the first line, as in "5 files: 3 converted, 1 failed, 1 up to date".
  if (counts.upToDate > 0) lines.last() += QStringLiteral(", %1 up to date").arg(counts.upToDate);
  if (counts.skipped > 0) lines.last() += QStringLiteral(", %1 skipped").arg(counts.skipped);
  if (counts.converted > 0) {
    // 2000 bytes before and 500 after give 25.0 %; a total of 0 before gives 0.0 instead of a
    // division by zero.
    const double before = double(counts.bytesBefore), after = double(counts.bytesAfter);
    lines << QStringLiteral("bytes: %1 before, %2 after (%3 %)")
                 .arg(byteText(counts.bytesBefore), byteText(counts.bytesAfter))
                 .arg(before > 0 ? 100.0 * after / before : 0.0, 0, 'f', 1);
  }
  if (!skipped.empty()) {
    lines << QStringLiteral("skipped:");
    for (const SkippedPicture& s : skipped)
      lines << QStringLiteral("  %1: %2").arg(s.path, s.reason);
  }
  if (counts.failed > 0) {
    lines << QStringLiteral("failed:");
    for (const FileReport& r : reports)
      if (!r.ok) lines << QStringLiteral("  %1: %2").arg(r.input, r.problem);
  }
  return lines;
}

}  // namespace vorlux::cli
