// Bands of work spread over helper threads: every band runs exactly once,
// even when starting a helper fails part way.
#include "imaging/parallel_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <system_error>
#include <vector>

using namespace vorlux;

namespace {

struct StartFailure {
  const char* name;
  int failingStart;  // 0-based index of the start that throws; -1: none
  bool badAlloc;     // else std::system_error, as when the system has no threads left
};

class ThreadStartFailure : public testing::TestWithParam<StartFailure> {};

TEST_P(ThreadStartFailure, EveryBandStillRunsOnceAndTheResultIsWhole) {
  const StartFailure& c = GetParam();
  constexpr unsigned kBands = 6;
  constexpr int kRows = 600;
  std::vector<int> rows(kRows, 0);
  std::vector<std::atomic<int>> runs(kBands);
  std::vector<std::thread::id> ranOn(kBands);
  int starts = 0;
  const ThreadStarter failing = [&](std::function<void()> work) {
    if (starts++ == c.failingStart) {
      if (c.badAlloc) throw std::bad_alloc();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(work));
  };
  runBandsInParallel(
      kBands,
      [&](unsigned band) {
        ++runs[band];
        ranOn[band] = std::this_thread::get_id();
        for (int y = kRows * int(band) / int(kBands); y < kRows * int(band + 1) / int(kBands); ++y)
          rows[size_t(y)] += y * y;
      },
      failing);

  for (unsigned band = 0; band < kBands; ++band) EXPECT_EQ(runs[band], 1) << "band " << band;
  for (int y = 0; y < kRows; ++y) ASSERT_EQ(rows[size_t(y)], y * y) << "row " << y;
  // The bands from the failed start on are the calling thread's.
  const unsigned firstHere = c.failingStart < 0 ? kBands - 1 : unsigned(c.failingStart);
  for (unsigned band = 0; band < kBands; ++band)
    EXPECT_EQ(ranOn[band] == std::this_thread::get_id(), band >= firstHere) << "band " << band;
  EXPECT_EQ(starts, c.failingStart < 0 ? int(kBands) - 1 : c.failingStart + 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, ThreadStartFailure,
                         testing::Values(StartFailure{"all_start", -1, false},
                                         StartFailure{"first_start_out_of_memory", 0, true},
                                         StartFailure{"third_start_out_of_memory", 2, true},
                                         StartFailure{"last_start_out_of_memory", 4, true},
                                         StartFailure{"third_start_no_threads_left", 2, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ParallelBands, OneBandRunsHereAndNoneRunsNothing) {
  int starts = 0;
  const ThreadStarter counting = [&](std::function<void()> work) {
    ++starts;
    return std::thread(std::move(work));
  };
  int runs = 0;
  runBandsInParallel(
      0, [&](unsigned) { ++runs; }, counting);
  EXPECT_EQ(runs, 0);
  runBandsInParallel(
      1, [&](unsigned band) { runs += int(band) + 1; }, counting);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(starts, 0);
}

}  // namespace

// A band that throws, on a helper or on the calling thread, leaves the others
// to run; its exception reaches the caller once all are done.
TEST(ParallelBands, ABandsExceptionReachesTheCallerAfterAllBandsRan) {
  for (unsigned throwing : {0u, 3u}) {  // a helper's band, the calling thread's band
    std::vector<std::atomic<int>> runs(4);
    const auto band = [&](unsigned i) {
      ++runs[i];
      if (i == throwing) throw std::bad_alloc();
    };
    EXPECT_THROW(runBandsInParallel(4, band), std::bad_alloc) << throwing;
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(runs[i], 1) << "band " << i;
  }
}
