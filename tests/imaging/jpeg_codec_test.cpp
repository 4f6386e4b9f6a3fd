// JPEG encoding and decoding: what the files say about themselves, how close
// the pictures come back, and what is refused.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "data_limit.h"
#include "imaging/decoders/format_decoders.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

std::vector<uint8_t> encoded(const Bitmap& bitmap, JpegSettings settings = {}) {
  std::vector<uint8_t> out;
  EXPECT_EQ(encodeJpeg(bitmap, settings, out).status, Status::Ok);
  return out;
}

// The factors expected for luminance. Chrominance stays at 1 x 1, so 2 x 2 means that it is stored
// at half the resolution both ways.
struct SamplingCase {
  Subsampling mode;
  int hSamp, vSamp;
};

class EncoderSampling : public testing::TestWithParam<SamplingCase> {};

TEST_P(EncoderSampling, WritesTheChosenChromaSampling) {
  const Bitmap bitmap = smoothBitmap(64, 48);
  JpegSettings settings;
  settings.subsampling = GetParam().mode;
  const JpegFacts facts = readFacts(encoded(bitmap, settings));
  ASSERT_TRUE(facts.ok);
  EXPECT_EQ(facts.components, 3);
  EXPECT_EQ(facts.hSamp, GetParam().hSamp);
  EXPECT_EQ(facts.vSamp, GetParam().vSamp);
  EXPECT_EQ(facts.chromaHSamp, 1);
  EXPECT_EQ(facts.chromaVSamp, 1);
  EXPECT_FALSE(facts.progressive);
}

INSTANTIATE_TEST_SUITE_P(Modes, EncoderSampling,
                         testing::Values(SamplingCase{Subsampling::Full, 1, 1},
                                         SamplingCase{Subsampling::Horizontal, 2, 1},
                                         SamplingCase{Subsampling::Both, 2, 2},
                                         SamplingCase{Subsampling::Vertical, 1, 2}));

TEST(Encoder, GrayscaleWritesOneComponent) {
  JpegSettings settings;
  settings.grayscale = true;
  const JpegFacts facts = readFacts(encoded(smoothBitmap(40, 30), settings));
  ASSERT_TRUE(facts.ok);
  EXPECT_EQ(facts.components, 1);
  EXPECT_EQ(facts.width, 40);
  EXPECT_EQ(facts.height, 30);
}

TEST(Encoder, FactorsScaleTheirOwnTablesIndependently) {
  // The file carries each factor's table: its DC entry, scaled by 4 x
  // factor percent, kept within 1..255.
  struct Case {
    int luma, chroma;
  } cases[] = {{25, 35}, {1, 1}, {50, 10}, {255, 255}};
  // The pairs 25, 35 and 50, 10 differ within themselves, so factors that were swapped or shared
  // would show.
  for (const Case& c : cases) {
    JpegSettings settings;
    settings.luminanceFactor = c.luma;
    settings.chrominanceFactor = c.chroma;
    const JpegFacts facts = readFacts(encoded(smoothBitmap(16, 16), settings));
    // The expectation comes from the project's own table function, so this checks that the factor
    // reaches the right table in the file, not the scaling itself.
    EXPECT_EQ(facts.lumaQuant0, jpeg::scaledLuminanceTable(4 * c.luma)[0]) << c.luma;
    EXPECT_EQ(facts.chromaQuant0, jpeg::scaledChrominanceTable(4 * c.chroma)[0]) << c.chroma;
  }
}

TEST(Encoder, HigherFactorGivesSmallerFile) {
  const Bitmap bitmap = smoothBitmap(160, 120);
  // The largest size_t, so the first file passes the comparison whatever its size.
  size_t previous = SIZE_MAX;
  for (int factor : {2, 10, 25, 60, 150, 255}) {
    JpegSettings settings;
    settings.luminanceFactor = settings.chrominanceFactor = factor;
    const size_t size = encoded(bitmap, settings).size();
    EXPECT_LT(size, previous) << "factor " << factor;
    previous = size;
  }
}

