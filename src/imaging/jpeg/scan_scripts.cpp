#include "scan_scripts.h"

namespace vorlux::jpeg {
namespace {

// Spectral selection only: with optimised levels most high bands are empty,
// and one pass per band keeps the end-of-band runs long. (A refinement of the
// lowest luma band by successive approximation lost to this script on every
// photo and factor of the size-against-quality sweep.)
constexpr jpeg_scan_info kColourBands[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 2, 0, 0},  {1, {0, 0, 0, 0}, 3, 9, 0, 0},
    {1, {2, 0, 0, 0}, 1, 63, 0, 0}, {1, {1, 0, 0, 0}, 1, 63, 0, 0}, {1, {0, 0, 0, 0}, 10, 63, 0, 0},
};
// The same with each chroma component's lowest two AC coefficients in a scan
// of their own: where chroma is smooth, the rest of its bands are mostly
// empty and code as long end-of-band runs.
constexpr jpeg_scan_info kColourSplitChromaBands[] = {
    {3, {0, 1, 2, 0}, 0, 0, 0, 0},  {1, {0, 0, 0, 0}, 1, 2, 0, 0},   {1, {0, 0, 0, 0}, 3, 9, 0, 0},
    {1, {2, 0, 0, 0}, 1, 2, 0, 0},  {1, {2, 0, 0, 0}, 3, 63, 0, 0},  {1, {1, 0, 0, 0}, 1, 2, 0, 0},
    {1, {1, 0, 0, 0}, 3, 63, 0, 0}, {1, {0, 0, 0, 0}, 10, 63, 0, 0},
};
constexpr jpeg_scan_info kGrayBands[] = {
    {1, {0, 0, 0, 0}, 0, 0, 0, 0},
    {1, {0, 0, 0, 0}, 1, 2, 0, 0},
    {1, {0, 0, 0, 0}, 3, 9, 0, 0},
    {1, {0, 0, 0, 0}, 10, 63, 0, 0},
};

template <size_t N>
constexpr ScanScript scriptOf(const jpeg_scan_info (&scans)[N]) {
  return {scans, static_cast<int>(N)};
}

constexpr ScanScript kColourScripts[] = {scriptOf(kColourBands), scriptOf(kColourSplitChromaBands)};
constexpr ScanScript kGrayScripts[] = {scriptOf(kGrayBands)};

}  // namespace

ScanScript progressiveScript(bool grayscale) { return progressiveScripts(grayscale)[0]; }

std::span<const ScanScript> progressiveScripts(bool grayscale) {
  if (grayscale) return kGrayScripts;
  return kColourScripts;
}

}  // namespace vorlux::jpeg
