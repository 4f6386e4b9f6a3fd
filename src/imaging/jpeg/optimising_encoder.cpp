#include "optimising_encoder.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "ac_rate_model.h"
#include "baseline_codes.h"
#include "clipped_deringing.h"
#include "dc_levels.h"
#include "forward_dct.h"
#include "imaging/imaging_context.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"
#include "progressive_codes.h"
#include "scan_scripts.h"
#include "stored_decode.h"

namespace vorlux::jpeg {
namespace {

enum class Quantisation { Plain, Optimal };

// Symbol counts of the luma (0) and chroma (1) AC tables: as the one-scan
// file codes them, or band by band as the progressive file would.
struct AcCounts {
  SymbolCounts table[2]{};
  AcBandCounts bands[2];
  void add(const AcCounts& other) {
    for (int t = 0; t < 2; ++t) {
      for (size_t s = 0; s < 256; ++s) table[t][s] += other.table[t][s];
      bands[t].add(other.bands[t]);
    }
  }
};

// One pass over MCU rows first, first + step, ...: samples, transforms and
// quantises every block, counting the AC symbols; stores the blocks when
// `store` is given.
struct Pass {
  const PixelSource* pixels;
  const PictureGeometry* geometry;
  const BlockQuantiser* quantiser[2];
  const AcRateModel* rate[2];
  Quantisation quantisation;
  DcInput* lumaDc;       // when given, each luma block's DC input, [row * blocksAcross + column]
  int16_t* dcLevels[3];  // when given, each block's DC level, laid out the same
  int rowStep;
  CoefficientStore* store;
  std::stop_token stop;
  MaskingTuning masking{};
  ChromaHalving chromaHalving = ChromaHalving::Average;
  float deringDcStep = 0;             // luma's DC step when deringing clipped runs, else 0
  const AcBands* countBands[2] = {};  // per table: count these bands too
};

// Returns false when stopped.
bool runSlice(const Pass& pass, int firstSlot, int endSlot, AcCounts& counts) {
  const PictureGeometry& g = *pass.geometry;
  McuRowSampler sampler(*pass.pixels, g, pass.chromaHalving);
  BlockMasking masking(g,
                       pass.quantisation == Quantisation::Plain ? MaskingTuning{} : pass.masking);
  const bool dering = pass.deringDcStep > 0 && pass.quantisation == Quantisation::Optimal;
  std::optional<AcBandCounter> counters[3];
  for (int c = 0; c < g.components; ++c) {
    const int table = c == 0 ? 0 : 1;
    if (pass.countBands[table]) counters[c].emplace(*pass.countBands[table], counts.bands[table]);
  }
  alignas(32) float samples[64];
  alignas(32) float deringedSamples[64];
  int16_t scratch[64];
  for (int slot = firstSlot; slot < endSlot; ++slot) {
    if (pass.stop.stop_requested()) return false;
    const int mcuRow = slot * pass.rowStep;
    sampler.sample(mcuRow);
    if (masking.enabled()) masking.measure(sampler.plane(0), sampler.planeWidth(0));
    for (int c = 0; c < g.components; ++c) {
      const ComponentGeometry& cg = g.component[c];
      const int table = c == 0 ? 0 : 1;
      const int width = sampler.planeWidth(c);
      for (int br = 0; br < cg.vSamp; ++br) {
        const int blockRow = mcuRow * cg.vSamp + br;
        if (blockRow >= cg.blocksDown) break;
        for (int bx = 0; bx < cg.blocksAcross; ++bx) {
          const size_t at = size_t(blockRow) * size_t(cg.blocksAcross) + size_t(bx);
          const float* src = sampler.plane(c) + size_t(br) * 8 * size_t(width) + size_t(bx) * 8;
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
              samples[8 * y + x] = src[size_t(y) * size_t(width) + size_t(x)];
          const bool deringed =
              c == 0 && dering && deringClipped(samples, deringedSamples, pass.deringDcStep);
          if (deringed) forwardDct(deringedSamples);
          forwardDct(samples);
          int16_t* out = pass.store ? pass.store->block(c, blockRow, bx) : scratch;
          const BlockQuantiser& quantiser = *pass.quantiser[table];
          if (pass.quantisation == Quantisation::Plain) {
            quantiser.quantisePlain(samples, out);
          } else {
            DcInput* dc = c == 0 && pass.lumaDc ? pass.lumaDc + at : nullptr;
            const float lambdaScale = c == 0 && masking.enabled() ? masking.factor(br, bx) : 1.0f;
            const AcRateModel& rate = *pass.rate[table];
            quantiser.quantiseOptimal(deringed ? deringedSamples : samples, rate, out, dc,
                                      lambdaScale);
            // A deringed block must not cost more than plain rounding of the
            // block as it was, so no file grows past plain quantisation's.
            if (deringed) {
              int16_t plain[64];
              quantiser.quantisePlain(samples, plain);
              if (rate.blockBits(out) > rate.blockBits(plain))
                quantiser.quantiseOptimal(samples, rate, out, dc, lambdaScale);
            }
          }
          countAcSymbols(out, counts.table[table]);
          if (counters[c]) counters[c]->add(out);
          if (pass.dcLevels[c]) pass.dcLevels[c][at] = out[0];
        }
      }
      // Runs end with the slot, so counts do not depend on how slots are shared out.
      if (counters[c]) counters[c]->flush();
    }
  }
  return true;
}

bool runPass(const ImagingContext& context, const Pass& pass, AcCounts& total) {
  const int threads = int(context.threads());
  const int slots = (pass.geometry->mcuRows + pass.rowStep - 1) / pass.rowStep;
  std::vector<AcCounts> counts(static_cast<size_t>(threads));
  std::vector<char> ok(counts.size(), 0);
  context.runSlices(slots, threads, [&](int begin, int end, int part) {
    ok[size_t(part)] = runSlice(pass, begin, end, counts[size_t(part)]);
  });
  const int used = std::clamp(threads, 1, std::max(1, slots));
  for (int p = 0; p < used; ++p) {
    if (!ok[size_t(p)]) return false;
    total.add(counts[size_t(p)]);
  }
  return true;
}

// Whether a sample's counts promise a smaller file in `bands` than in one
// scan; `scale` is the picture's blocks per sampled block. Only the AC
// scans differ much: the DC is the same symbols in both.
bool progressiveLooksSmaller(const AcCounts& counts, const AcBands (&bands)[2], int components,
                             double scale) {
  double oneScan = 0, progressive = 0;
  const auto add = [scale](double& bytes, const SymbolCounts& symbols, int scans) {
    const AcScanSize size = acScanSize(symbols);
    bytes += double(size.bits) * scale / 8 + double(size.fixedBytes * uint64_t(scans));
  };
  for (int t = 0; t < std::min(components, 2); ++t) {
    const int scans = t == 0 ? 1 : components - 1;  // chroma: one scan per component
    add(oneScan, counts.table[t], 1);
    for (size_t b = 0; b < size_t(bands[t].count); ++b)
      add(progressive, counts.bands[t].symbols[b], scans);
  }
  return progressive < oneScan;
}

bool validSampling(int s) { return s == 1 || s == 2; }

}  // namespace

Status OptimisingEncoder::encode(const EncodeRequest& request, const EncoderOptions& options,
                                 EncodedJpeg& out, DecodeTarget decoded) {
  out.decoded = false;
  const PixelSource& px = request.pixels;
  if (!px.top || px.width < 1 || px.height < 1 || px.width > 65500 || px.height > 65500 ||
      px.stride < int64_t(px.width) * 3 || !validSampling(request.lumaHSamp) ||
      !validSampling(request.lumaVSamp))
    return Status::BadArgument;
  for (int k = 0; k < 64; ++k)
    if (request.lumaSteps[size_t(k)] < 1 || request.lumaSteps[size_t(k)] > 255 ||
        request.chromaSteps[size_t(k)] < 1 || request.chromaSteps[size_t(k)] > 255)
      return Status::BadArgument;

  const PictureGeometry geometry = PictureGeometry::make(px.width, px.height, request.grayscale,
                                                         request.lumaHSamp, request.lumaVSamp);
  store_.reshape(geometry);
  std::optional<ImagingContext> ownThreads;  // only without the caller's
  const ImagingContext& context = options.context ? *options.context : ownThreads.emplace();
  const int threads = int(context.threads());
  const BlockQuantiser luma(request.lumaSteps, options.lumaTuning);
  const BlockQuantiser chroma(request.chromaSteps, options.chromaTuning);

  Pass pass{&px,
            &geometry,
            {&luma, &chroma},
            {nullptr, nullptr},
            Quantisation::Plain,
            nullptr,
            {nullptr, nullptr, nullptr},
            1,
            &store_,
            options.stop};
  pass.masking = options.masking;
  pass.chromaHalving = options.chromaHalving;
  if (options.deringClipped) pass.deringDcStep = float(request.lumaSteps[0]);
  // When a progressive file may be written (most pictures take it), levels
  // are priced band by band as its scans code them. Chroma is priced as
  // the script that splits its bands sends it: pricing it as one band gave
  // slightly larger files for the same quality on every photo tried.
  const std::span<const ScanScript> scripts = progressiveScripts(request.grayscale);
  const AcBands bands[2] = {AcBands::ofScript(scripts.front(), 0),
                            AcBands::ofScript(scripts.back(), 1)};
  AcRateModel models[2];
  if (options.optimiseQuantisation) {
    if (options.tryProgressive) pass.countBands[0] = &bands[0], pass.countBands[1] = &bands[1];
    // Code lengths from a sample of about 8 MCU rows: first of plain
    // rounding, then of optimal levels under those lengths; the full pass
    // uses the second. (Sampling every fourth row instead changed the
    // BD-rate of the photos by under 0.1 % and cost far more time.)
    pass.rowStep = std::max(1, geometry.mcuRows / 8);
    pass.store = nullptr;
    for (int round = 0; round < 2; ++round) {
      AcCounts counts;
      if (!runPass(context, pass, counts)) return Status::Cancelled;
      // Small pictures, or ones whose blocks are full to the end, often code
      // smaller in one scan; their levels are then priced as one scan.
      const int sampled = (geometry.mcuRows + pass.rowStep - 1) / pass.rowStep;
      if (round == 0 && pass.countBands[0] &&
          !progressiveLooksSmaller(counts, bands, geometry.components,
                                   double(geometry.mcuRows) / double(sampled)))
        pass.countBands[0] = pass.countBands[1] = nullptr;
      for (int t = 0; t < 2; ++t)
        models[t] = pass.countBands[t] ? AcRateModel::fromCounts(bands[t], counts.bands[t])
                                       : AcRateModel::fromCounts(counts.table[t]);
      pass.rate[0] = &models[0];
      pass.rate[1] = &models[1];
      pass.quantisation = Quantisation::Optimal;
    }
    pass.rowStep = 1;
    pass.store = &store_;
    pass.countBands[0] = pass.countBands[1] = nullptr;  // the one-scan file's codes
    if (options.optimiseDc) {
      const ComponentGeometry& lumaGeometry = geometry.component[0];
      dcInputs_.resize(size_t(lumaGeometry.blocksAcross) * size_t(lumaGeometry.blocksDown));
      pass.lumaDc = dcInputs_.data();
    }
  }
  // The DC levels again, side by side: counting them then reads a few
  // bytes per block instead of one cache line.
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentGeometry& cg = geometry.component[c];
    dcLevels_[c].resize(size_t(cg.blocksAcross) * size_t(cg.blocksDown));
    pass.dcLevels[c] = dcLevels_[c].data();
  }
  AcCounts counts;
  if (!runPass(context, pass, counts)) return Status::Cancelled;
  if (options.stop.stop_requested()) return Status::Cancelled;
  // Two lanes, one per core: first the luma DC levels and their counts on
  // one, the progressive file's AC codes (which no DC level changes) and
  // the chroma DC counts on the other.
  // Each candidate script is counted; the one that codes smallest is written.
  ScanScript script = scripts[0];
  const int lanes = options.tryProgressive ? 2 : 1;
  ComponentDcCounts dcCounts[3];
  bool progressiveCounted = false;
  context.runSlices(lanes, std::min(lanes, threads), [&](int begin, int end, int) {
    for (int lane = begin; lane < end; ++lane) {
      if (lane == 0) {
        // Chroma DC stays rounded: its savings are small and cost colour in flat areas.
        if (pass.lumaDc) dcChooser_.choose(dcLevels_[0], geometry, dcInputs_, luma.dcWeight());
        dcCounts[0] = countComponentDc(dcLevels_[0], geometry, 0);
        if (lanes == 1)
          for (int c = 1; c < geometry.components; ++c)
            dcCounts[c] = countComponentDc(dcLevels_[c], geometry, c);
      } else {
        const int chosen = countSmallestProgressiveScript(store_, geometry, scripts, scanCodes_);
        progressiveCounted = chosen >= 0;
        if (progressiveCounted) script = scripts[size_t(chosen)];
        for (int c = 1; c < geometry.components; ++c)
          dcCounts[c] = countComponentDc(dcLevels_[c], geometry, c);
      }
    }
  });
  // Only now, with the other lane done reading the blocks.
  if (pass.lumaDc) dcChooser_.apply(store_, geometry, dcLevels_[0]);
  const BaselineCodes codes = baselineCodesFrom(geometry, dcCounts, counts.table);
  if (progressiveCounted) setDcScanCodes(script, geometry, codes, scanCodes_);

