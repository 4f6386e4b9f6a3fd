// The progressive file's codes, counted by the encoder, against libjpeg's own
// counting pass over the same coefficients.
#include "imaging/jpeg/progressive_codes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/baseline_codes.h"
#include "imaging/jpeg/block_quantiser.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/scan_scripts.h"
#include "imaging/jpeg/scan_search.h"
#include "reference_codec.h"
#include "test_pictures.h"

namespace vorlux::jpeg {
namespace {

using test::Content;
using test::TestPicture;

struct Case {
  const char* name;
  Content content;
  bool flat;  // one colour: every band of every block ends at once
  int width, height, hSamp, vSamp;
  bool gray;
};
// Partial MCUs on both edges, each sampling, and a flat picture of exactly
// 32768 blocks, whose end-of-band runs reach the longest libjpeg sends at once.
constexpr Case kCases[] = {
    {"photo_420", Content::Photo, false, 301, 123, 2, 2, false},
    {"photo_422", Content::Photo, false, 97, 45, 2, 1, false},
    {"photo_440", Content::Photo, false, 45, 97, 1, 2, false},
    {"text_444", Content::Text, false, 123, 61, 1, 1, false},
    {"noise_420", Content::Noise, false, 33, 17, 2, 2, false},
    {"photo_gray", Content::Photo, false, 301, 123, 1, 1, true},
    {"flat_gray", Content::Gradient, true, 2048, 1024, 1, 1, true},
    {"flat_420", Content::Gradient, true, 4096, 1024, 2, 2, false},
};

// A case encoded in one scan and read back as libjpeg reads it: its
// coefficients and the one-scan file's codes.
struct Coded {
  std::array<uint16_t, 64> lumaSteps{}, chromaSteps{};
  std::vector<uint8_t> file;
  PictureGeometry g;
  CoefficientStore store;
  BaselineCodes codes;
};

bool encodeAndRead(const Case& k, int chromaFactor, Coded& coded) {
  TestPicture p = test::makePicture(k.content, k.width, k.height, 5);
  if (k.flat) std::fill(p.pixels.begin(), p.pixels.end(), uint8_t(140));
  EncodeRequest request;
  request.pixels = p.source();
  request.lumaSteps = coded.lumaSteps = scaledLuminanceTable(40);
  request.chromaSteps = coded.chromaSteps = scaledChrominanceTable(chromaFactor);
  request.lumaHSamp = k.hSamp;
  request.lumaVSamp = k.vSamp;
  request.grayscale = k.gray;
  EncoderOptions options;
  options.tryProgressive = false;
  OptimisingEncoder encoder;
  EncodedJpeg baseline;
  if (encoder.encode(request, options, baseline) != Status::Ok) return false;
  coded.file = baseline.file;
  coded.g = PictureGeometry::make(k.width, k.height, k.gray, k.hSamp, k.vSamp);
  coded.store.reshape(coded.g);
  if (!test::referenceCoefficients(coded.file, coded.g, coded.store)) return false;
  coded.codes = countBaselineCodes(coded.store, coded.g);
  return true;
}

TEST(ProgressiveCodes, TheFileEqualsLibjpegsOwnCountingForEveryModeAndEdge) {
  for (const Case& k : kCases) {
    Coded coded;
    ASSERT_TRUE(encodeAndRead(k, 60, coded)) << k.name;
    const PictureGeometry& g = coded.g;
    const CoefficientStore& store = coded.store;
    const BaselineCodes& codes = coded.codes;
    for (const ScanScript& script : progressiveScripts(k.gray)) {
      std::vector<ScanCodes> scanCodes;
      ASSERT_TRUE(countProgressiveAcCodes(store, g, script, scanCodes)) << k.name;
      setDcScanCodes(script, g, codes, scanCodes);
      FrameDescription frame{&g, coded.lumaSteps, coded.chromaSteps, {}, &codes, &scanCodes};
      std::vector<uint8_t> ours;
      ASSERT_EQ(writeJpeg(store, frame, script, ours), Status::Ok) << k.name;
      EXPECT_EQ(ours, test::referenceRecode(coded.file, script)) << k.name;

      // Without libjpeg's internals (another libjpeg-turbo release) libjpeg
      // copies and counts: the same files.
      FrameDescription plain = frame;
      plain.allowLibjpegInternals = false;
      std::vector<uint8_t> counted;
      ASSERT_EQ(writeJpeg(store, plain, script, counted), Status::Ok) << k.name;
      EXPECT_EQ(counted, ours) << k.name;
      std::vector<uint8_t> oneScan, oneScanPlain;
      ASSERT_EQ(writeJpeg(store, frame, ScanScript{}, oneScan), Status::Ok) << k.name;
      ASSERT_EQ(writeJpeg(store, plain, ScanScript{}, oneScanPlain), Status::Ok) << k.name;
      EXPECT_EQ(oneScanPlain, oneScan) << k.name;
    }
  }
}

// A first AC scan coded beside libjpeg may end exactly where the output
// buffer does (the caller's capacity, at least 64 KiB): libjpeg stores the
// next marker's first byte before it asks for room, so the buffer must not
// be left full. Each such scan end of the file is made the buffer's end.
TEST(ProgressiveCodes, AScanEndingWhereTheBufferEndsLeavesTheFileWhole) {
  if (!libjpegInternalsVerified()) GTEST_SKIP() << "libjpeg codes every scan itself";
  const Case k{"photo_420_large", Content::Photo, false, 1024, 768, 2, 2, false};
  Coded coded;
  ASSERT_TRUE(encodeAndRead(k, 60, coded));
  const ScanScript script = progressiveScripts(false).front();
  std::vector<ScanCodes> scanCodes;
  ASSERT_TRUE(countProgressiveAcCodes(coded.store, coded.g, script, scanCodes));
  setDcScanCodes(script, coded.g, coded.codes, scanCodes);
  const FrameDescription frame{.geometry = &coded.g,
                               .lumaSteps = coded.lumaSteps,
                               .chromaSteps = coded.chromaSteps,
                               .iccProfile = {},
                               .baselineCodes = &coded.codes,
                               .progressiveCodes = &scanCodes};
  std::vector<uint8_t> whole;
  ASSERT_EQ(writeJpeg(coded.store, frame, script, whole), Status::Ok);
  int tried = 0;
  JpegMarkerWalk walk(whole);
  JpegSegment segment;
  for (int scan = 0; walk.next(segment);) {
    if (segment.marker != kJpegStartOfScan) continue;
    const jpeg_scan_info& info = script.scans[scan++];
    const bool firstAc = info.Ss > 0 && info.Ah == 0;
    if (!firstAc || segment.end < 64 * 1024) continue;
    std::vector<uint8_t> out;
    out.reserve(segment.end);
    ASSERT_EQ(out.capacity(), segment.end);
    ASSERT_EQ(writeJpeg(coded.store, frame, script, out), Status::Ok) << "scan " << scan;
    EXPECT_EQ(out, whole) << "the buffer ending with scan " << scan;
    ++tried;
  }
  EXPECT_GT(tried, 0) << "no first AC scan ends past 64 KiB";
}

// The chosen script is the one whose file is smallest: the count prices the
// scans' bits and headers as libjpeg writes them.
TEST(ProgressiveCodes, TheSmallestCountedScriptIsTheSmallestFile) {
  bool chroma[2] = {};  // each colour script has won somewhere
  for (const Case& k : kCases) {
    if (k.gray) continue;
    for (int chromaFactor : {10, 60, 200}) {
      Coded coded;
      ASSERT_TRUE(encodeAndRead(k, chromaFactor, coded)) << k.name;
      const PictureGeometry& g = coded.g;
      const CoefficientStore& store = coded.store;

      const std::span<const ScanScript> scripts = progressiveScripts(false);
      std::vector<size_t> sizes;
      for (const ScanScript& script : scripts) {
        std::vector<ScanCodes> scanCodes;
        ASSERT_TRUE(countProgressiveAcCodes(store, g, script, scanCodes));
        setDcScanCodes(script, g, coded.codes, scanCodes);
        FrameDescription frame{&g, coded.lumaSteps, coded.chromaSteps,
                               {}, &coded.codes,    &scanCodes};
        std::vector<uint8_t> file;
        ASSERT_EQ(writeJpeg(store, frame, script, file), Status::Ok);
        sizes.push_back(file.size());
      }
      std::vector<ScanCodes> chosenCodes;
      const int chosen = countSmallestProgressiveScript(store, g, scripts, chosenCodes);
      ASSERT_GE(chosen, 0);
      const size_t smallest = *std::min_element(sizes.begin(), sizes.end());
      // Byte stuffing after 0xFF bytes is the one thing the count leaves out.
      EXPECT_LE(sizes[size_t(chosen)], smallest + smallest / 500)
          << k.name << " chroma " << chromaFactor << ": " << sizes[0] << " / " << sizes[1];
      chroma[chosen] = true;
    }
  }
  EXPECT_TRUE(chroma[0] && chroma[1]);
}

TEST(ProgressiveCodes, LeavesSuccessiveApproximationToLibjpeg) {
  const PictureGeometry g = PictureGeometry::make(16, 16, true, 1, 1);
  CoefficientStore store;
  store.reshape(g);
  constexpr jpeg_scan_info kRefined[] = {{1, {0, 0, 0, 0}, 0, 0, 0, 0},
                                         {1, {0, 0, 0, 0}, 1, 63, 0, 1},
                                         {1, {0, 0, 0, 0}, 1, 63, 1, 0}};
  std::vector<ScanCodes> scanCodes;
  EXPECT_FALSE(countProgressiveAcCodes(store, g, ScanScript{kRefined, 3}, scanCodes));
}

// What a file's scans take as the search counts them: each scan's header,
// its code tables and its coded bytes, without the zero bytes stuffed after
// 0xFF.
uint64_t unstuffedScanBytes(const std::vector<uint8_t>& file) {
  uint64_t bytes = 0;
  for (size_t i = 2; i + 4 <= file.size();) {
    const uint8_t marker = file[i + 1];
    if (marker == 0xD9) break;
    const size_t length = size_t(file[i + 2]) << 8 | file[i + 3];
    if (marker == 0xC4) bytes += 2 + length;
    i += 2 + length;
    if (marker != 0xDA) continue;
    bytes += 2 + length;
    for (; i + 1 < file.size() && !(file[i] == 0xFF && file[i + 1] != 0); ++i)
      bytes += !(file[i] == 0 && file[i - 1] == 0xFF);
  }
  return bytes;
}

// Scripts of the searched family with successive approximation, first scans
// split into bands, the DC apart and together.
constexpr jpeg_scan_info kRefinedColour[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 5, 0, 2},  {1, {0, 0, 0, 0}, 6, 63, 0, 2},
    {1, {1, 0, 0, 0}, 1, 63, 0, 1}, {1, {2, 0, 0, 0}, 1, 2, 0, 0},  {1, {2, 0, 0, 0}, 3, 63, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 2, 1}, {1, {1, 0, 0, 0}, 1, 63, 1, 0}, {1, {0, 0, 0, 0}, 1, 63, 1, 0},
};
constexpr jpeg_scan_info kRefinedColourDcApart[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},  {2, {1, 2, 0, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 63, 0, 3},
    {1, {1, 0, 0, 0}, 1, 8, 0, 1},  {1, {1, 0, 0, 0}, 9, 63, 0, 1}, {1, {2, 0, 0, 0}, 1, 63, 0, 2},
    {1, {0, 0, 0, 0}, 1, 63, 3, 2}, {1, {2, 0, 0, 0}, 1, 63, 2, 1}, {1, {0, 0, 0, 0}, 1, 63, 2, 1},
    {1, {1, 0, 0, 0}, 1, 63, 1, 0}, {1, {2, 0, 0, 0}, 1, 63, 1, 0}, {1, {0, 0, 0, 0}, 1, 63, 1, 0},
};
constexpr jpeg_scan_info kRefinedColourDcEach[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},  {1, {1, 0, 0, 0}, 0, 0, 0, 0},  {1, {2, 0, 0, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 0, 1}, {1, {1, 0, 0, 0}, 1, 63, 0, 0}, {1, {2, 0, 0, 0}, 1, 63, 0, 0},
    {1, {0, 0, 0, 0}, 1, 63, 1, 0},
};
constexpr jpeg_scan_info kRefinedGray[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 9, 0, 1},
    {1, {0, 0, 0, 0}, 10, 63, 0, 1},
    {1, {0, 0, 0, 0}, 1, 63, 1, 0},
};
// Lower bands dropping more bits than higher ones.
constexpr jpeg_scan_info kLayeredGray[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},   {1, {0, 0, 0, 0}, 1, 2, 0, 2}, {1, {0, 0, 0, 0}, 3, 9, 0, 1},
    {1, {0, 0, 0, 0}, 10, 63, 0, 0}, {1, {0, 0, 0, 0}, 1, 2, 2, 1}, {1, {0, 0, 0, 0}, 1, 9, 1, 0},
};
constexpr ScanScript kRefinedColourScripts[] = {
    {kRefinedColour, int(std::size(kRefinedColour))},
    {kRefinedColourDcApart, int(std::size(kRefinedColourDcApart))},
    {kRefinedColourDcEach, int(std::size(kRefinedColourDcEach))},
};
constexpr ScanScript kRefinedGrayScripts[] = {{kRefinedGray, int(std::size(kRefinedGray))},
                                              {kLayeredGray, int(std::size(kLayeredGray))}};

