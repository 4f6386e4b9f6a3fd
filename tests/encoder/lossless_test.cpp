// Lossless rewriting of JPEG files: every decoder must make the same pixels
// of the new file as of the source, whatever process and layout the source has.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <string>
#include <vector>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "encoder/test_pictures.h"
#include "imaging/colour_profile_fixtures.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_lossless.h"
#include "imaging/jpeg/table_segments.h"

using namespace vorlux;

namespace {

// Builds JPEG sources of many samplings, colour spaces and coding processes with libjpeg, has each
// rewritten losslessly, and compares libjpeg's decode of the rewrite with its decode of the
// source. libjpeg errors leave through a long jump into the function that called setjmp, which
// then returns false. The caller of that function owns the libjpeg struct and the buffers, so it
// can destroy them on either path. An empty vector means that making or decoding a file failed, so
// the tests assert on it before comparing.
struct Failure {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The cast holds because pub is the first member of Failure and c->err is set to its address.
// libjpeg requires that error_exit does not return, and the jump ensures that.
void fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1); }

// How a source is made: sampling per component, the coding process and the
// colour space libjpeg writes.
struct Source {
  std::string name;
  int width = 96, height = 64;
  J_COLOR_SPACE space = JCS_YCbCr;  // of the file; grey and CMYK take input of their own
  // An initialiser that gives fewer rows leaves the rest at zero, not at these defaults. That is
  // harmless because only the first componentsOf(space) rows are read: {{1, 1}} is enough for
  // grey.
  int samp[4][2] = {{2, 2}, {1, 1}, {1, 1}, {1, 1}};
  int restartRows = 0;
  bool arithmetic = false;
  bool progressive = false;
  bool separateChromaTables = false;  // Cr quantised with a table of its own
  // The test expects otherLayout to be the opposite of this, and compares file sizes only where it
  // is true.
  bool encoderLayout = true;          // what the rewrite reports
};

int componentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// No C++ object with a destructor lives in this frame.
bool compressInto(jpeg_compress_struct* c, Failure* err, const Source* s, const uint8_t* samples,
                  unsigned char** buffer, unsigned long* size) {
  // Returns 0 when first called and 1 after a jump from fail, so an error in any libjpeg call
  // below ends here as false.
  if (setjmp(err->jump)) return false;
  const int components = componentsOf(s->space);
  c->image_width = JDIMENSION(s->width);
  c->image_height = JDIMENSION(s->height);
  c->input_components = components;
  c->in_color_space = s->space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                      : s->space == JCS_CMYK    ? JCS_CMYK
                                                : JCS_RGB;
  // The order matters: the defaults depend on in_color_space, and jpeg_set_colorspace resets the
  // sampling factors and table numbers of the components, so both calls come before the code that
  // changes those.
  jpeg_set_defaults(c);
  jpeg_set_colorspace(c, s->space);
  jpeg_set_quality(c, 92, TRUE);
  for (int i = 0; i < components; ++i) {
    c->comp_info[i].h_samp_factor = s->samp[i][0];
    c->comp_info[i].v_samp_factor = s->samp[i][1];
  }
  if (s->separateChromaTables) {
    // Steps run from 3 to 66, and the scale of 100 percent keeps them as they are. Slots 0 and 1
    // hold the standard luma and chroma tables, so slot 2 is free; Cb stays on slot 1 and only
    // component 2, Cr, moves.
    unsigned int table[64];
    for (int k = 0; k < 64; ++k) table[k] = unsigned(3 + k);
    jpeg_add_quant_table(c, 2, table, 100, TRUE);
    c->comp_info[2].quant_tbl_no = 2;
  }
  c->restart_in_rows = s->restartRows;
  c->arith_code = s->arithmetic ? TRUE : FALSE;
  // Optimised tables exist only for Huffman coding. They make the source compact already, which
  // gives the size comparison in the test its meaning.
  c->optimize_coding = s->arithmetic ? FALSE : TRUE;
  // The script depends on the component count and colour space, so this must follow
  // jpeg_set_colorspace.
  if (s->progressive) jpeg_simple_progression(c);
  // With a null buffer libjpeg allocates the output itself using malloc; the final pointer and
  // size are stored when compression finishes.
  jpeg_mem_dest(c, buffer, size);
  jpeg_start_compress(c, TRUE);
  const size_t stride = size_t(s->width) * size_t(components);
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples) + c->next_scanline * stride;
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

