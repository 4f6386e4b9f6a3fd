#include "ssimulacra2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/core_boundary.h"
#include "imaging/imaging_context.h"
#include "ssimulacra2_rows.h"
#include "ssimulacra2_strips.h"

namespace vorlux {
namespace {

using ssimulacra2::ChunkSums;
using ssimulacra2::Scale;

constexpr int kScales = 6;
// Scales stop once the previous one is smaller than this on a side. The
// reference then measures no scale at all for a smaller picture and calls
// any two of them identical; the full scale is always measured here.
constexpr int kSmallestSide = 8;

// The published weights: per channel (X, Y, B) and scale (1:1 .. 1:32), the
// 1-norms of the SSIM error, artefact and detail-loss maps, then their
// 4-norms.
constexpr double kWeights[] = {0.0,
                               0.0007376606707406586,
                               0.0,
                               0.0,
                               0.0007793481682867309,
                               0.0,
                               0.0,
                               0.0004371155730107379,
                               0.0,
                               1.1041726426657346,
                               0.00066284834129271,
                               0.00015231632783718752,  //
                               0.0,
                               0.0016406437456599754,
                               0.0,
                               1.8422455520539298,
                               11.441172603757666,
                               0.0,
                               0.0007989109436015163,
                               0.000176816438078653,
                               0.0,
                               1.8787594979546387,
                               10.94906990605142,
                               0.0,
                               0.0007289346991508072,
                               0.9677937080626833,
                               0.0,
                               0.00014003424285435884,
                               0.9981766977854967,
                               0.00031949755934435053,  //
                               0.0004550992113792063,
                               0.0,
                               0.0,
                               0.0013648766163243398,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               7.466890328078848,
                               0.0,
                               17.445833984131262,
                               0.0006235601634041466,
                               0.0,
                               0.0,
                               6.683678146179332,
                               0.00037724407979611296,
                               1.027889937768264,  //
                               225.20515300849274,
                               0.0,
                               0.0,
                               19.213238186143016,
                               0.0011401524586618361,
                               0.001237755635509985,  //
                               176.39317598450694,
                               0.0,
                               0.0,
                               24.43300999870476,
                               0.28520802612117757,
                               0.0004485436923833408,  //
                               0.0,
                               0.0,
                               0.0,
                               34.77906344483772,
                               44.835625328877896,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0008680556573291698,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0005313191874358747,
                               0.0,
                               0.00016533814161379112,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0004179171803251336,
                               0.0017290828234722833,
                               0.0,
                               0.0020827005846636437,
                               0.0,
                               0.0,
                               8.826982764996862,
                               23.19243343998926,
                               0.0,
                               95.1080498811086,
                               0.9863978034400682,
                               0.9834382792465353,
                               0.0012286405048278493,
                               171.2667255897307,
                               0.9807858872435379,  //
                               0.0,
                               0.0,
                               0.0,
                               0.0005130064588990679,
                               0.0,
                               0.00010854057858411537};
static_assert(std::size(kWeights) == 3 * kScales * 6);

// The 1- and 4-norms of one scale's maps, per channel in the weights' order.
using ScaleNorms = std::array<std::array<double, 6>, 3>;

std::array<float, 256> linearOfBytes() {
  std::array<float, 256> lut{};
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    lut[size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return lut;
}

// Weighted sum of the norms, then the published curve onto 0..100.
double scoreOf(const std::vector<ScaleNorms>& scales) {
  // Weights are taken in order over the scales there are, as the reference
  // does, so small pictures score as it scores them.
  double sum = 0;
  size_t i = 0;
  for (int c = 0; c < 3; ++c)
    for (const ScaleNorms& s : scales)
      for (int norm = 0; norm < 2; ++norm)
        for (int map = 0; map < 3; ++map)
          sum += kWeights[i++] * std::abs(s[size_t(c)][size_t(2 * map + norm)]);
  sum *= 0.9562382616834844;
  sum = 2.326765642916932 * sum - 0.020884521182843837 * sum * sum +
        6.248496625763138e-05 * sum * sum * sum;
  return sum > 0 ? 100.0 - 10.0 * std::pow(sum, 0.6276336467831387) : 100.0;
}

// How many scales a width x height picture is measured at.
int scaleCount(int width, int height) {
  int scales = 1;
  for (; scales < kScales && width >= kSmallestSide && height >= kSmallestSide; ++scales) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
  }
  return scales;
}

// The published weights are either above 0.28 or below 0.0021. The light
// ones together move a score by about a thousandth of a point (0.0012 at
// most on the reference pairs), and leaving their maps out saves half the
// blur of the full scale, a third of the next one and all of the last.
constexpr double kLightestMeasured = 0.01;

// Marks the sums whose weights at scale `index` of `scales` are measured; the
// weights are taken as scoreOf takes them. False when none is.
bool markWeighted(int index, int scales, Scale& scale) {
  bool any = false;
  for (int c = 0; c < 3; ++c)
    for (int norm = 0; norm < 2; ++norm)
      for (int map = 0; map < 3; ++map) {
        const double w = kWeights[size_t(((c * scales + index) * 2 + norm) * 3 + map)];
        scale.weighted[c][2 * map + norm] = w >= kLightestMeasured;
        any = any || w >= kLightestMeasured;
      }
  return any;
}

// The last scale of `scales` with a map measured.
int lastMeasured(int scales) {
  Scale probe;
  int last = 0;
  for (int scale = 0; scale < scales; ++scale)
    if (markWeighted(scale, scales, probe)) last = scale;
  return last;
}

// Norms of one scale from its chunks' sums, added in row order, so the
// thread count cannot change the result.
ScaleNorms normsOf(const Scale& scale, const std::vector<ChunkSums>& sums) {
  double total[3][6] = {};
  for (const ChunkSums& r : sums)
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 6; ++i) total[c][i] += r.v[c][i];
  const double perPixel = 1.0 / (double(scale.width) * double(scale.height));
  ScaleNorms norms;
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < 6; ++i) {
      const double mean = total[c][i] * perPixel;
      norms[c][i] = i % 2 ? std::sqrt(std::sqrt(mean)) : mean;
    }
  return norms;
}

