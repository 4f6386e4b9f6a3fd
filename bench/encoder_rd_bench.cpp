// Size against perceived quality of the optimising encoder, each encoder on
// its own quality sweep: ours over its factors (in the samplings --sample
// lists, `auto` the encoder's own choice per factor), jpegli at 4:2:0 and in
// its default 4:4:4, native mozjpeg at 4:2:0 (its own tables, trellis,
// progressive) and `cjpeg -optimize` (Annex K tables) over their qualities.
// Every file is decoded by djpeg and scored by the reference SSIMULACRA2
// tool and butteraugli's max-norm distance (luma SSIM and PSNR from the same
// decode, in process). Prints the Bjøntegaard delta rate (piecewise cubic on
// log rate) of each reference against ours: how many more bytes it needs for
// the same quality (positive: ours is smaller), and with several pictures
// the median and the worst over them.
//
// --target 80,90 instead runs `vorlux-cli --target-quality N` on each picture
// and bisects jpegli's distance, at 4:2:0 and 4:4:4, for the smallest file
// reaching the reference score ours reached.
//
// Pictures: the photographs (halved) unless --no-photos; --pictures DIR adds every
// PNG in DIR, --screen a synthetic screenshot (text, flat panels), --crops
// the PNG crops beside the metric references, --only NAME picks one. The
// references' files and scores are cached (--cache DIR, by default beside
// this program), so a tuning run encodes and scores only ours.
//
//   encoder_rd_bench [--only NAME] [--screen] [--crops] [--points N]
//                    [--no-butteraugli] [--verbose] [--sample 2x2,auto,...]
//                    [--target 80,90] [--cli OPTION] [--pictures DIR]
//                    [--cache DIR] [--photos DIR] [--anchors DIR]
//                    [tuning options, see --help]
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bd_rate.h"
#include "imaging/imaging_context.h"
#include "imaging/io/picture_file.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/sampling_choice.h"
#include "imaging/metrics/quality_metrics.h"
#include "imaging/metrics/ssimulacra2.h"
#include "reference_encoders.h"