// Every scan of the searched family, refinements included, counted from the
// coefficients: the file written with those codes is libjpeg's own, and its
// scans take the bytes counted.
TEST(ScanSearch, CountsEveryScanAsLibjpegCodesIt) {
  const ImagingContext context(3);
  for (const Case& k : kCases) {
    Coded coded;
    ASSERT_TRUE(encodeAndRead(k, 60, coded)) << k.name;
    const PictureGeometry& g = coded.g;
    std::vector<SearchedScript> scripts;
    const std::vector<SearchedScript> found = searchScanScripts(context, coded.store, g);
    ASSERT_FALSE(found.empty());
    scripts.insert(scripts.end(), found.begin(), found.end());
    for (const ScanScript& script : k.gray ? std::span<const ScanScript>(kRefinedGrayScripts)
                                           : std::span<const ScanScript>(kRefinedColourScripts)) {
      ASSERT_TRUE(countGridScript(context, coded.store, g, script, scripts.emplace_back()))
          << k.name;
    }
    for (const SearchedScript& searched : scripts) {
      FrameDescription frame{&g, coded.lumaSteps, coded.chromaSteps, {}, nullptr, &searched.codes};
      std::vector<uint8_t> ours;
      ASSERT_EQ(writeJpeg(coded.store, frame, searched.script(), ours), Status::Ok) << k.name;
      EXPECT_EQ(ours, test::referenceRecode(coded.file, searched.script())) << k.name;
      EXPECT_EQ(unstuffedScanBytes(ours), searched.bytes) << k.name;
      FrameDescription plain = frame;
      plain.allowLibjpegInternals = false;
      std::vector<uint8_t> counted;
      ASSERT_EQ(writeJpeg(coded.store, plain, searched.script(), counted), Status::Ok) << k.name;
      EXPECT_EQ(counted, ours) << k.name;
    }
    // The search's pick takes no more than any other script it could pick.
    for (size_t i = 1; i < scripts.size(); ++i)
      EXPECT_LE(scripts[0].bytes, scripts[i].bytes) << k.name << " script " << i;
  }
}

