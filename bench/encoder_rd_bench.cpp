// Size against quality of the optimising encoder, against cjpeg -optimize and
// cjpeg -optimize -progressive (libjpeg-turbo-progs) with the same tables
// (Annex K scaled by 4 x factor percent) and the same sampling, over factors
// 4..50 on the photos (halved) and small synthetic pictures. Prints the
// Bjøntegaard delta rate (piecewise cubic on log rate) on luma SSIM, on luma
// PSNR and on B,G,R PSNR: negative is fewer bytes than cjpeg for the same quality.
//
//   encoder_rd_bench [--verbose] [--only NAME] [--sample 2x2|2x1|1x2|1x1]
//                    [--cache DIR] [--lambda L] [--perceptual P] [--masking M]
//                    [--floor F] [--chroma-lambda L] [--rounded-dc] [--photos DIR]
// --cache keeps cjpeg's results between runs (they do not change with tuning).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bd_rate.h"
#include "encoder/test_pictures.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/quality_metrics.h"

namespace {

using vorlux::test::TestPicture;
using vorlux_bench::RatePoint;

constexpr int kFactors[] = {4, 6, 8, 10, 12, 16, 20, 25, 30, 40, 50};

struct Sample {
  size_t bytes = 0;
  vorlux::QualityMetrics quality;
  bool progressive = false;
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Decodes a JPEG (scaled by 1/denominator) to B,G,R rows; aborts on failure.
TestPicture decode(const std::vector<uint8_t>& jpeg, int denominator = 1) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  d.scale_num = 1;
  d.scale_denom = unsigned(denominator);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  TestPicture p;
  p.width = int(d.output_width);
  p.height = int(d.output_height);
  p.stride = (int64_t(p.width) * 3 + 3) / 4 * 4;
  p.pixels.resize(size_t(p.stride) * size_t(p.height));
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = p.pixels.data() + size_t(d.output_scanline) * size_t(p.stride);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return p;
}

Sample measure(const TestPicture& source, const std::vector<uint8_t>& jpeg) {
  const TestPicture out = decode(jpeg);
  return {jpeg.size(),
          vorlux::measureQuality({source.pixels.data(), source.stride},
                                 {out.pixels.data(), out.stride}, source.width, source.height)};
}

struct Config {
  bool verbose = false;
  std::string only, cache, photos = VORLUX_PHOTOS_DIR;
  int hSamp = 2, vSamp = 2;
  vorlux::jpeg::EncoderOptions options;
};

class CjpegRunner {
 public:
  CjpegRunner() {
    char dir[] = "/tmp/vorlux-rd-XXXXXX";
    dir_ = mkdtemp(dir);
  }
  ~CjpegRunner() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  Sample run(const std::string& name, const TestPicture& p, int factor, bool progressive,
             const Config& config) {
    const std::string key = name + "-" + std::to_string(config.hSamp) + "x" +
                            std::to_string(config.vSamp) + "-" + std::to_string(factor) +
                            (progressive ? "-p" : "-b");
    if (!config.cache.empty()) {
      std::ifstream in(config.cache + "/" + key);
      Sample s;
      if (in >> s.bytes >> s.quality.ssim >> s.quality.psnr >> s.quality.psnrLuma) return s;
    }
    if (name != ppmOf_) writePpm(p), ppmOf_ = name;
    const std::string tables = dir_ + "/tables.txt", out = dir_ + "/out.jpg";
    {
      std::ofstream t(tables);
      for (auto table : {vorlux::jpeg::scaledLuminanceTable(4 * factor),
                         vorlux::jpeg::scaledChrominanceTable(4 * factor)}) {
        for (size_t k = 0; k < 64; ++k) t << table[k] << (k % 8 == 7 ? "\n" : " ");
        t << "\n";
      }
    }
    const std::string sample =
        std::to_string(config.hSamp) + "x" + std::to_string(config.vSamp) + ",1x1,1x1";
    const std::string command = "cjpeg -quality 50 -qtables " + tables + " -qslots 0,1,1 -sample " +
                                sample + " -optimize" + (progressive ? " -progressive" : "") +
                                " -outfile " + out + " " + dir_ + "/in.ppm";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "failed: %s\n", command.c_str());
      std::exit(1);
    }
    const Sample s = measure(p, readFile(out));
    if (!config.cache.empty()) {
      std::ofstream o(config.cache + "/" + key);
      o.precision(10);
      o << s.bytes << " " << s.quality.ssim << " " << s.quality.psnr << " " << s.quality.psnrLuma
        << "\n";
    }
    return s;
  }

 private:
  void writePpm(const TestPicture& p) {
    std::ofstream o(dir_ + "/in.ppm", std::ios::binary);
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
  std::string dir_, ppmOf_;
};

