#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "coefficient_store.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// One block's DC coefficient before rounding, in quantisation steps, and the
// lambda its block was quantised with.
struct DcInput {
  float value = 0;
  float lambda = 0;
};

// Chooses the luma DC levels of a frame along the chain the scans code them
// in (each the step below or above its value), minimising squared error *
// `weight` + lambda * the bits of the differences between neighbours. The
// bits are priced first by the standard table, then by the code of the first
// choice; the levels are kept only when their differences, each set under
// its own optimal code, take fewer bits than those of the rounded levels.
// `inputs` holds every luma block, [row * blocksAcross + column].
class LumaDcChooser {
 public:
  // `levels` holds the rounded luma DC levels, laid out as `inputs`; the
  // chosen ones replace them there. The store is not touched, so other
  // threads may read its blocks meanwhile.
  void choose(std::span<int16_t> levels, const PictureGeometry& geometry,
              std::span<const DcInput> inputs, float weight);
  // Writes the levels the last choice changed into the store's blocks.
  void apply(CoefficientStore& store, const PictureGeometry& geometry,
             std::span<const int16_t> levels) const;

 private:
  // Per block of the chain, in coding order:
  std::vector<uint32_t> order_;  // its index in `inputs`
  std::vector<DcInput> chain_;
  std::vector<int16_t> below_;    // the step below its value
  std::vector<int16_t> rounded_;  // its rounded level
  std::vector<uint8_t> back_;     // bit j: the predecessor's candidate on the best way to j
  std::vector<int16_t> levels_;
  std::vector<uint32_t> changed_;  // indices in `inputs` whose level changed
};

}  // namespace vorlux::jpeg
