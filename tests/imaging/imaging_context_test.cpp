// A caller's imaging context: its threads, how they start, and the encoder
// memory it keeps. Pictures made on it are the same however its threads fare
// and however many encodes share it.
#include "imaging/imaging_context.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/jpeg/jpeg_lossless.h"
#include "imaging/metrics/quality_metrics.h"
#include "imaging/metrics/ssimulacra2.h"
#include "imaging/resample/resampler.h"
#include "imaging/usable_cores.h"

using namespace vorlux;

namespace {

// The same size gives the same bytes on each call, so results made from separate calls can be
// compared. The EXPECT is no ASSERT because gtest's ASSERT macros return without a value, which a
// function returning a Bitmap can't do.
Bitmap grainyPicture(int width, int height) {
  Bitmap picture;
  EXPECT_EQ(picture.reshape(width, height), Status::Ok);
  // x counts bytes, not pixels, so the three channels of a pixel differ. The x * y term makes the
  // step between bytes 7 + y, so it changes from row to row: byte 10 of row 20 is (70 + 260 + 200)
  // % 251 = 28.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) picture.row(y)[x] = uint8_t((x * 7 + y * 13 + x * y) % 251);
  return picture;
}

TEST(ImagingContext, ResampleWithoutAnyHelperThreadIsTheSamePicture) {
  const Bitmap source = grainyPicture(1600, 1200);
  int starts = 0;
  // Counts each request, then throws what std::thread itself throws when the system has no thread
  // to give, so the resampler has to finish on the calling thread.
  const ImagingContext noThreads(0, [&](std::function<void()>) -> std::thread {
    ++starts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  const ImagingContext usual;
  Bitmap alone, shared;
  ASSERT_EQ(resample(noThreads, source, 700, 500, alone).status, Status::Ok);
  ASSERT_EQ(resample(usual, source, 700, 500, shared).status, Status::Ok);
  ASSERT_EQ(alone.width(), shared.width());
  // Compared row by row over the pixels' own bytes, so anything a row may hold past its last pixel
  // doesn't count.
  for (int y = 0; y < alone.height(); ++y)
    ASSERT_EQ(std::memcmp(alone.row(y), shared.row(y), size_t(alone.width()) * 3), 0) << y;
  // Shows that threads really were asked for and refused; otherwise equal pictures would prove
  // little. On one processor there may be no helper to ask for.
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(starts, 0);
  }
}

// Starts threads until `failFrom` have been asked for, then refuses as a
// system out of threads does.
ThreadStarter startingUpTo(int failFrom, int& asked) {
  // The counter is held by reference and has to outlive the starter. Refused requests count too:
  // with failFrom 1 the first start succeeds, the second throws, and asked is then 2.
  return [failFrom, &asked](std::function<void()> work) -> std::thread {
    if (asked++ >= failFrom)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
  };
}

// What each user of a context's threads makes of one picture, as bytes.
struct PoolUser {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything; all they work on
  // comes in through the arguments.
  std::vector<uint8_t> (*make)(ImagingContext& context, const Bitmap& source,
                               const Bitmap& compressed);
};

std::vector<uint8_t> bytesOf(const Bitmap& b) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < b.height(); ++y)
    bytes.insert(bytes.end(), b.row(y), b.row(y) + 3 * size_t(b.width()));
  return bytes;
}