std::vector<ChunkSums> sumsFor(const Scale& scale) {
  return std::vector<ChunkSums>(size_t(ssimulacra2::chunkCount(scale.height)));
}

// Floats a scale writes in full before anything reads them, so they are
// not cleared first.
struct PlaneBuffer {
  std::unique_ptr<float[]> floats;
  size_t size = 0;
  float* reserve(size_t n) {
    if (n > size) {
      floats.reset();
      floats = std::make_unique_for_overwrite<float[]>(n);
      size = n;
    }
    return floats.get();
  }
};

// A scale for the planes `planes` holds, half of `scale` each way, and
// `next` to make them: linear R,G,B of both pictures.
void halfOf(const Scale& scale, PlaneBuffer& planes, Scale& half, ssimulacra2::NextScale& next) {
  half = Scale{};
  half.context = scale.context;
  half.width = (scale.width + 1) / 2;
  half.height = (scale.height + 1) / 2;
  const size_t plane = size_t(half.width) * size_t(half.height);
  float* floats = planes.reserve(6 * plane);
  next = ssimulacra2::NextScale{};
  next.width = half.width;
  next.height = half.height;
  for (size_t pic = 0; pic < 2; ++pic)
    for (size_t c = 0; c < 3; ++c) {
      next.planes[pic][c] = floats + (3 * pic + c) * plane;
      half.planes[pic][c] = next.planes[pic][c];
    }
}

// 1:2, read from the full scale's 8-bit pictures as their 2x2 means.
Scale meansOf(const Scale& full) {
  Scale half = full;
  half.halved = true;
  half.width = (full.width + 1) / 2;
  half.height = (full.height + 1) / 2;
  return half;
}

