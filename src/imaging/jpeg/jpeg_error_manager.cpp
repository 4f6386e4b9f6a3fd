#include "jpeg_error_manager.h"

#include <jerror.h>

#include <cstdlib>

namespace vorlux {
namespace {

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  // Over max_memory_to_use, libjpeg asks for a backing store it has not.
  if (err->pub.msg_code == JERR_OUT_OF_MEMORY || err->pub.msg_code == JERR_NO_BACKING_STORE)
    err->outOfMemory = true;
  if (err->pub.msg_code == JERR_BAD_PRECISION || err->pub.msg_code == JERR_SOF_UNSUPPORTED)
    err->unsupported = true;
  std::longjmp(err->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  if (err->pub.msg_code == JWRN_JPEG_EOF) {
    err->truncated = true;
    errorExit(cinfo);
  }
  ++err->pub.num_warnings;
}

void outputMessage(j_common_ptr) {}  // we report through a status, not stderr

}  // namespace

jpeg_error_mgr* installErrorManager(JpegErrorManager& err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err.pub);
  pub->error_exit = errorExit;
  pub->emit_message = emitMessage;
  pub->output_message = outputMessage;
  return pub;
}

void failJpeg(j_common_ptr cinfo) {
  cinfo->err->error_exit(cinfo);
  std::abort();  // error_exit never returns
}

}  // namespace vorlux
