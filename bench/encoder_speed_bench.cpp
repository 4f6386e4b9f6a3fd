// A setting change on the 24 MP dragonfly photo: the optimising encoder plus
// the preview decode, against the single-thread libjpeg-turbo round trip
// (baseline, optimised Huffman tables, memory reused), interleaved in the same
// run. Counters: ours_ms and ref_ms are medians; ratio = ours / reference.
// ChosenSampling compares the processor time of --subsampling auto with a
// named sampling.
//   encoder_speed_bench [--photos DIR] [benchmark flags]
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/sampling_choice.h"
#include "imaging/memory/allocator_tuning.h"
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

struct Photo {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  int64_t stride = 0;
};

const Photo& dragonfly() {
  static Photo photo = [] {
    vorlux_bench::ReferenceOpen open;
    Photo p;
    const std::string path = photosDir + "/dragonfly-6000x4000-upscaled.jpg";
    if (!open.run(path.c_str())) return p;
    p.width = open.width(), p.height = open.height(), p.stride = open.pitch();
    p.pixels.assign(open.pixels(), open.pixels() + size_t(p.stride) * size_t(p.height));
    return p;
  }();
  return photo;
}

// Decodes a baseline JPEG into B,G,R rows kept between runs.
class PreviewDecode {
 public:
  void run(std::span<const uint8_t> jpeg) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t stride = (size_t(d.output_width) * 3 + 3) / 4 * 4;
    pixels_.resize(stride * d.output_height);
    rows_.resize(d.output_height);
    for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = pixels_.data() + y * stride;
    while (d.output_scanline < d.output_height)
      jpeg_read_scanlines(&d, rows_.data() + d.output_scanline,
                          d.output_height - d.output_scanline);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
  }

 private:
  std::vector<uint8_t> pixels_;
  std::vector<JSAMPROW> rows_;
};

