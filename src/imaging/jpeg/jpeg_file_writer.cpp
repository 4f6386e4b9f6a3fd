#include "jpeg_file_writer.h"

#include <algorithm>
#include <cstring>
// clang-format off
#include <jpegint.h>  // the entropy encoder's hooks, after jpeglib.h
// clang-format on

#include "first_ac_scans.h"
#include "imaging/colour/jpeg_colour_profile.h"
#include "imaging/jpeg/jpeg_error_manager.h"
#include "libjpeg_release.h"
#include "vector_destination.h"

namespace vorlux::jpeg {
namespace {

// The hooks below lean on how libjpeg-turbo works inside: which coefficient
// arrays its transcoder reads, and the order of its entropy passes. The
// build names the release they were checked against.
#if defined(VORLUX_LIBJPEG_INTERNALS_CHECKED) && \
    LIBJPEG_TURBO_VERSION_NUMBER == VORLUX_LIBJPEG_INTERNALS_CHECKED
constexpr bool kBuiltForCheckedRelease = true;
#else
constexpr bool kBuiltForCheckedRelease = false;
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
  // Each scan has one output pass; the scans with codes to count have a
  // counting pass before it (a DC refinement scan has none).
  size_t outputPasses = 0;
  // Scans coded before libjpeg started, one per scan of the script.
  const std::vector<CodedScan>* codedScans = nullptr;
  bool scanSent = false;
  void (*startEntropyPass)(j_compress_ptr, boolean) = nullptr;
  boolean (*compressData)(j_compress_ptr, JSAMPIMAGE) = nullptr;
  ~Writer() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// libjpeg counts a progressive file's symbols in a pass of its own before
// each scan that has codes. When they are counted already, that pass skips
// every row (each pass starts again from the first, so nothing is left
// behind) and ends by installing the scan's codes where libjpeg would put
// its own.
boolean skipRow(j_compress_ptr, JSAMPIMAGE) { return TRUE; }

bool hasCountedCodes(const ScanCodes& scan) { return scan.uses[0] || scan.uses[1]; }

void installCountedCodes(j_compress_ptr cinfo) {
  auto* w = static_cast<Writer*>(cinfo->client_data);
  const ScanCodes& scan = (*w->scanCodes)[w->outputPasses];
  for (int t = 0; t < 2; ++t)
    if (scan.uses[t])
      setCodes(scan.dc ? cinfo->dc_huff_tbl_ptrs[t] : cinfo->ac_huff_tbl_ptrs[t], scan.table[t]);
}

// The output pass of a scan coded already: its first row sends the whole
// scan's data to the destination, the others nothing. libjpeg's entropy
// encoder, left empty, adds nothing when the pass ends.
boolean sendCodedScan(j_compress_ptr cinfo, JSAMPIMAGE) {
  auto* w = static_cast<Writer*>(cinfo->client_data);
  if (w->scanSent) return TRUE;
  w->scanSent = true;
  const std::vector<uint8_t>& bytes = (*w->codedScans)[w->outputPasses - 1].bytes;
  jpeg_destination_mgr* dest = cinfo->dest;
  for (size_t sent = 0; sent < bytes.size();) {
    if (dest->free_in_buffer == 0 && !dest->empty_output_buffer(cinfo))
      failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
    const size_t n = std::min(dest->free_in_buffer, bytes.size() - sent);
    std::memcpy(dest->next_output_byte, bytes.data() + sent, n);
    dest->next_output_byte += n;
    dest->free_in_buffer -= n;
    sent += n;
  }
  // libjpeg stores a byte before it looks for room, so it must never find
  // the buffer full: a scan ending exactly at its end would have the next
  // marker written past it.
  if (dest->free_in_buffer == 0 && !dest->empty_output_buffer(cinfo))
    failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
  return TRUE;
}

void startEntropyPass(j_compress_ptr cinfo, boolean counting) {
  auto* w = static_cast<Writer*>(cinfo->client_data);
  if (w->outputPasses >= w->scanCodes->size()) failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
  w->startEntropyPass(cinfo, counting);
  if (counting) {
    // A scan without counted codes keeps libjpeg's own count.
    if (hasCountedCodes((*w->scanCodes)[w->outputPasses])) {
      cinfo->entropy->finish_pass = installCountedCodes;
      cinfo->coef->compress_data = skipRow;
    } else {
      cinfo->coef->compress_data = w->compressData;
    }
    return;
  }
  const size_t scan = w->outputPasses++;
  const bool coded = w->codedScans && scan < w->codedScans->size() && (*w->codedScans)[scan].coded;
  w->scanSent = false;
  cinfo->coef->compress_data = coded ? sendCodedScan : w->compressData;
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
bool write(Writer* w, const FrameDescription* frame, const ScanScript* script, bool internals) {
  w->cinfo.err = installErrorManager(w->err);
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(&w->cinfo);
  w->created = true;
  jpeg_compress_struct& ci = w->cinfo;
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

bool libjpegInternalsVerified() {
  // The headers' release is not enough: the library loaded may be another.
  return kBuiltForCheckedRelease && loadedLibjpegTurboRelease() == LIBJPEG_TURBO_VERSION_NUMBER;
}

Status writeJpeg(const CoefficientStore& store, const FrameDescription& frame,
                 const ScanScript& script, std::vector<uint8_t>& out) {
  out.clear();
  Writer w;
  w.out = &out;
  const bool internals = frame.allowLibjpegInternals && libjpegInternalsVerified();
  // The AC scans of a counted script code far faster here than in libjpeg,
  // which writes the rest of the file around them.
  std::vector<CodedScan> codedScans;
  if (internals && script.count > 0 && frame.progressiveCodes) {
    codeFirstAcScans(store, *frame.geometry, script, *frame.progressiveCodes, codedScans);
    w.codedScans = &codedScans;
  }
  for (int c = 0; c < frame.geometry->components; ++c) {
    w.stored[c].rows = reinterpret_cast<JBLOCKROW*>(const_cast<int16_t**>(store.rows(c)));
    w.arrays[c] = reinterpret_cast<jvirt_barray_ptr>(&w.stored[c]);
  }
  if (write(&w, &frame, &script, internals)) return Status::Ok;
  out.clear();
  return w.err.outOfMemory ? Status::OutOfMemory : Status::BadArgument;
}

}  // namespace vorlux::jpeg
