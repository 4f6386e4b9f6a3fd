#include "resampler.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "imaging/core_boundary.h"
#include "imaging/limits.h"
#include "imaging/thread_pool.h"
#include "resample_kernels.h"
#include "resample_weights.h"

namespace vorlux {

namespace {

// Floats of slack after a row handed to the horizontal kernel (see its reads).
constexpr int kRowSlack = 16;
// Below this many multiply-adds a second thread costs more than it saves.
constexpr double kWorkPerThread = 4e6;
constexpr unsigned kMaxThreads = 16;
constexpr double kMaxRingBytes = 64.0 * 1024 * 1024;

struct Plan {
  const Bitmap* source = nullptr;
  Bitmap* target = nullptr;
  AxisWeights columns;  // taps in pairs, for the horizontal kernel
  AxisWeights rows;
  bool verticalFirst = true;  // chosen by chooseOrder
  double work = 0;            // chosen by chooseOrder
  InstructionSet instructionSet = InstructionSet::Portable;
};

// Rough cost of each order, in vector operations: the vertical pass runs on
// contiguous samples and is cheap per tap; the horizontal pass is not. Shrink
// rows first when shrinking, widen rows last when enlarging.
void chooseOrder(Plan& plan) {
  const double inW = plan.source->width(), inH = plan.source->height();
  const double outW = plan.target->width(), outH = plan.target->height();
  const double nx = plan.columns.taps, ny = plan.rows.taps;
  const double verticalFirst = outH * inW * 3 * ny * 0.4 + outH * outW * nx * 1.5;
  const double horizontalFirst = inH * (outW * nx * 1.5 + inW * 0.5) + outH * outW * 3 * ny * 0.25;
  // The ring of the horizontal-first order holds as many output-wide rows as
  // the vertical kernel spans; for extreme vertical shrinking that is too much
  // memory, while the other order needs one source-wide row whatever the size.
  const double ringBytes = ny * (outW * 3 + 4) * sizeof(float);
  plan.verticalFirst = verticalFirst <= horizontalFirst || ringBytes > kMaxRingBytes;
  plan.work = plan.verticalFirst ? verticalFirst : horizontalFirst;
}

// Output rows [y0, y1): each source row is first combined vertically into a
// float row of the source's width, which is then filtered horizontally.
void runVerticalFirst(const Plan& plan, int y0, int y1) {
  const ResampleKernels& k = resampleKernels(plan.instructionSet);
  const Bitmap& src = *plan.source;
  Bitmap& dst = *plan.target;
  const int inCount = src.width() * 3;
  const int outCount = dst.width() * 3;
  const int ny = plan.rows.taps;
  std::vector<float> mid(inCount + kRowSlack, 0.0f);
  std::vector<float> line(outCount + 4, 0.0f);
  std::vector<const uint8_t*> taps(ny);
  for (int y = y0; y < y1; ++y) {
    const int first = plan.rows.start[y];
    for (int t = 0; t < ny; ++t) taps[t] = src.row(first + t);
    k.verticalBytes(taps.data(), &plan.rows.weights[static_cast<size_t>(y) * ny], ny, inCount,
                    mid.data());
    k.horizontal(mid.data(), plan.columns.start.data(), plan.columns.weights.data(),
                 plan.columns.taps, dst.width(), line.data());
    k.floatsToBytes(line.data(), outCount, dst.row(y));
  }
}

// Output rows [y0, y1): source rows are filtered horizontally into a ring of
// as many rows as the vertical kernel spans, each source row once, then the
// ring rows are combined into the output row.
void runHorizontalFirst(const Plan& plan, int y0, int y1) {
  const ResampleKernels& k = resampleKernels(plan.instructionSet);
  const Bitmap& src = *plan.source;
  Bitmap& dst = *plan.target;
  const int inCount = src.width() * 3;
  const int outCount = dst.width() * 3;
  const int ny = plan.rows.taps;
  const size_t slotFloats = static_cast<size_t>(outCount) + 4;
  std::vector<float> line(inCount + kRowSlack, 0.0f);
  std::vector<float> ring(slotFloats * ny);
  std::vector<int> slotRow(ny, -1);
  std::vector<const float*> taps(ny);
  for (int y = y0; y < y1; ++y) {
    const int first = plan.rows.start[y];
    for (int t = 0; t < ny; ++t) {
      const int r = first + t;
      const int slot = r % ny;
      float* slotData = &ring[slot * slotFloats];
      if (slotRow[slot] != r) {
        k.bytesToFloats(src.row(r), inCount, line.data());
        k.horizontal(line.data(), plan.columns.start.data(), plan.columns.weights.data(),
                     plan.columns.taps, dst.width(), slotData);
        slotRow[slot] = r;
      }
      taps[t] = slotData;
    }
    k.verticalFloats(taps.data(), &plan.rows.weights[static_cast<size_t>(y) * ny], ny, outCount,
                     dst.row(y));
  }
}

void runChunk(const Plan& plan, int y0, int y1) {
  if (plan.verticalFirst)
    runVerticalFirst(plan, y0, y1);
  else
    runHorizontalFirst(plan, y0, y1);
}

unsigned threadCount(const ImagingContext& context, const Plan& plan) {
  const unsigned cores = std::min(context.threads(), kMaxThreads);
  const auto byWork = static_cast<unsigned>(std::max(1.0, plan.work / kWorkPerThread));
  return std::min({cores, byWork, static_cast<unsigned>(plan.target->height())});
}

// Splits the output rows into one chunk per thread.
void runChunks(const ImagingContext& context, const Plan& plan) {
  const unsigned n = threadCount(context, plan);
  const int height = plan.target->height();
  context.runTasks(n, [&](unsigned i) {
    runChunk(plan, static_cast<int>(int64_t(height) * i / n),
             static_cast<int>(int64_t(height) * (i + 1) / n));
  });
}

}  // namespace

Result<void> resample(const Bitmap& source, int width, int height, Bitmap& target) {
  const ImagingContext context;
  return resample(context, source, width, height, target);
}

Result<void> resample(const ImagingContext& context, const Bitmap& source, int width, int height,
                      Bitmap& target) {
  if (&source == &target || width <= 0 || height <= 0) return Status::BadArgument;
  if (source.isNull()) return Status::NoPicture;
  if (!withinLimits(width, height)) return Status::TooLarge;
  return atCoreBoundary([&]() -> Result<void> {
    Plan plan{.source = &source,
              .target = &target,
              .columns = computeAxisWeights(source.width(), width, 2),
              .rows = computeAxisWeights(source.height(), height),
              .instructionSet = context.instructionSet()};
    if (Status s = target.reshape(width, height); s != Status::Ok) return s;
    chooseOrder(plan);
    runChunks(context, plan);
    return Status::Ok;
  });
}

}  // namespace vorlux
