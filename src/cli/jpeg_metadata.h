#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlux::cli {

// Exif and XMP segments of a source JPEG, ready to travel into the
// recompressed file: each is an APP1 payload (identifier included).
struct CarriedMetadata {
  std::vector<std::vector<uint8_t>> segments;
  // Bytes the segments add to a file, markers and lengths included.
  size_t fileBytes() const;
  bool empty() const { return segments.empty(); }
};

// The Exif (made upright, thumbnail dropped; left out when malformed) and
// XMP (orientation reset) of `jpeg`; nothing for other formats. With
// `pixelsTurned` false (pixels stored as the source stores them) both keep
// the source's orientation.
CarriedMetadata readCarriedMetadata(std::span<const uint8_t> jpeg, bool pixelsTurned = true);

// The orientation of `jpeg`'s first Exif segment that asks for a turn; 1
// when none does.
int storedOrientation(std::span<const uint8_t> jpeg);

// `jpeg` with the segments inserted after its start and any JFIF header.
std::vector<uint8_t> withMetadata(std::span<const uint8_t> jpeg, const CarriedMetadata& metadata);

}  // namespace vorlux::cli
