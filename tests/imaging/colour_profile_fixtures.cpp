/*
 * Builds ICC profiles byte by byte, wraps them into JPEG marker segments and reads them back
 * through libjpeg. A profile is assembled as a 128-byte header, a tag count, a table with one
 * 12-byte entry per tag, and then the tag data. The table is reserved before the data is appended,
 * because its entries hold offsets that are known only once each block is placed, and the total
 * size goes in last. Splitting into segments is done by hand while reading uses the library, so a
 * round trip checks one against the other.
 */
#include "colour_profile_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <string>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

namespace colour_profile_fixtures {
namespace {

// ICC numbers are big-endian: 0x02100000 is stored as 02 10 00 00. The four bytes must already
// exist in `v`.
void putU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
}
void appendU32(std::vector<uint8_t>& v, uint32_t x) {
  v.resize(v.size() + 4);
  putU32(v, v.size() - 4, x);
}
void appendTag(std::vector<uint8_t>& v, const char* signature) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(signature[i]));
}
// Signed fixed point with 16 fraction bits: 1.0 becomes 0x00010000. The step through int32_t gives
// negative values their two's complement form, so -0.0019 becomes -125, stored as 0xFFFFFF83.
uint32_t s15Fixed16(double x) { return uint32_t(int32_t(std::lround(x * 65536))); }

std::vector<uint8_t> xyzType(double x, double y, double z) {
  std::vector<uint8_t> t;
  appendTag(t, "XYZ ");
  appendU32(t, 0);
  for (double v : {x, y, z}) appendU32(t, s15Fixed16(v));
  return t;
}

std::vector<uint8_t> descriptionType(const std::string& text) {
  std::vector<uint8_t> t;
  appendTag(t, "desc");
  appendU32(t, 0);
  // The count is in bytes and includes the closing NUL.
  appendU32(t, uint32_t(text.size() + 1));
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
  t.resize(t.size() + 4 + 4 + 2 + 1 + 67, 0);  // no Unicode, no ScriptCode text
  return t;
}

// Unlike the description, this type stores no count: its length follows from the size in the tag
// table.
std::vector<uint8_t> textType(const std::string& text) {
  std::vector<uint8_t> t;
  appendTag(t, "text");
  appendU32(t, 0);
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
  return t;
}

}  // namespace

