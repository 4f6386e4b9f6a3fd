/*
 * Converts planned pictures on a pool of workers and turns each outcome, good or bad, into a
 * FileReport. Workers draw the next index from a shared counter, convert with an ImagingContext of
 * their own, then store the report and queue its index under one mutex; the calling thread empties
 * that queue and passes the reports on. With a single worker there is no pool and no queue: the
 * calling thread does everything itself.
 */
#include "cli/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "cli/checked_conversion.h"
#include "cli/conversion.h"
#include "cli/lossless_conversion.h"
#include "cli/outcome_text.h"
#include "cli/output_folder.h"
#include "cli/status_text.h"
#include "cli/termination.h"
#include "imaging/io/mapped_file.h"
#include "imaging/io/safe_file_write.h"
#include "imaging/usable_cores.h"

namespace vorlux::cli {

namespace {

FileReport blankReport(const BatchItem& item) {
  FileReport report;
  report.input = item.input;
  report.output = item.output;
  report.bytesBefore = item.inputBytes;
  return report;
}

// A failing step returns at once with ok still false and the reason in problem. ok turns true only
// after the JPEG is written, or at the start for an up-to-date item, whose file is not opened.
FileReport convert(ImagingContext& context, const BatchItem& item,
                   const ConversionSettings& settings) {
  FileReport report = blankReport(item);
  report.ok = report.upToDate = item.upToDate;
  report.problem = item.problem;
  if (!item.problem.isEmpty() || item.upToDate) return report;
  MappedFile source;
  if (Status s = source.open(item.input).status; s != Status::Ok) {
    report.problem = describe(s);
    return report;
  }
  // The size taken while planning may be out of date by now; the mapped bytes are what gets
  // converted.
  report.bytesBefore = int64_t(source.bytes().size());
  PreparedPicture picture;
  if (!settings.lossless) picture = preparePicture(context, source.bytes(), settings, &source);
  if (picture.status != Status::Ok) {
    report.problem = picture.problem;
    return report;
  }
  // Decoding and measuring both follow the metrics setting, so without it Convert is the only step
  // that can be reported as failed.
  const CheckedConversion checked = convertAndCheck(
      context, picture.bitmap,
      [&] {
        return settings.lossless ? convertLosslessly(context, source.bytes(), settings)
                                 : convertPicture(context, source.bytes(), picture, settings);
      },
      settings.metrics, settings.metrics);
  switch (checked.failed) {
    case CheckedConversion::Step::None:
      break;
    case CheckedConversion::Step::Convert:
      report.problem = checked.conversionProblem();
      return report;
    case CheckedConversion::Step::Decode:
      report.problem =
          QStringLiteral("cannot decode the new JPEG: %1").arg(describe(checked.status));
      return report;
    case CheckedConversion::Step::Measure:
      report.problem =
          QStringLiteral("cannot measure the new JPEG: %1").arg(describe(checked.status));
      return report;
  }
  const ConvertedPicture& converted = checked.converted;
  const Recompressed& made = checked.made;
  const QString metricsText = made.quality ? metricsNote(*made.quality) : QString();
  // Made only after a successful conversion, so a picture that fails to convert adds no folder;
  // "out/a/b.jpg" gives "out/a/".
  if (const QString reason = makeFolders(item.output.left(item.output.lastIndexOf('/') + 1));
      !reason.isEmpty()) {
    report.problem =
        QStringLiteral("cannot make the folder of \"%1\": %2").arg(item.output, reason);
    return report;
  }
  if (Status s = writeFileAtomically(made.jpeg, item.output, &outputTemporaries()).status;
      s != Status::Ok) {
    report.problem = QStringLiteral("cannot write \"%1\": %2").arg(item.output, describe(s));
    return report;
  }
  report.ok = true;
  report.bytesAfter = int64_t(made.jpeg.size());
  report.lossless = converted.lossless;
  report.keptSource = converted.keptSource;
  if (!converted.lossless && !converted.keptSource) report.encoding = converted.used;
  // A score measured on the decoded JPEG takes precedence over the one the conversion brought
  // along.
  if (made.quality)
    report.ssimulacra2 = made.quality->ssimulacra2;
  else
    report.ssimulacra2 = converted.score;
  report.note = joinedNotes(conversionNote(converted), metricsText);
  return report;
}

}  // namespace

FileReport convertOne(ImagingContext& context, const BatchItem& item,
                      const ConversionSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  FileReport report;
  // An exhausted heap fails this picture only; the others go on.
  try {
    report = convert(context, item, settings);
  } catch (const std::bad_alloc&) {
    report = blankReport(item);
    report.problem = describe(Status::OutOfMemory);
  }
  report.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return report;
}

std::vector<FileReport> runBatch(const BatchPlan& plan, const ConversionSettings& settings,
                                 int jobs, const std::function<void(const FileReport&)>& done,
                                 const std::function<void()>& idle) {
  const size_t count = plan.items.size();
  std::vector<FileReport> reports(count);
  if (count == 0) return reports;
  // No more workers than pictures: 8 jobs for 3 pictures give 3, and 0 jobs give 1.
  const unsigned workers = unsigned(std::clamp<size_t>(size_t(std::max(jobs, 1)), 1, count));
  // Pictures side by side already fill the cores; each one's resampling and
  // encoding gets only its share of them.
  const unsigned cores = usableCores();
  // 8 cores and 3 workers give 2 threads each; 4 cores and 8 workers would give 0, hence the floor
  // of 1.
  const unsigned threadsEach = std::max(1u, cores / workers);

  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<size_t> finished;
  auto work = [&] {
    ImagingContext context(threadsEach);  // this worker's own threads and encoder memory
    for (size_t i = next++; i < count; i = next++) {
      FileReport report = convertOne(context, plan.items[i], settings);
      // The lock covers only the hand-over, not the conversion. Storing the report and queueing
      // its index under it means the calling thread finds a complete report for each index it
      // takes.
      std::lock_guard lock(mutex);
      reports[i] = std::move(report);
      finished.push_back(i);
      arrived.notify_one();
    }
  };
  // Declared after the state the workers share, so its destructor joins them before that state is
  // destroyed.
  std::vector<std::jthread> threads;
  for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work);
  // With one job the calling thread converts and reports between pictures.
  if (workers == 1) {
    ImagingContext context(threadsEach);
    for (size_t i = 0; i < count; ++i) {
      reports[i] = convertOne(context, plan.items[i], settings);
      done(reports[i]);
    }
    return reports;
  }
  threads.emplace_back(work);

  for (size_t reported = 0; reported < count;) {
    std::unique_lock lock(mutex);
    // The predicate catches a report queued before the wait began; after 250 ms without one the
    // batch stays empty and idle runs.
    arrived.wait_for(lock, std::chrono::milliseconds(250), [&] { return !finished.empty(); });
    std::deque<size_t> batch;
    batch.swap(finished);
    lock.unlock();
    // Called without the lock, so a slow callback does not hold up the workers.
    for (size_t i : batch) done(reports[i]);
    reported += batch.size();
    if (batch.empty()) idle();
  }
  return reports;
}

}  // namespace vorlux::cli
