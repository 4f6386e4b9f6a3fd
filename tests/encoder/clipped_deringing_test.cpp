// Deringing white runs: the pre-pass on a block's samples, and what it does to
// decoded text on white.
#include "imaging/jpeg/clipped_deringing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "reference_codec.h"
#include "test_pictures.h"

namespace vorlux::jpeg {
namespace {

constexpr float kWhite = 127;  // level-shifted
constexpr float kBlack = -128;

struct BlockCase {
  const char* name;
  std::function<float(int x, int y)> sample;
  bool changes;
};

const BlockCase kBlocks[] = {
    {"all white", [](int, int) { return kWhite; }, false},
    {"no white", [](int x, int y) { return float(10 * x - 8 * y); }, false},
    {"near white only", [](int, int) { return kWhite - 0.6f; }, false},
    {"black edge", [](int x, int) { return x < 3 ? kBlack : kWhite; }, true},
    {"thin black line", [](int, int y) { return y == 4 ? kBlack : kWhite; }, true},
    {"black corner", [](int x, int y) { return x < 2 && y < 2 ? kBlack : kWhite; }, true},
    {"ramp into white", [](int x, int y) { return std::min(kWhite, float(40 * (x + y) - 128)); },
     true},
    {"one white pixel", [](int x, int y) { return x == 5 && y == 6 ? kWhite : 0.0f; }, true},
    {"white within rounding", [](int x, int) { return x < 4 ? kBlack : kWhite - 0.4f; }, true},
};

// Only white samples move, only upwards and within the overshoot's bounds,
// and the block's mean stays at most white, so its DC level does too.
TEST(ClippedDeringing, RaisesOnlyWhiteSamplesWithinBounds) {
  for (float dcStep : {1.0f, 8.0f, 40.0f}) {
    for (const BlockCase& c : kBlocks) {
      float before[64], block[64];
      for (int n = 0; n < 64; ++n) before[n] = c.sample(n % 8, n / 8);
      std::fill(block, block + 64, NAN);
      const bool changed = deringClipped(before, block, dcStep);
      if (!changed) std::copy(before, before + 64, block);
      EXPECT_EQ(changed, c.changes) << c.name;
      const float most = kWhite + std::min(31.0f, 2 * dcStep);
      float sum = 0;
      for (int n = 0; n < 64; ++n) {
        sum += block[n];
        if (before[n] < kWhite - 0.5f || !c.changes) {
          ASSERT_EQ(block[n], before[n]) << c.name << " at " << n;
        } else {
          ASSERT_GE(block[n], kWhite) << c.name << " at " << n;
          ASSERT_LE(block[n], most + 1e-4f) << c.name << " at " << n;
        }
      }
      EXPECT_LE(sum / 64, kWhite + 1e-3f) << c.name;
      if (c.changes && dcStep >= 8) {
        EXPECT_GT(*std::max_element(block, block + 64), kWhite + 1) << c.name;
      }
    }
  }
}

struct Decoded {
  size_t bytes;
  double nearEdges;  // mean absolute error within two pixels of an edge
};

// Text on white at one factor, decoded by libjpeg.
Decoded encodeText(const test::TestPicture& p, int factor, bool dering, bool gray) {
  EncodeRequest r;
  r.pixels = p.source();
  r.lumaSteps = scaledLuminanceTable(4 * factor);
  r.chromaSteps = scaledChrominanceTable(4 * factor);
  r.grayscale = gray;
  EncoderOptions options;
  options.deringClipped = dering;
  OptimisingEncoder encoder;
  EncodedJpeg out;
  EXPECT_EQ(encoder.encode(r, options, out), Status::Ok);
  const test::DecodedJpeg d = test::referenceDecode(out.file);
  const size_t decodedStride = (size_t(d.width) * 3 + 3) / 4 * 4;
  auto at = [&](int x, int y) { return p.pixels[size_t(y * p.stride + 3 * x)]; };
  double sum = 0;
  int count = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      bool edge = false;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int xx = std::clamp(x + dx, 0, p.width - 1),
                    yy = std::clamp(y + dy, 0, p.height - 1);
          edge = edge || at(xx, yy) != at(x, y);
        }
      if (!edge) continue;
      for (int ch = 0; ch < 3; ++ch)
        sum += std::abs(int(p.pixels[size_t(y * p.stride + 3 * x + ch)]) -
                        int(d.pixels[size_t(y) * decodedStride + size_t(3 * x + ch)]));
      count += 3;
    }
  return {out.file.size(), sum / count};
}

// Black text on white: deringed, the decode is closer to the source around
// the strokes than without deringing at a finer factor that spends at least
// as many bytes.
TEST(ClippedDeringing, TextOnWhiteRingsLessAtNoMoreBytes) {
  const test::TestPicture p = test::makePicture(test::Content::TextOnWhite, 96, 64);
  for (bool gray : {false, true})
    for (int factor : {10, 25, 50}) {
      const Decoded on = encodeText(p, factor, true, gray);
      Decoded off = encodeText(p, factor, false, gray);
      for (int finer = factor - 1; finer >= 1 && off.bytes < on.bytes; --finer)
        off = encodeText(p, finer, false, gray);
      ASSERT_GE(off.bytes, on.bytes) << factor;
      EXPECT_LT(on.nearEdges, off.nearEdges) << "factor " << factor << (gray ? " gray" : "");
    }
}

}  // namespace
}  // namespace vorlux::jpeg