// What a scale of `scaleTotal` measures and how it blurs.
void prepare(int index, int scaleTotal, Scale& scale) {
  markWeighted(index, scaleTotal, scale);
  // One plane fewer to blur per SSIM channel at the two largest scales,
  // where it moves scores by a few hundred-thousandths; from 1:4 on it
  // moves them by about 0.2 on nearly equal pictures.
  scale.sumSquares = index < 2;
}

// How a picture's scales are measured: the full scale and 1:2 together, in
// strips, blurred along with the kernel and down with the recursions,
// making the planes of 1:4 and 1:8 on the way; then 1:4 and the scales
// below it, from those planes, mostly with the recursions both ways in
// tiles.
class Scales {
 public:
  Scales(int width, int height, int threads, const std::stop_token& stop)
      : total_(scaleCount(width, height)),
        last_(lastMeasured(total_)),
        threads_(threads),
        stop_(stop) {}

  // Measures `full`, a scale of 8-bit pictures; false when stopped.
  bool measure(Scale full) {
    prepare(0, total_, full);
    if (last_ == 0) {  // a picture of a few pixels a side: only the full scale weighs
      std::vector<ChunkSums> sums = sumsFor(full);
      if (!ssimulacra2::measureInStrips(full, threads_, stop_, sums.data(), nullptr)) return false;
      norms_.push_back(normsOf(full, sums));
      return true;
    }
    // 1:2 is the 8-bit pictures' 2x2 means, so both scales read the
    // pictures once.
    Scale half = meansOf(full);
    prepare(1, total_, half);
    PlaneBuffer quarter, eighth;
    Scale quarterScale, eighthScale;
    ssimulacra2::NextScale makes, makesBelow;
    if (last_ > 1) halfOf(half, quarter, quarterScale, makes);
    if (last_ > 2) {
      halfOf(quarterScale, eighth, eighthScale, makesBelow);
      makes.below = &makesBelow;
    }
    std::vector<ChunkSums> sums = sumsFor(full), halfSums = sumsFor(half);
    if (!ssimulacra2::measureTwoScalesInStrips(full, half, threads_, stop_, sums.data(),
                                               halfSums.data(), last_ > 1 ? &makes : nullptr))
      return false;
    norms_.push_back(normsOf(full, sums));
    norms_.push_back(normsOf(half, halfSums));
    return last_ == 1 || belowHalf(quarterScale, eighthScale, std::move(eighth));
  }

  // The score, the scales left out scoring 0.
  double score() {
    norms_.resize(size_t(total_), ScaleNorms{});
    return scoreOf(norms_);
  }

 private:
  // Scales 1:8 to the last measured one after each other on `threads`
  // threads, from `scale`, whose planes `planes` holds, into `norms`.
  bool fromEighth(Scale scale, PlaneBuffer planes, int threads,
                  std::vector<ScaleNorms>& norms) const {
    PlaneBuffer next;
    Scale nextScale;
    for (int index = 3; index <= last_; ++index) {
      if (index > 3) {
        std::swap(planes, next);
        scale = nextScale;
      }
      prepare(index, total_, scale);
      ssimulacra2::NextScale makes;
      const bool makesNext = index < last_;
      if (makesNext) halfOf(scale, next, nextScale, makes);
      std::vector<ChunkSums> sums = sumsFor(scale);
      if (!ssimulacra2::measureInTiles(scale, threads, stop_, sums.data(),
                                       makesNext ? &makes : nullptr))
        return false;
      norms.push_back(normsOf(scale, sums));
    }
    return true;
  }

