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

// Luma's blocks are coded with the first table of each kind, chroma's with
// the second.
int tableOf(int component) { return component == 0 ? 0 : 1; }

// Symbol counts of the luma and chroma AC tables: as the one-scan file
// codes them, or band by band as the progressive file would.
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
  const PixelRows* pixels = nullptr;
  InstructionSet instructionSet = InstructionSet::Portable;  // the context's
  const PictureGeometry* geometry = nullptr;
  const BlockQuantiser* quantiser[3] = {};  // per component
  Quantisation quantisation = Quantisation::Plain;
  const AcRateModel* rate[2] = {};  // per table, what optimal quantisation prices levels by
  MaskingTuning masking{};          // with optimal quantisation
  ChromaHalving chromaHalving = ChromaHalving::Average;
  float deringDcStep = 0;  // luma's DC step when deringing clipped runs, else 0
  int rowStep = 1;
  const AcBands* countBands[2] = {};  // per table: count these bands too
  CoefficientStore* store = nullptr;
  // When given, each luma block's DC input and each block's DC level,
  // [row * blocksAcross + column].
  DcInput* lumaDc = nullptr;
  int16_t* dcLevels[3] = {};
  std::stop_token stop;
};

// Quantises the MCU rows of slots [firstSlot, endSlot) of `pass`. Returns
// false when stopped.
bool quantiseRows(const Pass& pass, int firstSlot, int endSlot, AcCounts& counts) {
  const PictureGeometry& g = *pass.geometry;
  McuRowSampler sampler(*pass.pixels, g, pass.instructionSet, pass.chromaHalving);
  BlockMasking masking(g,
                       pass.quantisation == Quantisation::Plain ? MaskingTuning{} : pass.masking);
  const bool dering = pass.deringDcStep > 0 && pass.quantisation == Quantisation::Optimal;
  std::optional<AcBandCounter> counters[3];
  for (int c = 0; c < g.components; ++c) {
    const int table = tableOf(c);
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
      const int table = tableOf(c);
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
          const BlockQuantiser& quantiser = *pass.quantiser[c];
          if (pass.quantisation == Quantisation::Plain) {
            quantiser.quantisePlain(samples, out);
          } else {
            DcInput* dc = c == 0 && pass.lumaDc ? pass.lumaDc + at : nullptr;
            const float lambdaMultiplier =
                c == 0 && masking.enabled() ? masking.multiplier(br, bx) : 1.0f;
            const AcRateModel& rate = *pass.rate[table];
            quantiser.quantiseOptimal(deringed ? deringedSamples : samples, rate, out, dc,
                                      lambdaMultiplier);
            // A deringed block must not cost more than plain rounding of the
            // block as it was, so no file grows past plain quantisation's.
            if (deringed) {
              int16_t plain[64];
              quantiser.quantisePlain(samples, plain);
              if (rate.blockBits(out) > rate.blockBits(plain))
                quantiser.quantiseOptimal(samples, rate, out, dc, lambdaMultiplier);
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
    ok[size_t(part)] = quantiseRows(pass, begin, end, counts[size_t(part)]);
  });
  const int used = std::clamp(threads, 1, std::max(1, slots));
  for (int p = 0; p < used; ++p) {
    if (!ok[size_t(p)]) return false;
    total.add(counts[size_t(p)]);
  }
  return true;
}

// Whether a sample's counts promise a smaller file in `bands` than in one
// scan; `blocksPerSampled` is the picture's blocks per sampled block. Only
// the AC scans differ much: the DC is the same symbols in both.
bool progressiveLooksSmaller(const AcCounts& counts, const AcBands (&bands)[2], int components,
                             double blocksPerSampled) {
  double oneScan = 0, progressive = 0;
  const auto add = [blocksPerSampled](double& bytes, const SymbolCounts& symbols, int scans) {
    const AcScanSize size = acScanSize(symbols);
    bytes += double(size.bits) * blocksPerSampled / 8 + double(size.fixedBytes * uint64_t(scans));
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

bool validRequest(const EncodeRequest& request) {
  const PixelRows& px = request.pixels;
  if (!px.top || px.width < 1 || px.height < 1 || px.width > 65500 || px.height > 65500 ||
      px.stride < int64_t(px.width) * 3 || !validSampling(request.lumaHSamp) ||
      !validSampling(request.lumaVSamp))
    return false;
  for (int k = 0; k < 64; ++k)
    if (request.lumaSteps[size_t(k)] < 1 || request.lumaSteps[size_t(k)] > 255 ||
        request.chromaSteps[size_t(k)] < 1 || request.chromaSteps[size_t(k)] > 255)
      return false;
  return true;
}

RateDistortionTuning withLambdaMultiplied(RateDistortionTuning tuning, float by) {
  tuning.lambda *= by;
  return tuning;
}

}  // namespace

// One encode, stage by stage, in the encoder's memory: analysis prices the
// levels from a sample of rows, quantisation puts every block in the store,
// entropy counting chooses the luma DC levels and counts every table's
// symbols, writing makes both files and the preview's pixels.
class OptimisingEncoder::Run {
 public:
  Run(OptimisingEncoder& encoder, const EncodeRequest& request, const EncoderOptions& options,
      const ImagingContext& context)
      : memory_(encoder),
        request_(request),
        options_(options),
        context_(context),
        threads_(int(context.threads())),
        geometry_(PictureGeometry::make(request.pixels.width, request.pixels.height,
                                        request.grayscale, request.lumaHSamp, request.lumaVSamp)),
        luma_(request.lumaSteps, options.lumaTuning),
        chroma_(request.chromaSteps, options.chromaTuning),
        red_(request.chromaSteps,
             withLambdaMultiplied(options.chromaTuning, options.redChromaLambda)),
        scripts_(progressiveScripts(request.grayscale)),
        bands_{AcBands::ofScript(scripts_.front(), 0), AcBands::ofScript(scripts_.back(), 1)},
        chooseLumaDc_(options.optimiseQuantisation && options.optimiseDc),
        script_(scripts_[0]) {
    memory_.store_.reshape(geometry_);
  }

  bool analyse();
  bool quantise();
  BaselineCodes countSymbols();
  Status write(const BaselineCodes& codes, EncodedJpeg& out, DecodeTarget decoded);

 private:
  Pass pass(Quantisation quantisation) const {
    return {.pixels = &request_.pixels,
            .instructionSet = context_.instructionSet(),
            .geometry = &geometry_,
            .quantiser = {&luma_, &chroma_, &red_},
            .quantisation = quantisation,
            .rate = {&models_[0], &models_[1]},
            .masking = options_.masking,
            .chromaHalving = options_.chromaHalving,
            .deringDcStep = options_.deringClipped ? float(request_.lumaSteps[0]) : 0.0f,
            .stop = options_.stop};
  }

  OptimisingEncoder& memory_;
  const EncodeRequest& request_;
  const EncoderOptions& options_;
  const ImagingContext& context_;
  const int threads_;
  const PictureGeometry geometry_;
  const BlockQuantiser luma_, chroma_, red_;  // red_: Cr's
  // The progressive scripts to try; levels are priced by the first one's
  // luma bands and the last one's chroma bands.
  const std::span<const ScanScript> scripts_;
  const AcBands bands_[2];
  const bool chooseLumaDc_;     // along the scan, else rounded
  AcRateModel models_[2];       // per table, from analysis
  AcCounts counts_;             // the full pass's
  ScanScript script_;           // of the progressive file
  bool scriptCounted_ = false;  // its codes counted by us, else by libjpeg
};

// Analysis. When a progressive file may be written (most pictures take it),
// levels are priced band by band as its scans code them. Chroma is priced as
// the script that splits its bands sends it: pricing it as one band gave
// slightly larger files for the same quality on every photo tried. Code
// lengths come from a sample of about 8 MCU rows: first of plain rounding,
// then of optimal levels under those lengths; the full pass uses the second.
// (Sampling every fourth row instead changed the BD-rate of the photos by
// under 0.1 % and cost far more time.) False when stopped.
bool OptimisingEncoder::Run::analyse() {
  Pass sample = pass(Quantisation::Plain);
  sample.rowStep = std::max(1, geometry_.mcuRows / 8);
  if (options_.tryProgressive) sample.countBands[0] = &bands_[0], sample.countBands[1] = &bands_[1];
  for (int round = 0; round < 2; ++round) {
    AcCounts counts;
    if (!runPass(context_, sample, counts)) return false;
    // Small pictures, or ones whose blocks are full to the end, often code
    // smaller in one scan; their levels are then priced as one scan.
    const int sampled = (geometry_.mcuRows + sample.rowStep - 1) / sample.rowStep;
    if (round == 0 && sample.countBands[0] &&
        !progressiveLooksSmaller(counts, bands_, geometry_.components,
                                 double(geometry_.mcuRows) / double(sampled)))
      sample.countBands[0] = sample.countBands[1] = nullptr;
    for (int t = 0; t < 2; ++t)
      models_[t] = sample.countBands[t] ? AcRateModel::fromCounts(bands_[t], counts.bands[t])
                                        : AcRateModel::fromCounts(counts.table[t]);
    sample.quantisation = Quantisation::Optimal;
  }
  return true;
}

// Quantisation: every block into the store, counting the one-scan file's AC
// symbols; the DC levels again, side by side (counting them then reads a few
// bytes per block instead of one cache line), and each luma block's DC input
// when its DC level is chosen. False when stopped.
bool OptimisingEncoder::Run::quantise() {
  Pass full = pass(options_.optimiseQuantisation ? Quantisation::Optimal : Quantisation::Plain);
  full.store = &memory_.store_;
  if (chooseLumaDc_) {
    const ComponentGeometry& lumaGeometry = geometry_.component[0];
    memory_.dcInputs_.resize(size_t(lumaGeometry.blocksAcross) * size_t(lumaGeometry.blocksDown));
    full.lumaDc = memory_.dcInputs_.data();
  }
  for (int c = 0; c < geometry_.components; ++c) {
    const ComponentGeometry& cg = geometry_.component[c];
    memory_.dcLevels_[c].resize(size_t(cg.blocksAcross) * size_t(cg.blocksDown));
    full.dcLevels[c] = memory_.dcLevels_[c].data();
  }
  return runPass(context_, full, counts_) && !options_.stop.stop_requested();
}

// Entropy counting, in two tasks, one per core: the luma DC levels chosen
// and counted in one, the progressive scripts' AC codes (which no DC level
// changes) and the chroma DC counted in the other. Each candidate script is
// counted; the one that codes smallest is written. Returns the baseline
// file's codes.
BaselineCodes OptimisingEncoder::Run::countSymbols() {
  ComponentDcCounts dc[3];
  const auto lumaDc = [&] {
    // Chroma DC stays rounded: its savings are small and cost colour in flat areas.
    if (chooseLumaDc_)
      memory_.dcChooser_.choose(memory_.dcLevels_[0], geometry_, memory_.dcInputs_,
                                luma_.dcWeight());
    dc[0] = countComponentDc(memory_.dcLevels_[0], geometry_, 0);
  };
  const auto chromaDc = [&] {
    for (int c = 1; c < geometry_.components; ++c)
      dc[c] = countComponentDc(memory_.dcLevels_[c], geometry_, c);
  };
  const auto progressiveAc = [&] {
    const int chosen =
        countSmallestProgressiveScript(memory_.store_, geometry_, scripts_, memory_.scanCodes_);
    scriptCounted_ = chosen >= 0;
    if (scriptCounted_) script_ = scripts_[size_t(chosen)];
  };
  if (options_.tryProgressive) {
    context_.runTasks(2, [&](unsigned task) {
      if (task == 0) {
        lumaDc();
      } else {
        progressiveAc();
        chromaDc();
      }
    });
  } else {
    lumaDc();
    chromaDc();
  }
  // Only now, with the progressive count done reading the blocks.
  if (chooseLumaDc_) memory_.dcChooser_.apply(memory_.store_, geometry_, memory_.dcLevels_[0]);
  const BaselineCodes codes = baselineCodesFrom(geometry_, dc, counts_.table);
  if (scriptCounted_) setDcScanCodes(script_, geometry_, codes, memory_.scanCodes_);
  return codes;
}

// Writing: the baseline file in one task, the progressive file in another;
// every task, once free, decodes stripes of the picture from the blocks for
// the caller. The smaller file wins; on a tie, the one that decodes faster.
Status OptimisingEncoder::Run::write(const BaselineCodes& codes, EncodedJpeg& out,
                                     DecodeTarget decoded) {
  const FrameDescription frame{.geometry = &geometry_,
                               .lumaSteps = request_.lumaSteps,
                               .chromaSteps = request_.chromaSteps,
                               .iccProfile = request_.iccProfile,
                               .baselineCodes = &codes};
  FrameDescription progressiveFrame = frame;
  if (scriptCounted_) progressiveFrame.progressiveCodes = &memory_.scanCodes_;
  const bool progressive = options_.tryProgressive;
  const bool decode = decoded.top && StoredDecode::available();
  // Stripes of about 32 MCU rows: enough to share out, few enough that the
  // rows each stripe decodes twice at its edges stay cheap.
  const StoredDecode decoder(memory_.store_, geometry_, request_.lumaSteps, request_.chromaSteps,
                             std::clamp(geometry_.mcuRows / 32, 1, 8 * threads_));
  std::atomic<int> nextStripe{0};
  std::atomic<bool> decodeFailed{false}, decodeStopped{false};
  const auto decodeStripes = [&] {
    for (int stripe; (stripe = nextStripe++) < decoder.stripes();) {
      if (options_.stop.stop_requested()) {
        decodeStopped = true;
        return;
      }
      if (!decoder.decodeStripe(stripe, decoded.top, decoded.stride)) decodeFailed = true;
    }
  };
  const int files = progressive ? 2 : 1;
  const int tasks = decode ? std::max(files, threads_) : files;
  Status baselineStatus = Status::Ok, progressiveStatus = Status::Ok;
  context_.runTasks(unsigned(tasks), [&](unsigned task) {
    if (task == 0)
      baselineStatus = writeJpeg(memory_.store_, frame, ScanScript{}, out.baselineCopy);
    if (task == 1 && progressive)
      progressiveStatus =
          writeJpeg(memory_.store_, progressiveFrame, script_, memory_.progressiveFile_);
    if (decode) decodeStripes();
  });
  if (decodeStopped) return Status::Cancelled;
  out.decoded = decode && !decodeFailed;
  if (baselineStatus != Status::Ok) return baselineStatus;
  if (progressiveStatus != Status::Ok) return progressiveStatus;
  out.progressive = progressive && memory_.progressiveFile_.size() < out.baselineCopy.size();
  out.script = out.progressive ? script_ : ScanScript{};
  out.file.swap(out.progressive ? memory_.progressiveFile_ : out.baselineCopy);
  return Status::Ok;
}

Status OptimisingEncoder::encode(const EncodeRequest& request, const EncoderOptions& options,
                                 EncodedJpeg& out, DecodeTarget decoded) {
  out.decoded = false;
  if (!validRequest(request)) return Status::BadArgument;
  std::optional<ImagingContext> ownThreads;  // only without the caller's
  const ImagingContext& context = options.context ? *options.context : ownThreads.emplace();
  Run run(*this, request, options, context);
  if (options.optimiseQuantisation && !run.analyse()) return Status::Cancelled;
  if (!run.quantise()) return Status::Cancelled;
  const BaselineCodes codes = run.countSymbols();
  return run.write(codes, out, decoded);
}

}  // namespace vorlux::jpeg
