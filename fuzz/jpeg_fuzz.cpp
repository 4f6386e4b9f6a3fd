// libFuzzer entry point: arbitrary bytes through the JPEG decoder (libjpeg-turbo behind our error
// manager).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzDecoder(vorlux::decodeJpeg, data, size);
}
