// libFuzzer entry point: arbitrary bytes through the BMP decoder (our own paths, and Qt for
// 24-bit bit fields).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDecoder(vorlux::decodeBmp, data, size);
}
