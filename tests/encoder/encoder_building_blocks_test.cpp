// The encoder's building blocks: transform, code lengths, block quantiser.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "imaging/jpeg/block_quantiser.h"
#include "imaging/jpeg/dc_levels.h"
#include "imaging/jpeg/forward_dct.h"
#include "imaging/jpeg/huffman_code_lengths.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/scan_scripts.h"

namespace vorlux::jpeg {
namespace {

// The JPEG DCT by its definition, in double precision.
double referenceDct(const float* samples, int u, int v) {
  const auto cu = [](int k) { return k == 0 ? std::numbers::sqrt2 / 2 : 1.0; };
  double sum = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      sum += samples[8 * y + x] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
             std::cos((2 * y + 1) * v * std::numbers::pi / 16);
  return sum * cu(u) * cu(v) / 4;
}

TEST(ForwardDct, MatchesTheDefinitionFarBelowOneStep) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-128, 127);
  double worst = 0;
  for (int trial = 0; trial < 200; ++trial) {
    float in[64], out[64];
    for (float& s : in) s = float(trial % 2 ? sample(rng) : (sample(rng) % 4) * 32);
    std::copy(in, in + 64, out);
    forwardDct(out);
    for (int k = 0; k < 64; ++k)
      worst =
          std::max(worst, std::abs(out[k] / dctOutputScale(k) - referenceDct(in, k % 8, k / 8)));
  }
  // libjpeg's accurate integer transform is off by up to about 0.5 before
  // rounding; ours must be well inside that.
  EXPECT_LT(worst, 0.01);
}

double kraftSum(const std::array<uint8_t, 256>& lengths) {
  double sum = 0;
  for (uint8_t l : lengths)
    if (l) sum += std::ldexp(1.0, -l);
  return sum;
}

TEST(QuantisationTables, CoarserWithTheFactorAndTheFrequencyWithinOneTo255) {
  for (auto table : {scaledLuminanceTable, scaledChrominanceTable}) {
    // Factor 1 (4 %) is nearly lossless, the finest; factor 255 the coarsest.
    EXPECT_EQ(table(4)[0], 1);
    for (uint16_t step : table(4)) EXPECT_LE(step, 5);  // as fine as the standard tables made it
    std::array<uint16_t, 64> previous{};
    for (int percent = 4; percent <= 1020; percent += 4) {
      const std::array<uint16_t, 64> t = table(percent);
      for (size_t k = 0; k < 64; ++k) {
        EXPECT_GE(t[k], previous[k]) << percent << " " << k;
        EXPECT_GE(t[k], 1);
        EXPECT_LE(t[k], 255);
      }
      previous = t;
    }
    const std::array<uint16_t, 64> t = table(100);
    for (int i = 1; i < 7; ++i) {
      // Finer toward low frequencies along both axes and the diagonal, and
      // diagonal detail quantised more coarsely than axial of the same radius.
      EXPECT_LE(t[size_t(i)], t[size_t(i + 1)]);
      EXPECT_LE(t[size_t(8 * i)], t[size_t(8 * i + 8)]);
      EXPECT_LE(t[size_t(9 * i)], t[size_t(9 * i + 9)]);
    }
    EXPECT_GT(t[8 * 3 + 3], t[8 * 0 + 4]);  // |(3,3)| ~ 4.2, |(0,4)| = 4
    EXPECT_LT(t[0], t[1]);                  // brightness finest of all
  }
}

TEST(HuffmanCodeLengths, SmallAlphabetsGetTheOptimalCode) {
  SymbolCounts counts{};
  counts[3] = 10;
  counts[7] = 5;
  const auto lengths = huffmanCodeLengths(counts);
  EXPECT_EQ(lengths[3], 1);
  EXPECT_EQ(lengths[7], 2);  // "1" alone would be all ones
  for (size_t s = 0; s < 256; ++s) {
    if (s == 3 || s == 7) continue;
    EXPECT_EQ(lengths[s], 0) << s;
  }
}

