/*
 * Uses libjpeg as the yardstick for the encoder tests: decoding to pixels, rewriting without loss,
 * and reading quantised blocks. Each public function sets up the libjpeg objects and calls one
 * helper, which holds the setjmp point and does the work. An error inside the helper jumps back to
 * that point and makes it return false. The public function then destroys the libjpeg objects on
 * either outcome. Vectors are owned by the public functions, so the jump does not skip their
 * destructors.
 */
#include "reference_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace vorlux::test {
namespace {

// pub must stay the first member: libjpeg keeps a pointer to it, and fail casts that pointer back
// to the whole Failure.
struct Failure {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; the jump makes
// setjmp return 1 in the running helper instead.
void fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1); }

// No C++ object with a destructor lives in this frame.
bool decodeInto(jpeg_decompress_struct* d, Failure* err, std::span<const uint8_t> jpeg,
                DecodedJpeg* out, std::vector<uint8_t>* pixels) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(d, TRUE);
  out->width = int(d->image_width);
  out->height = int(d->image_height);
  out->components = d->num_components;
  out->progressive = d->progressive_mode;
  out->lumaHSamp = d->comp_info[0].h_samp_factor;
  out->lumaVSamp = d->comp_info[0].v_samp_factor;
  // Has to come after jpeg_read_header, which sets a default output colour space, and before
  // jpeg_start_decompress, which fixes it.
  d->out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(d);
  // Rounds the row up to a multiple of 4: 33 pixels take 99 bytes and get a stride of 100.
  const size_t stride = (size_t(d->output_width) * 3 + 3) / 4 * 4;
  pixels->assign(stride * d->output_height, 0);
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
  // row.
  while (d->output_scanline < d->output_height) {
    JSAMPROW row = pixels->data() + d->output_scanline * stride;
    jpeg_read_scanlines(d, &row, 1);
  }
  jpeg_finish_decompress(d);
  return true;
}

// No C++ object with a destructor lives in this frame either.
bool recodeInto(jpeg_decompress_struct* d, jpeg_compress_struct* c, Failure* err,
                std::span<const uint8_t> jpeg, const jpeg::ScanScript* script,
                unsigned char** buffer, unsigned long* size) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(d, TRUE);
  // Gives the quantised coefficients without any inverse transform, which is what keeps the
  // rewrite lossless.
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(d);
  // Also resets the compressor to its defaults, so the Huffman and scan settings must follow it.
  jpeg_copy_critical_parameters(d, c);
  c->optimize_coding = TRUE;
  if (script->count > 0) {
    c->scan_info = script->scans;
    c->num_scans = script->count;
  }
  jpeg_mem_dest(c, buffer, size);
  jpeg_write_coefficients(c, coefficients);
  // The coefficients are actually encoded here, read from arrays that d owns, so d may be finished
  // only afterwards.
  jpeg_finish_compress(c);
  jpeg_finish_decompress(d);
  return true;
}

// Copies the quantised blocks of a JPEG into `store`; no C++ object with a
// destructor lives in this frame.
bool readBlocks(jpeg_decompress_struct* d, Failure* err, std::span<const uint8_t> jpeg,
                const jpeg::PictureGeometry* g, jpeg::CoefficientStore* store) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(d, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(d);
  // The bounds come from g and not from the file, so g must describe this very JPEG.
  for (int c = 0; c < g->components; ++c)
    for (int row = 0; row < g->component[c].blocksDown; ++row) {
      // Asks for one block row, read only; the pointer holds only until the next access to that
      // array.
      JBLOCKARRAY blocks = (*d->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(d),
                                                         arrays[c], JDIMENSION(row), 1, FALSE);
      for (int column = 0; column < g->component[c].blocksAcross; ++column)
        std::copy(blocks[0][column], blocks[0][column] + 64, store->block(c, row, column));
    }
  jpeg_finish_decompress(d);
  return true;
}

}  // namespace

bool referenceCoefficients(std::span<const uint8_t> jpeg, const jpeg::PictureGeometry& g,
                           jpeg::CoefficientStore& store) {
  jpeg_decompress_struct d{};
  Failure err;
  d.err = jpeg_std_error(&err.pub);
  // Must follow jpeg_std_error, which fills in every handler, including this one.
  err.pub.error_exit = fail;
  jpeg_create_decompress(&d);
  const bool read = readBlocks(&d, &err, jpeg, &g, &store);
  jpeg_destroy_decompress(&d);
  return read;
}

std::vector<uint8_t> referenceRecode(std::span<const uint8_t> jpeg,
                                     const jpeg::ScanScript& script) {
  jpeg_decompress_struct d{};
  jpeg_compress_struct c{};
  Failure err;
  // Both objects share one error manager, so a failure in either lands at the same setjmp.
  d.err = c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = fail;
  jpeg_create_decompress(&d);
  jpeg_create_compress(&c);
  // A null buffer of size zero tells jpeg_mem_dest to allocate its own with malloc; the result is
  // copied into a vector before std::free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = recodeInto(&d, &c, &err, jpeg, &script, &buffer, &size);
  jpeg_destroy_compress(&c);
  jpeg_destroy_decompress(&d);
  std::vector<uint8_t> out;
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

DecodedJpeg referenceDecode(std::span<const uint8_t> jpeg) {
  DecodedJpeg out;
  std::vector<uint8_t> pixels;
  jpeg_decompress_struct d{};
  Failure err;
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = fail;
  jpeg_create_decompress(&d);
  const bool ok = decodeInto(&d, &err, jpeg, &out, &pixels);
  jpeg_destroy_decompress(&d);
  // The helper may have filled in the size before it failed, so a fresh empty result is returned
  // rather than out.
  if (!ok) return {};
  out.pixels.swap(pixels);
  return out;
}

}  // namespace vorlux::test