namespace {

using vorlux_bench::RatePoint;

// Ours over factors, the references over qualities; both sweeps span about
// the same range of file sizes on photographs.
const std::vector<int> kFactors = {3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30, 40, 50, 65};
// Both lists rise and pick() keeps their ends, so thinning the sweep does not narrow its range.
// The quality is part of a reference file's name, so adding an entry here costs one more encode
// per reference and leaves the cached ones usable.
const std::vector<int> kQualities = {25, 30, 40, 50, 60, 70, 75, 80, 85, 90, 94};

// Used as an index into Scores::metric, kMetricNames and the rates in main, with kMetrics as the
// count. The order is also that of the numbers in a .scores file, so reordering the entries would
// make cached scores land under the wrong metric.
enum Metric { Ssimulacra2, Ssim, PsnrY, Butteraugli, kMetrics };
const char* const kMetricNames[kMetrics] = {"SSIMULACRA2", "SSIM", "PSNR-Y", "butteraugli"};

// Filled in two stages: size, SSIM and PSNR are there when Sweep hands the object out, while
// SSIMULACRA2 and butteraugli may arrive later from a queued job. Read those two after the queue's
// wait().
struct Scores {
  size_t bytes = 0;
  // NAN marks a score that is not known, and curve() drops it. The initialisers are written out
  // one by one, so a metric added to the enum needs its own NAN here or it starts as a plausible
  // 0.
  double metric[kMetrics] = {NAN, NAN, NAN, NAN};
  bool progressive = false;
  std::string sampling;  // ours: the sampling used
};

// Rows start stride bytes apart and may end in padding, so step by stride and not by 3 * width.
struct Picture {
  std::string name;
  int width = 0, height = 0;
  int64_t stride = 0;
  std::vector<uint8_t> pixels;  // B,G,R
};

// A file that cannot be opened yields an empty vector rather than an error.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed when the statement ends; a program
// started afterwards can read the file from disk.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Decodes a JPEG (scaled by 1/denominator) with libjpeg's defaults to B,G,R.
Picture decode(const std::vector<uint8_t>& jpeg, int denominator = 1) {
  jpeg_decompress_struct d{};
  // The standard handler prints a message and exits the process on a fatal error, which is why no
  // call below has its result checked.
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Scale and output colour space go between the header, which resets them to defaults, and the
  // start of decompression, which fixes the output size from them. A denominator of 2 turns 4272
  // columns into 2136.
  d.scale_num = 1;
  d.scale_denom = unsigned(denominator);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  Picture p;
  p.width = int(d.output_width);
  p.height = int(d.output_height);
  // Rounds the row length up to a multiple of four bytes: 5 pixels take 15 bytes and get a stride
  // of 16.
  p.stride = (int64_t(p.width) * 3 + 3) / 4 * 4;
  p.pixels.resize(size_t(p.stride) * size_t(p.height));
  // jpeg_read_scanlines advances output_scanline itself, so the loop needs no counter and the row
  // pointer must be worked out afresh on each pass.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = p.pixels.data() + size_t(d.output_scanline) * size_t(p.stride);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return p;
}

// Copies the pixels, so the Picture outlives the loaded bitmap. On failure it returns false before
// touching `out`.
bool loadPicture(const std::string& path, const std::string& name, Picture& out) {
  const vorlux::Result<vorlux::LoadedPicture> read =
      vorlux::loadPictureFile(QString::fromStdString(path));
  if (!read.ok()) return false;
  const vorlux::LoadedPicture& loaded = read.value;
  const vorlux::Bitmap& b = loaded.bitmap;
  out.name = name;
  out.width = b.width(), out.height = b.height(), out.stride = b.stride();
  out.pixels.assign(b.pixels(), b.pixels() + size_t(b.stride()) * size_t(b.height()));
  return true;
}

// Black text and thin rules on white, flat coloured panels and a photo-like
// gradient strip: the hard edges next to clipped values that screenshots have.
Picture makeScreen(int width, int height) {
  Picture p;
  p.name = "screen";
  p.width = width, p.height = height, p.stride = (int64_t(width) * 3 + 3) / 4 * 4;
  p.pixels.resize(size_t(p.stride) * size_t(height));
  // A fixed seed draws the same picture on each run, which the cache relies on: Sweep compares
  // just the size, so changing the drawing at the same size calls for clearing its cache folder by
  // hand.
  uint32_t seed = 7;
  // Takes the upper half of the generator's state, because the low bits of a power-of-two
  // congruential generator repeat with very short periods.
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
  // One entry per 7-pixel character cell, plus one for a partial cell at the right edge: 960
  // columns give 138 entries, and x = 959 reads index 137.
  std::vector<int> glyph(size_t(width / 7 + 1));
  for (int& g : glyph) g = int(next() % 5);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.pixels.data() + size_t(y) * size_t(p.stride);
    for (int x = 0; x < width; ++x) {
      int r = 255, g = 255, b = 255;
      // Text lines are 18 rows apart and characters 7 columns wide. The glyph depends on the
      // column alone, so each line of text repeats the same characters.
      const int line = y % 18, col = x % 7, cell = glyph[size_t(x / 7)];
      const bool textArea = x > 20 && x < width * 3 / 5 && y > 40;
      if (y < 30) {
        r = 30, g = 90, b = 200;  // title bar
        if (y > 8 && y < 22 && x > 12 && x < 200 && col < 2) r = g = b = 255;
      } else if (textArea && line < 11 && cell != 4) {
        // Column 0 is the stem of each drawn character. Bit 1 of the cell adds a bar at row 5, bit
        // 2 one at row 10, and the value 3 has both and a right edge at column 4. Value 4 was
        // excluded above and leaves a blank, so the text has word gaps.
        const bool stroke = col == 0 || (cell & 1 && line == 5 && col < 5) ||
                            (cell & 2 && line == 10 && col < 5) || (cell == 3 && col == 4);
        if (stroke) r = g = b = 0;
      } else if (x >= width * 3 / 5 + 20 && x < width - 20 && y > 60 && y < height / 2) {
        r = 230, g = 60, b = 40;  // button
        // Three white rows across the panel: with a height of 600 these are rows 149 to 151.
        if (std::abs(y - height / 4) < 2) r = g = b = 255;
      } else if (x >= width * 3 / 5 + 20 && y >= height / 2 + 20) {
        const double u = double(x) / width, v = double(y) / height;
        // The amplitudes keep the channels in range without clamping: red stays within 28 to 228,
        // green within 30 to 210 and blue within 30 to 190. Larger ones would wrap in the
        // conversion to uint8_t below.
        r = int(128 + 100 * std::sin(9 * u + 3 * v)), g = int(120 + 90 * std::cos(7 * v));
        b = int(110 + 80 * std::sin(5 * (u + v)));
      }
      row[3 * x] = uint8_t(b), row[3 * x + 1] = uint8_t(g), row[3 * x + 2] = uint8_t(r);
    }
  }
  return p;
}

// PPM wants R,G,B without row padding, so each row is repacked from B,G,R into a buffer of exactly
// 3 * width bytes.
void writePpm(const Picture& p, const std::string& path) {
  std::ofstream o(path, std::ios::binary);
  o << "P6\n" << p.width << " " << p.height << "\n255\n";
  std::vector<char> row(size_t(p.width) * 3);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* in = p.pixels.data() + size_t(y) * size_t(p.stride);
    for (int x = 0; x < p.width; ++x) {
      row[size_t(3 * x)] = char(in[3 * x + 2]);
      row[size_t(3 * x + 1)] = char(in[3 * x + 1]);
      row[size_t(3 * x + 2)] = char(in[3 * x]);
    }
    o.write(row.data(), std::streamsize(row.size()));
  }
}

// One sampling for ours: luma samples per chroma sample each way, or the
// encoder's own choice per factor.
struct Sampling {
  // The default is 4:2:0. With `automatic` set these two are not used, since Sweep::ours takes
  // both values from the encoder's choice.
  int h = 2, v = 2;
  bool automatic = false;
};

// Sweep keeps a reference to its Config, so a variant with other settings has to be a separate
// copy that lives as long as its Sweep.
struct Config {
  bool verbose = false, butteraugli = true, screen = false, crops = false;
  bool defaults = false;  // only the program's default factors, against the standard's tables
  int points = 0;         // 0: every point of the sweeps
  std::string only, cache = VORLUX_BENCH_CACHE, photos = VORLUX_PHOTOS_DIR;
  std::vector<Sampling> samplings = {Sampling{}};  // ours: each compared with the references
  std::vector<double> targets;                     // the target mode's scores
  std::string pictures;                            // a folder of more pictures (PNG)
  vorlux::jpeg::EncoderOptions options;
  vorlux::jpeg::TableShape luma = vorlux::jpeg::luminanceShape();
  vorlux::jpeg::TableShape chroma = vorlux::jpeg::chrominanceShape();
  bool annexK = false;     // the example tables of the JPEG standard instead of ours
  std::string cliOptions;  // the target mode's further vorlux-cli options
};

