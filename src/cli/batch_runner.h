#pragma once
#include <functional>
#include <vector>

#include "cli/batch_plan.h"
#include "cli/batch_report.h"
#include "cli/options.h"
#include "imaging/imaging_context.h"

namespace vorlux::cli {

// Converts the planned pictures on `jobs` threads at once, each picture whole
// on one thread, and hands every report to `done` on the calling thread as
// it comes in; `idle` is called about four times a second while waiting.
// Returns the reports in plan order.
std::vector<FileReport> runBatch(const BatchPlan& plan, const ConversionSettings& settings,
                                 int jobs, const std::function<void(const FileReport&)>& done,
                                 const std::function<void()>& idle);

// One planned picture converted and written on `context`, the worker's own.
FileReport convertOne(ImagingContext& context, const BatchItem& item,
                      const ConversionSettings& settings);

}  // namespace vorlux::cli
