// Exif and XMP carried into a recompressed file: made upright, thumbnail
// dropped, malformed structures refused.
#include <gtest/gtest.h>

#include <string>

#include "cli/exif_cleanup.h"
#include "cli/jpeg_metadata.h"
#include "exif_builder.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace vorlux::cli;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ExifCleanup, OrientationBecomesOneAndTheThumbnailGoes) {
  for (bool bigEndian : {false, true}) {
    // Layout 0 has the thumbnail at the end, 1 has it before the dates, 2 has none.
    for (int layout = 0; layout < 3; ++layout) {
      SCOPED_TRACE(testing::Message() << (bigEndian ? "MM" : "II") << " layout " << layout);
      // Starting from 8 shows that the 1 read back was written by the cleanup and was not there
      // before.
      const ExifFixture f = buildExif({.bigEndian = bigEndian,
                                       .orientation = 8,
                                       .thumbnail = layout != 2,
                                       .thumbnailFirst = layout == 1});
      const auto cleaned = uprightExifWithoutThumbnail(f.tiff);
      ASSERT_TRUE(cleaned.has_value());
      EXPECT_EQ(readOrientation(*cleaned), 1);
      EXPECT_EQ(readNextDirectory(*cleaned), 0u);
      EXPECT_EQ(readExifDate(*cleaned), f.originalDate);
      // A thumbnail at the end is cut off; one before the rest stays as
      // unreferenced bytes, since moving the rest would break its offsets.
      EXPECT_EQ(cleaned->size(), layout == 0 ? f.endOfMainData : f.tiff.size());
    }
  }
}

TEST(ExifCleanup, MalformedStructuresAreRefused) {
  // The default layout is little-endian, which the patches below rely on: {0xF0, 0xFF, 0, 0} reads
  // as offset 65520.
  const std::vector<uint8_t> good = buildExif({}).tiff;
  // Returns a changed copy of the same length, so `good` stays intact for the later cases and the
  // last check. Nothing checks the range: `at` plus the number of bytes must stay within the
  // structure.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> t = good;
    std::copy(bytes.begin(), bytes.end(), t.begin() + std::ptrdiff_t(at));
    return t;
  };
  // The offsets follow the TIFF header: byte order at 0, the number 42 at 2, the offset of
  // directory 0 at 4. That directory starts at 8 with a two-byte entry count, followed by entries
  // of 12 bytes, each with its value 8 bytes in. The third entry's value is thus at 8 + 2 + 24 + 8
  // = 42.
  const struct {
    const char* name;
    std::vector<uint8_t> tiff;
  } cases[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"unknown byte order", patched(0, {'X', 'X'})},
      {"not 42", patched(2, {43})},
      {"first directory past the end", patched(4, {0xF0, 0xFF, 0, 0})},
      {"entry count past the end", patched(8, {0xFF, 0xFF})},
      // Entry 3 is the Exif directory link; pointing it at directory 0 loops.
      {"directory loop", patched(8 + 2 + 2 * 12 + 8, {8, 0, 0, 0})},
      {"Exif directory past the end", patched(8 + 2 + 2 * 12 + 8, {0, 0, 1, 0})},
  };
  for (const auto& c : cases) EXPECT_FALSE(uprightExifWithoutThumbnail(c.tiff)) << c.name;
  // The unpatched structure is accepted, so the refusals above come from the patches and not from
  // the fixture.
  EXPECT_TRUE(uprightExifWithoutThumbnail(good));
}

