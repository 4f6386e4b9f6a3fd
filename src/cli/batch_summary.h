#pragma once
#include <QStringList>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/batch_report.h"

namespace vorlux::cli {

// The closing lines of a batch: counts, bytes before and after over the
// converted pictures, every picture skipped and every failure with its reason.
QStringList batchSummary(const std::vector<FileReport>& reports,
                         const std::vector<SkippedPicture>& skipped);

}  // namespace vorlux::cli
