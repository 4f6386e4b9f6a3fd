/*
 * Compresses a B,G,R bitmap to a JPEG in memory and, for saveJpegFile, hands the finished bytes to
 * an atomic file write. encodeJpeg checks its input, then compress sets up libjpeg, feeds it rows
 * and collects the output through the vector callbacks. libjpeg's errors come back to the setjmp
 * in compress as a false result, while the Compressor in encodeJpeg's frame outlives the jump and
 * frees libjpeg's state.
 */
#include "jpeg_encoder.h"

#include <algorithm>
#include <new>

#include "jpeg_colour_profile.h"
#include "jpeg_error_manager.h"

namespace vorlux {
namespace {

// The example tables of the JPEG standard (Annex K.1), in natural order.
constexpr unsigned int kLuminanceTable[DCTSIZE2] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned int kChrominanceTable[DCTSIZE2] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Destination that writes into a std::vector, keeping its capacity between runs.
struct VectorDestination {
  // Must stay the first member: libjpeg only knows a pointer to it, which the callbacks cast back
  // to the whole struct.
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
};

bool growVector(std::vector<uint8_t>& out, size_t minimum) {
  try {
    // Counting the capacity in puts memory kept from an earlier run to use at once: a cleared
    // vector with 300000 bytes of capacity starts at 300000, not 65536.
    out.resize(std::max({minimum, out.capacity(), out.size() * 2}));
    return true;
  } catch (...) {  // nothing may unwind through libjpeg's C frames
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
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  // The size is the whole buffer until now; 65536 bytes with 60000 still free leave a JPEG of
  // 5536.
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

struct Compressor {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err;
  VectorDestination dest{};
  bool created = false;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// Takes a setjmp and drives libjpeg; holds nothing with a destructor, so an
// error's longjmp skips no C++ frame.
bool compress(Compressor* c, const uint8_t* top, int64_t stride, const JpegSettings* s, int width,
              int height, std::span<const uint8_t> colourProfile) {
  c->cinfo.err = installErrorManager(c->err);
  if (setjmp(c->err.jump)) return false;
  jpeg_create_compress(&c->cinfo);
  c->created = true;
  jpeg_compress_struct& ci = c->cinfo;
  c->dest.pub.init_destination = initDestination;
  c->dest.pub.empty_output_buffer = emptyOutputBuffer;
  c->dest.pub.term_destination = termDestination;
  ci.dest = &c->dest.pub;

  ci.image_width = JDIMENSION(width);
  ci.image_height = JDIMENSION(height);
  ci.input_components = 3;
  ci.in_color_space = JCS_EXT_BGR;
  // Needs in_color_space set, and overwrites tables, sampling and optimize_coding, so the
  // encoder's own choices have to follow it.
  jpeg_set_defaults(&ci);
  if (s->grayscale) jpeg_set_colorspace(&ci, JCS_GRAYSCALE);
  // TRUE holds the steps to 1..255, as baseline needs: at factor 255 the scale is 1020 percent,
  // and a chroma entry of 99 would give 1010 but is written as 255.
  jpeg_add_quant_table(&ci, 0, kLuminanceTable, quantScalePercent(s->luminanceFactor), TRUE);
  jpeg_add_quant_table(&ci, 1, kChrominanceTable, quantScalePercent(s->chrominanceFactor), TRUE);
  if (!s->grayscale) {
    const bool halfH =
        s->subsampling == Subsampling::Horizontal || s->subsampling == Subsampling::Both;
    const bool halfV =
        s->subsampling == Subsampling::Vertical || s->subsampling == Subsampling::Both;
    // Chroma stays at 1, so a luma factor of 2 halves it that way: Both gives 2x2 luma blocks to
    // one of each chroma.
    ci.comp_info[0].h_samp_factor = halfH ? 2 : 1;
    ci.comp_info[0].v_samp_factor = halfV ? 2 : 1;
    for (int i = 1; i < 3; ++i) ci.comp_info[i].h_samp_factor = ci.comp_info[i].v_samp_factor = 1;
  }
  ci.optimize_coding = TRUE;

  jpeg_start_compress(&ci, TRUE);
  // Markers belong between the start and the first scanline; libjpeg refuses them later.
  writeColourProfile(&ci, colourProfile);
  JSAMPROW rows[16];
  while (ci.next_scanline < ci.image_height) {
    const JDIMENSION n = std::min<JDIMENSION>(16, ci.image_height - ci.next_scanline);
    for (JDIMENSION i = 0; i < n; ++i)
      rows[i] = const_cast<uint8_t*>(top + int64_t(ci.next_scanline + i) * stride);
    jpeg_write_scanlines(&ci, rows, n);
  }
  jpeg_finish_compress(&ci);
  return true;
}

bool validSettings(const JpegSettings& s) {
  const auto mode = static_cast<int32_t>(s.subsampling);
  return s.luminanceFactor >= 1 && s.luminanceFactor <= 255 && s.chrominanceFactor >= 1 &&
         s.chrominanceFactor <= 255 && mode >= 0 && mode <= 3;
}

}  // namespace

// Factor 25 gives 100 percent, the tables as they stand; factor 1 gives 4, which turns the luma
// entry 16 into 1.
int quantScalePercent(int factor) { return 4 * factor; }

Status encodeJpeg(const Bitmap& bitmap, const JpegSettings& settings, std::vector<uint8_t>& out,
                  std::span<const uint8_t> colourProfile) {
  if (bitmap.isNull()) return Status::NoPicture;
  if (!validSettings(settings)) return Status::BadArgument;
  out.clear();
  Compressor c;
  c.dest.out = &out;
  try {
    if (compress(&c, bitmap.pixels(), bitmap.stride(), &settings, bitmap.width(), bitmap.height(),
                 colourProfile))
      return Status::Ok;
  } catch (const std::bad_alloc&) {
  }
  // A failed run can leave the vector at buffer size with a broken stream in it, so it is emptied
  // before returning.
  out.clear();
  return Status::OutOfMemory;
}

Status saveJpegFile(const Bitmap& bitmap, const JpegSettings& settings, const QString& path,
                    std::span<const uint8_t> colourProfile) {
  try {
    std::vector<uint8_t> jpeg;
    if (Status s = encodeJpeg(bitmap, settings, jpeg, colourProfile); s != Status::Ok) return s;
    return writeFileAtomically(jpeg, path);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace vorlux
