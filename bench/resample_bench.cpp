// Our Lanczos-3 resampler against libvips (`vips resize --kernel lanczos3`)
// on the same machine and the same pictures: a 24-megapixel photograph shrunk
// to a quarter, and a 640 x 480 picture enlarged to 8000 x 6000.
//
// vips runs as a separate process on uncompressed .v files; its load, save
// and start-up costs are estimated from `vips copy` of the input and of the
// output and subtracted ("net"). Ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/resample/resampler.h"

namespace fs = std::filesystem;
using vorlux::Bitmap;

namespace {

// Times the in-process resampler and shell-driven vips commands on the same two source pictures,
// then prints how they compare. One lazily built fixture decodes the photo, derives the small
// picture and, when vips can be run, prepares its input files in a temporary directory where the
// commands work. Results pass through a reporter that prints the usual table and also stores
// wall-clock and CPU times under the full benchmark name. After the runs main looks those names
// up, so the registered options and the strings in main have to change together.
const char* kPhoto = VORLUX_PHOTOS_DIR "/dragonfly-6000x4000-upscaled.jpg";

// Failure is reported through a null bitmap, not an exception: a missing file gives empty data,
// which skips the decoding altogether.
Bitmap decodeJpeg(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
  Bitmap block;
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  // Each step needs the one before: the header gives the size, the size allocates the bitmap, and
  // the bitmap supplies the stride. The body is reached only when all of that worked and the pixel
  // decode failed, so a partly filled picture is not returned.
  if (tj && !data.empty() &&
      tjDecompressHeader3(tj, data.data(), data.size(), &width, &height, &subsampling,
                          &colourspace) == 0 &&
      Bitmap::create(width, height, block) == vorlux::Status::Ok &&
      tjDecompress2(tj, data.data(), data.size(), block.pixels(), width, int(block.stride()),
                    height, TJPF_BGR, 0) != 0)
    block.reset();
  if (tj) tjDestroy(tj);
  return block;
}

struct Pictures {
  Bitmap photo;  // 6000 x 4000
  Bitmap small;  // 640 x 480, from the photo
  fs::path dir;
  bool vips = false;

