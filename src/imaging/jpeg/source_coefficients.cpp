/*
 * Reads a JPEG's quantised coefficients through libjpeg without going to pixels, then takes one of
 * two paths. When the layout is the encoder's, the blocks are copied row by row into the store,
 * with the steps and profile beside them; otherwise libjpeg writes the same arrays out twice and
 * the smaller file is kept. The arrays belong to the decompressor, so both paths finish while it
 * is alive. Errors inside libjpeg arrive as longjmps, which small functions catch and their
 * callers turn into a status.
 */
#include "source_coefficients.h"

#include <algorithm>
#include <cstring>

#include "imaging/jpeg/guarded_decompressor.h"
#include "imaging/jpeg/jpeg_error_manager.h"
#include "imaging/memory/memory_budget.h"
#include "vector_destination.h"

namespace vorlux::jpeg {
namespace {

// Lives in the caller of rewrite, so a longjmp there still leaves this destructor to run;
// `created` keeps it off a compressor that was never set up.
struct Rewriter {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err;
  VectorDestination dest{};
  std::vector<uint8_t>* out = nullptr;
  bool created = false;
  ~Rewriter() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// The functions below take a setjmp and call libjpeg; they hold nothing with
// a destructor, so the longjmp of an error skips no C++ frame.
bool readCoefficients(GuardedDecompressor* r, jvirt_barray_ptr** arrays) {
  if (setjmp(r->err.jump)) return false;
  *arrays = jpeg_read_coefficients(&r->cinfo);
  return *arrays != nullptr;
}

// Copies `blocks` blocks of each of `rows` rows of component c into `dest`.
bool copyRows(GuardedDecompressor* r, jvirt_barray_ptr* arrays, int c, int rows, int blocks,
              int16_t* const* dest) {
  if (setjmp(r->err.jump)) return false;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&r->cinfo);
  for (int row = 0; row < rows; ++row) {
    // The row pointer holds only until the next access, so each row is copied at once; FALSE asks
    // for reading only.
    JBLOCKARRAY source =
        r->cinfo.mem->access_virt_barray(common, arrays[c], JDIMENSION(row), 1, FALSE);
    std::memcpy(dest[row], source[0], size_t(blocks) * sizeof(JBLOCK));
  }
  return true;
}

bool rewrite(GuardedDecompressor* r, jvirt_barray_ptr* arrays, Rewriter* w, bool progressive,
             const JOCTET* profile, unsigned int profileBytes) {
  // Set first because jpeg_create_compress already reports its errors through it.
  w->cinfo.err = installErrorManager(w->err);
  // The compressor reads the source's arrays, whose errors go to the reader.
  if (setjmp(r->err.jump)) return false;
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  useVectorDestination(&w->cinfo, w->dest, *w->out);
  // This resets the compressor to defaults before copying, so settings of our own have to come
  // after it.
  jpeg_copy_critical_parameters(&r->cinfo, &w->cinfo);
  // Plain CMYK says so by leaving the Adobe marker out; readers take CMYK
  // under one as inverted.
  if (r->cinfo.jpeg_color_space == JCS_CMYK)
    w->cinfo.write_Adobe_marker = r->cinfo.saw_Adobe_marker;
  w->cinfo.optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(&w->cinfo);
  jpeg_write_coefficients(&w->cinfo, arrays);
  // The scans are coded in jpeg_finish_compress, so here the profile's markers still land ahead of
  // them.
  if (profile && profileBytes > 0) jpeg_write_icc_profile(&w->cinfo, profile, profileBytes);
  jpeg_finish_compress(&w->cinfo);
  return true;
}

// Entries are 16 bits wide in libjpeg, so a 0 or a 300 can turn up; either sends the file down the
// rewriting path.
bool validSteps(const JQUANT_TBL* table) {
  if (!table) return false;
  return std::all_of(std::begin(table->quantval), std::end(table->quantval),
                     [](UINT16 q) { return q >= 1 && q <= 255; });
}

std::array<uint16_t, 64> stepsOf(const JQUANT_TBL* table) {
  std::array<uint16_t, 64> steps;
  std::copy(std::begin(table->quantval), std::end(table->quantval), steps.begin());
  return steps;
}

// Whether the frame header describes a frame our writer makes.
bool encoderSampling(const jpeg_decompress_struct& c) {
  if (c.data_precision != 8) return false;
  const jpeg_component_info* comp = c.comp_info;
  if (c.num_components == 1) return c.jpeg_color_space == JCS_GRAYSCALE;
  if (c.num_components != 3 || c.jpeg_color_space != JCS_YCbCr) return false;
  const int h = comp[0].h_samp_factor, v = comp[0].v_samp_factor;
  if (h < 1 || h > 2 || v < 1 || v > 2) return false;
  // Chroma must be exactly 1x1: luma 2x2 with chroma 1x1 passes, while 2x2 for all three is
  // refused, though its ratio equals 1x1 throughout.
  for (int i = 1; i < 3; ++i)
    if (comp[i].h_samp_factor != 1 || comp[i].v_samp_factor != 1) return false;
  return true;
}

// The geometry our writer gives this frame, when it carries the frame's
// coefficients unchanged.
bool encoderLayout(const jpeg_decompress_struct& c, PictureGeometry& geometry) {
  if (!encoderSampling(c)) return false;
  const jpeg_component_info* comp = c.comp_info;
  const bool grey = c.num_components == 1;
  for (int i = 0; i < c.num_components; ++i)
    if (!validSteps(comp[i].quant_table)) return false;
  // Grey factors are ignored: libjpeg divides by the largest factor, so a lone 2x2 component has
  // as many blocks as a 1x1 one.
  int h = 1, v = 1;
  if (!grey) {
    h = comp[0].h_samp_factor, v = comp[0].v_samp_factor;
    if (std::memcmp(comp[1].quant_table->quantval, comp[2].quant_table->quantval,
                    sizeof(comp[1].quant_table->quantval)) != 0)
      return false;
  }
  geometry = PictureGeometry::make(int(c.image_width), int(c.image_height), grey, h, v);
  // copyRows takes its row and block counts from this geometry, so they must equal libjpeg's or it
  // would drop blocks or read past a row.
  for (int i = 0; i < c.num_components; ++i)
    if (int(comp[i].width_in_blocks) != geometry.component[i].blocksAcross ||
        int(comp[i].height_in_blocks) != geometry.component[i].blocksDown)
      return false;
  return true;
}

CoefficientRead rewriteSmallest(GuardedDecompressor& r, jvirt_barray_ptr* arrays,
                                std::span<const uint8_t> profile, std::vector<uint8_t>& out) {
  CoefficientRead result;
  result.otherLayout = true;
  std::vector<uint8_t> files[2];
  for (int progressive = 0; progressive < 2; ++progressive) {
    Rewriter w;
    w.out = &files[progressive];
    if (!rewrite(&r, arrays, &w, progressive == 1, profile.data(), unsigned(profile.size()))) {
      result.status =
          w.err.outOfMemory || r.err.outOfMemory ? Status::OutOfMemory : Status::Damaged;
      out.clear();
      return result;
    }
  }
  // Equal sizes keep the sequential file.
  out.swap(files[files[1].size() < files[0].size() ? 1 : 0]);
  return result;
}

CoefficientRead read(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                     std::vector<uint8_t>& rewritten) {
  CoefficientRead result;
  GuardedDecompressor r;
  result.status = r.open(jpeg, {.colourProfile = true});
  if (result.status != Status::Ok) return result;
  // libjpeg's coefficient arrays stay within what the machine can give.
  r.cinfo.mem->max_memory_to_use = long(pictureMemoryBudget());
  // A profile whose chunks do not fit together is dropped, as on loading.
  const std::span<const uint8_t> profile = r.colourProfile();
  jvirt_barray_ptr* arrays = nullptr;
  if (!readCoefficients(&r, &arrays)) {
    result.status = r.failure();
    return result;
  }
  PictureGeometry geometry;
  // A component's quant_table is filled in when its first scan starts, so the layout can be judged
  // only after the coefficients are read.
  if (!encoderLayout(r.cinfo, geometry)) return rewriteSmallest(r, arrays, profile, rewritten);
  out.geometry = geometry;
  out.store.reshape(geometry);
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentGeometry& cg = geometry.component[c];
    if (!copyRows(&r, arrays, c, cg.blocksDown, cg.blocksAcross, out.store.rows(c))) {
      // By now `out` has its new geometry and perhaps some components, so its contents mean
      // nothing after a failure.
      result.status = r.failure();
      return result;
    }
  }
  out.lumaSteps = stepsOf(r.cinfo.comp_info[0].quant_table);
  out.chromaSteps =
      geometry.components == 3 ? stepsOf(r.cinfo.comp_info[1].quant_table) : out.lumaSteps;
  out.iccProfile.assign(profile.begin(), profile.end());
  return result;
}

}  // namespace

CoefficientRead readSourceCoefficients(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                                       std::vector<uint8_t>& rewrite) {
  return read(jpeg, out, rewrite);
}

}  // namespace vorlux::jpeg
