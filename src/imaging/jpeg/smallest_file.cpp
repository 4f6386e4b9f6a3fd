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
  const SearchedScript searched = searchScanScript(context, store, g);
  frame.baselineCodes = &codes;
  frame.progressiveCodes = nullptr;
  FrameDescription progressiveFrame = frame;
  progressiveFrame.progressiveCodes = &searched.codes;
  std::vector<uint8_t> progressiveFile;
  Status status[2] = {Status::Ok, Status::Ok};
  context.runSlices(2, int(context.threads()), [&](int begin, int end, int) {
    for (int lane = begin; lane < end; ++lane)
      status[lane] = lane == 0
                         ? writeJpeg(store, frame, ScanScript{}, out)
                         : writeJpeg(store, progressiveFrame, searched.script(), progressiveFile);
  });
  for (Status s : status)
    if (s != Status::Ok) {
      out.clear();
      return s;
    }
  mergeTableSegments(out);
  mergeTableSegments(progressiveFile);
  const bool smaller = progressiveFile.size() < out.size();
  if (smaller) out.swap(progressiveFile);
  if (progressive) *progressive = smaller;
  return Status::Ok;
}

}  // namespace vorlux::jpeg
