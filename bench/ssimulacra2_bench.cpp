// SSIMULACRA2 on the 24 MP dragonfly photo against the compression it follows
// in the window: a setting change (the optimising encoder plus the preview
// decode), interleaved in the same run on the same cores. Counters:
// metric_ms and compression_ms are medians; ratio = metric / compression.
// MetricAlone times the metric by itself on one preview.
//   ssimulacra2_bench [--photos DIR] [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/memory/allocator_tuning.h"
#include "imaging/memory/huge_pages.h"
#include "imaging/metrics/ssimulacra2.h"
#include "reference_roundtrip.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string photosDir = VORLUX_PHOTOS_DIR;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Pixels kept as the window keeps a bitmap's: in huge pages.
struct Photo {
  vorlux::LargeBuffer pixels;
  int width = 0, height = 0;
  int64_t stride = 0;
};

Photo dragonfly() {
  vorlux_bench::ReferenceOpen open;
  Photo p;
  const std::string path = photosDir + "/dragonfly-6000x4000-upscaled.jpg";
  if (!open.run(path.c_str())) return p;
  p.width = open.width(), p.height = open.height(), p.stride = open.pitch();
  const size_t bytes = size_t(p.stride) * size_t(p.height);
  p.pixels.reserve(bytes);
  std::copy_n(open.pixels(), bytes, p.pixels.data());
  return p;
}

// The preview: B,G,R rows kept between runs, which the encoder decodes its
// file into.
class Preview {
 public:
  Preview(int width, int height)
      : stride_((int64_t(width) * 3 + 3) / 4 * 4), width_(width), height_(height) {
    pixels_.reserve(size_t(stride_) * size_t(height));
  }
  vorlux::jpeg::DecodeTarget target() { return {pixels_.data(), stride_}; }
  vorlux::PixelRows rows() const { return {pixels_.data(), stride_, width_, height_}; }

 private:
  int64_t stride_;
  int width_, height_;
  vorlux::LargeBuffer pixels_;  // as the preview's bitmap, in huge pages
};

// The window's compression of the photo: the encoder, its request, the
// preview it decodes into and the imaging context whose threads compress
// and measure, kept between setting changes.
class Compression {
 public:
  explicit Compression(const Photo& p) : preview_(p.width, p.height) {
    request_.pixels = {p.pixels.data(), p.stride, p.width, p.height};
    request_.chromaSteps = vorlux::jpeg::scaledChrominanceTable(4 * 35);
  }
  // Compresses with luminance factor `luma`; false when this libjpeg-turbo
  // release makes no preview.
  bool run(int luma) {
    request_.lumaSteps = vorlux::jpeg::scaledLuminanceTable(4 * luma);
    vorlux::jpeg::EncoderOptions options;
    options.context = &context_;
    encoder_.encode(request_, options, out_, preview_.target());
    return out_.decoded;
  }
  vorlux::PixelRows preview() const { return preview_.rows(); }
  const vorlux::ImagingContext& context() const { return context_; }

 private:
  vorlux::ImagingContext context_;
  vorlux::jpeg::OptimisingEncoder encoder_;
  vorlux::jpeg::EncodedJpeg out_;
  Preview preview_;
  vorlux::jpeg::EncodeRequest request_;
};

double metricOf(const Photo& p, const Compression& c) {
  return vorlux::measureSsimulacra2(c.context(), {p.pixels.data(), p.stride, p.width, p.height},
                                    c.preview())
      .value;
}

void MetricAfterCompression(benchmark::State& state) {
  const Photo p = dragonfly();
  if (!p.pixels.data()) return state.SkipWithError("photo not found; pass --photos DIR");
  Compression compression(p);
  std::vector<double> compressing, metric;
  double score = 0;
  int step = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const bool made = compression.run(25 + (step++ % 2));
    compressing.push_back(msSince(start));
    if (!made) return state.SkipWithError("no preview from this libjpeg-turbo release");
    start = Clock::now();
    score = metricOf(p, compression);
    metric.push_back(msSince(start));
  }
  if (!std::isfinite(score)) state.SkipWithError("the measurement failed");
  state.counters["metric_ms"] = median(metric);
  state.counters["compression_ms"] = median(compressing);
  state.counters["ratio"] = median(metric) / median(compressing);
  state.counters["score"] = score;
}
BENCHMARK(MetricAfterCompression)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// The metric alone, on one preview made once: steadier figures for work on
// the metric itself. metric_ms is the median.
void MetricAlone(benchmark::State& state) {
  const Photo p = dragonfly();
  if (!p.pixels.data()) return state.SkipWithError("photo not found; pass --photos DIR");
  Compression compression(p);
  if (!compression.run(25))
    return state.SkipWithError("no preview from this libjpeg-turbo release");
  std::vector<double> metric;
  double score = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    score = metricOf(p, compression);
    metric.push_back(msSince(start));
  }
  state.counters["metric_ms"] = median(metric);
  state.counters["score"] = score;
}
BENCHMARK(MetricAlone)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  vorlux::tuneAllocator();
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc) {
      photosDir = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