// Annex K.1 of the JPEG standard, the tables our factors scaled before.
constexpr uint16_t kAnnexKLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint16_t kAnnexKChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Scales a table by a percentage, rounding to nearest and holding the steps within 1 to 255, the
// range of an 8-bit JPEG table. At 100 percent the entry 16 stays 16; at 260 percent the entry 99
// comes to 257 and is cut to 255.
std::array<uint16_t, 64> annexK(const uint16_t (&base)[64], int percent) {
  std::array<uint16_t, 64> t;
  for (size_t k = 0; k < 64; ++k)
    t[k] = uint16_t(std::clamp((base[k] * percent + 50) / 100, 1, 255));
  return t;
}

// Thins a sweep to evenly spaced entries including both ends. Five points of the eleven qualities
// fall on indices 0, 2.5, 5, 7.5 and 10; halves round up, giving 25, 50, 70, 85 and 94. Zero, or a
// count not below the list's size, returns the whole list.
std::vector<int> pick(const std::vector<int>& all, int points) {
  if (points <= 0 || points >= int(all.size())) return all;
  std::vector<int> out;
  for (int i = 0; i < points; ++i)
    out.push_back(all[size_t(std::lround(double(i) * double(all.size() - 1) / (points - 1)))]);
  return out;
}

// The decoded file's in-process scores (luma SSIM and PSNR); the reference
// SSIMULACRA2 and butteraugli run in the queue.
void scoreDecoded(const Picture& source, const std::vector<uint8_t>& jpeg, Scores& s) {
  // Runs at once on the calling thread and sets two fields, leaving the other metrics for the
  // queued job.
  const Picture out = decode(jpeg);
  const vorlux::QualityMetrics q =
      vorlux::measureQuality(vorlux::ImagingContext{},
                             {source.pixels.data(), source.stride, source.width, source.height},
                             {out.pixels.data(), out.stride, out.width, out.height})
          .value;
  s.metric[Ssim] = q.ssim;
  s.metric[PsnrY] = q.psnrLuma;
}

// Encodes and scores one picture in a cache folder named after it. The Scores pointers it returns
// belong to the Sweep and stay valid until it is destroyed. Queued jobs write into those same
// objects, so call wait() on the queue before reading the external scores and before the Sweep
// goes out of scope.
class Sweep {
 public:
  Sweep(const Config& config, const Picture& picture, vorlux_bench::JobQueue& queue)
      : config_(config), picture_(picture), queue_(queue) {
    dir_ = config.cache + "/" + picture.name;
    vorlux_bench::run("mkdir -p " + vorlux_bench::quoted(dir_));
    ppm_ = dir_ + "/source.ppm", png_ = dir_ + "/source.png";
    // A source of another size (a changed picture) or an older cache's
    // scores invalidate the cache.
    const std::string size =
        std::to_string(picture.width) + "x" + std::to_string(picture.height) + "-ref";
    // Stays empty when there is no size file, which never equals `size`, so a new folder takes the
    // same path as an outdated one.
    std::string cached;
    std::ifstream(dir_ + "/size") >> cached;
    if (cached != size) {
      // The star stands outside the quotes so that the shell expands it. This removes the size
      // marker along with the old encodes and scores.
      vorlux_bench::run("rm -f " + vorlux_bench::quoted(dir_) + "/*");
      writePpm(picture, ppm_);
      // Leaves out the gamma, chromaticity, sRGB and date chunks, so the PNG carries the plain
      // pixel values with nothing for a reader to adjust them by.
      vorlux_bench::run("convert " + vorlux_bench::quoted(ppm_) +
                        " -define png:exclude-chunks=gAMA,cHRM,sRGB,date " +
                        vorlux_bench::quoted(png_));
      // Written last: a run interrupted while preparing the sources leaves no marker, and the next
      // one starts the folder over.
      std::ofstream(dir_ + "/size") << size << "\n";
    }
  }
  const std::string& dir() const { return dir_; }
  const std::string& ppm() const { return ppm_; }

  // Scores of a reference encoder ("cjpeg", "mozjpeg", "jpegli420" or
  // "jpegli") at each quality, its files and scores cached.
  std::vector<Scores*> reference(const std::string& encoder, const std::vector<int>& qualities) {
    // Results keep the order of `qualities`; the verbose listing in main pairs the two by index.
    std::vector<Scores*> out;
    for (int q : qualities) {
      const std::string path = dir_ + "/" + encoder + "-" + std::to_string(q) + ".jpg";
      bool ok = true;
      if (!vorlux_bench::fileExists(path)) {
        if (encoder == "cjpeg")
          ok = vorlux_bench::cjpegEncode(ppm_, q, path);
        else if (encoder == "mozjpeg")
          ok = vorlux_bench::mozjpegEncode(ppm_, q, path);
        else
          ok = vorlux_bench::jpegliEncode(ppm_, q, encoder == "jpegli420" ? "420" : "", path);
      }
      // A failed encode ends the whole program, as a gap in a reference's sweep would shift
      // results against their qualities.
      if (!ok) std::exit(1);
      out.push_back(cachedFile(path));
    }
    return out;
  }

