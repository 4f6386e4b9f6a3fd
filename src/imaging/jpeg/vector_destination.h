#pragma once
#include <cstdint>
#include <vector>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

namespace vorlux::jpeg {

// A libjpeg destination that writes into a std::vector, keeping its
// capacity. The compressor's error manager must be a JpegErrorManager: an
// exhausted heap ends the compression through it, marked as out of memory.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
};

// Points `cinfo` at `dest`, which writes into `out` (cleared first).
void useVectorDestination(j_compress_ptr cinfo, VectorDestination& dest, std::vector<uint8_t>& out);

}  // namespace vorlux::jpeg
