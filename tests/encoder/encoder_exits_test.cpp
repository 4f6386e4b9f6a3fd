// The encoder's ways out in the middle of its work: the output buffer cannot
// grow inside libjpeg's callbacks, memory runs out on any of its threads, a
// stop arrives while the rows are being worked. Each ends with its status,
// and the same encoder then writes the same bytes as a fresh one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/baseline_codes.h"
#include "imaging/jpeg/block_quantiser.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/jpeg/jpeg_lossless.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/scan_scripts.h"
#include "reference_codec.h"
#include "test_pictures.h"

namespace {
// Allocations of at least this many bytes fail on this thread: libjpeg
// allocates with malloc, so only the writer's output buffer is hit.
thread_local size_t failingFrom = std::numeric_limits<size_t>::max();
// The same on every thread.
std::atomic<size_t> failingEverywhereFrom = std::numeric_limits<size_t>::max();
}  // namespace

void* operator new(size_t bytes) {
  if (bytes >= failingFrom || bytes >= failingEverywhereFrom.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace vorlux::jpeg {
namespace {

using test::Content;
using test::TestPicture;

EncodeRequest requestFor(const TestPicture& p) {
  EncodeRequest r;
  r.pixels = p.source();
  r.lumaSteps = scaledLuminanceTable(20);
  r.chromaSteps = scaledChrominanceTable(30);
  r.lumaHSamp = 2;
  r.lumaVSamp = 2;
  return r;
}

struct BufferCase {
  const char* name;
  size_t failingFrom;  // the first buffer is 64 KiB, then it doubles
  bool progressive;
};

class OutputBufferFailure : public testing::TestWithParam<BufferCase> {};

TEST_P(OutputBufferFailure, LeavesLibjpegAsOutOfMemoryAndTheNextWriteIsWhole) {
  const TestPicture p = test::makePicture(Content::Noise, 512, 512, 3);
  const EncodeRequest request = requestFor(p);
  OptimisingEncoder encoder;
  EncodedJpeg encoded;
  EncoderOptions options;
  options.tryProgressive = false;
  ASSERT_EQ(encoder.encode(request, options, encoded), Status::Ok);
  ASSERT_GT(encoded.file.size(), 2u * 64 * 1024) << "the buffer must have to grow";

  const PictureGeometry g = PictureGeometry::make(p.width, p.height, false, 2, 2);
  CoefficientStore store;
  store.reshape(g);
  ASSERT_TRUE(test::referenceCoefficients(encoded.file, g, store));
  const BaselineCodes codes = countBaselineCodes(store, g);
  const FrameDescription frame{&g, request.lumaSteps, request.chromaSteps, {}, &codes};
  const ScanScript script = GetParam().progressive ? progressiveScript(false) : ScanScript{};

  std::vector<uint8_t> out;
  failingFrom = GetParam().failingFrom;
  const Status failed = writeJpeg(store, frame, script, out);
  failingFrom = std::numeric_limits<size_t>::max();
  EXPECT_EQ(failed, Status::OutOfMemory);
  EXPECT_TRUE(out.empty());

  ASSERT_EQ(writeJpeg(store, frame, script, out), Status::Ok);
  if (GetParam().progressive) {
    EXPECT_EQ(out, test::referenceRecode(encoded.file, script));
  } else {
    EXPECT_EQ(out, encoded.file);
  }
}

INSTANTIATE_TEST_SUITE_P(Exits, OutputBufferFailure,
                         testing::Values(BufferCase{"first_baseline", 1, false},
                                         BufferCase{"growing_baseline", 64 * 1024 + 1, false},
                                         BufferCase{"first_progressive", 1, true},
                                         BufferCase{"growing_progressive", 64 * 1024 + 1, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A 1024 x 768 photograph-like picture as a bitmap; null when it cannot be had.
Bitmap photoBitmap(uint32_t seed) {
  const TestPicture p = test::makePicture(Content::Photo, 1024, 768, seed);
  Bitmap picture;
  if (Bitmap::create(p.width, p.height, picture) != Status::Ok) return {};
  for (int y = 0; y < p.height; ++y)
    std::copy_n(p.pixels.data() + y * p.stride, 3 * p.width, picture.row(y));
  return picture;
}

// Wherever the memory runs out, on the calling thread or on a task writing a
// file or decoding the preview, the encode comes back as OutOfMemory with
// neither bytes nor pixels; the next one is whole.
TEST(MemoryRunningOut, AnywhereInTheEncodeEndsItAsOutOfMemory) {
  const Bitmap picture = photoBitmap(5);
  ASSERT_FALSE(picture.isNull());
  ImagingContext context(2);
  std::vector<uint8_t> fresh;
  Bitmap freshPixels;
  ASSERT_EQ(encodeJpeg(context, picture, JpegSettings{}, fresh, {}, &freshPixels).status,
            Status::Ok);
  int failures = 0;
  for (size_t from = size_t(1) << 14; from <= size_t(1) << 22; from *= 2) {
    std::vector<uint8_t> out{1, 2, 3};
    Bitmap decoded;
    failingEverywhereFrom = from;
    const Status status = encodeJpeg(context, picture, JpegSettings{}, out, {}, &decoded).status;
    failingEverywhereFrom = std::numeric_limits<size_t>::max();
    if (status == Status::Ok) continue;  // nothing this big was asked for
    ++failures;
    EXPECT_EQ(status, Status::OutOfMemory) << from;
    EXPECT_TRUE(out.empty()) << from;
    EXPECT_TRUE(decoded.isNull()) << from;
    std::vector<uint8_t> again;
    Bitmap againPixels;
    ASSERT_EQ(encodeJpeg(context, picture, JpegSettings{}, again, {}, &againPixels).status,
              Status::Ok);
    EXPECT_EQ(again, fresh) << from;
  }
  EXPECT_GE(failures, 3);
}

// The same for a lossless rewrite, whose progressive scripts are coded
// beside libjpeg: it ends as OutOfMemory with no file, and the next is whole.
TEST(MemoryRunningOut, AnywhereInALosslessRewriteEndsItAsOutOfMemory) {
  const Bitmap picture = photoBitmap(7);
  ASSERT_FALSE(picture.isNull());
  std::vector<uint8_t> source;
  ASSERT_EQ(encodeJpeg(picture, JpegSettings{}, source).status, Status::Ok);
  std::vector<uint8_t> fresh;
  ASSERT_EQ(optimiseJpegLosslessly(ImagingContext(), source, fresh).status, Status::Ok);
  int failures = 0;
  for (size_t from = size_t(1) << 12; from <= size_t(1) << 22; from *= 2) {
    std::vector<uint8_t> out{1, 2, 3};
    failingEverywhereFrom = from;
    const Status status = optimiseJpegLosslessly(ImagingContext(), source, out).status;
    failingEverywhereFrom = std::numeric_limits<size_t>::max();
    if (status == Status::Ok) continue;
    ++failures;
    EXPECT_EQ(status, Status::OutOfMemory) << from;
    EXPECT_TRUE(out.empty()) << from;
    std::vector<uint8_t> again;
    ASSERT_EQ(optimiseJpegLosslessly(ImagingContext(), source, again).status, Status::Ok);
    EXPECT_EQ(again, fresh) << from;
  }
  EXPECT_GE(failures, 3);
}

TEST(StopDuringAnEncode, EndsAsCancelledAndTheEncoderStaysSound) {
  const TestPicture p = test::makePicture(Content::Photo, 1200, 800, 6);
  const EncodeRequest request = requestFor(p);
  EncodedJpeg fresh;
  {
    OptimisingEncoder reference;
    ASSERT_EQ(reference.encode(request, EncoderOptions{}, fresh), Status::Ok);
  }
  const std::vector<uint8_t> freshPixels = test::referenceDecode(fresh.file).pixels;
  const int64_t stride = int64_t(freshPixels.size()) / p.height;
  OptimisingEncoder encoder;
  // Stops at several moments of the encode: each ends Cancelled, or Ok with
  // the whole file and its pixels when the stop came after the last row.
  for (const int delayMs : {0, 2, 10, 40}) {
    std::stop_source stop;
    EncoderOptions options;
    options.stop = stop.get_token();
    EncodedJpeg out;
    std::vector<uint8_t> pixels(freshPixels.size());
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      stop.request_stop();
    });
    const Status status = encoder.encode(request, options, out, {pixels.data(), stride});
    stopper.join();
    if (status == Status::Ok) {
      EXPECT_EQ(out.file, fresh.file) << delayMs;
      if (out.decoded) {
        EXPECT_EQ(pixels, freshPixels) << delayMs;
      }
    } else {
      EXPECT_EQ(status, Status::Cancelled) << delayMs;
    }
    EncodedJpeg again;
    ASSERT_EQ(encoder.encode(request, EncoderOptions{}, again), Status::Ok);
    EXPECT_EQ(again.file, fresh.file) << delayMs;
  }
}

}  // namespace
}  // namespace vorlux::jpeg
