/*
 * Counts the baseline and searched codes up front, then writes each candidate as a complete file
 * in memory, one task apiece, and keeps the shortest. Each task writes only its own buffer and
 * status slot, all sized before the tasks start, so no two write the same one. Lengths are
 * compared after table merging, so real bytes decide, not the search's count.
 */
#include "smallest_file.h"

#include "baseline_codes.h"
#include "block_quantiser.h"
#include "imaging/imaging_context.h"
#include "scan_search.h"
#include "table_segments.h"

namespace vorlux::jpeg {

Status writeSmallestFile(const ImagingContext& context, const CoefficientStore& store,
                         FrameDescription frame, std::vector<uint8_t>& out, bool* progressive) {
  const PictureGeometry& g = *frame.geometry;
  const BaselineCodes codes = countBaselineCodes(store, g);
  const std::vector<SearchedScript> searched = searchScanScripts(context, store, g);
  frame.baselineCodes = &codes;
  frame.progressiveCodes = nullptr;
  // Task 0 writes the baseline file, each other task one searched script.
  const int tasks = 1 + int(searched.size());
  std::vector<std::vector<uint8_t>> files(size_t(tasks - 1));
  std::vector<Status> status(size_t(tasks), Status::Ok);
  context.runTasks(unsigned(tasks), [&](unsigned task) {
    if (task == 0) {
      status[0] = writeJpeg(store, frame, ScanScript{}, out);
      if (status[0] == Status::Ok) mergeTableSegments(out);
      return;
    }
    const SearchedScript& script = searched[task - 1];
    FrameDescription progressiveFrame = frame;
    progressiveFrame.progressiveCodes = &script.codes;
    std::vector<uint8_t>& file = files[task - 1];
    status[task] = writeJpeg(store, progressiveFrame, script.script(), file);
    if (status[task] == Status::Ok) mergeTableSegments(file);
  });
  // One failed task fails the whole call, even when other candidates were written.
  for (Status s : status)
    if (s != Status::Ok) {
      out.clear();
      return s;
    }
  size_t smallest = 0;
  for (size_t i = 1; i < files.size(); ++i)
    if (files[i].size() < files[smallest].size()) smallest = i;
  // Strictly smaller, so the baseline file wins a tie.
  const bool smaller = files[smallest].size() < out.size();
  if (smaller) out.swap(files[smallest]);
  if (progressive) *progressive = smaller;
  return Status::Ok;
}

}  // namespace vorlux::jpeg
