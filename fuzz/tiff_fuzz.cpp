// libFuzzer entry point: arbitrary bytes through the TIFF decoder (libtiff behind our strip and
// size checks).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDecoder(vorlux::decodeTiff, data, size);
}
