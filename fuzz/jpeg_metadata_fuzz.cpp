// Exif and XMP carrying on hostile input: the segment walk, the Exif
// structure walk and the insertion into a JPEG.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cli/exif_cleanup.h"
#include "cli/jpeg_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)vorlux::cli::uprightExifWithoutThumbnail(bytes);
  const vorlux::cli::CarriedMetadata carried = vorlux::cli::readCarriedMetadata(bytes);
  (void)vorlux::cli::withMetadata(bytes, carried);
  return 0;
}
