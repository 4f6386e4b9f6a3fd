#pragma once
#include <cstdint>
#include <span>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

namespace vorlux {

// Writes `profile` into the JPEG being compressed as APP2 ICC markers, the
// way every reader expects it; nothing when it is empty or does not suit the
// JPEG's components (an RGB profile in a greyscale file). Call after
// jpeg_start_compress and before the first scanline, under the caller's
// setjmp: libjpeg reports its errors from here too.
void writeColourProfile(j_compress_ptr cinfo, std::span<const uint8_t> profile);

}  // namespace vorlux