  const FrameDescription frame{&geometry, request.lumaSteps, request.chromaSteps,
                               request.iccProfile, &codes};
  FrameDescription progressiveFrame = frame;
  if (progressiveCounted) progressiveFrame.progressiveCodes = &scanCodes_;
  // Then the baseline file on one lane, the progressive file on another;
  // every lane, once free, decodes stripes of the picture from the blocks
  // for the caller.
  const bool decode = decoded.top && StoredDecode::available();
  // Stripes of about 32 MCU rows: enough to share out, few enough that the
  // rows each stripe decodes twice at its edges stay cheap.
  const StoredDecode decoder(store_, geometry, request.lumaSteps, request.chromaSteps,
                             std::clamp(geometry.mcuRows / 32, 1, 8 * threads));
  std::atomic<int> nextStripe{0};
  std::atomic<bool> decodeFailed{false}, decodeStopped{false};
  const int workLanes = decode ? std::max(lanes, threads) : lanes;
  Status baseline = Status::Ok, progressive = Status::Ok;
  context.runSlices(workLanes, std::min(workLanes, threads), [&](int begin, int end, int) {
    for (int lane = begin; lane < end; ++lane) {
      if (lane == 0) baseline = writeJpeg(store_, frame, ScanScript{}, out.baselineCopy);
      if (lane == 1 && lanes == 2)
        progressive = writeJpeg(store_, progressiveFrame, script, progressiveFile_);
      if (!decode) continue;
      for (int stripe; (stripe = nextStripe++) < decoder.stripes();) {
        if (options.stop.stop_requested()) {
          decodeStopped = true;
          break;
        }
        if (!decoder.decodeStripe(stripe, decoded.top, decoded.stride)) decodeFailed = true;
      }
    }
  });
  if (decodeStopped) return Status::Cancelled;
  out.decoded = decode && !decodeFailed;
  if (baseline != Status::Ok) return baseline;
  if (progressive != Status::Ok) return progressive;
  // The smaller file wins; on a tie, the one that decodes faster.
  out.progressive = lanes == 2 && progressiveFile_.size() < out.baselineCopy.size();
  out.script = out.progressive ? script : ScanScript{};
  out.file.swap(out.progressive ? progressiveFile_ : out.baselineCopy);
  return Status::Ok;
}

}  // namespace vorlux::jpeg