  // A JPEG file's scores, cached beside it.
  Scores* cachedFile(const std::string& path) {
    // The vector holds pointers, so growing it moves the pointers and not the Scores. Queued jobs
    // and callers keep addresses of these objects across later calls.
    auto& s = results_.emplace_back(std::make_unique<Scores>());
    const std::string scoreFile = path + ".scores";
    std::ifstream in(scoreFile);
    std::string word;
    in >> s->bytes;
    // Reads text and converts it with strtod because stream extraction into a double does not
    // accept "nan", which is what saveScores writes for a metric that was not measured.
    for (double& m : s->metric) m = in >> word ? std::strtod(word.c_str(), nullptr) : NAN;
    // A missing or short file leaves the stream failed and counts as incomplete. So does a file
    // saved under --no-butteraugli once butteraugli is wanted, while one with a butteraugli score
    // serves both kinds of run.
    const bool complete = in && !std::isnan(s->metric[Ssim]) &&
                          !std::isnan(s->metric[Ssimulacra2]) &&
                          (!config_.butteraugli || !std::isnan(s->metric[Butteraugli]));
    if (!complete) {
      // An incomplete file is scored again from the start, overwriting whatever was read. The
      // external scores are still pending when this returns.
      const std::vector<uint8_t> jpeg = readFile(path);
      s->bytes = jpeg.size();
      scoreDecoded(picture_, jpeg, *s);
      queueReferenceScores(path, *s, scoreFile);
    }
    return s.get();
  }

  // Encodes and scores anew on each call, because the tuning options can differ from run to run. A
  // chromaFactor of 0 means the same factor for chroma as for luma.
  Scores* ours(const Sampling& sampling, int factor, int chromaFactor = 0) {
    // One encoder serves all calls, sweeps and pictures, so calls must not overlap; main makes
    // them from a single thread.
    static vorlux::jpeg::OptimisingEncoder encoder;
    vorlux::jpeg::EncodeRequest r;
    r.pixels = {picture_.pixels.data(), picture_.stride, picture_.width, picture_.height};
    const int cf = chromaFactor ? chromaFactor : factor;
    // A factor becomes a percentage by multiplying by four, the same for both kinds of table, so
    // factor 25 uses the standard's table unscaled and factor 3 takes it at 12 percent.
    r.lumaSteps = config_.annexK ? annexK(kAnnexKLuminance, 4 * factor)
                                 : vorlux::jpeg::designedTable(config_.luma, 4 * factor);
    r.chromaSteps = config_.annexK ? annexK(kAnnexKChrominance, 4 * cf)
                                   : vorlux::jpeg::designedTable(config_.chroma, 4 * cf);
    r.lumaHSamp = sampling.h;
    r.lumaVSamp = sampling.v;
    // The choice is made per picture and factor, so an automatic sweep can change sampling along
    // its curve. It is given the chroma factor, which differs from the luma factor when the caller
    // passes both.
    if (sampling.automatic) {
      const vorlux::Subsampling chosen =
          vorlux::chooseSubsampling(vorlux::ImagingContext{}, r.pixels, cf);
      // Two luma samples per chroma sample in a direction means chroma is halved that way:
      // Horizontal alone becomes 2x1 and Vertical alone 1x2.
      r.lumaHSamp =
          chosen == vorlux::Subsampling::Both || chosen == vorlux::Subsampling::Horizontal ? 2 : 1;
      r.lumaVSamp =
          chosen == vorlux::Subsampling::Both || chosen == vorlux::Subsampling::Vertical ? 2 : 1;
    }
    vorlux::jpeg::EncodedJpeg out;
    if (encoder.encode(r, config_.options, out) != vorlux::Status::Ok) std::exit(1);
    auto& s = results_.emplace_back(std::make_unique<Scores>());
    // The size counts out.file, which is also what the external tools get to read, while the
    // in-process scores below decode out.baseline().
    s->bytes = out.file.size();
    s->progressive = out.progressive;
    s->sampling = std::to_string(r.lumaHSamp) + "x" + std::to_string(r.lumaVSamp);
    scoreDecoded(picture_, {out.baseline().begin(), out.baseline().end()}, *s);
    const std::string path = dir_ + "/ours-" + std::to_string(factor) + "-" + std::to_string(cf) +
                             "-" + s->sampling + ".jpg";
    writeFile(path, out.file);
    // The empty score file name keeps these results out of the cache, since the file name says
    // nothing about the tuning options used.
    queueReferenceScores(path, *s, {});
    return s.get();
  }

 private:
  // The reference SSIMULACRA2 and butteraugli beside the encoder; scores are
  // cached once known when `scoreFile` is given.
  void queueReferenceScores(const std::string& jpeg, Scores& s, const std::string& scoreFile) {
    // Copies the paths and the flag but takes the scores by reference, so the job depends on no
    // member of the Sweep except the Scores object it fills.
    queue_.add([ppm = ppm_, png = png_, jpeg, &s, scoreFile, butteraugli = config_.butteraugli] {
      s.metric[Ssimulacra2] = vorlux_bench::referenceSsimulacra2(ppm, jpeg);
      if (butteraugli) s.metric[Butteraugli] = vorlux_bench::butteraugli(png, jpeg);
      // Saving comes last, after both tools have run, so the file holds their results and not the
      // initial NANs.
      if (!scoreFile.empty()) saveScores(s, scoreFile);
    });
  }

  // Writes one line that cachedFile reads back: the size, then the metrics in enum order.
  static void saveScores(const Scores& s, const std::string& scoreFile) {
    std::ofstream o(scoreFile);
    // The default of six significant digits would round 85.1234567 to 85.1235, and a cached score
    // would then differ from a freshly measured one.
    o.precision(10);
    o << s.bytes;
    for (double m : s.metric) o << " " << m;
    o << "\n";
  }

