#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorlux::cli {

// The TIFF structure of an Exif segment (what follows "Exif\0\0") made fit
// for a picture whose pixels are already upright and that has no thumbnail:
// the orientation tag becomes 1, the link to the thumbnail directory is cut
// and, when the thumbnail lies after everything else, its bytes go too.
// nullopt when the structure is malformed: such Exif is better dropped than
// carried with an orientation a viewer would apply a second time.
std::optional<std::vector<uint8_t>> uprightExifWithoutThumbnail(std::span<const uint8_t> tiff);
// The same with the orientation tag left as it is, for pixels not turned.
std::optional<std::vector<uint8_t>> exifWithoutThumbnail(std::span<const uint8_t> tiff);

}  // namespace vorlux::cli
