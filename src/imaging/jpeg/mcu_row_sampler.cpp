/*
 * Converts the pixel rows under one MCU row to full-resolution luma and chroma, then reduces the
 * chroma to its sampling. Luma is served straight from the full-resolution buffer, chroma from
 * separate planes, and the next call to sample overwrites both. The constructor sizes the buffers
 * once, with extra rows and columns only where the least-squares halving reads past the block
 * area. Rows may be sampled in any order, but going down one at a time lets the overlap be reused.
 * The picture must be at least one pixel wide and high, since edge pixels are repeated.
 */
#include "mcu_row_sampler.h"

#include <algorithm>
#include <cstddef>

#include "chroma_halving.h"
#include "imaging/instruction_set.h"

namespace vorlux::jpeg {
namespace {

// B,G,R bytes to centred luma and chroma, JFIF's full-range equations.
[[gnu::always_inline]] inline void convertRowBody(const uint8_t* __restrict px, int width,
                                                  float* __restrict y, float* __restrict cb,
                                                  float* __restrict cr) {
  for (int x = 0; x < width; ++x) {
    const float b = px[3 * x], g = px[3 * x + 1], r = px[3 * x + 2];
    // Only luma is shifted: each chroma row of weights sums to zero, so it is centred already.
    // White (255, 255, 255) gives about 127, 0, 0.
    y[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
    cb[x] = -0.168735892f * r - 0.331264108f * g + 0.5f * b;
    cr[x] = 0.5f * r - 0.418687589f * g - 0.081312411f * b;
  }
}

using ConvertRow = void (*)(const uint8_t*, int, float*, float*, float*);

void convertRowPlain(const uint8_t* px, int width, float* y, float* cb, float* cr) {
  convertRowBody(px, width, y, cb, cr);
}

// The byte de-interleaving vectorises only with AVX2's shuffles. No fused
// multiply-adds, so both builds give the same bits.
VORLUX_TARGET_AVX2 void convertRowAvx2(const uint8_t* px, int width, float* y, float* cb,
                                       float* cr) {
  convertRowBody(px, width, y, cb, cr);
}

}  // namespace

McuRowSampler::McuRowSampler(const PixelRows& source, const PictureGeometry& geometry,
                             InstructionSet instructionSet, ChromaHalving halving)
    : source_(source),
      geometry_(geometry),
      halving_(halving),
      convertRow_(
          builtFor<ConvertRow>(instructionSet, convertRowPlain, convertRowAvx2, convertRowAvx2)) {
  // With 7 MCUs across and a maxHSamp of 2 this is 112; a chroma component with hSamp 1 then gets
  // a plane 56 wide.
  fullWidth_ = geometry.mcusAcross * 8 * geometry.maxHSamp;
  const int fullRows = 8 * geometry.maxVSamp;
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentGeometry& cg = geometry.component[c];
    planeWidth_[c] = fullWidth_ / geometry.maxHSamp * cg.hSamp;
    if (c > 0) planes_[c].resize(size_t(planeWidth_[c]) * size_t(8 * cg.vSamp));
    if (halving == ChromaHalving::Average || c == 0) continue;
    // One component halved in a direction is enough to set the reach for both, so they share one
    // row layout.
    if (cg.vSamp < geometry.maxVSamp) halo_ = kHalvingReach;
    if (cg.hSamp < geometry.maxHSamp) margin_ = kHalvingReach;
  }
  // When averaging, the margin stays 0 and this equals fullWidth_, which the averaging loop relies
  // on when it steps through chroma rows by fullWidth_.
  rowLength_ = fullWidth_ + 2 * margin_;
  full_[0].resize(size_t(fullWidth_) * size_t(fullRows + 2 * halo_));
  for (int c = 1; c < geometry.components; ++c) {
    full_[c].resize(size_t(rowLength_) * size_t(fullRows + 2 * halo_));
    halved_[c].resize(size_t(rowLength_) * size_t(8 * geometry.component[c].vSamp));
  }
}

void McuRowSampler::sample(int mcuRow) {
  const int fullRows = 8 * geometry_.maxVSamp;
  const int y0 = mcuRow * fullRows;
  const bool gray = geometry_.components == 1;
  // Rows -halo .. fullRows + halo - 1 of the MCU row, chroma with margins.
  // The last 2 * halo rows of the MCU row above are this one's first: a
  // thread's consecutive rows convert each pixel row once.
  int firstNew = -halo_;
  // lastRow_ starts at -2 so that MCU row 0 is not taken for a successor, which -1 would make it.
  // With 16 full rows, buffer rows from 16 on move to the front, and conversion resumes at r =
  // halo_, which is buffer row 2 * halo_. The copy runs forward to a lower address, so overlapping
  // ranges do no harm.
  if (halo_ > 0 && mcuRow == lastRow_ + 1) {
    firstNew = halo_;
    for (int c = 0; c < geometry_.components; ++c) {
      const size_t length = size_t(c == 0 ? fullWidth_ : rowLength_);
      std::copy(full_[c].begin() + std::ptrdiff_t(size_t(fullRows) * length), full_[c].end(),
                full_[c].begin());
    }
  }
  lastRow_ = mcuRow;
  for (int r = firstNew; r < fullRows + halo_; ++r) {
    // Halo rows above the picture repeat row 0, and those below repeat the last: at height 20, the
    // second 16-row MCU row reads rows 16 to 19, then 19 again.
    const int y = std::clamp(y0 + r, 0, source_.height - 1);
    const uint8_t* px = source_.top + int64_t(y) * source_.stride;
    float* yRow = full_[0].data() + size_t(r + halo_) * size_t(fullWidth_);
    if (gray) {
      for (int x = 0; x < source_.width; ++x) {
        const float b = px[3 * x], g = px[3 * x + 1], rr = px[3 * x + 2];
        yRow[x] = 0.299f * rr + 0.587f * g + 0.114f * b - 128.0f;
      }
      std::fill(yRow + source_.width, yRow + fullWidth_, yRow[source_.width - 1]);
      continue;
    }
    const size_t at = size_t(r + halo_) * size_t(rowLength_) + size_t(margin_);
    float* cbRow = full_[1].data() + at;
    float* crRow = full_[2].data() + at;
    convertRow_(px, source_.width, yRow, cbRow, crRow);
    std::fill(yRow + source_.width, yRow + fullWidth_, yRow[source_.width - 1]);
    // Both ends are filled because the filter across reads margin_ samples beyond the padded width
    // on either side.
    for (float* row : {cbRow, crRow}) {
      std::fill(row - margin_, row, row[0]);
      std::fill(row + source_.width, row + fullWidth_ + margin_, row[source_.width - 1]);
    }
  }

  for (int c = 1; c < geometry_.components; ++c) {
    const ComponentGeometry& cg = geometry_.component[c];
    // A factor below the maximum is treated as exactly half of it; no other ratio is handled.
    const bool halveH = cg.hSamp < geometry_.maxHSamp, halveV = cg.vSamp < geometry_.maxVSamp;
    const int rows = 8 * cg.vSamp, w = planeWidth_[c];
    if (halving_ == ChromaHalving::Average) {
      for (int r = 0; r < rows; ++r) {
        float* out = planes_[c].data() + size_t(r) * size_t(w);
        const float* in0 = full_[c].data() + size_t(r * (halveV ? 2 : 1)) * size_t(fullWidth_);
        // Pointing both at one row lets the same formulas serve: halved across only, (a + b + a +
        // b) / 4 is the pair's mean, and with no halving (a + a) / 2 gives the sample back.
        const float* in1 = in0 + (halveV ? fullWidth_ : 0);  // itself when not halved
        if (halveH) {
          for (int x = 0; x < w; ++x)
            out[x] = (in0[2 * x] + in0[2 * x + 1] + in1[2 * x] + in1[2 * x + 1]) * 0.25f;
        } else {
          for (int x = 0; x < w; ++x) out[x] = (in0[x] + in1[x]) * 0.5f;
        }
      }
      continue;
    }
    const float* first = full_[c].data() + size_t(halo_) * size_t(rowLength_);
    if (halveV) {
      // Down comes before across, over the whole row length, so that the halved rows keep the
      // margins halveAcross reads. `first` lies past the upper halo, which leaves those rows in
      // reach above it.
      halveDown(first, rowLength_, rowLength_, rows, halved_[c].data(), rowLength_);
      first = halved_[c].data();
    }
    for (int r = 0; r < rows; ++r) {
      const float* in = first + size_t(r) * size_t(rowLength_) + size_t(margin_);
      float* out = planes_[c].data() + size_t(r) * size_t(w);
      if (halveH)
        halveAcross(in, w, out);
      else
        std::copy(in, in + w, out);
      // Halving overshoots at edges; the decoder clamps to the sample range.
      if (halveH || halveV)
        for (int x = 0; x < w; ++x) out[x] = std::clamp(out[x], -128.0f, 127.5f);
    }
  }
}

}  // namespace vorlux::jpeg
