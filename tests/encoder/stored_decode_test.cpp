// Decoding the stored coefficients stripe by stripe against libjpeg-turbo
// decoding the file that holds them.
#include "imaging/jpeg/stored_decode.h"

#include <gtest/gtest.h>

#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "reference_codec.h"
#include "test_pictures.h"

namespace vorlux::jpeg {
namespace {

using test::Content;

// One picture and how it is encoded. hSamp and vSamp are the luma sampling factors: 2 and 2 make
// an MCU 16x16, so 33x17 takes 3x2 MCUs, the last ones holding a single pixel column or row.
struct Case {
  const char* name;
  Content content;
  int width, height, hSamp, vSamp;
  bool gray;
};
// Each sampling, partial MCUs at both edges, pictures of one MCU row, and
// colours that clip.
constexpr Case kCases[] = {
    {"photo_420", Content::Photo, 301, 123, 2, 2, false},
    {"photo_422", Content::Photo, 97, 45, 2, 1, false},
    {"photo_440", Content::Photo, 45, 97, 1, 2, false},
    {"text_444", Content::Text, 123, 61, 1, 1, false},
    {"noise_420", Content::Noise, 33, 17, 2, 2, false},
    {"noise_420_one_row", Content::Noise, 70, 9, 2, 2, false},
    {"photo_gray", Content::Photo, 301, 123, 1, 1, true},
    {"text_gray_one_row", Content::Text, 17, 3, 1, 1, true},
};

TEST(StoredDecode, EveryStripingDecodesAsLibjpegDecodesTheFile) {
  if (!StoredDecode::available()) GTEST_SKIP() << "libjpeg-turbo release not checked";
  for (const Case& k : kCases) {
    const test::TestPicture p = test::makePicture(k.content, k.width, k.height, 3);
    EncodeRequest request;
    request.pixels = p.source();
    request.lumaSteps = scaledLuminanceTable(60);
    request.chromaSteps = scaledChrominanceTable(90);
    request.lumaHSamp = k.hSamp;
    request.lumaVSamp = k.vSamp;
    request.grayscale = k.gray;
    OptimisingEncoder encoder;
    EncodedJpeg out;
    ASSERT_EQ(encoder.encode(request, {}, out), Status::Ok) << k.name;
    const test::DecodedJpeg expected = test::referenceDecode(out.file);
    ASSERT_FALSE(expected.pixels.empty()) << k.name;
    const PictureGeometry g = PictureGeometry::make(k.width, k.height, k.gray, k.hSamp, k.vSamp);
    CoefficientStore store;
    // referenceCoefficients expects a store that already has the file's geometry, so this comes
    // first.
    store.reshape(g);
    ASSERT_TRUE(test::referenceCoefficients(out.file, g, store)) << k.name;

    // Recovers the padded row length from the buffer: for 33x17, 1700 / 17 = 100 bytes, 99 of
    // pixels and one of padding.
    const int64_t stride = int64_t(expected.pixels.size()) / k.height;
    // 100 exceeds the MCU rows of every case (photo_gray has the most, 16), so the loop below runs
    // to decode.stripes(), not to the count asked for.
    for (int stripes : {1, 2, 3, 7, 100}) {
      const StoredDecode decode(store, g, request.lumaSteps, request.chromaSteps, stripes);
      std::vector<uint8_t> pixels(expected.pixels.size(), 0);
      // Last stripe first, so that no stripe can rely on the one above it having been decoded.
      for (int b = decode.stripes() - 1; b >= 0; --b)
        ASSERT_TRUE(decode.decodeStripe(b, pixels.data(), stride)) << k.name;
      // The buffers are compared whole, so the padding bytes must match as well.
      EXPECT_EQ(pixels, expected.pixels) << k.name << ", " << stripes << " stripes";
    }
  }
}

}  // namespace
}  // namespace vorlux::jpeg