TEST(Encoder, OptimisedHuffmanTablesBeatTheDefaultOnes) {
  // Factor 25 is the standard "quality 50" table, so libjpeg can make the same file
  // with its fixed Huffman tables.
  const Bitmap bitmap = smoothBitmap(160, 120);
  JpegSettings settings;
  // 4 x 25 = 100 percent leaves the standard tables unscaled.
  settings.luminanceFactor = settings.chrominanceFactor = 25;
  const size_t ours = encoded(bitmap, settings).size();
  // Without optimize libjpeg keeps its built-in Huffman tables instead of deriving them from the
  // picture.
  const size_t fixedTables = libjpegEncode(bitmap, {.quality = 50, .optimize = false}).size();
  EXPECT_LT(ours, fixedTables);
}

TEST(Encoder, RoundTripStaysCloseToTheSource) {
  const Bitmap bitmap = smoothBitmap(120, 80);
  Result<DecodedPicture> back = decodeJpeg(encoded(bitmap));
  ASSERT_EQ(back.status, Status::Ok);
  EXPECT_EQ(back.value.sourceBitsPerPixel, 24);
  EXPECT_LT(meanError(bitmap, back.value.bitmap), 4.0);
}

TEST(Encoder, RefusesFactorsOutOfRangeAndNoPicture) {
  std::vector<uint8_t> out;
  JpegSettings settings;
  settings.luminanceFactor = 0;
  EXPECT_EQ(encodeJpeg(smoothBitmap(8, 8), settings, out).status, Status::BadArgument);
  // Quarter steps lie between two factors: 0..3, a quarter at least.
  for (const auto& [luma, chroma] : {std::pair{4, 0}, std::pair{0, 4}, std::pair{-1, 0}}) {
    settings = {};
    settings.luminanceQuarters = luma, settings.chrominanceQuarters = chroma;
    EXPECT_EQ(encodeJpeg(smoothBitmap(8, 8), settings, out).status, Status::BadArgument);
  }
  // The finest is a quarter, the coarsest 255 and three quarters.
  for (const int quarters : {1, 3}) {
    const int factor = quarters == 1 ? 0 : 255;
    settings = {.luminanceFactor = factor,
                .chrominanceFactor = factor,
                .luminanceQuarters = quarters,
                .chrominanceQuarters = quarters};
    EXPECT_EQ(encodeJpeg(smoothBitmap(8, 8), settings, out).status, Status::Ok);
  }
  EXPECT_EQ(encodeJpeg(Bitmap{}, JpegSettings{}, out).status, Status::NoPicture);
}

