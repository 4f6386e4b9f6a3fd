/*
 * Carries Exif and XMP from one JPEG into another and reads the stored orientation. The three
 * public functions share forEachSegment, which visits the segments ahead of the first scan until
 * the visitor returns false. readCarriedMetadata collects cleaned payloads without marker or
 * length, and withMetadata writes both when it inserts them. fileBytes gives the growth in
 * advance, so a size limit can allow for it.
 */
#include "cli/jpeg_metadata.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli/exif_cleanup.h"
#include "imaging/decoders/exif_orientation.h"
#include "imaging/jpeg/jpeg_markers.h"

namespace vorlux::cli {
namespace {

constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
// The lengths are given explicitly because these identifiers contain zero bytes, at which a plain
// string literal would be cut off.
constexpr std::string_view kExifId("Exif\0\0", 6);
constexpr std::string_view kXmpId("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kExtendedXmpId("http://ns.adobe.com/xmp/extension/\0", 35);

bool startsWith(std::span<const uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() &&
         std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// Calls `visit` for each marker segment before the first scan, found as
// decoders find them.
template <typename Visit>
void forEachSegment(std::span<const uint8_t> jpeg, Visit visit) {
  // Anything that does not begin with the JPEG start marker yields no segments, so callers get
  // their defaults: no metadata, orientation 1.
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return;
  JpegMarkerWalk walk(jpeg);
  JpegSegment segment;
  while (walk.next(segment) && segment.marker != kJpegStartOfScan &&
         segment.marker != kJpegEndOfImage) {
    if (!visit(segment)) return;
  }
}

// XMP states the orientation too; set it to 1 where it is written in the
// two usual forms, keeping the length.
void resetXmpOrientation(std::vector<uint8_t>& xmp) {
  const std::string_view forms[] = {"tiff:Orientation=\"", "tiff:Orientation='",
                                    "<tiff:Orientation>"};
  // A view onto the same bytes: digits are overwritten in place, so the length and the positions
  // found stay valid.
  std::string_view text(reinterpret_cast<const char*>(xmp.data()), xmp.size());
  for (std::string_view form : forms) {
    for (size_t at = text.find(form); at != std::string_view::npos;
         at = text.find(form, at + form.size())) {
      const size_t digit = at + form.size();
      // Only a single digit from 1 to 8 is replaced: "6" followed by a quote becomes "1", while
      // "16" is left alone.
      if (digit + 1 < xmp.size() && xmp[digit] >= '1' && xmp[digit] <= '8' &&
          (xmp[digit + 1] < '0' || xmp[digit + 1] > '9'))
        xmp[digit] = '1';
    }
  }
}

}  // namespace

size_t CarriedMetadata::fileBytes() const {
  size_t total = 0;
  // Two bytes of marker and two of length come with each payload, so one of 100 bytes adds 104.
  for (const auto& s : segments) total += 4 + s.size();
  return total;
}

CarriedMetadata readCarriedMetadata(std::span<const uint8_t> jpeg, bool pixelsTurned) {
  CarriedMetadata metadata;
  bool haveExif = false;
  forEachSegment(jpeg, [&](const JpegSegment& s) {
    if (s.marker != kApp1) return true;
    if (startsWith(s.payload, kExifId) && !haveExif) {
      // Set before the cleanup, so when the first Exif segment is malformed a later one does not
      // take its place.
      haveExif = true;
      const auto tiff = pixelsTurned
                            ? uprightExifWithoutThumbnail(s.payload.subspan(kExifId.size()))
                            : exifWithoutThumbnail(s.payload.subspan(kExifId.size()));
      if (tiff) {
        std::vector<uint8_t> segment(kExifId.begin(), kExifId.end());
        segment.insert(segment.end(), tiff->begin(), tiff->end());
        metadata.segments.push_back(std::move(segment));
      }
    } else if (startsWith(s.payload, kXmpId)) {
      std::vector<uint8_t> xmp(s.payload.begin(), s.payload.end());
      if (pixelsTurned) resetXmpOrientation(xmp);
      metadata.segments.push_back(std::move(xmp));
    } else if (startsWith(s.payload, kExtendedXmpId)) {
      // Extended XMP is copied unchanged; the segments keep the source's order.
      metadata.segments.emplace_back(s.payload.begin(), s.payload.end());
    }
    return true;
  });
  return metadata;
}

int storedOrientation(std::span<const uint8_t> jpeg) {
  int orientation = 1;
  forEachSegment(jpeg, [&](const JpegSegment& s) {
    if (s.marker == kApp1 && startsWith(s.payload, kExifId)) {
      orientation = exifOrientation(s.payload.data(), s.payload.size());
    }
    // The walk goes on while the orientation is still 1 and stops at the first Exif segment that
    // gives another value.
    return orientation == 1;
  });
  return orientation;
}

std::vector<uint8_t> withMetadata(std::span<const uint8_t> jpeg, const CarriedMetadata& metadata) {
  if (metadata.empty() || jpeg.size() < 4) return {jpeg.begin(), jpeg.end()};
  size_t insertAt = 2;  // after the start of image
  forEachSegment(jpeg, [&](const JpegSegment& s) {
    // Moves the insertion point past each leading APP0 and stops at the first other segment. A
    // usual JFIF header with length 16 occupies bytes 2 to 19, so insertion is at 20. The
    // subtraction relies on the payload being a view into `jpeg`.
    if (s.marker == kApp0) insertAt = size_t(s.payload.data() + s.payload.size() - jpeg.data());
    return s.marker == kApp0;
  });
  std::vector<uint8_t> out;
  out.reserve(jpeg.size() + metadata.fileBytes());
  out.insert(out.end(), jpeg.begin(), jpeg.begin() + std::ptrdiff_t(insertAt));
  for (const auto& s : metadata.segments) {
    // The length field counts its own two bytes but not the marker, high byte first: a payload of
    // 1000 gives 1002, written as 03 EA. It has 16 bits, so a payload may hold at most 65533
    // bytes; those from readCarriedMetadata fit because cleaning never lengthens a source segment.
    const size_t length = s.size() + 2;
    out.insert(out.end(), {0xFF, kApp1, uint8_t(length >> 8), uint8_t(length & 0xFF)});
    out.insert(out.end(), s.begin(), s.end());
  }
  out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(insertAt), jpeg.end());
  return out;
}

}  // namespace vorlux::cli