TEST(HuffmanCodeLengths, SkewedCountsStayWithinSixteenBitsAndLeaveTheAllOnesCode) {
  // Fibonacci counts make an unlimited Huffman code as deep as the alphabet.
  SymbolCounts counts{};
  uint64_t a = 1, b = 1;
  for (size_t s = 0; s < 40; ++s) {
    counts[s] = a;
    const uint64_t next = a + b;
    a = b;
    b = next;
  }
  const auto lengths = huffmanCodeLengths(counts);
  for (size_t s = 0; s < 40; ++s) {
    EXPECT_GE(lengths[s], 1) << s;
    EXPECT_LE(lengths[s], 16) << s;
  }
  EXPECT_LT(kraftSum(lengths), 1.0);
  EXPECT_LE(lengths[39], lengths[0]);  // the most frequent gets the shortest
}

std::array<uint16_t, 64> flatSteps(uint16_t q) {
  std::array<uint16_t, 64> steps;
  steps.fill(q);
  return steps;
}

void randomDctBlock(std::mt19937& rng, float* block, float scale) {
  std::normal_distribution<float> n(0, 1);
  for (int k = 0; k < 64; ++k) {
    const int u = k % 8, v = k / 8;
    block[k] = n(rng) * scale / float(1 + u + v) * float(dctOutputScale(k));
  }
}

// A one-scan model in which every symbol's code is `bits` long.
AcRateModel uniformModel(uint8_t bits) {
  std::array<uint8_t, 256> lengths;
  lengths.fill(bits);
  return AcRateModel::oneScan(lengths);
}

TEST(BlockQuantiser, WithoutRateCostItRoundsLikePlainQuantisation) {
  RateDistortionTuning tuning;
  tuning.lambda = 0;
  const BlockQuantiser quantiser(flatSteps(12), tuning);
  const AcRateModel model = uniformModel(4);
  std::mt19937 rng(3);
  for (int trial = 0; trial < 100; ++trial) {
    float block[64];
    randomDctBlock(rng, block, 300);
    int16_t plain[64], optimal[64];
    quantiser.quantisePlain(block, plain);
    quantiser.quantiseOptimal(block, model, optimal);
    ASSERT_TRUE(std::equal(plain, plain + 64, optimal)) << trial;
  }
}

// Bits of a block's AC symbols under the model, as the trellis counts them.
double modelBits(const int16_t* block, const AcRateModel& model) {
  SymbolCounts counts{};
  countAcSymbols(block, counts);
  double bits = 0;
  for (size_t s = 0; s < 256; ++s) bits += double(counts[s]) * double(model.bits[0][s] + (s & 15));
  return bits;
}

TEST(BlockQuantiser, OptimalLevelsKeepSignsShrinkMagnitudesAndNeverCostMoreBits) {
  const RateDistortionTuning tuning{0.1f, 0.5f, 0, 1};  // a strong trade, so levels do change
  std::array<uint16_t, 64> steps;
  for (int k = 0; k < 64; ++k) steps[size_t(k)] = uint16_t(8 + 3 * (k % 8 + k / 8));
  const BlockQuantiser quantiser(steps, tuning);
  std::mt19937 rng(5);
  SymbolCounts counts{};
  std::vector<std::array<float, 64>> blocks(300);
  for (auto& b : blocks) {
    randomDctBlock(rng, b.data(), 400);
    int16_t plain[64];
    quantiser.quantisePlain(b.data(), plain);
    countAcSymbols(plain, counts);
  }
  const AcRateModel model = AcRateModel::fromCounts(counts);
  double plainBits = 0, optimalBits = 0;
  int changed = 0;
  for (auto& b : blocks) {
    int16_t plain[64], optimal[64];
    quantiser.quantisePlain(b.data(), plain);
    quantiser.quantiseOptimal(b.data(), model, optimal);
    EXPECT_EQ(optimal[0], plain[0]);
    for (int k = 1; k < 64; ++k) {
      ASSERT_LE(std::abs(optimal[k]), std::abs(plain[k]));
      ASSERT_TRUE(optimal[k] == 0 || (optimal[k] > 0) == (plain[k] > 0));
      changed += optimal[k] != plain[k];
    }
    const double pb = modelBits(plain, model), ob = modelBits(optimal, model);
    EXPECT_LE(ob, pb + 1e-9);
    plainBits += pb, optimalBits += ob;
  }
  EXPECT_GT(changed, 0);
  EXPECT_LT(optimalBits, plainBits);
}