TEST(Decoder, GrayscaleFileReportsEightBitsAndGreyPixels) {
  JpegSettings settings;
  settings.grayscale = true;
  Result<DecodedPicture> picture = decodeJpeg(encoded(smoothBitmap(32, 24), settings));
  ASSERT_EQ(picture.status, Status::Ok);
  EXPECT_EQ(picture.value.sourceBitsPerPixel, 8);
  const uint8_t* p = picture.value.bitmap.row(10) + 3 * 7;
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

TEST(Decoder, ProgressiveAndRestartMarkersDecode) {
  const Bitmap bitmap = smoothBitmap(100, 70);
  const LibjpegOptions variants[] = {
      {.progressive = true},
      {.restartInterval = 1},
      {.progressive = true, .restartInterval = 2, .hSamp = 1, .vSamp = 1}};
  for (const LibjpegOptions& options : variants) {
    Result<DecodedPicture> picture = decodeJpeg(libjpegEncode(bitmap, options));
    ASSERT_EQ(picture.status, Status::Ok);
    EXPECT_LT(meanError(bitmap, picture.value.bitmap), 3.0);
  }
}

TEST(Decoder, CmykFileBecomesRgb) {
  // 20 % cyan, 60 % magenta, 0 % yellow, 10 % black: R = 255 * 0.8 * 0.9 = 184,
  // G = 255 * 0.4 * 0.9 = 92, B = 255 * 0.9 = 230.
  Result<DecodedPicture> picture = decodeJpeg(cmykJpeg(24, 16, 51, 153, 0, 26));
  ASSERT_EQ(picture.status, Status::Ok);
  EXPECT_EQ(picture.value.sourceBitsPerPixel, 32);
  const uint8_t* p = picture.value.bitmap.row(8) + 3 * 12;
  EXPECT_NEAR(p[2], 184, 4);
  EXPECT_NEAR(p[1], 92, 4);
  EXPECT_NEAR(p[0], 230, 4);
}

TEST(Decoder, ExifOrientationStandsThePictureUpright) {
  // 4 x 2: left half red, right half blue. Orientation 6 asks for a quarter
  // turn clockwise, which gives 2 x 4 with red on top.
  Bitmap bitmap = solidBitmap(16, 8, 0, 0, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) {
      bitmap.row(y)[3 * x] = 255;
      bitmap.row(y)[3 * x + 2] = 0;
    }
  JpegSettings fine;
  fine.luminanceFactor = fine.chrominanceFactor = 2;
  fine.subsampling = Subsampling::Full;
  const std::vector<uint8_t> plain = encoded(bitmap, fine);

  struct Case {
    int orientation, width, height;
    bool redOnTop, redOnLeft;
  } cases[] = {{1, 16, 8, true, true},  {6, 8, 16, true, true},  {8, 8, 16, false, true},
               {3, 16, 8, true, false}, {2, 16, 8, true, false}, {5, 8, 16, true, true}};
  for (const Case& c : cases) {
    Result<DecodedPicture> picture = decodeJpeg(withExifOrientation(plain, c.orientation));
    ASSERT_EQ(picture.status, Status::Ok) << c.orientation;
    ASSERT_EQ(picture.value.bitmap.width(), c.width) << c.orientation;
    ASSERT_EQ(picture.value.bitmap.height(), c.height) << c.orientation;
    auto red = [&](int x, int y) { return picture.value.bitmap.row(y)[3 * x + 2] > 128; };
    const int w = c.width, h = c.height;
    if (w < h) {
      EXPECT_EQ(red(w / 2, 1), c.redOnTop) << c.orientation;
      EXPECT_EQ(red(w / 2, h - 2), !c.redOnTop) << c.orientation;
    } else {
      EXPECT_EQ(red(1, h / 2), c.redOnLeft) << c.orientation;
      EXPECT_EQ(red(w - 2, h / 2), !c.redOnLeft) << c.orientation;
    }
  }
}

// The turned picture is put together a strip of rows and a tile of columns
// at a time: 70 x 150 crosses both edges. Each pixel must come from where
// the orientation's definition takes it in the upright decode.
TEST(JpegDecode, EveryOrientationPlacesEveryPixel) {
  const int w = 70, h = 150;
  const std::vector<uint8_t> plain = libjpegEncode(smoothBitmap(w, h), {.quality = 95});
  const Result<DecodedPicture> upright = decodeJpeg(plain);
  ASSERT_EQ(upright.status, Status::Ok);
  // The source pixel of target pixel (x, y).
  auto sourceOf = [&](int o, int x, int y) -> std::pair<int, int> {
    switch (o) {
      case 2:
        return {w - 1 - x, y};
      case 3:
        return {w - 1 - x, h - 1 - y};
      case 4:
        return {x, h - 1 - y};
      case 5:
        return {y, x};
      case 6:
        return {y, h - 1 - x};
      case 7:
        return {w - 1 - y, h - 1 - x};
      case 8:
        return {w - 1 - y, x};
      default:
        return {x, y};
    }
  };
  for (int o = 1; o <= 8; ++o) {
    const Result<DecodedPicture> turned = decodeJpeg(withExifOrientation(plain, o));
    ASSERT_EQ(turned.status, Status::Ok) << o;
    const bool swap = o >= 5;
    ASSERT_EQ(turned.value.bitmap.width(), swap ? h : w) << o;
    ASSERT_EQ(turned.value.bitmap.height(), swap ? w : h) << o;
    int wrong = 0;
    for (int y = 0; y < turned.value.bitmap.height(); ++y)
      for (int x = 0; x < turned.value.bitmap.width(); ++x) {
        const auto [sx, sy] = sourceOf(o, x, y);
        wrong += std::memcmp(turned.value.bitmap.row(y) + 3 * x,
                             upright.value.bitmap.row(sy) + 3 * sx, 3) != 0;
      }
    EXPECT_EQ(wrong, 0) << o;
  }
  // CMYK rows take their own road into the strip.
  const Result<DecodedPicture> cmyk =
      decodeJpeg(withExifOrientation(cmykJpeg(w, h, 10, 200, 30, 5), 6));
  const Result<DecodedPicture> cmykUpright = decodeJpeg(cmykJpeg(w, h, 10, 200, 30, 5));
  ASSERT_EQ(cmyk.status, Status::Ok);
  ASSERT_EQ(cmyk.value.bitmap.width(), h);
  ASSERT_EQ(cmyk.value.bitmap.height(), w);
  EXPECT_EQ(std::memcmp(cmyk.value.bitmap.row(w - 1) + 3 * (h - 1),
                        cmykUpright.value.bitmap.row(0) + 3 * (w - 1), 3),
            0);
}

// A real progressive file whose last scan comes again `repeats` times.
std::vector<uint8_t> withLastScanRepeated(int repeats) {
  const std::vector<uint8_t> progressive =
      libjpegEncode(smoothBitmap(32, 32), {.progressive = true});
  // The last FF DA, the start-of-scan marker, wins. Inside coded data an FF is followed by a
  // stuffed 00 or a restart marker, so the pair cannot turn up there by chance.
  size_t lastScan = 0;
  for (size_t i = 0; i + 1 < progressive.size(); ++i)
    if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) lastScan = i;
  EXPECT_GT(lastScan, 0u);
  // Stops short of the two bytes of the end-of-image marker, which would otherwise end the file
  // after the first copy.
  const std::vector<uint8_t> scan(progressive.begin() + lastScan, progressive.end() - 2);
  // Holds the last scan once already, so 10 repeats make it appear 11 times.
  std::vector<uint8_t> out(progressive.begin(), progressive.end() - 2);
  for (int i = 0; i < repeats; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Each scan is another pass over every block, and a header may claim a huge
// picture that a few bytes never fill: such files are refused from their
// markers, before libjpeg allocates the picture's coefficients.
TEST(Decoder, HostileHeadersAreRefusedBeforeTheWork) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    Status expected;
  } cases[] = {
      {"16000 x 16000, 999 scans of 16 bytes", handMadeJpeg(16000, 16000, kProgressive, 999, 16),
       Status::TooManyScans},
      {"16000 x 16000, 5000 scans of 16 bytes", handMadeJpeg(16000, 16000, kProgressive, 5000, 16),
       Status::TooManyScans},
      {"16000 x 16000, one scan without data", handMadeJpeg(16000, 16000, kProgressive, 1, 0),
       Status::Damaged},
      {"baseline 16000 x 16000, one scan without data", handMadeJpeg(16000, 16000, kBaseline, 1, 0),
       Status::Damaged},
      {"16000 x 16000, ten scans of 1 KB", handMadeJpeg(16000, 16000, kProgressive, 10, 1024),
       Status::Damaged},
      {"a small picture's last scan 1100 times over", withLastScanRepeated(1100),
       Status::TooManyScans},
      {"a small picture's last scan 10 times over", withLastScanRepeated(10), Status::Ok},
      {"64 x 64, 60 scans with a bit per block", handMadeJpeg(64, 64, kProgressive, 60, 8),
       Status::Ok},
      // Arithmetic coding spends next to nothing on an empty block, so the
      // passes over the blocks are what is bounded, by the file's size.
      {"arithmetic 16000 x 16000, 60 scans of 16 bytes",
       handMadeJpeg(16000, 16000, kArithmeticProgressive, 60, 16), Status::TooManyScans},
      {"arithmetic 2000 x 2000, 99 scans of 16 bytes",
       handMadeJpeg(2000, 2000, kArithmeticProgressive, 99, 16), Status::Ok},
      {"arithmetic 3000 x 3000, 200 scans of 2 KB",
       handMadeJpeg(3000, 3000, kArithmeticProgressive, 200, 2048), Status::TooManyScans},
      {"arithmetic 3000 x 3000, 200 scans of 8 KB",
       handMadeJpeg(3000, 3000, kArithmeticProgressive, 200, 8192), Status::Ok},
  };
  for (const auto& c : cases) {
    const Result<DecodedPicture> picture = decodeJpeg(c.file);
    EXPECT_EQ(picture.status, c.expected) << c.what;
    EXPECT_EQ(picture.value.bitmap.isNull(), c.expected != Status::Ok) << c.what;
    const Result<PictureInfo> info = readPictureInfo(c.file);
    EXPECT_EQ(info.status, c.expected) << c.what;
    if (c.expected == Status::Ok) {
      EXPECT_EQ(info.value.width, picture.value.bitmap.width()) << c.what;
      EXPECT_EQ(info.value.height, picture.value.bitmap.height()) << c.what;
    }
  }
}

