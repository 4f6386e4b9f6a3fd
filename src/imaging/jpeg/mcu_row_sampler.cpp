#include "mcu_row_sampler.h"

#include <algorithm>

namespace vorlux::jpeg {
namespace {

// B,G,R bytes to centred luma and chroma, JFIF's full-range equations.
[[gnu::always_inline]] inline void convertRowBody(const uint8_t* __restrict px, int width,
                                                  float* __restrict y, float* __restrict cb,
                                                  float* __restrict cr) {
  for (int x = 0; x < width; ++x) {
    const float b = px[3 * x], g = px[3 * x + 1], r = px[3 * x + 2];
    y[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
    cb[x] = -0.168735892f * r - 0.331264108f * g + 0.5f * b;
    cr[x] = 0.5f * r - 0.418687589f * g - 0.081312411f * b;
  }
}

using ConvertRow = void (*)(const uint8_t*, int, float*, float*, float*);

void convertRowPlain(const uint8_t* px, int width, float* y, float* cb, float* cr) {
  convertRowBody(px, width, y, cb, cr);
}

#if defined(__x86_64__)
// The byte de-interleaving vectorises only with AVX2's shuffles. No fused
// multiply-adds, so both versions give the same bits.
__attribute__((target("avx2"))) void convertRowAvx2(const uint8_t* px, int width, float* y,
                                                    float* cb, float* cr) {
  convertRowBody(px, width, y, cb, cr);
}
#endif

// Chosen once, by a plain run-time test (an ifunc resolver would run before
// the sanitizers' runtimes are ready).
ConvertRow chooseConvertRow() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return convertRowAvx2;
#endif
  return convertRowPlain;
}

}  // namespace

McuRowSampler::McuRowSampler(const PixelSource& source, const PictureGeometry& geometry)
    : source_(source), geometry_(geometry) {
  fullWidth_ = geometry.mcusAcross * 8 * geometry.maxHSamp;
  const int fullRows = 8 * geometry.maxVSamp;
  for (int c = 0; c < geometry.components; ++c) {
    full_[c].resize(size_t(fullWidth_) * size_t(fullRows));
    const ComponentGeometry& cg = geometry.component[c];
    planeWidth_[c] = fullWidth_ / geometry.maxHSamp * cg.hSamp;
    planes_[c].resize(size_t(planeWidth_[c]) * size_t(8 * cg.vSamp));
  }
}

void McuRowSampler::sample(int mcuRow) {
  const int fullRows = 8 * geometry_.maxVSamp;
  const int y0 = mcuRow * fullRows;
  const bool gray = geometry_.components == 1;
  for (int r = 0; r < fullRows; ++r) {
    const int y = std::min(y0 + r, source_.height - 1);
    const uint8_t* px = source_.top + int64_t(y) * source_.stride;
    float* yRow = full_[0].data() + size_t(r) * size_t(fullWidth_);
    float* cbRow = gray ? nullptr : full_[1].data() + size_t(r) * size_t(fullWidth_);
    float* crRow = gray ? nullptr : full_[2].data() + size_t(r) * size_t(fullWidth_);
    if (gray) {
      for (int x = 0; x < source_.width; ++x) {
        const float b = px[3 * x], g = px[3 * x + 1], rr = px[3 * x + 2];
        yRow[x] = 0.299f * rr + 0.587f * g + 0.114f * b - 128.0f;
      }
    } else {
      static const ConvertRow convertRow = chooseConvertRow();
      convertRow(px, source_.width, yRow, cbRow, crRow);
    }
    for (int c = 0; c < geometry_.components; ++c) {
      float* row = full_[c].data() + size_t(r) * size_t(fullWidth_);
      std::fill(row + source_.width, row + fullWidth_, row[source_.width - 1]);
    }
  }

  for (int c = 0; c < geometry_.components; ++c) {
    const ComponentGeometry& cg = geometry_.component[c];
    const int hStep = geometry_.maxHSamp / cg.hSamp, vStep = geometry_.maxVSamp / cg.vSamp;
    if (hStep == 1 && vStep == 1) {
      planes_[c].swap(full_[c]);  // same size: full resolution
      continue;
    }
    const int w = planeWidth_[c];
    for (int r = 0; r < 8 * cg.vSamp; ++r) {
      float* out = planes_[c].data() + size_t(r) * size_t(w);
      const float* in0 = full_[c].data() + size_t(r * vStep) * size_t(fullWidth_);
      const float* in1 = in0 + (vStep == 2 ? fullWidth_ : 0);  // itself when not halved
      if (hStep == 2) {
        for (int x = 0; x < w; ++x)
          out[x] = (in0[2 * x] + in0[2 * x + 1] + in1[2 * x] + in1[2 * x + 1]) * 0.25f;
      } else {
        for (int x = 0; x < w; ++x) out[x] = (in0[x] + in1[x]) * 0.5f;
      }
    }
  }
}

}  // namespace vorlux::jpeg
