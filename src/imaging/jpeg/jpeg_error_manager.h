#pragma once
// libjpeg reports fatal errors by calling error_exit, which must not return.
// Ours longjmps back to a setjmp taken in a small C-style function that holds
// no object with a destructor, so no C++ frame is ever skipped.
#include <csetjmp>
#include <cstddef>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

namespace vorlux {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated = false;     // the data ended before the picture did
  bool tooManyScans = false;  // a progressive file beyond the scan budget
  bool outOfMemory = false;
  // A valid frame this libjpeg build does not read: 12-bit samples need a
  // build of their own, lossless and hierarchical frames it never reads.
  bool unsupported = false;
};

// Fills `err` and returns what goes into cinfo.err. Warnings are counted and
// ignored, except a premature end of data, which is fatal.
jpeg_error_mgr* installErrorManager(JpegErrorManager& err);

// Ends the current libjpeg call through error_exit (from a callback of ours).
[[noreturn]] void failJpeg(j_common_ptr cinfo);

}  // namespace vorlux