  const Config& config_;
  const Picture& picture_;
  vorlux_bench::JobQueue& queue_;
  std::string dir_, ppm_, png_;
  std::vector<std::unique_ptr<Scores>> results_;
};

// Skips unmeasured points, so a metric that was switched off gives an empty curve and bdRate
// returns no value. The order of the points does not matter, as bdRate sorts them.
std::vector<RatePoint> curve(const std::vector<Scores*>& points, Metric m) {
  std::vector<RatePoint> out;
  for (const Scores* s : points)
    // BD-rate wants quality rising; butteraugli is a distance.
    if (std::isfinite(s->metric[m]))
      out.push_back({double(s->bytes), m == Butteraugli ? -s->metric[m] : s->metric[m]});
  return out;
}

// Turns a fraction into a signed percentage: 0.123 becomes "+12.3%". No value means the curves
// could not be compared.
std::string percent(std::optional<double> v) {
  if (!v) return "n/a";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1f%%", 100 * *v);
  return buf;
}

// Handles one tuning option and returns whether it knew it. Options that take a value read `v` and
// move `i` past it; plain switches leave `i` alone, otherwise the next option would be swallowed.
bool parseTuning(const std::string& a, const char* v, Config& config, int& i) {
  using T = vorlux::jpeg::RateDistortionTuning;
  // Writes one field of the luma tuning, the chroma tuning or both. Options apply in the order
  // given: --lambda followed by --chroma-lambda gives chroma its own value, while the reverse
  // order overwrites it.
  auto set = [&](float T::*field, bool luma, bool chroma) {
    if (luma) config.options.lumaTuning.*field = std::stof(v);
    if (chroma) config.options.chromaTuning.*field = std::stof(v);
    ++i;
    return true;
  };
  if (a == "--lambda") return set(&T::lambda, true, true);
  if (a == "--perceptual") return set(&T::perceptual, true, true);
  if (a == "--masking") return set(&T::masking, true, true);
  if (a == "--floor") return set(&T::maskingFloor, true, true);
  if (a == "--chroma-lambda") return set(&T::lambda, false, true);
  if (a == "--chroma-masking") return set(&T::masking, false, true);
  if (a == "--chroma-perceptual") return set(&T::perceptual, false, true);
  if (a == "--luma-masking") return set(&T::masking, true, false);
  if (a == "--flat-dc") return set(&T::flatDc, true, false);
  if (a == "--red-lambda") {
    config.options.redChromaLambda = std::stof(v);
    ++i;
    return true;
  }
  auto setMasking = [&](float vorlux::jpeg::MaskingTuning::*field) {
    config.options.masking.*field = std::stof(v);
    ++i;
    return true;
  };
  if (a == "--aq") return setMasking(&vorlux::jpeg::MaskingTuning::strength);
  if (a == "--aq-floor") return setMasking(&vorlux::jpeg::MaskingTuning::floor);
  auto shape = [&](vorlux::jpeg::TableShape& t) {
    // sscanf stores values until one fails to parse, so "12,3" changes level and dc and leaves the
    // other three at their defaults.
    std::sscanf(v, "%f,%f,%f,%f,%f", &t.level, &t.dc, &t.slope, &t.exponent, &t.oblique);
    ++i;
    return true;
  };
  if (a == "--luma-shape") return shape(config.luma);
  if (a == "--chroma-shape") return shape(config.chroma);
  if (a == "--annex-k") {
    config.annexK = true;
    return true;
  }
  if (a == "--least-squares-chroma") {
    config.options.chromaHalving = vorlux::jpeg::ChromaHalving::LeastSquares;
    return true;
  }
  if (a == "--rounded-dc") {
    config.options.optimiseDc = false;
    return true;
  }
  if (a == "--no-dering") {
    config.options.deringClipped = false;
    return true;
  }
  if (a == "--dering") {
    config.options.deringClipped = true;
    return true;
  }
  if (a == "--plain") {
    config.options.optimiseQuantisation = false;
    return true;
  }
  return false;
}

// Items are separated by commas: "2x1,auto" gives a fixed 2x1 and the automatic choice. Whatever
// sscanf cannot read keeps the default of 2.
std::vector<Sampling> parseSamplings(const std::string& list) {
  std::vector<Sampling> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    Sampling s;
    if (item == "auto")
      s.automatic = true;
    else
      std::sscanf(item.c_str(), "%dx%d", &s.h, &s.v);
    out.push_back(s);
  }
  return out;
}

// Serves as the printed label and as the key of the rates in main, so storing and summarising must
// both go through it.
std::string samplingLabel(const Sampling& s) {
  return s.automatic ? "auto" : std::to_string(s.h) + "x" + std::to_string(s.v);
}

std::vector<double> parseTargets(const std::string& list) {
  std::vector<double> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stod(item));
  return out;
}

// Takes a copy, since sorting would disturb the caller's order. An even count averages the middle
// two, so 0.1 and 0.3 give 0.2; an empty list gives NAN.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? NAN : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The smallest jpegli file (4:2:0 or its default 4:4:4) whose reference
// score reaches `score`: its distance bisected in log steps for each sampling.
struct JpegliMatch {
  // Zero means that no tried distance reached the score; runTargets tests for it.
  size_t bytes = 0;
  double score = NAN;
  std::string sampling;
  double distance = 0;
};

