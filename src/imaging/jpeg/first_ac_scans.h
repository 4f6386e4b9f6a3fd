#pragma once
#include <cstdint>
#include <vector>

#include "coefficient_store.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// The entropy-coded data of one scan, when coded outside libjpeg.
struct CodedScan {
  bool coded = false;
  std::vector<uint8_t> bytes;
};

// Codes each first AC scan of `script` without successive approximation
// (one component, Ah = Al = 0) with its counted codes in `codes`, byte for
// byte as libjpeg's progressive encoder would: the same symbols (end-of-band
// runs carried from block to block, sent at the longest 0x7FFF), the same
// byte stuffing and final padding. One walk over a component's blocks codes
// all of its scans. `out` gets one entry per scan; other scans stay
// uncoded, and so does every scan when a coefficient is beyond what a JPEG
// file may hold, which libjpeg then refuses. Throws std::bad_alloc.
void codeFirstAcScans(const CoefficientStore& store, const PictureGeometry& geometry,
                      const ScanScript& script, const std::vector<ScanCodes>& codes,
                      std::vector<CodedScan>& out);

}  // namespace vorlux::jpeg
