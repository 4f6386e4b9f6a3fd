/*
 * Holds two baselines built on libjpeg-turbo, whose buffers are members, so a run after the first
 * mostly reuses memory already allocated. The first compresses pixels through the libjpeg API into
 * a growing vector, then decodes that same vector, so its two steps must keep their order. The
 * second reads a file and decodes it through TurboJPEG. Both leave their latest result in members
 * that the accessors expose until the next run. They differ on errors: a libjpeg error aborts the
 * process, while the file reader returns false.
 */
#pragma once
// A reference for the preview round trip, straight on libjpeg-turbo: the same
// quantisation tables (Annex K scaled by 4 x factor percent), the same chroma
// sampling, optimised Huffman tables, decoding back to B,G,R, and memory kept
// between runs. Benchmarks compare the imaging core against it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <turbojpeg.h>

namespace vorlux_bench {

class ReferenceRoundTrip {
 public:
  // Compresses width x height B,G,R pixels (rows `stride` bytes apart) and
  // decodes the result; returns the compressed size.
  size_t run(const uint8_t* bgr, int width, int height, int64_t stride, int lumaFactor,
             int chromaFactor, int hSamp, int vSamp) {
    compress(bgr, width, height, stride, lumaFactor, chromaFactor, hSamp, vSamp);
    decompress();
    return jpeg_.size();
  }
  const std::vector<uint8_t>& jpeg() const { return jpeg_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  // In natural row order, not zigzag, as jpeg_add_quant_table expects.
  static constexpr unsigned kLuma[DCTSIZE2] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static constexpr unsigned kChroma[DCTSIZE2] = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

  // libjpeg hands the callbacks only a pointer to pub; pub must stay the first member for the cast
  // back to Destination to hold.
  struct Destination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
  };

  // libjpeg requires that error_exit does not return, since the codec's state is unusable after an
  // error.
  static void fatal(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::abort();  // a benchmark on known-good photos: no recovery needed
  }
  static void initDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    // Offers the vector's whole capacity, at least 64 KB, so a buffer grown in an earlier run does
    // not have to grow again.
    d->out->resize(std::max<size_t>(d->out->capacity(), 1 << 16));
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
  }
  static boolean emptyOutput(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    // libjpeg calls this only when the buffer is completely full, so the vector's size is the
    // number of bytes written. Doubling may move the data, hence both pointers are set anew: 65536
    // bytes become 131072, with writing resumed at offset 65536.
    const size_t used = d->out->size();
    d->out->resize(used * 2);
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
  }
  static void termDestination(j_compress_ptr c) {
    auto* d = reinterpret_cast<Destination*>(c->dest);
    // Cuts off the unused tail: 131072 bytes with 31072 still free leave a 100000-byte JPEG.
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
  }

  void compress(const uint8_t* bgr, int width, int height, int64_t stride, int lumaFactor,
                int chromaFactor, int hSamp, int vSamp) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.error_exit = fatal;
    jpeg_create_compress(&c);
    jpeg_.clear();
    Destination dest{{}, &jpeg_};
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutput;
    dest.pub.term_destination = termDestination;
    c.dest = &dest.pub;
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    // Needs in_color_space set beforehand, and resets tables and sampling, so the custom values
    // have to follow it.
    jpeg_set_defaults(&c);
    // The scale is a percentage: factor 25 gives 100 and keeps the table, factor 35 gives 140 and
    // turns an entry of 17 into 24. TRUE limits entries to 255 for baseline JPEG.
    jpeg_add_quant_table(&c, 0, kLuma, 4 * lumaFactor, TRUE);
    jpeg_add_quant_table(&c, 1, kChroma, 4 * chromaFactor, TRUE);
    // Only luma is set; the defaults leave chroma at 1x1, so 2 and 2 here mean 4:2:0.
    c.comp_info[0].h_samp_factor = hSamp;
    c.comp_info[0].v_samp_factor = vSamp;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(bgr + int64_t(c.next_scanline) * stride);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
  }

  void decompress() {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    err.error_exit = fatal;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg_.data(), static_cast<unsigned long>(jpeg_.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get 16. output_width
    // is valid only after jpeg_start_decompress.
    const size_t stride = (size_t(d.output_width) * 3 + 3) / 4 * 4;
    pixels_.resize(stride * d.output_height);
    JSAMPROW rows[16];
    while (d.output_scanline < d.output_height) {
      // The library may return fewer rows than asked for, so each pass starts again from
      // output_scanline; the minimum keeps the row pointers inside pixels_ at the bottom edge.
      const JDIMENSION n = std::min<JDIMENSION>(16, d.output_height - d.output_scanline);
      for (JDIMENSION i = 0; i < n; ++i)
        rows[i] = pixels_.data() + (d.output_scanline + i) * stride;
      jpeg_read_scanlines(&d, rows, n);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
  }

  std::vector<uint8_t> jpeg_;
  std::vector<uint8_t> pixels_;
};

// A reference for opening a JPEG: read the whole file and decode it to B,G,R
// rows padded to 4 bytes with TurboJPEG, into memory kept between runs.
class ReferenceOpen {
 public:
  ReferenceOpen() : tj_(tjInitDecompress()) {}
  ~ReferenceOpen() { tjDestroy(tj_); }
  // The object owns the TurboJPEG handle; a copy would destroy it a second time.
  ReferenceOpen(const ReferenceOpen&) = delete;
  ReferenceOpen& operator=(const ReferenceOpen&) = delete;

  // `path` in the file system's encoding.
  bool run(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    file_.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool read = std::fread(file_.data(), 1, file_.size(), f) == file_.size();
    std::fclose(f);
    int sub = 0, space = 0;
    if (!read ||
        tjDecompressHeader3(tj_, file_.data(), file_.size(), &width_, &height_, &sub, &space) != 0)
      return false;
    pitch_ = (width_ * 3 + 3) / 4 * 4;
    // The product is formed in size_t: a 6000 x 4000 picture has a pitch of 18000 and needs
    // 72,000,000 bytes.
    pixels_.resize(size_t(pitch_) * height_);
    return tjDecompress2(tj_, file_.data(), file_.size(), pixels_.data(), width_, pitch_, height_,
                         TJPF_BGR, 0) == 0;
  }

  const uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }

 private:
  tjhandle tj_;
  std::vector<uint8_t> file_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0, pitch_ = 0;
};

}  // namespace vorlux_bench