std::vector<uint8_t> wideGamutProfile(size_t padding) {
  std::vector<uint8_t> gamma;
  appendTag(gamma, "curv");
  appendU32(gamma, 0);
  // A count of 1 means that a single gamma value follows instead of a curve: 0x0233 is 563 / 256,
  // about 2.2.
  appendU32(gamma, 1);
  gamma.insert(gamma.end(), {0x02, 0x33});  // 2.2 as u8Fixed8
  std::vector<uint8_t> privateData;
  if (padding > 0) {
    appendTag(privateData, "data");
    appendU32(privateData, 0);
    appendU32(privateData, 1);  // binary
    // The second term shifts the pattern every 251 bytes. Without it the bytes would repeat every
    // 256, and chunks joined in the wrong order could go unnoticed.
    for (size_t i = 0; i < padding; ++i) privateData.push_back(uint8_t(i * 7 + i / 251));
  }
  struct Tag {
    const char* signature;
    std::vector<uint8_t> data;
  };
  const std::vector<Tag> tags = {
      {"desc", descriptionType("Široký gamut (test)")},
      {"cprt", textType("No copyright, test data")},
      {"wtpt", xyzType(0.9642, 1.0, 0.8249)},
      {"rXYZ", xyzType(0.6734, 0.2790, -0.0019)},
      {"gXYZ", xyzType(0.1656, 0.6753, 0.0300)},
      {"bXYZ", xyzType(0.1251, 0.0456, 0.7973)},
      {"rTRC", gamma},
      {"gTRC", gamma},
      {"bTRC", gamma},
  };
  const size_t tagCount = tags.size() + (padding > 0 ? 1 : 0);

  std::vector<uint8_t> p(128, 0);
  putU32(p, 8, 0x02100000);   // version 2.1
  putU32(p, 12, 0x6D6E7472);  // "mntr"
  putU32(p, 16, 0x52474220);  // "RGB "
  putU32(p, 20, 0x58595A20);  // "XYZ "
  // Being fixed, the date lets two calls with the same padding return identical bytes, which the
  // comparisons rely on.
  const uint16_t date[6] = {2026, 1, 1, 12, 0, 0};
  for (int i = 0; i < 6; ++i) {
    p[24 + 2 * size_t(i)] = uint8_t(date[i] >> 8);
    p[25 + 2 * size_t(i)] = uint8_t(date[i]);
  }
  putU32(p, 36, 0x61637370);  // "acsp"
  // The same white point as in the wtpt tag: 0.9642 x 65536 rounds to 0xF6D6.
  putU32(p, 68, 0x0000F6D6);  // D50
  putU32(p, 72, 0x00010000);
  putU32(p, 76, 0x0000D32D);
  appendU32(p, uint32_t(tagCount));
  const size_t table = p.size();
  p.resize(table + 12 * tagCount, 0);
  // Data starts on a 4-byte boundary, but the size in the entry leaves the filler out: a 14-byte
  // curve is listed as 14 and the next block starts 16 bytes on. With nine tags the first block
  // lies at 132 + 9 x 12 = 240.
  auto place = [&](size_t index, const char* signature, const std::vector<uint8_t>& data) {
    while (p.size() % 4) p.push_back(0);
    const size_t at = 12 * index + table;
    for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(signature[i]);
    putU32(p, at + 4, uint32_t(p.size()));
    putU32(p, at + 8, uint32_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
  };
  for (size_t i = 0; i < tags.size(); ++i) place(i, tags[i].signature, tags[i].data);
  if (padding > 0) place(tags.size(), "vrlx", privateData);
  while (p.size() % 4) p.push_back(0);
  // Written after the last filler bytes, since the size in the header covers them too.
  putU32(p, 0, uint32_t(p.size()));
  return p;
}

std::vector<uint8_t> withColourProfile(const std::vector<uint8_t>& jpeg,
                                       const std::vector<uint8_t>& profile) {
  constexpr size_t kChunk = 65519;
  // Rounds up, so an empty profile gives no chunks and the JPEG is copied unchanged. The chunk
  // number and count take one byte each, which limits the profile to 255 x 65519 bytes.
  const size_t chunks = (profile.size() + kChunk - 1) / kChunk;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  for (size_t i = 0; i < chunks; ++i) {
    const size_t from = i * kChunk;
    const size_t bytes = std::min(kChunk, profile.size() - from);
    // The segment length counts its own two bytes, the 12-byte tag and the two chunk bytes, but
    // not the marker. A full chunk gives 65535, the largest value that fits.
    const size_t length = 2 + 12 + 2 + bytes;
    out.insert(out.end(), {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)});
    const char tag[] = "ICC_PROFILE";
    out.insert(out.end(), tag, tag + sizeof tag);  // with its NUL
    out.push_back(uint8_t(i + 1));
    out.push_back(uint8_t(chunks));
    out.insert(out.end(), profile.begin() + long(from), profile.begin() + long(from + bytes));
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> colourProfileOf(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);  // the files under test are sound; errors end the test
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // Must come before the header is read: libjpeg skips APP2 segments unless told to keep them.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  JOCTET* data = nullptr;
  unsigned int length = 0;
  std::vector<uint8_t> profile;
  if (jpeg_read_icc_profile(&cinfo, &data, &length)) profile.assign(data, data + length);
  // libjpeg allocates this buffer with malloc and leaves freeing it to the caller. Without a
  // profile the pointer is still null, which free accepts.
  std::free(data);
  jpeg_destroy_decompress(&cinfo);
  return profile;
}

}  // namespace colour_profile_fixtures