// Grey takes the first channel of the picture, and the fourth CMYK component repeats it, since 3 %
// 3 is 0. The values go in as they are, with no colour conversion here.
std::vector<uint8_t> makeSource(const Source& s) {
  const test::TestPicture picture = test::makePicture(test::Content::Photo, s.width, s.height);
  const int components = componentsOf(s.space);
  std::vector<uint8_t> samples(size_t(s.width) * size_t(s.height) * size_t(components));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int i = 0; i < components; ++i)
        samples[(size_t(y) * size_t(s.width) + size_t(x)) * size_t(components) + size_t(i)] =
            picture.pixels[size_t(y) * size_t(picture.stride) + size_t(x) * 3 + size_t(i % 3)];
  jpeg_compress_struct c{};
  Failure err;
  c.err = jpeg_std_error(&err.pub);
  // The standard handler would exit the process, ending the whole test run.
  err.pub.error_exit = fail;
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = compressInto(&c, &err, &s, samples.data(), &buffer, &size);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out;
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// No C++ object with a destructor lives in this frame.
bool decompressInto(jpeg_decompress_struct* d, Failure* err, const std::vector<uint8_t>* jpeg,
                    std::vector<uint8_t>* samples) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(d, jpeg->data(), static_cast<unsigned long>(jpeg->size()));
  jpeg_read_header(d, TRUE);
  jpeg_start_decompress(d);
  const size_t stride = size_t(d->output_width) * size_t(d->output_components);
  // The output dimensions are known only after jpeg_start_decompress. The vector belongs to the
  // caller, so a later jump skips no destructor.
  samples->resize(stride * d->output_height);
  while (d->output_scanline < d->output_height) {
    JSAMPROW row = samples->data() + d->output_scanline * stride;
    jpeg_read_scanlines(d, &row, 1);
  }
  jpeg_finish_decompress(d);
  return true;
}

// What djpeg writes of a file: libjpeg-turbo's defaults, its own output
// colour space. Empty when the file does not decode.
std::vector<uint8_t> decodedSamples(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct d{};
  Failure err;
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = fail;
  jpeg_create_decompress(&d);
  std::vector<uint8_t> samples;
  const bool ok = decompressInto(&d, &err, &jpeg, &samples);
  jpeg_destroy_decompress(&d);
  // An error midway leaves the vector at full size with only some rows decoded.
  if (!ok) samples.clear();
  return samples;
}

class LosslessRewriteTest : public testing::TestWithParam<Source> {};

TEST_P(LosslessRewriteTest, DecodesToTheSourcesPixels) {
  const Source& s = GetParam();
  const std::vector<uint8_t> source = makeSource(s);
  ASSERT_FALSE(source.empty());
  const std::vector<uint8_t> expected = decodedSamples(source);
  ASSERT_FALSE(expected.empty());

  std::vector<uint8_t> out;
  const Result<LosslessRewrite> rewrite = optimiseJpegLosslessly(ImagingContext(), source, out);
  ASSERT_EQ(rewrite.status, Status::Ok);
  const LosslessRewrite& how = rewrite.value;
  EXPECT_EQ(how.otherLayout, !s.encoderLayout);
  EXPECT_EQ(decodedSamples(out), expected);
  // Huffman sources were optimised already; their rewrite still gains
  // (restart markers dropped, a progressive script) or at worst ties.
  if (!s.arithmetic && s.encoderLayout) {
    EXPECT_LE(out.size(), source.size());
  }
}

