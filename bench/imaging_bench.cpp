// The imaging core against libjpeg-turbo used directly, on real photographs:
//   PreviewRoundTrip: view 0's bitmap to a JPEG block (factors 35/25, 4:2:0),
//     decoded by a second core, block released; against ReferenceRoundTrip.
//   Open: SetSourceFile + ConvertColorDepth against tjDecompress2 to B,G,R.
//   BigBufferReuse: a 72 MB buffer allocated, filled and freed, to show what
//     the allocator tuning saves (run once with VORLUX_NO_TUNE=1 to compare).
// Counters: ours_ms and ref_ms are median wall times per run, ratio = ours / reference;
// cpu_ratio is the same from thread CPU time, steadier on a busy machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "imaging/decoders/picture_decoder.h"
#include "imaging/io/picture_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/memory/allocator_tuning.h"
#include "reference_roundtrip.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time and this thread's CPU time: on a busy machine the CPU time shows
// the work without the waiting for a core.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = threadCpuMs();
};

struct Samples {
  std::vector<double> wall, cpu;
  void add(const Stopwatch& start) {
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start.wall).count());
    cpu.push_back(threadCpuMs() - start.cpu);
  }
};

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

QString photo(const char* name) { return QString(VORLUX_PHOTOS_DIR "/") + name; }

void report(benchmark::State& state, const Samples& ours, const Samples& ref) {
  state.counters["ours_ms"] = median(ours.wall);
  state.counters["ref_ms"] = median(ref.wall);
  state.counters["ratio"] = median(ours.wall) / median(ref.wall);
  state.counters["cpu_ratio"] = median(ours.cpu) / median(ref.cpu);
}

void PreviewRoundTrip(benchmark::State& state, const char* name) {
  const vorlux::Result<vorlux::LoadedPicture> loaded = vorlux::loadPictureFile(photo(name));
  if (!loaded.ok()) return state.SkipWithError("cannot open the photo");
  const vorlux::LoadedPicture& source = loaded.value;
  const vorlux::Bitmap& bitmap = source.bitmap;
  vorlux::JpegSettings settings;  // factors 25 and 35, chroma halved both ways
  std::vector<uint8_t> jpeg;
  vorlux::Bitmap preview;
  vorlux_bench::ReferenceRoundTrip reference;

  // As the window does it: the preview's pixels made by the encoder.
  auto ourRound = [&] {
    return vorlux::encodeJpeg(bitmap, settings, jpeg, {}, &preview).status == vorlux::Status::Ok &&
           !preview.isNull();
  };
  auto referenceRound = [&] {
    return reference.run(bitmap.pixels(), bitmap.width(), bitmap.height(), bitmap.stride(), 25, 35,
                         2, 2);
  };
  // One round each first, so both measure warm memory.
  if (!ourRound()) return state.SkipWithError("round trip failed");
  referenceRound();

  Samples ours, ref;
  for (auto _ : state) {
    Stopwatch t;
    if (!ourRound()) return state.SkipWithError("round trip failed");
    ours.add(t);
    t = Stopwatch();
    benchmark::DoNotOptimize(referenceRound());
    ref.add(t);
  }
  report(state, ours, ref);
}

void Open(benchmark::State& state, const char* name) {
  const QString path = photo(name);
  const QByteArray encoded = QFile::encodeName(path);
  vorlux_bench::ReferenceOpen reference;
  auto referenceOpen = [&] { return reference.run(encoded.constData()); };

  vorlux::LoadedPicture picture;
  auto ourOpen = [&] {
    picture = {};  // as a new Open: the old picture goes first
    vorlux::Result<vorlux::LoadedPicture> loaded = vorlux::loadPictureFile(path);
    picture = std::move(loaded.value);
    return loaded.ok();
  };
  if (!ourOpen() || !referenceOpen()) return state.SkipWithError("cannot open the photo");

  Samples ours, ref;
  std::vector<double> ourFaults, refFaults;
  for (auto _ : state) {
    long faults = minorFaults();
    Stopwatch t;
    if (!ourOpen()) return state.SkipWithError("open failed");
    ours.add(t);
    ourFaults.push_back(double(minorFaults() - faults));
    faults = minorFaults();
    t = Stopwatch();
    if (!referenceOpen()) return state.SkipWithError("reference failed");
    ref.add(t);
    refFaults.push_back(double(minorFaults() - faults));
  }
  report(state, ours, ref);
  state.counters["ours_faults"] = median(ourFaults);
  state.counters["ref_faults"] = median(refFaults);
}

void BigBufferReuse(benchmark::State& state) {
  const size_t bytes = 72'000'054;  // the bitmap block of a 24 MP photo
  for (auto _ : state) {
    auto* p = static_cast<uint8_t*>(std::malloc(bytes));
    std::memset(p, 1, bytes);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

BENCHMARK_CAPTURE(PreviewRoundTrip, sunset, "sunset-4272x2848.jpg")
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewRoundTrip, kleiber, "kleiber-6028x3391.jpg")
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PreviewRoundTrip, dragonfly, "dragonfly-6000x4000-upscaled.jpg")
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, dragonfly, "dragonfly-6000x4000-upscaled.jpg")
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BigBufferReuse)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("VORLUX_NO_TUNE")) vorlux::tuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
