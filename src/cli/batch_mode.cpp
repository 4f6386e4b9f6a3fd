/*
 * Takes a batch from its options to an exit code: it plans, lets the runner convert, and feeds
 * each finished picture to both the progress display and the report. An error in planning, in the
 * lossless inputs or in opening the report returns before a picture is converted, while a picture
 * that fails leaves the rest running and shows in the exit code at the end.
 */
#include "cli/batch_mode.h"

#include <chrono>

#include "cli/batch_plan.h"
#include "cli/batch_runner.h"
#include "cli/batch_summary.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/lossless_conversion.h"
#include "cli/progress_display.h"
#include "cli/report_file.h"
#include "imaging/usable_cores.h"

namespace vorlux::cli {

int runBatchMode(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  BatchPlan plan = planBatch(options);
  if (!plan.error.isEmpty()) {
    printError(plan.error);
    return kExitFailed;
  }
  if (options.conversion.lossless) {
    if (const QString error = keepJpegInputsOnly(plan, options.inputs); !error.isEmpty()) {
      printError(error);
      return kExitUsageError;
    }
  }
  // Opened once the plan has made the output folders, where the report may lie.
  ReportFile report;
  if (!options.reportFile.isEmpty()) {
    if (const QString reason = report.open(options.reportFile); !reason.isEmpty()) {
      printError(
          QStringLiteral("cannot open the report \"%1\": %2").arg(options.reportFile, reason));
      return kExitFailed;
    }
  }
  int64_t totalBytes = 0;
  for (const BatchItem& item : plan.items) totalBytes += item.inputBytes;
  ProgressDisplay display(ProgressDisplay::styleFor(options.quiet), int(plan.items.size()),
                          totalBytes);
  const int jobs = options.jobs > 0 ? options.jobs : int(usableCores());
  // Both callbacks run on this thread, so the display and the report need no lock here.
  const std::vector<FileReport> reports = runBatch(
      plan, options.conversion, jobs,
      [&](const FileReport& r) {
        display.fileDone(r);
        report.append(reportLine(r));
      },
      [&] { display.refresh(); });
  display.finish();
  for (const SkippedPicture& s : plan.skipped) report.append(reportLine(s));
  // The time counts from before planning, so it covers the folder walks too.
  report.append(summaryLine(
      countsOf(reports, plan.skipped),
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()));

  if (!options.quiet)
    for (const QString& line : batchSummary(reports, plan.skipped)) printLine(line);
  // Checked after the summary is printed: a report error fails the run even when every picture
  // converted.
  if (!report.error().isEmpty()) {
    printError(report.error());
    return kExitFailed;
  }
  // Up-to-date pictures have ok set and skipped ones have no report, so neither fails the run.
  for (const FileReport& r : reports)
    if (!r.ok) return kExitFailed;
  return kExitOk;
}

}  // namespace vorlux::cli