// Tries 14 distances per sampling, starting at the geometric mean of 0.05 and 12, about 0.775.
// Each step halves an interval that starts as a ratio of 240, so the last one pins the distance to
// roughly 0.03 percent. The ends themselves are not encoded.
JpegliMatch matchJpegli(Sweep& sweep, vorlux_bench::JobQueue& queue, double score) {
  JpegliMatch best;
  for (const char* sampling : {"420", ""}) {
    double fine = std::log(0.05), coarse = std::log(12.0);  // fine reaches, coarse does not
    std::optional<JpegliMatch> reached;
    for (int step = 0; step < 14; ++step) {
      const double mid = (fine + coarse) / 2;
      char name[64];
      // The name holds the sampling and the distance to five decimals. The search starts from the
      // same ends each time, so repeated runs meet the same names and reuse the files and their
      // scores.
      std::snprintf(name, sizeof name, "/jpegli%s-d%.5f.jpg", *sampling ? sampling : "444",
                    std::exp(mid));
      const std::string path = sweep.dir() + name;
      if (!vorlux_bench::fileExists(path) &&
          !vorlux_bench::jpegliEncode(sweep.ppm(), std::exp(mid), sampling, path))
        std::exit(1);
      const Scores* s = sweep.cachedFile(path);
      // The next distance depends on this score, so the search has to wait at each step and cannot
      // queue ahead.
      queue.wait();
      if (s->metric[Ssimulacra2] >= score) {
        fine = mid;
        // Keeps the smallest file that reached the score rather than the latest, because size need
        // not fall steadily as the distance grows.
        if (!reached || s->bytes < reached->bytes)
          reached = JpegliMatch{s->bytes, s->metric[Ssimulacra2], *sampling ? "4:2:0" : "4:4:4",
                                std::exp(mid)};
      } else {
        coarse = mid;
      }
    }
    // The strict comparison keeps 4:2:0, tried first, when both samplings end at the same size.
    if (reached && (best.bytes == 0 || reached->bytes < best.bytes)) best = *reached;
  }
  return best;
}