// Fields not named keep the defaults of Source. The odd sizes leave partial MCUs at the edges:
// 37x23 at 4:2:0 has MCUs of 16x16, so it takes 3 by 2 of them, with 5 columns and 7 rows of
// picture in the last ones.
const Source kSources[] = {
    {.name = "Sampling420"},
    {.name = "Sampling422", .samp = {{2, 1}, {1, 1}, {1, 1}}},
    {.name = "Sampling440", .samp = {{1, 2}, {1, 1}, {1, 1}}},
    {.name = "Sampling444", .samp = {{1, 1}, {1, 1}, {1, 1}}},
    {.name = "Grey", .space = JCS_GRAYSCALE, .samp = {{1, 1}}},
    {.name = "GreyCodedAt2x2", .space = JCS_GRAYSCALE, .samp = {{2, 2}}},
    {.name = "RestartMarkers", .restartRows = 1},
    {.name = "Arithmetic", .arithmetic = true},
    {.name = "ArithmeticProgressive", .arithmetic = true, .progressive = true},
    {.name = "Progressive", .progressive = true},
    {.name = "OddSize420", .width = 37, .height = 23},
    {.name = "OddSize422Progressive",
     .width = 1,
     .height = 45,
     .samp = {{2, 1}, {1, 1}, {1, 1}},
     .progressive = true},
    {.name = "OddSizeGrey", .width = 17, .height = 9, .space = JCS_GRAYSCALE, .samp = {{1, 1}}},
    // Layouts the encoder does not write; libjpeg rewrites them.
    {.name = "Sampling411", .samp = {{4, 1}, {1, 1}, {1, 1}}, .encoderLayout = false},
    {.name = "ChromaAt2x2", .samp = {{2, 2}, {2, 1}, {1, 1}}, .encoderLayout = false},
    {.name = "SeparateChromaTables", .separateChromaTables = true, .encoderLayout = false},
    {.name = "Rgb", .space = JCS_RGB, .samp = {{1, 1}, {1, 1}, {1, 1}}, .encoderLayout = false},
    {.name = "Cmyk",
     .width = 33,
     .height = 18,
     .space = JCS_CMYK,
     .samp = {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
     .encoderLayout = false},
};

// GoogleTest needs these names to be unique and made of letters and digits, so the entries have no
// spaces or punctuation.
std::string sourceName(const testing::TestParamInfo<Source>& source) { return source.param.name; }

INSTANTIATE_TEST_SUITE_P(Sources, LosslessRewriteTest, testing::ValuesIn(kSources), sourceName);

TEST(LosslessRewrite, CarriesTheColourProfileAndRefusesWhatIsNoJpeg) {
  const std::vector<uint8_t> profile = colour_profile_fixtures::wideGamutProfile(70000);
  for (const Source& s :
       {Source{.name = "ours"},
        Source{.name = "other", .space = JCS_RGB, .samp = {{1, 1}, {1, 1}, {1, 1}}}}) {
    const std::vector<uint8_t> source =
        colour_profile_fixtures::withColourProfile(makeSource(s), profile);
    std::vector<uint8_t> out;
    ASSERT_EQ(optimiseJpegLosslessly(ImagingContext(), source, out).status, Status::Ok);
    EXPECT_EQ(colour_profile_fixtures::colourProfileOf(out), profile) << s.name;
  }

  std::vector<uint8_t> out;
  const std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0};
  EXPECT_EQ(optimiseJpegLosslessly(ImagingContext(), bmp, out).status, Status::UnknownFormat);
  std::vector<uint8_t> truncated = makeSource(Source{.name = "cut", .progressive = true});
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(optimiseJpegLosslessly(ImagingContext(), truncated, out).status, Status::Damaged);
  EXPECT_TRUE(out.empty());
}

// The segments of each kind in a file's headers (the entropy-coded data
// skipped), by marker.
std::vector<int> tableSegments(const std::vector<uint8_t>& jpeg) {
  std::vector<int> count(256);
  for (size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos + 1] != 0xD9;) {
    const uint8_t marker = jpeg[pos + 1];
    ++count[marker];
    pos += 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    if (marker == 0xDA)
      while (pos + 1 < jpeg.size() &&
             !(jpeg[pos] == 0xFF && jpeg[pos + 1] != 0 && (jpeg[pos + 1] & 0xF8) != 0xD0))
        ++pos;
  }
  return count;
}

// libjpeg writes each table in a segment of its own; one segment may hold
// several, which every decoder reads the same.
TEST(TableSegments, MergeIntoOneSegmentPerRunAndDecodeAlike) {
  for (const Source& s :
       {Source{.name = "baseline"}, Source{.name = "progressive", .progressive = true},
        Source{.name = "restarts", .restartRows = 1},
        Source{.name = "grey", .space = JCS_GRAYSCALE, .samp = {{1, 1}}}}) {
    const std::vector<uint8_t> source = makeSource(s);
    std::vector<uint8_t> merged = source;
    jpeg::mergeTableSegments(merged);
    EXPECT_EQ(decodedSamples(merged), decodedSamples(source)) << s.name;
    const std::vector<int> before = tableSegments(source), after = tableSegments(merged);
    const bool grey = s.space == JCS_GRAYSCALE;
    // Both quantisation tables in one segment; the baseline file's four
    // Huffman tables in one; a progressive scan's one or two in one.
    EXPECT_EQ(after[0xDB], 1) << s.name;
    if (!s.progressive) {
      EXPECT_EQ(after[0xC4], 1) << s.name;
    }
    EXPECT_EQ(after[0xDA], before[0xDA]) << s.name;
    const size_t fewer = size_t(before[0xDB] - after[0xDB] + before[0xC4] - after[0xC4]);
    EXPECT_EQ(source.size() - merged.size(), 4 * fewer) << s.name;
    EXPECT_GE(fewer, grey ? 1u : 2u) << s.name;
  }
  std::vector<uint8_t> cut = makeSource(Source{.name = "cut"});
  cut.resize(cut.size() / 2);
  const std::vector<uint8_t> unchanged = cut;
  jpeg::mergeTableSegments(cut);
  EXPECT_EQ(cut, unchanged);
}

}  // namespace
