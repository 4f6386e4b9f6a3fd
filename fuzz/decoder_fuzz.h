// What every decoder's fuzz target checks of one input: a decoded success
// comes with a bitmap and a refusal without one; the sanitizers catch every
// read or write out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/decoders/format_decoders.h"

template <typename Decode>
int fuzzDecoder(Decode decode, const uint8_t* data, size_t size) {
  const vorlux::Result<vorlux::DecodedPicture> picture =
      decode(std::span<const uint8_t>(data, size));
  if (picture.ok() == picture.value.bitmap.isNull()) std::abort();
  return 0;
}
