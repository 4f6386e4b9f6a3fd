#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on

#include "coefficient_store.h"
#include "huffman_code_lengths.h"
#include "imaging/status.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// Huffman codes of a one-scan file, luma (0) and chroma (1).
struct BaselineCodes {
  HuffmanTable dc[2];
  HuffmanTable ac[2];
};

// Huffman codes of one scan of a progressive script: the DC or AC tables of
// slot 0 (luma) and 1 (chroma) that it uses.
struct ScanCodes {
  bool dc = false;
  bool uses[2] = {};
  HuffmanTable table[2];
};

// What the frame header says besides the coefficients.
struct FrameDescription {
  const PictureGeometry* geometry = nullptr;
  std::array<uint16_t, 64> lumaSteps{};    // natural order
  std::array<uint16_t, 64> chromaSteps{};  // natural order
  std::span<const uint8_t> iccProfile;     // empty: none written
  // Optimal codes already counted, which spare libjpeg its counting pass:
  // for the one-scan file, and for each scan of a progressive script. Null:
  // libjpeg counts.
  const BaselineCodes* baselineCodes = nullptr;
  const std::vector<ScanCodes>* progressiveCodes = nullptr;
  // Spare libjpeg its copy of the coefficients and its counting passes
  // through its internal hooks, where the libjpeg-turbo release is the one
  // they were checked against; otherwise libjpeg copies and counts (slower,
  // the same bytes).
  bool allowLibjpegInternals = true;
};

// Whether the libjpeg-turbo this program was built with and the one it runs
// on are both the release the hooks were checked against.
bool libjpegInternalsVerified();

// A progressive scan script; no scans means one baseline scan.
struct ScanScript {
  const jpeg_scan_info* scans = nullptr;
  int count = 0;
};

// Writes the stored coefficients as a JPEG file into `out` (its capacity
// reused) through libjpeg, Huffman tables optimised for them.
Status writeJpeg(const CoefficientStore& store, const FrameDescription& frame,
                 const ScanScript& script, std::vector<uint8_t>& out);

}  // namespace vorlux::jpeg