// Under a progressive file's bands, what a level costs depends on where the
// last one was and how the blocks use each band. Whatever the model, no
// single level of the chosen block can be moved to another of its candidates
// (zero, the rounded level, one step nearer zero) for a smaller distortion +
// lambda * the model's bits of the block.
TEST(BlockQuantiser, ChosenLevelsAreTheCheapestUnderEveryBandModel) {
  constexpr uint16_t kStep = 10;
  constexpr float kLambda = 0.05f;
  const BlockQuantiser quantiser(flatSteps(kStep), RateDistortionTuning{kLambda, 0, 0, 200});
  std::mt19937 rng(11);
  std::vector<std::array<float, 64>> blocks(200);
  for (auto& b : blocks) randomDctBlock(rng, b.data(), 300);
  // The bands of the photographs' luma script, then of split chroma, and
  // blocks counted as they come out of plain rounding and with some bands
  // emptied, so that ending early is dear in some bands and cheap in others.
  for (const ScanScript& script : progressiveScripts(false))
    for (const int component : {0, 1})
      for (const bool sparse : {false, true}) {
        const AcBands bands = AcBands::ofScript(script, component);
        AcBandCounts counts;
        AcBandCounter counter(bands, counts);
        for (auto& b : blocks) {
          int16_t plain[64];
          quantiser.quantisePlain(b.data(), plain);
          if (sparse)
            for (size_t k = 3; k < 64; ++k) plain[kZigzagToNatural[k]] = 0;
          counter.add(plain);
        }
        counter.flush();
        const AcRateModel model = AcRateModel::fromCounts(bands, counts);
        const auto cost = [&](const float* dct, const int16_t* levels) {
          double distortion = 0;
          for (int n = 1; n < 64; ++n) {
            const double e = dct[n] / (kStep * dctOutputScale(n)) - levels[n];
            distortion += e * e;
          }
          return distortion + kLambda * model.blockBits(levels);
        };
        for (auto& b : blocks) {
          int16_t plain[64], chosen[64];
          quantiser.quantisePlain(b.data(), plain);
          quantiser.quantiseOptimal(b.data(), model, chosen);
          const double best = cost(b.data(), chosen);
          EXPECT_LE(best, cost(b.data(), plain) + 1e-3);
          for (int n = 1; n < 64; ++n) {
            int16_t other[64];
            std::copy(chosen, chosen + 64, other);
            const int sign = plain[n] < 0 ? -1 : 1;
            for (const int magnitude : {0, std::abs(plain[n]), std::abs(plain[n]) - 1}) {
              if (magnitude < 0) continue;
              other[n] = int16_t(sign * magnitude);
              ASSERT_LE(best, cost(b.data(), other) + 1e-3)
                  << "bands of component " << component << ", position " << n;
            }
          }
        }
      }
}

// What a model charges for a band holding a level, and for it ending early
// or holding none, follows how the counted blocks used the band.
TEST(AcRateModel, PricesBandsByHowTheBlocksUseThem) {
  const AcBands bands = AcBands::ofScript(progressiveScript(false), 0);
  ASSERT_EQ(bands.count, 3);
  // Every block: a level at each of 1..9, none above.
  int16_t block[64] = {};
  for (size_t k = 1; k <= 9; ++k) block[kZigzagToNatural[k]] = 1;
  AcBandCounts counts;
  AcBandCounter counter(bands, counts);
  for (int i = 0; i < 100; ++i) counter.add(block);
  counter.flush();
  const AcRateModel model = AcRateModel::fromCounts(bands, counts);
  for (size_t b = 0; b < 2; ++b) {  // always full: levels free, an early end dear
    EXPECT_EQ(model.enterBits[b], 0.0f) << b;
    EXPECT_GE(model.endBits[b], 16.0f) << b;
  }
  // Always empty: a level breaks the one long run, an end costs nothing.
  EXPECT_GT(model.enterBits[2], 2.0f);
  EXPECT_EQ(model.endBits[2], 0.0f);

  // A one-scan file pays an EOB for every block that ends early.
  std::array<uint8_t, 256> lengths;
  lengths.fill(9);
  lengths[0] = 3;  // EOB
  const AcRateModel oneScan = AcRateModel::oneScan(lengths);
  EXPECT_EQ(oneScan.enterBits[0], 0.0f);
  EXPECT_EQ(oneScan.endBits[0], 3.0f);
  EXPECT_EQ(oneScan.blockBits(block), 9 * (9.0f + 1) + 3.0f);
}

