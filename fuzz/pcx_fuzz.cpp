// libFuzzer entry point: arbitrary bytes through the PCX decoder. A decoded
// success must come with a bitmap and a refusal without one; the sanitizers
// catch every read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/decoders/format_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vorlux::Result<vorlux::DecodedPicture> picture =
      vorlux::decodePcx(std::span<const uint8_t>(data, size));
  if (picture.status == vorlux::Status::Ok && picture.value.bitmap.isNull()) std::abort();
  if (picture.status != vorlux::Status::Ok && !picture.value.bitmap.isNull()) std::abort();
  return 0;
}