// Turns a score into its exact bits, so a difference in the last place fails the comparison. T
// must be trivially copyable and free of padding, whose bytes would be compared as well.
template <typename T>
std::vector<uint8_t> bitsOf(const T& value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Encodes and decodes without a context, so preparing the picture asks nothing of the starter
// under test.
Bitmap compressedOf(const Bitmap& source) {
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(encodeJpeg(source, JpegSettings{}, jpeg).status, Status::Ok);
  Bitmap compressed;
  EXPECT_EQ(decodeJpegInto(jpeg, compressed).status, Status::Ok);
  return compressed;
}

const PoolUser kPoolUsers[] = {
    {"encoder",
     [](ImagingContext& context, const Bitmap& source, const Bitmap&) {
       std::vector<uint8_t> jpeg;
       EXPECT_EQ(encodeJpeg(context, source, JpegSettings{}, jpeg).status, Status::Ok);
       return jpeg;
     }},
    {"resampler",
     [](ImagingContext& context, const Bitmap& source, const Bitmap&) {
       Bitmap out;
       EXPECT_EQ(resample(context, source, 700, 500, out).status, Status::Ok);
       return bytesOf(out);
     }},
    {"ssim_and_psnr",
     [](ImagingContext& context, const Bitmap& source, const Bitmap& compressed) {
       const QualityMetrics m = measureQuality(context, source, compressed).value;
       // Deducing the array's type needs all three values to be of one type, which also leaves no
       // padding between them.
       return bitsOf(std::array{m.ssim, m.psnr, m.psnrLuma});
     }},
    {"ssimulacra2",
     [](ImagingContext& context, const Bitmap& source, const Bitmap& compressed) {
       return bitsOf(measureSsimulacra2(context, source, compressed).value);
     }},
    {"lossless_rewrite", [](ImagingContext& context, const Bitmap& source, const Bitmap&) {
       std::vector<uint8_t> jpeg, rewritten;
       // The input is made without the context, so only the rewrite can use its threads.
       EXPECT_EQ(encodeJpeg(source, JpegSettings{}, jpeg).status, Status::Ok);
       EXPECT_EQ(optimiseJpegLosslessly(context, jpeg, rewritten).status, Status::Ok);
       return rewritten;
     }}};

class ThreadsOfTheContext : public testing::TestWithParam<PoolUser> {};

// Each user takes its threads from the context, which starts them once; a
// refused start leaves its share to the threads there are, with the same
// result.
TEST_P(ThreadsOfTheContext, AreStartedOnceAndARefusedStartLeavesTheResultAlone) {
  const Bitmap source = grainyPicture(1200, 900), compressed = compressedOf(source);
  ImagingContext usual(4);
  const std::vector<uint8_t> expected = GetParam().make(usual, source, compressed);
  for (int failFrom : {0, 1, 3}) {
    // Declared before the context, whose starter refers to it, so it is destroyed after it.
    int asked = 0;
    ImagingContext refusing(4, startingUpTo(failFrom, asked));
    EXPECT_EQ(GetParam().make(refusing, source, compressed), expected)
        << "refused from start " << failFrom;
    // The second run must give the same bytes without asking for threads again, which the count
    // below would show.
    EXPECT_EQ(GetParam().make(refusing, source, compressed), expected)
        << "refused from start " << failFrom;
    // threads() includes the calling thread and may be below 4 on a machine with fewer processors.
    // With 4 there are 3 helpers: failFrom 0 gives 1 request, 1 gives 2, and 3 gives min(3, 4) = 3
    // with none refused. So the first refusal ends the asking, and threads() doesn't drop because
    // of it.
    const int helpers = int(refusing.threads()) - 1;
    EXPECT_EQ(asked, std::min(helpers, failFrom + 1)) << "starts asked for, once";
  }
}

INSTANTIATE_TEST_SUITE_P(Users, ThreadsOfTheContext, testing::ValuesIn(kPoolUsers),
                         [](const auto& user) { return std::string(user.param.name); });

TEST(ImagingContext, OverlappingEncodesOnOneContextMakeTheBytesOfSeparateOnes) {
  const Bitmap pictures[2] = {grainyPicture(320, 240), grainyPicture(200, 150)};
  std::vector<uint8_t> expected[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(encodeJpeg(pictures[i], JpegSettings{}, expected[i]).status, Status::Ok);

  ImagingContext context(2);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint8_t> made[2];
    // Starts as Failed, so an encode that never reports can't pass for a good one.
    Status status[2] = {Status::Failed, Status::Failed};
    {
      // The jthread joins at the closing brace, so both results are complete before they are read,
      // and no encode is running when the memory is released.
      std::jthread other(
          [&] { status[1] = encodeJpeg(context, pictures[1], JpegSettings{}, made[1]).status; });
      status[0] = encodeJpeg(context, pictures[0], JpegSettings{}, made[0]).status;
    }
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(status[i], Status::Ok) << round;
      EXPECT_EQ(made[i], expected[i]) << "picture " << i << ", round " << round;
    }
    // Released after the second round, so the third has to encode correctly once the kept memory
    // is gone.
    if (round == 1) context.releaseEncoderMemory();
  }
}

// A process held to fewer processors (taskset, a container's cpuset) gets
// one thread per processor it may use, not one per processor of the machine.
TEST(ImagingContext, ThreadsFollowTheProcessorsThisProcessMayUse) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(usableCores(), unsigned(CPU_COUNT(&before)));
  // Processor 0 may not be among those allowed, so the first one in the mask is used.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  // The limit is the calling thread's, as taskset sets it for every thread.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // The values are taken first and checked only after the old mask is back, so a wrong count can't
  // leave later tests held to one processor.
  const unsigned held = usableCores();
  const unsigned contextThreads = ImagingContext().threads();
  // An explicit request for 8 threads is held to the one usable processor too.
  const unsigned asked = ImagingContext(8).threads();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(held, 1u);
  EXPECT_EQ(contextThreads, 1u);
  EXPECT_EQ(asked, 1u);
}

}  // namespace