TEST(JpegMetadata, CarriesExifAndXmpOnlyAndPlacesThemAfterTheHeader) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(40, 30), JpegSettings{}, jpeg).status,
            Status::Ok);
  const ExifFixture exif = buildExif({.bigEndian = true});
  // XMP can hold the orientation as an attribute or as an element, so both forms are here, along
  // with a 12, which lies outside the valid 1 to 8.
  const std::string xmpText =
      "<x:xmpmeta><rdf:Description tiff:Orientation=\"6\" a=\"1\"/>"
      "<tiff:Orientation>8</tiff:Orientation><tiff:Orientation>12</tiff:Orientation></x:xmpmeta>";
  const std::vector<uint8_t> xmp =
      bytesOf(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + xmpText);
  const std::vector<uint8_t> other = bytesOf("Other\0payload");
  const std::vector<uint8_t> source = withApp1(jpeg, {exifPayload(exif.tiff), other, xmp});

  const CarriedMetadata carried = readCarriedMetadata(source);
  // Of the three APP1 segments only the Exif and the XMP are taken; the other one is left behind.
  ASSERT_EQ(carried.segments.size(), 2u);
  const std::vector<uint8_t> out = withMetadata(jpeg, carried);
  // fileBytes() has to count the marker and length of each segment as well as its payload, since
  // the file grows by exactly that much.
  EXPECT_EQ(out.size(), jpeg.size() + carried.fileBytes());
  const auto payloads = app1Payloads(out);
  ASSERT_EQ(payloads.size(), 2u);
  const std::vector<uint8_t> tiff(payloads[0].begin() + 6, payloads[0].end());
  EXPECT_EQ(readOrientation(tiff), 1);
  // The thumbnail is last in this layout, so the carried structure ends where it began.
  EXPECT_EQ(tiff.size(), exif.endOfMainData);
  const std::string carriedXmp(payloads[1].begin(), payloads[1].end());
  // The neighbouring attribute is part of the search text to show that only the orientation's
  // digit was replaced.
  EXPECT_NE(carriedXmp.find("tiff:Orientation=\"1\" a=\"1\""), std::string::npos);
  EXPECT_NE(carriedXmp.find("<tiff:Orientation>1</tiff:Orientation>"), std::string::npos);
  EXPECT_NE(carriedXmp.find("<tiff:Orientation>12<"), std::string::npos);  // not an orientation
  // Our encoder starts with a JFIF header; the segments follow it.
  if (jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    // The length at bytes 4 and 5 counts itself but not the start marker or the segment's own
    // marker, two bytes each, hence the 4: a length of 16 ends the header at offset 20.
    const size_t app0End = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]);
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(app0End), out.begin()));
    EXPECT_EQ(out[app0End + 1], 0xE1);
  }
  // The source's orientation of 6 would turn the picture to a width of 30; after the reset to 1 it
  // stays 40 wide.
  const Result<DecodedPicture> decoded = decodePicture(out);
  EXPECT_EQ(decoded.status, Status::Ok);
  EXPECT_EQ(decoded.value.bitmap.width(), 40);
}

// However the orientation is stored, the decoder turns the picture by it and
// the carried Exif no longer asks for it: the new file is turned once.
TEST(JpegMetadata, AnOrientationTheDecoderHonoursIsReset) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(40, 30), JpegSettings{}, jpeg).status,
            Status::Ok);
  // A TIFF entry has room for four bytes of values; longer ones are stored elsewhere and the entry
  // holds their offset. Two SHORTs or four BYTEs just fit, while three SHORTs take 6 bytes and two
  // LONGs 8, so a reset has to follow the offset for those.
  const struct {
    const char* what;
    uint16_t type;
    uint32_t count;
  } cases[] = {
      {"SHORT", 3, 1},         {"SHORT, count 2", 3, 2}, {"SHORT, count 3 (apart)", 3, 3},
      {"LONG", 4, 1},          {"BYTE", 1, 1},           {"LONG, count 2 (apart)", 4, 2},
      {"BYTE, count 4", 1, 4},
  };
  for (bool bigEndian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (bigEndian ? ", MM" : ", II"));
      const ExifFixture exif = buildExif({.bigEndian = bigEndian,
                                          .orientation = 6,
                                          .orientationType = c.type,
                                          .orientationCount = c.count,
                                          .thumbnail = false});
      const std::vector<uint8_t> source = withApp1(jpeg, {exifPayload(exif.tiff)});
      const Result<DecodedPicture> upright = decodePicture(source);
      ASSERT_EQ(upright.status, Status::Ok);
      EXPECT_EQ(upright.value.bitmap.width(), 30);  // turned
      std::vector<uint8_t> recompressed;
      // The pixels encoded here are already upright, so any orientation other than 1 in the
      // carried Exif would turn them again.
      ASSERT_EQ(encodeJpeg(upright.value.bitmap, JpegSettings{}, recompressed).status, Status::Ok);
      const CarriedMetadata carried = readCarriedMetadata(source);
      // Without this check, losing the Exif altogether would also leave the width at 30 and the
      // test would pass for the wrong reason.
      ASSERT_EQ(carried.segments.size(), 1u);
      const Result<DecodedPicture> again = decodePicture(withMetadata(recompressed, carried));
      ASSERT_EQ(again.status, Status::Ok);
      EXPECT_EQ(again.value.bitmap.width(), 30);  // not turned a second time
    }
  }
}