// --target-quality N through vorlux-cli for each target, against jpegli at the
// same reference score.
int runTargets(const Config& config, const std::vector<Picture>& pictures) {
  std::printf("%-30s %6s %10s %8s %8s %-28s %10s %8s %6s %8s\n", "picture", "target", "ours", "ref",
              "own", "chose", "jpegli", "score", "samp", "more");
  for (double target : config.targets) {
    // The totals cover just the pictures for which both encoders produced a result, so the two
    // sums stay comparable.
    double oursTotal = 0, jpegliTotal = 0;
    int misses = 0, unmatched = 0;
    for (const Picture& picture : pictures) {
      // Turning butteraugli off in a copy spares its cost and lets cachedFile accept scores saved
      // without it. The copy must outlive the Sweep, which refers to it.
      Config quiet = config;
      quiet.butteraugli = false;
      vorlux_bench::JobQueue queue(1);
      // Constructed before the command runs, because the constructor writes the source.png that
      // the command reads.
      Sweep sweep(quiet, picture, queue);
      const std::string out = sweep.dir() + "/target.jpg";
      // Removes the output of an earlier target, so that finding the file afterwards proves this
      // run wrote it.
      std::remove(out.c_str());
      const std::string command = vorlux_bench::quoted(VORLUX_CLI_PATH) + " " +
                                  vorlux_bench::quoted(sweep.dir() + "/source.png") + " -o " +
                                  vorlux_bench::quoted(out) + " --target-quality " +
                                  std::to_string(target) + config.cliOptions;
      FILE* p = ::popen(command.c_str(), "r");
      char line[512] = "";
      // Only the first line of the tool's output is used; no output leaves an empty string, which
      // is treated below as not reached.
      if (!p || !std::fgets(line, sizeof line, p)) line[0] = 0;
      if (p) ::pclose(p);
      std::string chose = line;
      if (!chose.empty() && chose.back() == '\n') chose.pop_back();
      const size_t at = chose.find("chroma");
      chose = at == std::string::npos ? "(not reached)" : chose.substr(at);
      if (!vorlux_bench::fileExists(out)) {
        std::printf("%-30s %6.1f %10s %s\n", picture.name.c_str(), target, "-", chose.c_str());
        ++misses;
        continue;
      }
      const Scores* ours = sweep.cachedFile(out);
      queue.wait();
      // Takes the number after the last space of the line as the tool's own score. Text that is
      // not a number converts to 0.
      const double own = std::strtod(chose.substr(chose.rfind(' ') + 1).c_str(), nullptr);
      // Allows 0.05 of disagreement: for a target of 90, a score of 89.96 passes and 89.94 counts
      // as a miss. A missed picture is still compared with jpegli below.
      if (ours->metric[Ssimulacra2] < target - 0.05) ++misses;
      // Matches the score our file reached, not the target, so the two sizes are compared at the
      // same quality even when ours overshoots.
      const JpegliMatch j = matchJpegli(sweep, queue, ours->metric[Ssimulacra2]);
      // The next target writes to the same file name, and leftover scores would be taken for those
      // of the new file.
      std::remove((out + ".scores").c_str());
      if (j.bytes == 0) {
        ++unmatched;
        continue;
      }
      oursTotal += double(ours->bytes);
      jpegliTotal += double(j.bytes);
      std::printf("%-30s %6.1f %10zu %8.3f %8.3f %-28s %10zu %8.3f %6s %+7.1f%%\n",
                  picture.name.c_str(), target, ours->bytes, ours->metric[Ssimulacra2], own,
                  chose.substr(0, chose.find(';')).c_str(), j.bytes, j.score, j.sampling.c_str(),
                  100.0 * (double(j.bytes) / double(ours->bytes) - 1));
      // Each row can take many encodes, so it is pushed out at once for a reader following
      // redirected output.
      std::fflush(stdout);
    }
    // Divides the summed sizes rather than averaging the percentages, so pictures with large files
    // weigh more.
    std::printf(
        "total at %.1f: jpegli needs %+.1f%% bytes; %d picture(s) below the target by the "
        "reference tool (more than 0.05), %d jpegli could not match\n",
        target, 100.0 * (jpegliTotal / oursTotal - 1), misses, unmatched);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  // Handled before the option loop, and just when exactly two file names follow.
  if (argc == 4 && std::strcmp(argv[1], "--score") == 0) {
    // SSIMULACRA2 of a picture file against its source, decoded as here.
    Picture a, b;
    if (!loadPicture(argv[2], "a", a) || !loadPicture(argv[3], "b", b) || a.width != b.width ||
        a.height != b.height)
      return 1;
    std::printf("%.4f\n", vorlux::measureSsimulacra2({a.pixels.data(), a.stride, a.width, a.height},
                                                     {b.pixels.data(), b.stride, b.width, b.height})
                              .value);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The following argument, or an empty string at the end. It is looked up for each option but
    // used, and skipped with ++i, by those that take a value.
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--verbose")
      config.verbose = true;
    else if (a == "--no-butteraugli")
      config.butteraugli = false;
    else if (a == "--no-photos")
      config.photos.clear();
    else if (a == "--screen")
      config.screen = true;
    else if (a == "--defaults")
      config.defaults = true;
    else if (a == "--crops")
      config.crops = true;
    else if (a == "--only")
      config.only = v, ++i;
    else if (a == "--points")
      config.points = std::atoi(v), ++i;
    else if (a == "--photos")
      config.photos = v, ++i;
    else if (a == "--cache")
      config.cache = v, ++i;
    else if (a == "--sample")
      config.samplings = parseSamplings(v), ++i;
    else if (a == "--target")
      config.targets = parseTargets(v), ++i;
    else if (a == "--pictures")
      config.pictures = v, ++i;
    else if (a == "--anchors")
      vorlux_bench::anchorsDir() = v, ++i;
    else if (a == "--cli")
      config.cliOptions += std::string(" ") + v, ++i;
    else if (!parseTuning(a, v, config, i)) {
      // Reached by any argument parseTuning does not know, which includes --help; the exit status
      // is 2 in either case.
      std::fprintf(
          stderr,
          "usage: encoder_rd_bench [--only NAME] [--screen] [--crops] [--points N]\n"
          "  [--no-butteraugli] [--verbose] [--no-photos] [--sample HxV|auto,...] [--target "
          "80,90]\n"
          "  [--cli OPTION] [--cache DIR] [--photos DIR] [--anchors DIR] [--pictures DIR]\n"
          "  [--lambda L] [--chroma-lambda L] [--perceptual P] [--chroma-perceptual P]\n"
          "  [--masking M]"
          " [--floor F] [--luma-masking M] [--chroma-masking M] [--aq STRENGTH]\n"
          "  [--aq-floor F] [--rounded-dc] [--plain] [--annex-k] [--least-squares-chroma]\n"
          "  [--flat-dc F] [--red-lambda SCALE] [--dering|--no-dering]\n"
          "  [--luma-shape|--chroma-shape LEVEL,DC,SLOPE,EXPONENT,OBLIQUE]\n");
      return 2;
    }
  }

  std::vector<Picture> pictures;
  auto want = [&](const std::string& n) { return config.only.empty() || config.only == n; };
  for (const char* photo :
       {"sunset-4272x2848", "kleiber-6028x3391", "dragonfly-6000x4000-upscaled"})
    if (!config.photos.empty() && want(photo)) {
      // Photographs are halved while decoding. One that is missing ends the run, since libjpeg
      // treats the empty buffer from readFile as a fatal error.
      Picture p = decode(readFile(config.photos + "/" + photo + ".jpg"), 2);
      p.name = photo;
      pictures.push_back(std::move(p));
    }
  // --screen adds this picture even when --only names another one, and --only screen works without
  // --screen.
  if (config.screen || config.only == "screen") pictures.push_back(makeScreen(960, 600));
  // Naming a picture with --only also looks through the crops, so --only crop-sunset needs no
  // --crops. A crop that fails to load is left out.
  if (config.crops || !config.only.empty())
    for (const char* crop : {"dragonfly", "kleiber", "sunset"})
      if (want(std::string("crop-") + crop)) {
        Picture p;
        if (loadPicture(config.photos + "/../metrics/pairs/" + crop + ".png",
                        std::string("crop-") + crop, p))
          pictures.push_back(std::move(p));
      }

  if (!config.pictures.empty()) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(config.pictures))
      if (entry.path().extension() == ".png") files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the rows come out the same on each
    // run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      if (want(file.stem().string())) {
        Picture p;
        if (loadPicture(file.string(), file.stem().string(), p)) pictures.push_back(std::move(p));
      }
  }

  const std::vector<int> factors = pick(kFactors, config.points);
  const std::vector<int> qualities = pick(kQualities, config.points);
  if (config.defaults) {
    // The default factors (luma 25, chroma 35) with our tables and with the
    // standard's tables: what the program's first preview costs.
    for (const Picture& picture : pictures) {
      vorlux_bench::JobQueue queue(1);
      Sweep sweep(config, picture, queue);
      // A Sweep refers to its Config, so the second set of tables needs a copy of its own that
      // differs in this one flag.
      Config annex = config;
      annex.annexK = true;
      Sweep standard(annex, picture, queue);
      // The factors 25 and 35 scale the tables by 100 and 140 percent, in both sweeps alike.
      const Scores* a = sweep.ours(config.samplings.front(), 25, 35);
      const Scores* b = standard.ours(config.samplings.front(), 25, 35);
      queue.wait();
      std::printf(
          "%-30s defaults: %zu bytes, %.3fx the standard tables' %zu; SSIMULACRA2 %.2f vs "
          "%.2f\n",
          picture.name.c_str(), a->bytes, double(a->bytes) / double(b->bytes), b->bytes,
          a->metric[Ssimulacra2], b->metric[Ssimulacra2]);
    }
    return 0;
  }
  if (!config.targets.empty()) return runTargets(config, pictures);
  // These names select the branch in Sweep::reference and form the prefix of the cached files, so
  // renaming one here would change which encoder runs.
  const std::vector<std::string> references = {"jpegli420", "jpegli", "mozjpeg", "cjpeg"};
  std::printf(
      "Bytes a reference needs for our quality (BD-rate, positive: ours is smaller); "
      "SSIMULACRA2 by the reference tool, every file decoded by djpeg\n");
  std::printf("%-30s %-5s %-10s", "picture", "ours", "against");
  for (const char* m : kMetricNames) std::printf(" %12s", m);
  std::printf("\n");
  // [ours' sampling][reference][metric]: one BD-rate per picture.
  std::map<std::string, std::map<std::string, std::vector<double>>> rates[kMetrics];
  for (const Picture& picture : pictures) {
    // Declared before the Sweep and so destroyed after it; the wait() below finishes the jobs
    // while the Scores they write to still exist.
    vorlux_bench::JobQueue queue(4);
    Sweep sweep(config, picture, queue);
    std::map<std::string, std::vector<Scores*>> refs;
    for (const std::string& r : references) refs[r] = sweep.reference(r, qualities);
    std::vector<std::vector<Scores*>> ours(config.samplings.size());
    // All encodes of a picture are queued for scoring before the single wait, so the external
    // tools can work while the next file is being encoded.
    for (size_t k = 0; k < config.samplings.size(); ++k)
      for (int f : factors) ours[k].push_back(sweep.ours(config.samplings[k], f));
    queue.wait();
    if (config.verbose) {
      // The "p" and the sampling show for ours only, as cachedFile fills neither field for the
      // references.
      auto show = [](const std::string& label, int setting, const Scores& s) {
        std::printf("  %-10s %3d %9zu%s %-4s", label.c_str(), setting, s.bytes,
                    s.progressive ? "p" : " ", s.sampling.c_str());
        for (double m : s.metric) std::printf(" %9.4f", m);
        std::printf("\n");
      };
      for (size_t k = 0; k < config.samplings.size(); ++k)
        for (size_t i = 0; i < factors.size(); ++i)
          show("ours-" + samplingLabel(config.samplings[k]), factors[i], *ours[k][i]);
      for (const std::string& r : references)
        for (size_t i = 0; i < qualities.size(); ++i) show(r, qualities[i], *refs[r][i]);
    }
    for (size_t k = 0; k < config.samplings.size(); ++k)
      for (const std::string& r : references) {
        const std::string label = samplingLabel(config.samplings[k]);
        std::printf("%-30s %-5s %-10s", picture.name.c_str(), label.c_str(), r.c_str());
        for (int m = 0; m < kMetrics; ++m) {
          // Ours is passed as the reference and the other encoder as the test, which gives the
          // sign promised in the heading: positive when the other encoder needs more bytes.
          // Swapping the arguments would flip it.
          const std::optional<double> rate =
              vorlux_bench::bdRate(curve(ours[k], Metric(m)), curve(refs[r], Metric(m)));
          // A picture whose curves share no quality range adds nothing, so the median may cover
          // fewer pictures than were run.
          if (rate) rates[m][label][r].push_back(*rate);
          std::printf(" %12s", percent(rate).c_str());
        }
        std::printf("\n");
      }
    std::fflush(stdout);
  }
  if (pictures.size() > 1)
    for (const Sampling& sampling : config.samplings)
      for (const std::string& r : references) {
        const std::string label = samplingLabel(sampling);
        std::printf("%-30s %-5s %-10s", "median (worst)", label.c_str(), r.c_str());
        for (int m = 0; m < kMetrics; ++m) {
          // Indexing creates an empty entry when no picture gave a rate, and the cell then reads
          // "n/a". The worst case is the smallest rate, where ours saves least: rates of 0.10,
          // 0.25 and -0.02 print as "+10.0% (-2.0%)".
          const std::vector<double>& v = rates[m][label][r];
          char cell[48];
          if (v.empty())
            std::snprintf(cell, sizeof cell, "n/a");
          else
            std::snprintf(cell, sizeof cell, "%+.1f%% (%+.1f%%)", 100 * median(v),
                          100 * *std::min_element(v.begin(), v.end()));
          std::printf(" %12s", cell);
        }
        std::printf("\n");
      }
  return 0;
}
