#pragma once
#include <QStringList>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/batch_report.h"

namespace vorlux::cli {

struct BatchCounts {
  int64_t files = 0;  // converted, up to date or failed; skipped ones are apart
  int64_t converted = 0, upToDate = 0, failed = 0, skipped = 0;
  int64_t bytesBefore = 0, bytesAfter = 0;  // over the converted pictures
};
BatchCounts countsOf(const std::vector<FileReport>& reports,
                     const std::vector<SkippedPicture>& skipped);

// The closing lines of a batch: counts, bytes before and after over the
// converted pictures, every picture skipped and every failure with its reason.
QStringList batchSummary(const std::vector<FileReport>& reports,
                         const std::vector<SkippedPicture>& skipped);

}  // namespace vorlux::cli