  Pictures() {
    photo = decodeJpeg(kPhoto);
    if (photo.isNull()) {
      // Exits before the temporary directory is created, so nothing is left behind on disk.
      std::cerr << "cannot decode " << kPhoto << "\n";
      std::exit(1);
    }
    // The shape changes from 3:2 to 4:3, so the axes shrink by different factors: 6000 / 640 =
    // 9.375 and 4000 / 480 = about 8.33.
    vorlux::resample(photo, 640, 480, small);
    // The process id keeps the directories of simultaneous runs apart.
    dir = fs::temp_directory_path() / ("vorlux-resample-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The result is 0 only when the shell ran and vips exited with success.
    vips = std::system("vips --version > /dev/null 2>&1") == 0;
    if (vips) {
      // The PPM files serve only as a bridge: vips copy turns them into the .v files that the
      // timed commands read.
      writePpm(photo, dir / "photo.ppm");
      writePpm(small, dir / "small.ppm");
      run("vips copy photo.ppm photo.v");
      run("vips copy small.ppm small.v");
      // Outputs of the right sizes, for timing the copies.
      run("vips resize photo.v shrunk.v 0.25 --kernel lanczos3");
      // One factor serves both axes: 8000 / 640 = 6000 / 480 = 12.5, just as 1500 / 6000 = 1000 /
      // 4000 = 0.25 for the photo.
      run("vips resize small.v enlarged.v 12.5 --kernel lanczos3");
    }
  }
  ~Pictures() {
    // With an error_code argument remove_all reports a failed deletion there instead of throwing
    // out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The cd happens in the child shell, so commands can use bare file names while this process
  // keeps its own working directory. A failed cd also gives false, because && then skips the
  // command.
  bool run(const std::string& command) const {
    const std::string line = "cd '" + dir.string() + "' && " + command + " > /dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }

  static void writePpm(const Bitmap& b, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << b.width() << " " << b.height() << "\n255\n";
    // Exactly width * 3 bytes: PPM rows have no padding, so the bitmap's stride must not reach the
    // file.
    std::vector<char> rgb(size_t(b.width()) * 3);
    for (int y = 0; y < b.height(); ++y) {
      const uint8_t* row = b.row(y);
      for (int x = 0; x < b.width(); ++x) {
        // Swaps B, G, R into the R, G, B order of PPM: bytes 10, 20, 30 become 30, 20, 10.
        rgb[3 * x] = char(row[3 * x + 2]);
        rgb[3 * x + 1] = char(row[3 * x + 1]);
        rgb[3 * x + 2] = char(row[3 * x]);
      }
      out.write(rgb.data(), std::streamsize(rgb.size()));
    }
  }
};

// CPU time of this process (all threads) and of its finished children, in ms:
// a second figure that a busy machine distorts less than wall-clock time.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
// Children count only once they have been waited for. std::system waits, so a command's time, its
// shell included, is in the total when run() returns. The total never resets, so callers subtract
// an earlier reading.
double childrenCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto ms = [](const timeval& v) { return double(v.tv_sec) * 1e3 + double(v.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Built on the first call and destroyed at normal exit, which is when the temporary directory
// goes.
Pictures& pictures() {
  static Pictures p;
  return p;
}

void ours(benchmark::State& state, bool shrink) {
  const Pictures& p = pictures();
  const Bitmap& src = shrink ? p.photo : p.small;
  const int width = shrink ? 1500 : 8000, height = shrink ? 1000 : 6000;
  Bitmap out;
  // Untimed first run: the output block's pages are touched once, as they are
  // in the program, where the allocator keeps them between resamples.
  vorlux::resample(src, width, height, out);
  // Read after the warm-up, so that run stays out of the CPU figure.
  const double cpu = processCpuMs();
  for (auto _ : state) {
    if (vorlux::resample(src, width, height, out).status != vorlux::Status::Ok)
      state.SkipWithError("resample failed");
    benchmark::DoNotOptimize(out.pixels());
  }
  // An average per iteration summed over threads: 1200 ms over 4 iterations gives 300 ms, which
  // may exceed the wall-clock time.
  state.counters["all_cpu_ms"] = (processCpuMs() - cpu) / double(state.iterations());
}

void vipsCommand(benchmark::State& state, const std::string& command) {
  const Pictures& p = pictures();
  if (!p.vips) {
    // A skipped run counts as an error, so the reporter stores no time and printRatio leaves its
    // line out.
    state.SkipWithError("vips is not installed");
    return;
  }
  const double cpu = childrenCpuMs();
  for (auto _ : state)
    if (!p.run(command)) state.SkipWithError(command.c_str());
  state.counters["all_cpu_ms"] = (childrenCpuMs() - cpu) / double(state.iterations());
}

void BM_Ours_Shrink_6000x4000_to_1500x1000(benchmark::State& s) { ours(s, true); }
void BM_Ours_Enlarge_640x480_to_8000x6000(benchmark::State& s) { ours(s, false); }
void BM_Vips_Shrink(benchmark::State& s) {
  // Writes out.v, leaving shrunk.v alone as the input of BM_VipsCopy_Shrunk.
  vipsCommand(s, "vips resize photo.v out.v 0.25 --kernel lanczos3");
}
void BM_Vips_Enlarge(benchmark::State& s) {
  vipsCommand(s, "vips resize small.v out.v 12.5 --kernel lanczos3");
}
void BM_VipsCopy_Photo(benchmark::State& s) { vipsCommand(s, "vips copy photo.v copy.v"); }
void BM_VipsCopy_Shrunk(benchmark::State& s) { vipsCommand(s, "vips copy shrunk.v copy.v"); }
void BM_VipsCopy_Small(benchmark::State& s) { vipsCommand(s, "vips copy small.v copy.v"); }
void BM_VipsCopy_Enlarged(benchmark::State& s) { vipsCommand(s, "vips copy enlarged.v copy.v"); }

// Also appears as "iterations:5" in the names that main looks up.
constexpr int kRepeats = 5;
BENCHMARK(BM_Ours_Shrink_6000x4000_to_1500x1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Ours_Enlarge_640x480_to_8000x6000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Vips_Shrink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);
BENCHMARK(BM_Vips_Enlarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);
BENCHMARK(BM_VipsCopy_Photo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);
BENCHMARK(BM_VipsCopy_Shrunk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);
BENCHMARK(BM_VipsCopy_Small)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);
BENCHMARK(BM_VipsCopy_Enlarged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepeats);

// Keeps the mean real time of every run, in milliseconds, by name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms, cpuMs;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0) {
        // Milliseconds, because every benchmark here is registered with that unit. A later run of
        // the same name replaces the earlier one.
        ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        if (auto c = r.counters.find("all_cpu_ms"); c != r.counters.end())
          cpuMs[r.benchmark_name()] = c->second.value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

void printRatio(const RecordingReporter& r, const char* label, const std::string& oursName,
                const std::string& vipsName, const std::string& copyIn,
                const std::string& copyOut) {
  const auto& ms = r.ms;
  // A benchmark that was filtered out or failed has no entry, and then nothing is printed.
  if (!ms.count(oursName) || !ms.count(vipsName)) return;
  const double o = ms.at(oursName), v = ms.at(vipsName);
  std::printf("%s: ours %.1f ms, vips %.1f ms, ratio %.2f", label, o, v, o / v);
  // With vips at 100 ms and copies of 30 and 20 ms, net is 100 - 25 = 75 ms. The estimate assumes
  // that reading a picture costs about as much as writing it.
  if (ms.count(copyIn) && ms.count(copyOut)) {
    // Under "copy = start-up + read + write", half of the two copies is the
    // start-up plus reading the input and writing the output.
    const double net = v - (ms.at(copyIn) + ms.at(copyOut)) / 2;
    // Noise can make the copies outweigh the command; a zero or negative net would give a
    // meaningless ratio.
    if (net > 0) std::printf("; vips net %.1f ms, ratio %.2f", net, o / net);
  }
  const auto& cpu = r.cpuMs;
  if (cpu.count(oursName) && cpu.count(vipsName) && cpu.count(copyIn) && cpu.count(copyOut)) {
    const double netCpu = cpu.at(vipsName) - (cpu.at(copyIn) + cpu.at(copyOut)) / 2;
    std::printf("\n  CPU time, all threads: ours %.1f ms, vips %.1f ms (net %.1f ms), ratio %.2f",
                cpu.at(oursName), cpu.at(vipsName), netCpu, cpu.at(oursName) / cpu.at(vipsName));
    if (netCpu > 0) std::printf(" (net %.2f)", cpu.at(oursName) / netCpu);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the fixture up front, so an undecodable photo ends the program before any benchmark
  // runs.
  pictures();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / vips (lower is better; both use every core):\n");
  // The library builds these names from the function name and its options, MinTime(2.0) becoming
  // "min_time:2.000". A string that matches no stored name makes the comparison vanish without an
  // error.
  printRatio(reporter, "6000x4000 -> 1500x1000",
             "BM_Ours_Shrink_6000x4000_to_1500x1000/min_time:2.000/real_time",
             "BM_Vips_Shrink/iterations:5/real_time", "BM_VipsCopy_Photo/iterations:5/real_time",
             "BM_VipsCopy_Shrunk/iterations:5/real_time");
  printRatio(reporter, "640x480 -> 8000x6000",
             "BM_Ours_Enlarge_640x480_to_8000x6000/min_time:2.000/real_time",
             "BM_Vips_Enlarge/iterations:5/real_time", "BM_VipsCopy_Small/iterations:5/real_time",
             "BM_VipsCopy_Enlarged/iterations:5/real_time");
  benchmark::Shutdown();
  return 0;
}
