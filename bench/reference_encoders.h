#pragma once
// The size-quality benchmark's outside tools: cjpeg, mozjpeg (npm's
// @jsquash/jpeg under Debian's node, installed on first use into a folder of
// the cache, never at build time) and butteraugli, run as separate processes.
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

// mozjpeg at each quality into `outPrefix<quality>.jpg`, in one node run.
inline bool mozjpegEncode(const std::string& packagePrefix, const std::string& script,
                          const std::string& ppm, const std::vector<int>& qualities,
                          const std::string& outPrefix) {
  if (qualities.empty()) return true;
  if (!fileExists(packagePrefix + "/node_modules/@jsquash/jpeg/encode.js")) {
    std::string install = "npm install --silent --no-audit --no-fund --prefix ";
    install += quoted(packagePrefix);
    install += " @jsquash/jpeg@1.6.0";
    if (!run(install)) return false;
  }
  std::string command = "/usr/bin/node " + quoted(script) + " " + quoted(packagePrefix) + " " +
                        quoted(ppm) + " " + quoted(outPrefix);
  for (int q : qualities) {
    command += ' ';
    command += std::to_string(q);
  }
  return run(command);
}

// Butteraugli's max-norm distance of a JPEG (decoded by libjpeg with its
// defaults, as djpeg does) from a PNG source; NaN on failure.
inline double butteraugli(const std::string& sourcePng, const std::string& jpeg) {
  FILE* p = ::popen(("butteraugli " + quoted(sourcePng) + " " + quoted(jpeg)).c_str(), "r");
  if (!p) return NAN;
  double d = NAN;
  if (std::fscanf(p, "%lf", &d) != 1) d = NAN;
  if (::pclose(p) != 0) d = NAN;
  return d;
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
