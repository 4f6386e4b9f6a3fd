#include "cli/batch_summary.h"

#include "cli/outcome_text.h"

namespace vorlux::cli {

QStringList batchSummary(const std::vector<FileReport>& reports,
                         const std::vector<SkippedPicture>& skipped) {
  int converted = 0, upToDate = 0;
  int64_t before = 0, after = 0;
  QStringList failures;
  for (const FileReport& r : reports) {
    if (r.upToDate) {
      ++upToDate;
    } else if (r.ok) {
      ++converted;
      before += r.bytesBefore;
      after += r.bytesAfter;
    } else {
      failures << QStringLiteral("  %1: %2").arg(r.input, r.problem);
    }
  }
  QStringList lines;
  lines << QStringLiteral("%1 files: %2 converted, %3 failed")
               .arg(reports.size())
               .arg(converted)
               .arg(failures.size());
  if (upToDate > 0) lines.last() += QStringLiteral(", %1 up to date").arg(upToDate);
  if (!skipped.empty()) lines.last() += QStringLiteral(", %1 skipped").arg(skipped.size());
  if (converted > 0) {
    lines << QStringLiteral("bytes: %1 before, %2 after (%3 %)")
                 .arg(byteText(before), byteText(after))
                 .arg(before > 0 ? 100.0 * double(after) / double(before) : 0.0, 0, 'f', 1);
  }
  if (!skipped.empty()) {
    lines << QStringLiteral("skipped:");
    for (const SkippedPicture& s : skipped)
      lines << QStringLiteral("  %1: %2").arg(s.path, s.reason);
  }
  if (!failures.isEmpty()) lines << QStringLiteral("failed:") << failures;
  return lines;
}

}  // namespace vorlux::cli