  // 1:4 and the scales below it. Each of these scales keeps only a few
  // threads busy, so 1:4's channels blurred by the recursions are measured
  // on half the threads while the other half measure its channels blurred
  // along with the kernel, then 1:8 and on. The kernel moves 1:4's scores
  // by a few thousandths for the channels it takes, 1:8's would move by a
  // few hundredths. Each part's sums are the same whatever thread makes
  // them.
  bool belowHalf(Scale quarter, const Scale& eighth, PlaneBuffer eighthPlanes) {
    prepare(2, total_, quarter);
    const ssimulacra2::SplitScale split = ssimulacra2::splitByBlur(quarter);
    std::vector<ChunkSums> sums = sumsFor(quarter), kernelSums = sumsFor(quarter);
    std::vector<ScaleNorms> below;
    const int mine = (threads_ + 1) / 2, theirs = std::max(1, threads_ / 2);
    bool mineDone = false, theirsDone = false;
    quarter.context->runTasks(2, [&](unsigned part) {
      if (part == 0)
        mineDone = !split.anyRecursions ||
                   ssimulacra2::measureInTiles(split.recursions, mine, stop_, sums.data());
      else
        theirsDone =
            (!split.anyKernel || ssimulacra2::measureInStrips(split.kernel, theirs, stop_,
                                                              kernelSums.data(), nullptr)) &&
            fromEighth(eighth, std::move(eighthPlanes), theirs, below);
    });
    if (!mineDone || !theirsDone) return false;
    ssimulacra2::addChunks(kernelSums, sums.data());
    norms_.push_back(normsOf(quarter, sums));
    norms_.insert(norms_.end(), below.begin(), below.end());
    return true;
  }

  int total_, last_, threads_;
  const std::stop_token& stop_;
  std::vector<ScaleNorms> norms_;
};

Result<double> measure(const ImagingContext& context, int threads, PixelRows source,
                       PixelRows compressed, const std::stop_token& stop) {
  const int width = source.width, height = source.height;
  if (!source.sameSize(compressed) || width < 1 || height < 1)
    return Result<double>::failed(Status::BadArgument);
  return atCoreBoundary([&]() -> Result<double> {
    const std::array<float, 256> lut = linearOfBytes();
    Scale scale;
    scale.width = scale.byteWidth = width;
    scale.height = scale.byteHeight = height;
    scale.bytes[0] = source;
    scale.bytes[1] = compressed;
    scale.linearOfByte = lut.data();
    scale.context = &context;
    // The score of nearly equal pictures follows the rounding of the
    // reference's recursions, which adds to their SSIM error: near 90 by a
    // few tenths at the two largest scales, most of it from the blur down,
    // and by a point or more from 1:4 on. So the first two scales are
    // blurred down by the recursions, along with the finite kernel they
    // compute, which needs no state from the left; the scales from 1:4 on
    // are blurred as the reference blurs them, but for the channels of 1:4
    // whose maps count only as 4-norms.
    Scales scales(width, height, threads, stop);
    if (!scales.measure(scale)) return Result<double>::failed(Status::Cancelled);
    return Result<double>{Status::Ok, {}, scales.score()};
  });
}

}  // namespace

Result<double> measureSsimulacra2(PixelRows source, PixelRows compressed, int threads,
                                  std::stop_token stop) {
  // As many parts as asked for, even beyond the processors: the score does
  // not depend on how the work is cut.
  const ImagingContext context(unsigned(std::max(0, threads)));
  return measure(context, threads > 0 ? threads : int(context.threads()), source, compressed, stop);
}

Result<double> measureSsimulacra2(const ImagingContext& context, PixelRows source,
                                  PixelRows compressed, std::stop_token stop) {
  return measure(context, int(context.threads()), source, compressed, stop);
}

Result<double> measureSsimulacra2(const Bitmap& source, const Bitmap& compressed, int threads,
                                  std::stop_token stop) {
  return measureSsimulacra2(source.rows(), compressed.rows(), threads, std::move(stop));
}

Result<double> measureSsimulacra2(const ImagingContext& context, const Bitmap& source,
                                  const Bitmap& compressed, std::stop_token stop) {
  return measureSsimulacra2(context, source.rows(), compressed.rows(), std::move(stop));
}

}  // namespace vorlux