// Flat blocks, with or without AC levels, hand the DC chooser a smaller
// lambda; a textured block keeps its own, with or without masking.
TEST(BlockQuantiser, FlatBlocksChooseTheirDcWithTheFlatFactor) {
  struct Case {
    const char* name;
    float (*sample)(int x, int y);
    bool flat;
  };
  const Case cases[] = {
      {"uniform", [](int, int) { return 3.0f; }, true},
      {"faint ramp, AC levels kept", [](int x, int) { return 0.5f * float(x); }, true},
      {"checkerboard", [](int x, int y) { return (x + y) % 2 ? 20.0f : -20.0f; }, false},
  };
  const AcRateModel model = uniformModel(4);
  for (const float masking : {0.0f, 0.8f}) {
    const RateDistortionTuning plain{0.01f, 0, masking, 200};
    const RateDistortionTuning flat{0.01f, 0, masking, 200, 0.5f, 20};
    const BlockQuantiser withoutFactor(flatSteps(2), plain), withFactor(flatSteps(2), flat);
    for (const Case& c : cases) {
      float block[64];
      for (int k = 0; k < 64; ++k) block[k] = c.sample(k % 8, k / 8);
      forwardDct(block);
      int16_t out[64];
      DcInput a, b;
      withoutFactor.quantiseOptimal(block, model, out, &a);
      withFactor.quantiseOptimal(block, model, out, &b);
      EXPECT_FLOAT_EQ(b.lambda / a.lambda, c.flat ? 0.5f : 1.0f) << c.name << " " << masking;
      EXPECT_EQ(a.value, b.value) << c.name;
    }
  }
}

// A row of luma blocks whose DC values sit either side of a half step: rounding
// alternates between two levels, while one level for all costs nothing to code.
struct DcRow {
  PictureGeometry geometry = PictureGeometry::make(8 * 40, 8, true, 1, 1);
  CoefficientStore store;
  std::vector<DcInput> inputs;
  std::vector<int16_t> levels;  // the same DC levels side by side, kept in step
  explicit DcRow(float lambda) {
    store.reshape(geometry);
    for (int b = 0; b < 40; ++b) {
      const float value = 10.5f + (b % 2 ? 0.1f : -0.1f);
      inputs.push_back({value, lambda});
      int16_t* block = store.block(0, 0, b);
      std::fill(block, block + 64, int16_t(0));
      block[0] = int16_t(std::lround(value));
      levels.push_back(block[0]);
    }
  }
  void choose() {
    LumaDcChooser chooser;
    chooser.choose(levels, geometry, inputs, 100.0f);
    chooser.apply(store, geometry, levels);
  }
  int16_t dc(int b) {
    EXPECT_EQ(levels[size_t(b)], store.block(0, 0, b)[0]);
    return store.block(0, 0, b)[0];
  }
};

TEST(LumaDcChooser, KeepsRoundedLevelsWhenBitsCostNothing) {
  DcRow row(0.0f);
  row.choose();
  for (int b = 0; b < 40; ++b) EXPECT_EQ(row.dc(b), b % 2 ? 11 : 10) << b;
}

TEST(LumaDcChooser, TradesASmallErrorForFewerDifferencesWithinOneStep) {
  DcRow row(1000.0f);
  row.choose();
  int changes = 0;
  for (int b = 0; b < 40; ++b) {
    EXPECT_TRUE(row.dc(b) == 10 || row.dc(b) == 11) << b;  // the step below or above
    if (b > 1 && row.dc(b) != row.dc(b - 1)) ++changes;
  }
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vorlux::jpeg
