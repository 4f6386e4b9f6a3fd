#include "source_coefficients.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/decoders/jpeg_scans.h"
#include "imaging/jpeg/jpeg_error_manager.h"
#include "imaging/limits.h"
#include "imaging/memory/memory_budget.h"
#include "vector_destination.h"

namespace vorlux::jpeg {
namespace {

struct ScanGuard {
  jpeg_progress_mgr pub{};
  int64_t limit = 0;
};

struct Reader {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err;
  ScanGuard scanGuard;
  jvirt_barray_ptr* arrays = nullptr;
  bool created = false;
  ~Reader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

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

void checkScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // The survey of the markers has refused such files already; this holds
  // when libjpeg sees scans the survey did not.
  if (d->input_scan_number > reinterpret_cast<ScanGuard*>(d->progress)->limit) {
    reinterpret_cast<JpegErrorManager*>(cinfo->err)->tooManyScans = true;
    failJpeg(cinfo);
  }
}

// The functions below take a setjmp and call libjpeg; they hold nothing with
// a destructor, so the longjmp of an error skips no C++ frame.
bool readHeader(Reader* r, const uint8_t* data, size_t size) {
  r->cinfo.err = installErrorManager(r->err);
  if (setjmp(r->err.jump)) return false;
  jpeg_create_decompress(&r->cinfo);
  r->created = true;
  r->scanGuard.limit = scanLimit(int64_t(size));
  r->scanGuard.pub.progress_monitor = checkScans;
  r->cinfo.progress = &r->scanGuard.pub;
  jpeg_mem_src(&r->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&r->cinfo, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
  jpeg_read_header(&r->cinfo, TRUE);
  return true;
}

bool readColourProfile(Reader* r, JOCTET** profile, unsigned int* bytes) {
  if (setjmp(r->err.jump)) return false;
  return jpeg_read_icc_profile(&r->cinfo, profile, bytes);
}

bool readCoefficients(Reader* r) {
  if (setjmp(r->err.jump)) return false;
  r->arrays = jpeg_read_coefficients(&r->cinfo);
  return r->arrays != nullptr;
}

// Copies `blocks` blocks of each of `rows` rows of component c into `dest`.
bool copyRows(Reader* r, int c, int rows, int blocks, int16_t* const* dest) {
  if (setjmp(r->err.jump)) return false;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&r->cinfo);
  for (int row = 0; row < rows; ++row) {
    JBLOCKARRAY source =
        r->cinfo.mem->access_virt_barray(common, r->arrays[c], JDIMENSION(row), 1, FALSE);
    std::memcpy(dest[row], source[0], size_t(blocks) * sizeof(JBLOCK));
  }
  return true;
}

bool rewrite(Reader* r, Rewriter* w, bool progressive, const JOCTET* profile,
             unsigned int profileBytes) {
  w->cinfo.err = installErrorManager(w->err);
  // The compressor reads the source's arrays, whose errors go to the reader.
  if (setjmp(r->err.jump)) return false;
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  useVectorDestination(&w->cinfo, w->dest, *w->out);
  jpeg_copy_critical_parameters(&r->cinfo, &w->cinfo);
  // Plain CMYK says so by leaving the Adobe marker out; readers take CMYK
  // under one as inverted.
  if (r->cinfo.jpeg_color_space == JCS_CMYK)
    w->cinfo.write_Adobe_marker = r->cinfo.saw_Adobe_marker;
  w->cinfo.optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(&w->cinfo);
  jpeg_write_coefficients(&w->cinfo, r->arrays);
  if (profile && profileBytes > 0) jpeg_write_icc_profile(&w->cinfo, profile, profileBytes);
  jpeg_finish_compress(&w->cinfo);
  return true;
}

Status failure(const JpegErrorManager& err) {
  if (err.tooManyScans) return Status::TooManyScans;
  if (err.unsupported) return Status::Unsupported;
  return err.outOfMemory ? Status::OutOfMemory : Status::Damaged;
}

struct MallocedBytes {
  JOCTET* data = nullptr;
  unsigned int size = 0;
  ~MallocedBytes() { std::free(data); }
};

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
  int h = 1, v = 1;
  if (!grey) {
    h = comp[0].h_samp_factor, v = comp[0].v_samp_factor;
    if (std::memcmp(comp[1].quant_table->quantval, comp[2].quant_table->quantval,
                    sizeof(comp[1].quant_table->quantval)) != 0)
      return false;
  }
  geometry = PictureGeometry::make(int(c.image_width), int(c.image_height), grey, h, v);
  for (int i = 0; i < c.num_components; ++i)
    if (int(comp[i].width_in_blocks) != geometry.component[i].blocksAcross ||
        int(comp[i].height_in_blocks) != geometry.component[i].blocksDown)
      return false;
  return true;
}

CoefficientRead rewriteSmallest(Reader& r, const MallocedBytes& profile,
                                std::vector<uint8_t>& out) {
  CoefficientRead result;
  result.otherLayout = true;
  std::vector<uint8_t> files[2];
  for (int progressive = 0; progressive < 2; ++progressive) {
    Rewriter w;
    w.out = &files[progressive];
    if (!rewrite(&r, &w, progressive == 1, profile.data, profile.size)) {
      result.status =
          w.err.outOfMemory || r.err.outOfMemory ? Status::OutOfMemory : Status::Damaged;
      out.clear();
      return result;
    }
  }
  out.swap(files[files[1].size() < files[0].size() ? 1 : 0]);
  return result;
}

CoefficientRead read(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                     std::vector<uint8_t>& rewritten) {
  CoefficientRead result;
  if (jpeg.size() < 3 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF) {
    result.status = Status::UnknownFormat;
    return result;
  }
  Reader r;
  if (!readHeader(&r, jpeg.data(), jpeg.size())) {
    result.status = failure(r.err);
    return result;
  }
  if (!withinLimits(r.cinfo.image_width, r.cinfo.image_height)) {
    result.status = Status::TooLarge;
    return result;
  }
  if (Status s = judgeJpegScans(jpeg, r.cinfo); s != Status::Ok) {
    result.status = s;
    return result;
  }
  // libjpeg's coefficient arrays stay within what the machine can give.
  r.cinfo.mem->max_memory_to_use = long(pictureMemoryBudget());
  MallocedBytes profile;
  // A profile whose chunks do not fit together is dropped, as on loading.
  if (!readColourProfile(&r, &profile.data, &profile.size)) profile.size = 0;
  if (!readCoefficients(&r)) {
    result.status = failure(r.err);
    return result;
  }
  PictureGeometry geometry;
  if (!encoderLayout(r.cinfo, geometry)) return rewriteSmallest(r, profile, rewritten);
  out.geometry = geometry;
  out.store.reshape(geometry);
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentGeometry& cg = geometry.component[c];
    if (!copyRows(&r, c, cg.blocksDown, cg.blocksAcross, out.store.rows(c))) {
      result.status = failure(r.err);
      return result;
    }
  }
  out.lumaSteps = stepsOf(r.cinfo.comp_info[0].quant_table);
  out.chromaSteps =
      geometry.components == 3 ? stepsOf(r.cinfo.comp_info[1].quant_table) : out.lumaSteps;
  out.iccProfile.assign(profile.data, profile.data + profile.size);
  return result;
}

}  // namespace

CoefficientRead readSourceCoefficients(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                                       std::vector<uint8_t>& rewrite) {
  return read(jpeg, out, rewrite);
}

}  // namespace vorlux::jpeg
