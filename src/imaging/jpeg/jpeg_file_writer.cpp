#include "jpeg_file_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
// clang-format off
#include <jpegint.h>  // the entropy encoder's hooks, after jpeglib.h
// clang-format on

#include "imaging/colour/jpeg_colour_profile.h"
#include "imaging/jpeg/jpeg_error_manager.h"
#include "vector_destination.h"

namespace vorlux::jpeg {
namespace {

// The hooks below lean on how libjpeg-turbo works inside: which coefficient
// arrays its transcoder reads, and the order of its entropy passes. The
// build names the release they were checked against.
#if defined(VORLUX_LIBJPEG_INTERNALS_CHECKED) && \
    LIBJPEG_TURBO_VERSION_NUMBER == VORLUX_LIBJPEG_INTERNALS_CHECKED
constexpr bool kInternalsVerified = true;
#else
constexpr bool kInternalsVerified = false;
#endif

// libjpeg reads the coefficients through its memory manager's
// access_virt_barray; we answer with rows of our own store, which spares a
// copy of every block into libjpeg's arrays.
struct StoredComponent {
  JBLOCKROW* rows;
};

JBLOCKARRAY accessStoredRows(j_common_ptr, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION,
                             boolean) {
  return reinterpret_cast<StoredComponent*>(array)->rows + startRow;
}

// Replaces a table jpeg_set_defaults allocated.
void setCodes(JHUFF_TBL* table, const HuffmanTable& codes) {
  std::copy(codes.bits.begin(), codes.bits.end(), table->bits);
  std::copy(codes.values.begin(), codes.values.end(), table->huffval);
  table->sent_table = FALSE;
}

struct Writer {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err;
  VectorDestination dest{};
  std::vector<uint8_t>* out = nullptr;
  StoredComponent stored[3]{};
  jvirt_barray_ptr arrays[3]{};
  bool created = false;
  // Counted codes of a progressive script, handed in one scan at a time.
  const std::vector<ScanCodes>* scanCodes = nullptr;
  size_t nextScan = 0;
  void (*startEntropyPass)(j_compress_ptr, boolean) = nullptr;
  boolean (*compressData)(j_compress_ptr, JSAMPIMAGE) = nullptr;
  ~Writer() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// libjpeg always counts a progressive file's symbols, in a pass of its own
// before each scan. When the codes are counted already, that pass skips
// every row (each pass starts again from the first, so nothing is left
// behind) and ends by installing the scan's codes where libjpeg would put
// its own.
boolean skipRow(j_compress_ptr, JSAMPIMAGE) { return TRUE; }

void installCountedCodes(j_compress_ptr cinfo) {
  auto* w = static_cast<Writer*>(cinfo->client_data);
  if (w->nextScan >= w->scanCodes->size()) failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
  const ScanCodes& scan = (*w->scanCodes)[w->nextScan++];
  for (int t = 0; t < 2; ++t)
    if (scan.uses[t])
      setCodes(scan.dc ? cinfo->dc_huff_tbl_ptrs[t] : cinfo->ac_huff_tbl_ptrs[t], scan.table[t]);
}

void startEntropyPass(j_compress_ptr cinfo, boolean counting) {
  auto* w = static_cast<Writer*>(cinfo->client_data);
  w->startEntropyPass(cinfo, counting);
  if (counting) cinfo->entropy->finish_pass = installCountedCodes;
  cinfo->coef->compress_data = counting ? skipRow : w->compressData;
}

// libjpeg's own coefficient arrays, for a release whose internals were not
// checked: requested before jpeg_write_coefficients realises them.
void requestArrays(Writer* w, const PictureGeometry& g) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&w->cinfo);
  const auto roundUp = [](int n, int m) { return JDIMENSION((n + m - 1) / m * m); };
  for (int c = 0; c < g.components; ++c) {
    const ComponentGeometry& cg = g.component[c];
    w->arrays[c] = w->cinfo.mem->request_virt_barray(
        common, JPOOL_IMAGE, TRUE, roundUp(cg.blocksAcross, cg.hSamp),
        roundUp(cg.blocksDown, cg.vSamp), JDIMENSION(cg.vSamp));
  }
}

void copyStoredRows(Writer* w, const PictureGeometry& g) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&w->cinfo);
  for (int c = 0; c < g.components; ++c)
    for (int row = 0; row < g.component[c].blocksDown; ++row) {
      JBLOCKARRAY target =
          w->cinfo.mem->access_virt_barray(common, w->arrays[c], JDIMENSION(row), 1, TRUE);
      std::memcpy(target[0], w->stored[c].rows[row],
                  size_t(g.component[c].blocksAcross) * sizeof(JBLOCK));
    }
}

