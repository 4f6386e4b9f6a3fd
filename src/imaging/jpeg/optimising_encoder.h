#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "block_masking.h"
#include "block_quantiser.h"
#include "coefficient_store.h"
#include "dc_levels.h"
#include "imaging/status.h"
#include "jpeg_file_writer.h"
#include "mcu_row_sampler.h"

namespace vorlux {
class ImagingContext;
}

namespace vorlux::jpeg {

struct EncodeRequest {
  PixelRows pixels;
  std::array<uint16_t, 64> lumaSteps{};    // natural order, 1..255
  std::array<uint16_t, 64> chromaSteps{};  // natural order, 1..255
  int lumaHSamp = 2;                       // luminance samples per chroma sample, 1 or 2 each way
  int lumaVSamp = 2;
  bool grayscale = false;
  std::span<const uint8_t> iccProfile;
};

struct EncoderOptions {
  // Whose threads run the work, and how many; null: one per core.
  const ImagingContext* context = nullptr;
  bool optimiseQuantisation = true;  // false: every coefficient rounded to the nearest step
  bool tryProgressive = true;        // keep a progressive script when it is smaller
  bool optimiseDc = true;            // with optimised levels: luma DC levels chosen along the scan
  // Tuned on the photographs (the design notes give the figures); chroma
  // errors show less, so chroma trades more of them for bytes. Strong
  // masking on a small base lambda: flat blocks keep their detail, busy
  // ones, where errors hide, give up the bytes. Flat blocks' DC levels stay
  // nearer their values. Luma's errors weigh a little less where its steps
  // are coarse, the frequencies the eye resolves worst. Chroma's texture
  // does not mask: a busy chroma block is mostly a colour edge, where its
  // errors show most.
  RateDistortionTuning lumaTuning{0.008f, 0.2f, 0.8f, 200, 0.7f, 20};
  RateDistortionTuning chromaTuning{0.015f, 0, 0, 200};
  // Cr's lambda against Cb's: red-green errors show more than blue-yellow
  // ones, to the eye and to both perceptual metrics.
  float redChromaLambda = 0.4f;
  // Each luma block's lambda also from the activity of its surroundings in
  // perceptual lightness (adaptive quantisation; the decoder sees the same
  // tables), gently: stronger, it lost on butteraugli and luma PSNR.
  // Chroma blocks keep their own.
  MaskingTuning masking{0.4f, 4};
  // Least-squares chroma halving (see McuRowSampler) is off: it did not pay
  // on the photographs without a rate-aware choice of where to use it.
  ChromaHalving chromaHalving = ChromaHalving::Average;
  // With optimised levels, luma runs of pure white overshoot smoothly past
  // it (see clipped_deringing.h): less ringing at the hard edges of text and
  // graphics on white.
  bool deringClipped = true;
  std::stop_token stop;  // polled between rows of blocks; a stop ends the encode as Cancelled
};

// Rows a picture of the request's size decodes into: B,G,R, `stride` bytes
// apart.
struct DecodeTarget {
  uint8_t* top = nullptr;
  int64_t stride = 0;
};

struct EncodedJpeg {
  std::vector<uint8_t> file;  // the smaller of the baseline and the progressive file
  std::vector<uint8_t>
      baselineCopy;  // the same coefficients in one scan, when `file` is progressive
  bool progressive = false;
  ScanScript script;  // the scans of `file` when it is progressive
  // A baseline JPEG decoding to exactly the pixels of `file`, cheap to decode.
  std::span<const uint8_t> baseline() const { return progressive ? baselineCopy : file; }
  bool decoded = false;  // the encode's target holds the pixels `file` decodes to
};

// The rate-distortion optimising JPEG encoder. Quantisation runs on several
// threads; the bytes never depend on how many. Keeps its working memory
// between pictures; one encode at a time per object.
class OptimisingEncoder {
 public:
  // With a `decoded` target, the encoder also makes the pixels the file
  // decodes to (exactly what libjpeg-turbo makes of it) from the final
  // coefficients, on the threads that write the files, and sets
  // out.decoded; where this libjpeg-turbo release does not allow that, the
  // target is left alone. Throws std::bad_alloc; the entry point above turns
  // it into a Status.
  Status encode(const EncodeRequest& request, const EncoderOptions& options, EncodedJpeg& out,
                DecodeTarget decoded = {});

 private:
  class Run;  // one encode's stages

  CoefficientStore store_;
  std::vector<DcInput> dcInputs_;
  std::vector<int16_t> dcLevels_[3];  // each block's DC level, [row * blocksAcross + column]
  LumaDcChooser dcChooser_;
  std::vector<ScanCodes> scanCodes_;
  std::vector<uint8_t> progressiveFile_;
};

}  // namespace vorlux::jpeg
