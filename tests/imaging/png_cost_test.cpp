// PNG files whose chunks promise more than they hold are refused before any
// picture-sized memory is taken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "imaging/decoders/format_decoders.h"
#include "imaging/decoders/png_structure.h"
#include "library_fixtures.h"

using namespace vorlux;

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk whose length field says `claimed` (its data's size unless given)
// and whose checksum is right for the data it carries.
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data,
                           int64_t claimed = -1) {
  std::vector<uint8_t> out;
  putU32(out, uint32_t(claimed < 0 ? int64_t(data.size()) : claimed));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + 4, uInt(out.size() - 4));
  putU32(out, uint32_t(crc));
  return out;
}

std::vector<uint8_t> header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                            bool interlaced = false) {
  std::vector<uint8_t> data;
  putU32(data, width);
  putU32(data, height);
  data.insert(data.end(), {depth, colourType, 0, 0, uint8_t(interlaced)});
  return chunk("IHDR", data);
}

std::vector<uint8_t> png(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::vector<uint8_t> bytes(size_t n) { return std::vector<uint8_t>(n, 0x55); }

struct StructureCase {
  const char* name;
  std::vector<uint8_t> file;
  Status status;
};

class PngStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(PngStructure, IsJudgedBeforeAnythingIsInflated) {
  const StructureCase& c = GetParam();
  EXPECT_EQ(checkPngStructure(c.file), c.status);
  if (c.status != Status::Ok) {
    EXPECT_EQ(decodePng(c.file).status, c.status);
  }
}

// 2000 x 1000 RGB: 1000 rows of a filter byte and 6000 sample bytes, which
// 5815 bytes of deflate data can reach and 5814 cannot. Of a chunk cut
// short, its checksum's place counts as data.
const std::vector<uint8_t> kRgbHeader = header(2000, 1000, 8, 2);
const std::vector<uint8_t> kEnd = chunk("IEND", {});

INSTANTIATE_TEST_SUITE_P(
    Png, PngStructure,
    testing::Values(
        StructureCase{"rgba_picture_over_sixteen_bytes",
                      png({header(32767, 7800, 8, 6), chunk("IDAT", bytes(16)), kEnd}),
                      Status::Damaged},
        StructureCase{"data_that_can_fill_the_rows",
                      png({kRgbHeader, chunk("IDAT", bytes(5815)), kEnd}), Status::Ok},
        StructureCase{"data_one_byte_short", png({kRgbHeader, chunk("IDAT", bytes(5814)), kEnd}),
                      Status::Damaged},
        StructureCase{
            "data_split_over_chunks",
            png({kRgbHeader, chunk("IDAT", bytes(5000)), chunk("IDAT", bytes(815)), kEnd}),
            Status::Ok},
        StructureCase{"data_cut_short_counts_what_is_there",
                      png({kRgbHeader, chunk("IDAT", bytes(5810), 6000)}), Status::Damaged},
        StructureCase{"no_picture_data", png({kRgbHeader, kEnd}), Status::Damaged},
        StructureCase{"palette_chunk_claiming_gigabytes",
                      png({header(1, 1, 8, 3), chunk("sPLT", bytes(10), 1903194225)}),
                      Status::Damaged},
        StructureCase{"text_chunk_claiming_past_the_end",
                      png({header(1, 1, 8, 0), chunk("tEXt", bytes(4), 100), chunk("IDAT", {})}),
                      Status::Damaged},
        StructureCase{"header_over_the_size_limit",
                      png({header(40000, 10, 8, 0), chunk("IDAT", bytes(64)), kEnd}),
                      Status::TooLarge}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The chunks the decoder skips unread, and a broken tail after the picture
// data, leave a good picture as it is.
TEST(PngChunks, SkippedAndTrailingChunksLeaveThePicture) {
  TestPicture expected;
  const std::vector<uint8_t> plain = makePng({2, 8}, 9, 6, expected);
  const size_t afterHeader = 8 + 25;
  std::vector<uint8_t> withChunks(plain.begin(), plain.begin() + afterHeader);
  for (const char* type : {"sPLT", "tEXt", "zTXt", "iTXt", "tIME", "hIST"}) {
    const auto c = chunk(type, {'k', 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    withChunks.insert(withChunks.end(), c.begin(), c.end());
  }
  withChunks.insert(withChunks.end(), plain.begin() + afterHeader, plain.end() - 12);
  const auto cutTail = chunk("tEXt", bytes(40), 4000);
  withChunks.insert(withChunks.end(), cutTail.begin(), cutTail.begin() + 20);

  const Result<DecodedPicture> decoded = decodePng(withChunks);
  ASSERT_EQ(decoded.status, Status::Ok);
  EXPECT_TRUE(showsPicture(decoded, expected));
}

}  // namespace