void SettingChange(benchmark::State& state) {
  const Photo& p = dragonfly();
  if (p.pixels.empty()) {
    state.SkipWithError("photo not found; pass --photos DIR");
    return;
  }
  vorlux_bench::ReferenceRoundTrip reference;
  vorlux::jpeg::OptimisingEncoder encoder;
  vorlux::jpeg::EncodedJpeg out;
  // The preview's pixels, which the encoder decodes from its blocks.
  const int64_t decodedStride = (int64_t(p.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> decoded(size_t(decodedStride) * size_t(p.height));
  vorlux::jpeg::EncodeRequest request;
  request.pixels = {p.pixels.data(), p.stride, p.width, p.height};
  std::vector<double> ours, ref;
  int step = 0;
  for (auto _ : state) {
    // Alternate between two luma factors, as a user moving the bar would.
    const int luma = 25 + (step++ % 2);
    request.lumaSteps = vorlux::jpeg::scaledLuminanceTable(4 * luma);
    request.chromaSteps = vorlux::jpeg::scaledChrominanceTable(4 * 35);
    auto start = Clock::now();
    encoder.encode(request, {}, out, {decoded.data(), decodedStride});
    ours.push_back(msSince(start));
    if (!out.decoded) return state.SkipWithError("no preview from this libjpeg-turbo release");
    start = Clock::now();
    reference.run(p.pixels.data(), p.width, p.height, p.stride, luma, 35, 2, 2);
    ref.push_back(msSince(start));
  }
  state.counters["ours_ms"] = median(ours);
  state.counters["ref_ms"] = median(ref);
  state.counters["ratio"] = median(ours) / median(ref);
  state.counters["bytes_ratio"] = double(out.file.size()) / double(reference.jpeg().size());
}
// Enough rounds for steady medians on a machine whose speed comes and goes.
BENCHMARK(SettingChange)->Unit(benchmark::kMillisecond)->Iterations(24)->UseRealTime();

// The photo at luma factor 25 and chroma factor 35, as the benches
// below encode it.
vorlux::jpeg::EncodeRequest fixedRequest(const Photo& p) {
  vorlux::jpeg::EncodeRequest request;
  request.pixels = {p.pixels.data(), p.stride, p.width, p.height};
  request.lumaSteps = vorlux::jpeg::scaledLuminanceTable(100);
  request.chromaSteps = vorlux::jpeg::scaledChrominanceTable(140);
  return request;
}

// Where a setting change spends its time: the encode without optimised
// levels, without the scan trials, in full, in full with the preview's
// pixels, and a decode of the baseline file alone for comparison.
void Phases(benchmark::State& state) {
  const Photo& p = dragonfly();
  if (p.pixels.empty()) {
    state.SkipWithError("photo not found; pass --photos DIR");
    return;
  }
  vorlux::jpeg::OptimisingEncoder encoder;
  vorlux::jpeg::EncodedJpeg out;
  PreviewDecode preview;
  const vorlux::jpeg::EncodeRequest request = fixedRequest(p);
  const int64_t decodedStride = (int64_t(p.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> decoded(size_t(decodedStride) * size_t(p.height));
  std::vector<double> plain, levels, full, withPreview, decode;
  for (auto _ : state) {
    vorlux::jpeg::EncoderOptions options;
    options.optimiseQuantisation = false;
    options.tryProgressive = false;
    auto start = Clock::now();
    encoder.encode(request, options, out);
    plain.push_back(msSince(start));
    options.optimiseQuantisation = true;
    start = Clock::now();
    encoder.encode(request, options, out);
    levels.push_back(msSince(start));
    start = Clock::now();
    preview.run(out.baseline());
    decode.push_back(msSince(start));
    start = Clock::now();
    encoder.encode(request, {}, out);
    full.push_back(msSince(start));
    start = Clock::now();
    encoder.encode(request, {}, out, {decoded.data(), decodedStride});
    withPreview.push_back(msSince(start));
  }
  state.counters["plain_baseline_ms"] = median(plain);
  state.counters["optimal_baseline_ms"] = median(levels);
  state.counters["optimal_all_scripts_ms"] = median(full);
  state.counters["with_preview_ms"] = median(withPreview);
  state.counters["file_decode_ms"] = median(decode);
}
BENCHMARK(Phases)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What deringing clipped runs costs: the same encode with it on and off,
// alternated, as a ratio.
void Deringing(benchmark::State& state) {
  const Photo& p = dragonfly();
  if (p.pixels.empty()) {
    state.SkipWithError("photo not found; pass --photos DIR");
    return;
  }
  vorlux::jpeg::OptimisingEncoder encoder;
  vorlux::jpeg::EncodedJpeg out;
  const vorlux::jpeg::EncodeRequest request = fixedRequest(p);
  std::vector<double> on, off;
  for (auto _ : state) {
    vorlux::jpeg::EncoderOptions options;
    for (bool dering : {true, false}) {
      options.deringClipped = dering;
      const auto start = Clock::now();
      encoder.encode(request, options, out);
      (dering ? on : off).push_back(msSince(start));
    }
  }
  state.counters["on_ms"] = median(on);
  state.counters["off_ms"] = median(off);
  state.counters["ratio"] = median(on) / median(off);
}
BENCHMARK(Deringing)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The processor time (all threads) of an encode with a named sampling and
// of one whose sampling is chosen from the picture first, as
// --subsampling auto does, alternated: ratio = chosen / named.
void ChosenSampling(benchmark::State& state) {
  const Photo& p = dragonfly();
  if (p.pixels.empty()) {
    state.SkipWithError("photo not found; pass --photos DIR");
    return;
  }
  const auto cpuMs = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  const vorlux::ImagingContext context;
  vorlux::jpeg::OptimisingEncoder encoder;
  vorlux::jpeg::EncodedJpeg out;
  vorlux::jpeg::EncodeRequest request = fixedRequest(p);
  std::vector<double> named, chosen;
  for (auto _ : state) {
    double start = cpuMs();
    request.lumaHSamp = request.lumaVSamp = 2;
    encoder.encode(request, {}, out);
    named.push_back(cpuMs() - start);
    start = cpuMs();
    const vorlux::Subsampling s = vorlux::chooseSubsampling(context, request.pixels, 35);
    request.lumaHSamp =
        s == vorlux::Subsampling::Both || s == vorlux::Subsampling::Horizontal ? 2 : 1;
    request.lumaVSamp =
        s == vorlux::Subsampling::Both || s == vorlux::Subsampling::Vertical ? 2 : 1;
    encoder.encode(request, {}, out);
    chosen.push_back(cpuMs() - start);
  }
  state.counters["named_cpu_ms"] = median(named);
  state.counters["chosen_cpu_ms"] = median(chosen);
  state.counters["ratio"] = median(chosen) / median(named);
}
BENCHMARK(ChosenSampling)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the programs do at start-up: freed big buffers stay in the process, so
  // libjpeg's working memory in the reference is reused, not faulted in anew.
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