// Blocks whose refinement sends only correction bits: libjpeg sends the
// end-of-band run early once it holds back too many of them.
TEST(ScanSearch, CountsRefinementRunsCutByHeldBits) {
  const PictureGeometry g = PictureGeometry::make(512, 64, true, 1, 1);
  CoefficientStore store;
  store.reshape(g);
  for (int row = 0; row < g.component[0].blocksDown; ++row)
    for (int col = 0; col < g.component[0].blocksAcross; ++col) {
      int16_t* block = store.block(0, row, col);
      for (int k = 0; k < 64; ++k)
        block[k] = int16_t((row * 64 + col) % 37 == 0 && k == 5 ? 0 : (k + col) % 2 ? 2 : -3);
      // Now and then a coefficient that becomes nonzero in the last bit.
      if ((row * 64 + col) % 29 == 0) block[kZigzagToNatural[40]] = 1;
    }
  const ImagingContext context(2);
  SearchedScript counted;
  ASSERT_TRUE(countGridScript(context, store, g, ScanScript{kRefinedGray, 4}, counted));
  std::array<uint16_t, 64> steps;
  steps.fill(1);
  FrameDescription frame{&g, steps, steps, {}, nullptr, &counted.codes};
  std::vector<uint8_t> ours, libjpegs;
  ASSERT_EQ(writeJpeg(store, frame, counted.script(), ours), Status::Ok);
  FrameDescription plain = frame;
  plain.progressiveCodes = nullptr;
  ASSERT_EQ(writeJpeg(store, plain, counted.script(), libjpegs), Status::Ok);
  EXPECT_EQ(ours, libjpegs);
  EXPECT_EQ(unstuffedScanBytes(ours), counted.bytes);
}

TEST(ScanSearch, RefusesScriptsOffItsGrid) {
  Coded coded;
  ASSERT_TRUE(encodeAndRead(kCases[0], 60, coded));
  const ImagingContext context(1);
  constexpr jpeg_scan_info kOffGrid[][2] = {
      {{3, {0, 1, 2, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 13, 0, 0}},   // no edge at 13
      {{3, {0, 1, 2, 0}, 0, 0, 0, 1}, {1, {0, 0, 0, 0}, 1, 63, 0, 0}},   // DC point transform
      {{3, {0, 1, 2, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 2, 0}},   // two bits at once
      {{3, {0, 1, 2, 0}, 0, 0, 0, 0}, {1, {0, 0, 0, 0}, 1, 63, 0, 4}},   // past the levels
      {{1, {0, 0, 0, 0}, 1, 63, 0, 1}, {1, {0, 0, 0, 0}, 9, 63, 1, 0}},  // refined from 9
  };
  for (const auto& scans : kOffGrid) {
    SearchedScript out;
    EXPECT_FALSE(countGridScript(context, coded.store, coded.g, ScanScript{scans, 2}, out));
  }
}

}  // namespace
}  // namespace vorlux::jpeg
