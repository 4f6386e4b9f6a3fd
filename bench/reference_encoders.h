#pragma once
// The size-quality benchmark's outside tools, run as separate processes:
// Debian's cjpeg, djpeg and butteraugli, and the yardsticks in
// ../shared/anchors/bin (native mozjpeg, jpegli, the reference SSIMULACRA2).
#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlux_bench {

inline bool fileExists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline bool run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

// cjpeg -optimize with its own (Annex K) tables at `quality`, 4:2:0.
inline bool cjpegEncode(const std::string& ppm, int quality, const std::string& out) {
  return run("cjpeg -quality " + std::to_string(quality) + " -sample 2x2,1x1,1x1 -optimize" +
             " -outfile " + quoted(out) + " " + quoted(ppm));
}

// The folder of the yardstick binaries (--anchors changes it).
inline std::string& anchorsDir() {
  static std::string dir = VORLUX_ANCHORS_DIR;
  return dir;
}
inline std::string anchor(const char* tool) { return quoted(anchorsDir() + "/" + tool); }

// Native mozjpeg (trellis, its own tables, scan optimisation) at `quality`,
// 4:2:0.
inline bool mozjpegEncode(const std::string& ppm, int quality, const std::string& out) {
  return run(anchor("mozcjpeg") + " -quality " + std::to_string(quality) +
             " -sample 2x2 -outfile " + quoted(out) + " " + quoted(ppm));
}

// jpegli at a butteraugli distance (its quality setting maps to one), in
// its default 4:4:4 or with `sampling` such as "420".
inline bool jpegliEncode(const std::string& ppm, double distance, const std::string& sampling,
                         const std::string& out) {
  std::string command =
      anchor("cjpegli") + " " + quoted(ppm) + " " + quoted(out) + " -d " + std::to_string(distance);
  if (!sampling.empty()) command += " --chroma_subsampling=" + sampling;
  return run(command + " > /dev/null 2>&1");
}
// jpegli at its quality setting 1..100.
inline bool jpegliEncode(const std::string& ppm, int quality, const std::string& sampling,
                         const std::string& out) {
  std::string command =
      anchor("cjpegli") + " " + quoted(ppm) + " " + quoted(out) + " -q " + std::to_string(quality);
  if (!sampling.empty()) command += " --chroma_subsampling=" + sampling;
  return run(command + " > /dev/null 2>&1");
}

// Reads the first number a command prints; NaN on failure.
inline double firstNumber(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return NAN;
  double d = NAN;
  if (std::fscanf(p, "%lf", &d) != 1) d = NAN;
  if (::pclose(p) != 0) d = NAN;
  return d;
}

// The reference SSIMULACRA2 tool's score of a JPEG, decoded by djpeg, against
// the PPM source (no colour chunks, so both are read as sRGB); NaN on failure.
inline double referenceSsimulacra2(const std::string& sourcePpm, const std::string& jpeg) {
  const std::string decoded = jpeg + ".ppm";
  double score = NAN;
  if (run("djpeg -outfile " + quoted(decoded) + " " + quoted(jpeg)))
    score = firstNumber(anchor("ssimulacra2") + " " + quoted(sourcePpm) + " " + quoted(decoded));
  std::remove(decoded.c_str());
  return score;
}

// Butteraugli's max-norm distance of a JPEG (decoded by libjpeg with its
// defaults, as djpeg does) from a PNG source; NaN on failure.
inline double butteraugli(const std::string& sourcePng, const std::string& jpeg) {
  return firstNumber("butteraugli " + quoted(sourcePng) + " " + quoted(jpeg));
}

// Runs queued jobs on `workers` threads while the caller goes on.
class JobQueue {
 public:
  explicit JobQueue(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  ~JobQueue() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void add(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ++pending_;
    }
    wake_.notify_one();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
      {
        std::lock_guard lock(mutex_);
        --pending_;
      }
      done_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  int pending_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vorlux_bench