// Takes a setjmp and drives libjpeg; holds nothing with a destructor, so an
// error's longjmp skips no C++ frame.
bool write(Writer* w, const FrameDescription* frame, const ScanScript* script) {
  w->cinfo.err = installErrorManager(w->err);
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  jpeg_compress_struct& ci = w->cinfo;
  const bool internals = frame->allowLibjpegInternals && kInternalsVerified;
  if (internals) ci.mem->access_virt_barray = accessStoredRows;
  useVectorDestination(&ci, w->dest, *w->out);

  const PictureGeometry& g = *frame->geometry;
  const bool gray = g.components == 1;
  ci.image_width = JDIMENSION(g.width);
  ci.image_height = JDIMENSION(g.height);
  ci.input_components = g.components;
  ci.in_color_space = gray ? JCS_GRAYSCALE : JCS_YCbCr;
  jpeg_set_defaults(&ci);
  unsigned int table[DCTSIZE2];
  std::copy(frame->lumaSteps.begin(), frame->lumaSteps.end(), table);
  jpeg_add_quant_table(&ci, 0, table, 100, TRUE);
  std::copy(frame->chromaSteps.begin(), frame->chromaSteps.end(), table);
  jpeg_add_quant_table(&ci, 1, table, 100, TRUE);
  for (int c = 0; c < g.components; ++c) {
    ci.comp_info[c].h_samp_factor = g.component[c].hSamp;
    ci.comp_info[c].v_samp_factor = g.component[c].vSamp;
  }
  if (script->count > 0) {
    ci.scan_info = script->scans;
    ci.num_scans = script->count;
  }
  const BaselineCodes* codes = script->count == 0 ? frame->baselineCodes : nullptr;
  ci.optimize_coding = codes ? FALSE : TRUE;
  for (int t = 0; codes && t < 2; ++t) {
    setCodes(ci.dc_huff_tbl_ptrs[t], codes->dc[t]);
    setCodes(ci.ac_huff_tbl_ptrs[t], codes->ac[t]);
  }
  if (!internals) requestArrays(w, g);
  jpeg_write_coefficients(&ci, w->arrays);
  if (!internals) copyStoredRows(w, g);
  if (internals && script->count > 0 && frame->progressiveCodes) {
    if (frame->progressiveCodes->size() != size_t(script->count))
      failJpeg(reinterpret_cast<j_common_ptr>(&ci));
    w->scanCodes = frame->progressiveCodes;
    ci.client_data = w;
    w->startEntropyPass = ci.entropy->start_pass;
    w->compressData = ci.coef->compress_data;
    ci.entropy->start_pass = startEntropyPass;
  }
  writeColourProfile(&ci, frame->iccProfile);
  jpeg_finish_compress(&ci);
  return true;
}

}  // namespace

bool libjpegInternalsVerified() { return kInternalsVerified; }

Status writeJpeg(const CoefficientStore& store, const FrameDescription& frame,
                 const ScanScript& script, std::vector<uint8_t>& out) {
  out.clear();
  Writer w;
  w.out = &out;
  for (int c = 0; c < frame.geometry->components; ++c) {
    w.stored[c].rows = reinterpret_cast<JBLOCKROW*>(const_cast<int16_t**>(store.rows(c)));
    w.arrays[c] = reinterpret_cast<jvirt_barray_ptr>(&w.stored[c]);
  }
  if (write(&w, &frame, &script)) return Status::Ok;
  out.clear();
  return w.err.outOfMemory ? Status::OutOfMemory : Status::BadArgument;
}

}  // namespace vorlux::jpeg