// A well-formed 16000 x 16000 progressive file needs about 1.3 GB to decode;
// with a data limit 256 MB above what the process holds, the decoder refuses
// it before libjpeg or the bitmap takes any of it.
TEST(Decoder, PictureBeyondTheMachinesMemoryIsRefusedBeforeAllocating) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory counts as data";
  // 600,000 bytes exceed the 500,000 that a bit per block needs, so the file is not refused for
  // lack of data and memory remains as the reason.
  const std::vector<uint8_t> file = handMadeJpeg(16000, 16000, kProgressive, 1, 600000);
  // Never returns: each path ends in _Exit, which skips destructors and exit handlers, and the
  // exit code carries the result to the parent.
  const auto refusal = [&file] {
    // Measured from what the process holds now, since a fixed limit might already be exceeded. The
    // pixels alone would take 16000 x 16000 x 3 bytes = 768 MB, three times the room left.
    const auto limit = rlim_t(dataSegmentBytes() + 256 * 1024 * 1024);
    const rlimit data{limit, limit};
    // 100 reports that the limit could not be set and 101 that the two functions disagreed, so
    // neither passes for the expected status.
    if (setrlimit(RLIMIT_DATA, &data) != 0) std::_Exit(100);
    const Status info = readPictureInfo(file).status;
    const Status decoded = decodeJpeg(file).status;
    std::_Exit(info == decoded ? int(decoded) : 101);
  };
  // EXPECT_EXIT runs the statement in a child process, so the limit does not reach the other
  // tests. The empty pattern accepts any error output.
  EXPECT_EXIT(refusal(), testing::ExitedWithCode(int(Status::OutOfMemory)), "");
}

