/*
 * Buffers libjpeg's compressed output in a caller's vector, whose size stands for the buffer
 * libjpeg may fill and not for the bytes written so far. useVectorDestination installs three
 * callbacks: libjpeg calls the first when compression starts, the second each time the buffer
 * fills and the last on finishing, which cuts the vector to the true length. A compression that
 * fails midway skips that cut, so the vector then holds unfinished data.
 */
#include "vector_destination.h"

#include <algorithm>
#include <new>

#include "imaging/jpeg/jpeg_error_manager.h"

namespace vorlux::jpeg {
namespace {

bool growVector(std::vector<uint8_t>& out, size_t minimum) {
  try {
    out.resize(std::max({minimum, out.capacity(), out.size() * 2}));
    return true;
  } catch (const std::bad_alloc&) {  // nothing may unwind through libjpeg's C frames
    return false;
  }
}

void initDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  if (!growVector(*dest->out, 64 * 1024)) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->outOfMemory = true;
    failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
  }
  dest->pub.next_output_byte = dest->out->data();
  dest->pub.free_in_buffer = dest->out->size();
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const size_t used = dest->out->size();  // libjpeg hands the buffer back only when full
  if (!growVector(*dest->out, used * 2)) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->outOfMemory = true;
    failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
  }
  // Growth may have moved the vector, so the pointer is taken anew: a full 65536-byte buffer
  // becomes 131072, with writing resumed at offset 65536.
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

}  // namespace

void useVectorDestination(j_compress_ptr cinfo, VectorDestination& dest,
                          std::vector<uint8_t>& out) {
  out.clear();
  dest.out = &out;
  dest.pub.init_destination = initDestination;
  dest.pub.empty_output_buffer = emptyOutputBuffer;
  dest.pub.term_destination = termDestination;
  cinfo->dest = &dest.pub;
}

}  // namespace vorlux::jpeg
