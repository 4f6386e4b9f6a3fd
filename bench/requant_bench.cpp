// Re-encoding a JPEG from its own coefficients against re-encoding its
// decoded pixels: each of the photographs at several factors (its own
// sampling, the default chroma/luma ratio), both paths measured against the
// decoded source. Prints per photo and factor the bytes, the score and the
// encode time of each path, the requantised file's rate change at equal
// score against the pixel path's curve, the Bjøntegaard delta rate over the
// factors, and the time of each per 24 MP (the coefficient path with and
// without reading the coefficients, which it needs once per picture).
//
//   requant_bench [--photos DIR] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bd_rate.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_coefficients.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/metrics/ssimulacra2.h"

namespace {

using vorlux::Bitmap;
using vorlux::JpegSettings;
using vorlux::Status;
using vorlux_bench::RatePoint;

constexpr int kFactors[] = {4, 8, 12, 16, 25, 35, 50, 70};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <class F>
double medianSeconds(int rounds, F&& f) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    t.push_back(seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The score both paths are compared on, higher is better.
double score(const Bitmap& source, const std::vector<uint8_t>& jpeg) {
  Bitmap decoded;
  if (vorlux::decodeJpegInto(jpeg, decoded) != Status::Ok) std::abort();
  return vorlux::measureSsimulacra2(source, decoded).value;
}
const char* kScoreName = "SSIMULACRA2";

vorlux::Subsampling samplingOf(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 12 < jpeg.size();) {
    const uint8_t m = jpeg[i + 1];
    const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
      const int h = jpeg[i + 11] >> 4, v = jpeg[i + 11] & 15;
      if (h == 2 && v == 2) return vorlux::Subsampling::Both;
      if (h == 2) return vorlux::Subsampling::Horizontal;
      if (v == 2) return vorlux::Subsampling::Vertical;
      return vorlux::Subsampling::Full;
    }
    i += 2 + length;
  }
  return vorlux::Subsampling::Both;
}

struct Point {
  size_t bytes = 0;
  double quality = 0;
  double seconds = 0;
};

// Bytes the curve needs for `quality`, interpolated in log bytes.
double bytesAt(const std::vector<Point>& curve, double quality) {
  std::vector<Point> c = curve;
  std::sort(c.begin(), c.end(), [](auto& a, auto& b) { return a.quality < b.quality; });
  std::vector<double> x, y;
  for (const Point& p : c) {
    if (!x.empty() && p.quality <= x.back()) continue;
    x.push_back(p.quality);
    y.push_back(std::log(double(p.bytes)));
  }
  if (x.size() < 2 || quality < x.front() || quality > x.back()) return NAN;
  return std::exp(vorlux_bench::MonotoneCubic(x, y)(quality));
}

}  // namespace

int main(int argc, char** argv) {
  std::string photos = VORLUX_PHOTOS_DIR;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--photos")) photos = argv[i + 1];
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(photos))
    if (e.path().extension() == ".jpg") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());

  double pixelTime24 = 0, requantTime24 = 0, readTime24 = 0, bdSum = 0;
  int bdCount = 0;
  std::printf("%-34s %6s | %10s %11s %7s | %10s %11s %7s | %8s\n", "photo", "factor", "pixel B",
              kScoreName, "s", "coeff B", kScoreName, "s", "rate");
  for (const std::string& file : files) {
    const std::vector<uint8_t> bytes = readFile(file);
    const vorlux::DecodedPicture source = vorlux::decodePicture(bytes);
    if (source.status != Status::Ok) continue;
    vorlux::JpegCoefficients coefficients;
    const double readSeconds =
        medianSeconds(rounds, [&] { coefficients = vorlux::readJpegCoefficients(bytes); });
    if (!coefficients) {
      std::printf("%s: coefficients not usable, skipped\n", file.c_str());
      continue;
    }
    const double per24 = 24e6 / (double(source.bitmap.width()) * source.bitmap.height());
    const std::string name = std::filesystem::path(file).filename().string();
    std::vector<Point> pixel, requant;
    vorlux::ImagingContext context;  // encoder memory reused, as the window's
    for (int factor : kFactors) {
      JpegSettings s;
      s.luminanceFactor = factor;
      s.chrominanceFactor = std::min(255, int(std::lround(factor * 1.4)));
      s.subsampling = samplingOf(bytes);
      std::vector<uint8_t> a, b;
      Point p, q;
      p.seconds = medianSeconds(rounds, [&] {
        if (vorlux::encodeJpeg(context, source.bitmap, nullptr, s, a) != Status::Ok) std::abort();
      });
      q.seconds = medianSeconds(rounds, [&] {
        if (vorlux::encodeJpeg(context, source.bitmap, coefficients, s, b) != Status::Ok)
          std::abort();
      });
      context.releaseEncoderMemory();
      p.bytes = a.size();
      q.bytes = b.size();
      p.quality = score(source.bitmap, a);
      q.quality = score(source.bitmap, b);
      pixel.push_back(p);
      requant.push_back(q);
      pixelTime24 += p.seconds * per24;
      requantTime24 += q.seconds * per24;
      std::printf("%-34s %6d | %10zu %11.3f %7.3f | %10zu %11.3f %7.3f |\n", name.c_str(), factor,
                  p.bytes, p.quality, p.seconds, q.bytes, q.quality, q.seconds);
      std::fflush(stdout);
    }
    // The coefficient path's rate change at each factor against the pixel
    // path's curve at the same score: what a per-factor rule decides on.
    for (size_t i = 0; i < requant.size(); ++i) {
      const double reference = bytesAt(pixel, requant[i].quality);
      std::printf("%-34s %6d | rate at equal %s: %+.2f %%\n", name.c_str(), kFactors[i], kScoreName,
                  std::isnan(reference) ? NAN : (double(requant[i].bytes) / reference - 1) * 100);
    }
    std::vector<RatePoint> rp, rq;
    for (const Point& p : pixel) rp.push_back({double(p.bytes), p.quality});
    for (const Point& q : requant) rq.push_back({double(q.bytes), q.quality});
    if (auto bd = vorlux_bench::bdRate(rp, rq)) {
      std::printf("%-34s BD-rate of the coefficient path on %s: %+.2f %%\n", name.c_str(),
                  kScoreName, *bd * 100);
      bdSum += *bd;
      ++bdCount;
    }
    readTime24 += readSeconds * per24;
  }
  const double encodes = double(bdCount) * std::size(kFactors);
  if (bdCount == 0) return 1;
  std::printf("\nmean BD-rate of the coefficient path on %s: %+.2f %%\n", kScoreName,
              bdSum / bdCount * 100);
  std::printf(
      "per 24 MP: pixel path %.3f s, coefficient path %.3f s (%.2fx), reading the coefficients "
      "%.3f s once per picture\n",
      pixelTime24 / encodes, requantTime24 / encodes, requantTime24 / pixelTime24,
      readTime24 / bdCount);
  return 0;
}