TEST(Decoder, InfoReadsTheHeaderOnly) {
  const std::vector<uint8_t> whole = libjpegEncode(smoothBitmap(300, 200), {});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int width, height, bitsPerPixel;
  } cases[] = {
      {"whole", whole, 300, 200, 24},
      {"turned by Exif", withExifOrientation(whole, 6), 200, 300, 24},
      {"grey", encoded(smoothBitmap(30, 20), {.grayscale = true}), 30, 20, 8},
      {"CMYK", cmykJpeg(17, 9, 10, 20, 30, 40), 17, 9, 32},
  };
  for (const Case& c : cases) {
    const Result<PictureInfo> info = readPictureInfo(c.file);
    ASSERT_EQ(info.status, Status::Ok) << c.what;
    EXPECT_EQ(info.value.width, c.width) << c.what;
    EXPECT_EQ(info.value.height, c.height) << c.what;
    EXPECT_EQ(info.value.sourceBitsPerPixel, c.bitsPerPixel) << c.what;
    const Result<DecodedPicture> picture = decodePicture(c.file);
    EXPECT_EQ(picture.value.sourceBitsPerPixel, c.bitsPerPixel) << c.what;
    EXPECT_EQ(picture.value.bitmap.width(), c.width) << c.what;
  }
  // Data cut short in the middle of the scan: the decoder refuses it, the
  // header alone still answers.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  EXPECT_EQ(decodeJpeg(cut).status, Status::Damaged);
  EXPECT_EQ(readPictureInfo(cut).status, Status::Ok);
}

TEST(Decoder, SizesBeyondTheLimitsAreRefusedFromTheHeader) {
  const std::vector<uint8_t> small = encoded(smoothBitmap(16, 16));
  for (auto [w, h] : {std::pair{40000, 40000}, {32768, 8}, {20000, 20000}}) {
    Bitmap target;
    EXPECT_EQ(decodeJpegInto(withFrameSize(small, w, h), target).status, Status::TooLarge)
        << w << "x" << h;
    EXPECT_TRUE(target.isNull());
  }
}