// Decoders pass over stray bytes between segments; the Exif after them is
// the picture's all the same.
TEST(JpegMetadata, SegmentsAreFoundAsDecodersFindThem) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(40, 30), JpegSettings{}, jpeg).status,
            Status::Ok);
  const std::vector<uint8_t> clean =
      withApp1(jpeg, {bytesOf("Other\0payload"), exifPayload(buildExif({}).tiff)});
  // withApp1 puts its first segment right after the two-byte start marker, so this segment's
  // length is at bytes 4 and 5 and the Exif segment begins at 4 plus that length.
  const size_t exifAt = 4 + (size_t(clean[4]) << 8 | clean[5]);
  // The second run of bytes contains 0xFF 0x00, which is no marker: a search that stops at any
  // 0xFF would take it for a segment.
  for (const std::vector<uint8_t>& stray :
       {std::vector<uint8_t>{0x00}, std::vector<uint8_t>{0x12, 0xFF, 0x00, 0x34}}) {
    SCOPED_TRACE(testing::Message() << stray.size() << " stray bytes");
    std::vector<uint8_t> source = clean;
    source.insert(source.begin() + std::ptrdiff_t(exifAt), stray.begin(), stray.end());
    const Result<DecodedPicture> decoded = decodePicture(source);
    ASSERT_EQ(decoded.status, Status::Ok);
    EXPECT_EQ(decoded.value.bitmap.width(), 30) << "the decoder turns it by the Exif";
    // The decoder, storedOrientation and readCarriedMetadata must agree on where the Exif is. If
    // one missed it, a picture turned by the decoder could be handled as if it had no orientation.
    EXPECT_EQ(storedOrientation(source), 6);
    EXPECT_EQ(readCarriedMetadata(source).segments.size(), 1u);
  }
}

TEST(JpegMetadata, NothingFromOtherFormatsOrBrokenSegments) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(encodeJpeg(jpeg_fixtures::smoothBitmap(16, 16), JpegSettings{}, jpeg).status,
            Status::Ok);
  // Only the PNG signature and a few zeros: without a JPEG start there is no segment to look for.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  EXPECT_TRUE(readCarriedMetadata(png).empty());
  // A segment claiming more bytes than the file has ends the walk.
  std::vector<uint8_t> broken = withApp1(jpeg, {exifPayload(buildExif({}).tiff)});
  // Of the 30 bytes left, 6 are the start marker, the segment's marker and its length, so just 24
  // bytes remain of a payload whose length still claims all of it.
  broken.resize(30);
  EXPECT_TRUE(readCarriedMetadata(broken).empty());
  // Malformed Exif is left behind, the XMP beside it still travels.
  const std::vector<uint8_t> xmp =
      bytesOf(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>");
  // This structure has a valid byte order mark but ends after four bytes, with neither the 42 nor
  // a directory offset.
  const auto carried = readCarriedMetadata(withApp1(jpeg, {exifPayload({'I', 'I', 0, 0}), xmp}));
  ASSERT_EQ(carried.segments.size(), 1u);
  // With no orientation to reset, the XMP has to come through byte for byte.
  EXPECT_EQ(carried.segments[0], xmp);
}

}  // namespace
