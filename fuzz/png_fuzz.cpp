// libFuzzer entry point: arbitrary bytes through the PNG decoder (libpng behind our chunk checks
// and limits).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDecoder(vorlux::decodePng, data, size);
}