TEST(Decoder, DamagedAndTruncatedDataAreRefused) {
  const std::vector<uint8_t> good = encoded(smoothBitmap(64, 64));
  std::vector<uint8_t> otherFrame = good;
  for (size_t i = 2; i + 1 < otherFrame.size(); ++i)
    if (otherFrame[i] == 0xFF && otherFrame[i + 1] == 0xC0) otherFrame[i + 1] = 0xCF;
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"half the file", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"all but the last 40 bytes", std::vector<uint8_t>(good.begin(), good.end() - 40)},
      {"only the first markers", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"SOI only", {0xFF, 0xD8, 0xFF}},
  };
  for (const Case& c : cases) {
    Result<DecodedPicture> picture = decodeJpeg(c.data);
    EXPECT_EQ(picture.status, Status::Damaged) << c.what;
    EXPECT_TRUE(picture.value.bitmap.isNull()) << c.what;
  }
  // A frame type libjpeg does not read (here lossless, hierarchical) is named, not called damaged.
  const Result<DecodedPicture> other = decodeJpeg(otherFrame);
  EXPECT_EQ(other.status, Status::Unsupported);
  EXPECT_EQ(other.message, "lossless JPEG");
  EXPECT_TRUE(other.value.bitmap.isNull());
  EXPECT_EQ(decodeJpeg(std::vector<uint8_t>{'B', 'M', 0, 0}).status, Status::UnknownFormat);
}

// The walk every marker reader shares finds the segments as decoders do:
// past fill and stray bytes, a scan's data running past stuffed zeros,
// restarts and fill to the next marker; it stops at the end-of-image
// marker and at a segment running past the data.
TEST(JpegMarkers, WalkFindsTheSegmentsAsDecodersDo) {
  const std::vector<uint8_t> file = {
      0xFF, 0xD8,                                      // start of image
      0xFF, 0xFF, 0xFF, 0xDB, 0x00, 0x03, 0x07,        // fill bytes, then a table
      0x12, 0x34,                                      // stray bytes
      0xFF, 0xDA, 0x00, 0x02,                          // a scan
      0x01, 0xFF, 0x00, 0x02, 0xFF, 0xD3, 0x03, 0xFF,  // its data: stuffed zero, restart, fill
      0xFF, 0xD9,                                      // end of image
      0xFF, 0xDB, 0x00, 0x02};                         // past the end, not read
  std::vector<std::pair<uint8_t, size_t>> seen;        // marker, start
  std::vector<size_t> payload, coded;
  JpegMarkerWalk walk(file);
  JpegSegment s;
  while (walk.next(s)) {
    seen.emplace_back(s.marker, s.start);
    payload.push_back(s.payload.size());
    coded.push_back(s.coded.size());
  }
  using Seen = std::vector<std::pair<uint8_t, size_t>>;
  EXPECT_EQ(seen, (Seen{{0xDB, 4}, {0xDA, 11}, {0xD9, 23}}));
  EXPECT_EQ(payload, (std::vector<size_t>{1, 0, 0}));
  EXPECT_EQ(coded, (std::vector<size_t>{0, 8, 0}));

  const std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 0x00};
  JpegMarkerWalk cutWalk(cut);
  EXPECT_FALSE(cutWalk.next(s));
}

TEST(Decoder, DecodeIntoReusesTheBitmapOfTheSameSize) {
  Bitmap target;
  ASSERT_EQ(decodeJpegInto(encoded(smoothBitmap(50, 40)), target).status, Status::Ok);
  const uint8_t* first = target.pixels();
  ASSERT_EQ(decodeJpegInto(encoded(solidBitmap(50, 40, 1, 2, 3)), target).status, Status::Ok);
  EXPECT_EQ(target.pixels(), first);
  ASSERT_EQ(decodeJpegInto(encoded(smoothBitmap(30, 20)), target).status, Status::Ok);
  EXPECT_EQ(target.width(), 30);
  EXPECT_EQ(target.height(), 20);
}

}  // namespace