Sample runOurs(const TestPicture& p, int factor, const Config& config) {
  static vorlux::jpeg::OptimisingEncoder encoder;
  vorlux::jpeg::EncodeRequest r;
  r.pixels = p.source();
  r.lumaSteps = vorlux::jpeg::scaledLuminanceTable(4 * factor);
  r.chromaSteps = vorlux::jpeg::scaledChrominanceTable(4 * factor);
  r.lumaHSamp = config.hSamp;
  r.lumaVSamp = config.vSamp;
  vorlux::jpeg::EncodedJpeg out;
  if (encoder.encode(r, config.options, out) != vorlux::Status::Ok) std::exit(1);
  std::vector<uint8_t> base(out.baseline().begin(), out.baseline().end());
  Sample s = measure(p, base);
  s.bytes = out.file.size();
  s.progressive = out.progressive;
  return s;
}

std::string percent(std::optional<double> v) {
  if (!v) return "     n/a";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+7.2f%%", 100 * *v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    auto both = [&](float vorlux::jpeg::RateDistortionTuning::*field) {
      config.options.lumaTuning.*field = config.options.chromaTuning.*field = std::stof(v);
      ++i;
    };
    if (a == "--verbose")
      config.verbose = true;
    else if (a == "--only")
      config.only = v, ++i;
    else if (a == "--photos")
      config.photos = v, ++i;
    else if (a == "--cache")
      config.cache = v, ++i;
    else if (a == "--sample")
      std::sscanf(v, "%dx%d", &config.hSamp, &config.vSamp), ++i;
    else if (a == "--lambda")
      both(&vorlux::jpeg::RateDistortionTuning::lambda);
    else if (a == "--perceptual")
      both(&vorlux::jpeg::RateDistortionTuning::perceptual);
    else if (a == "--masking")
      both(&vorlux::jpeg::RateDistortionTuning::masking);
    else if (a == "--floor")
      both(&vorlux::jpeg::RateDistortionTuning::maskingFloor);
    else if (a == "--chroma-lambda")
      config.options.chromaTuning.lambda = std::stof(v), ++i;
    else if (a == "--rounded-dc")
      config.options.optimiseDc = false;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (!config.cache.empty()) std::system(("mkdir -p '" + config.cache + "'").c_str());

  std::vector<std::pair<std::string, TestPicture>> pictures;
  auto want = [&](const std::string& n) { return config.only.empty() || config.only == n; };
  for (const char* photo :
       {"sunset-4272x2848", "kleiber-6028x3391", "dragonfly-6000x4000-upscaled"})
    if (want(photo))
      pictures.emplace_back(photo, decode(readFile(config.photos + "/" + photo + ".jpg"), 2));
  using vorlux::test::Content;
  if (want("text"))
    pictures.emplace_back("text", vorlux::test::makePicture(Content::Text, 640, 480));
  if (want("noise"))
    pictures.emplace_back("noise", vorlux::test::makePicture(Content::Noise, 256, 256));
  if (want("gradient"))
    pictures.emplace_back("gradient", vorlux::test::makePicture(Content::Gradient, 640, 480));

  CjpegRunner cjpeg;
  std::printf("BD-rate of ours, sampling %dx%d, factors 4..50 (negative = fewer bytes)\n",
              config.hSamp, config.vSamp);
  std::printf("%-30s %-12s %9s %9s %9s\n", "picture", "against", "SSIM", "PSNR-Y", "PSNR-RGB");
  for (const auto& [name, picture] : pictures) {
    std::vector<RatePoint> ours[3], base[3], prog[3];
    for (int f : kFactors) {
      const Sample o = runOurs(picture, f, config);
      const Sample b = cjpeg.run(name, picture, f, false, config);
      const Sample p = cjpeg.run(name, picture, f, true, config);
      for (auto [curves, s] : {std::pair{ours, o}, std::pair{base, b}, std::pair{prog, p}}) {
        curves[0].push_back({double(s.bytes), s.quality.ssim});
        curves[1].push_back({double(s.bytes), s.quality.psnrLuma});
        curves[2].push_back({double(s.bytes), s.quality.psnr});
      }
      if (config.verbose)
        std::printf("  f%-3d ours %9zu%s %.5f %6.3f %6.3f | opt %9zu %.5f %6.3f | prog %9zu\n", f,
                    o.bytes, o.progressive ? "p" : "b", o.quality.ssim, o.quality.psnrLuma,
                    o.quality.psnr, b.bytes, b.quality.ssim, b.quality.psnrLuma, p.bytes);
    }
    for (auto [label, ref] : {std::pair{"-optimize", base}, std::pair{"-progressive", prog}})
      std::printf("%-30s %-12s %9s %9s %9s\n", name.c_str(), label,
                  percent(vorlux_bench::bdRate(ref[0], ours[0])).c_str(),
                  percent(vorlux_bench::bdRate(ref[1], ours[1])).c_str(),
                  percent(vorlux_bench::bdRate(ref[2], ours[2])).c_str());
    std::fflush(stdout);
  }
  return 0;
}
