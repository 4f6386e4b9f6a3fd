// libFuzzer entry point: arbitrary bytes through the TGA decoder.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDecoder(vorlux::decodeTga, data, size);
}
