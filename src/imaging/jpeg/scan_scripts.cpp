#include "scan_scripts.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace vorlux::jpeg {
namespace {

// Spectral selection only: with optimised levels most high bands are empty,
// and one pass per band keeps the end-of-band runs long.
constexpr jpeg_scan_info kColourBands[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 2, 0, 0},  {1, {0, 0, 0, 0}, 3, 9, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0}, {1, {1, 0, 0, 0}, 1, 63, 0, 0}, {1, {0, 0, 0, 0}, 10, 63, 0, 0},
};
constexpr jpeg_scan_info kGrayBands[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 2, 0, 0},
    {1, {0, 0, 0, 0}, 3, 9, 0, 0},
    {1, {0, 0, 0, 0}, 10, 63, 0, 0},
};

// Spectral selection with a successive-approximation refinement of the
// lowest luma band.
constexpr jpeg_scan_info kColourRefined[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 5, 0, 1},  {1, {2, 0, 0, 0}, 1, 63, 0, 0},
    {1, {1, 0, 0, 0}, 1, 63, 0, 0}, {1, {0, 0, 0, 0}, 6, 63, 0, 0}, {1, {0, 0, 0, 0}, 1, 5, 1, 0},
};
constexpr jpeg_scan_info kGrayRefined[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 5, 0, 1},
    {1, {0, 0, 0, 0}, 6, 63, 0, 0},
    {1, {0, 0, 0, 0}, 1, 5, 1, 0},
};

template <size_t N>
ScanScript scriptOf(const jpeg_scan_info (&scans)[N]) {
  return {scans, static_cast<int>(N)};
}

}  // namespace

int progressiveScriptCount() { return 2; }

ScanScript progressiveScript(int index, bool grayscale) {
  if (index == 0) return grayscale ? scriptOf(kGrayBands) : scriptOf(kColourBands);
  return grayscale ? scriptOf(kGrayRefined) : scriptOf(kColourRefined);
}

}  // namespace vorlux::jpeg
