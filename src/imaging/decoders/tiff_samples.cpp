#include "tiff_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "decoder_support.h"
#include "exif_orientation.h"
#include "imaging/memory/memory_budget.h"

namespace vorlux {
namespace {

struct Layout {
  uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
};

Layout layoutOf(TIFF* tif) {
  Layout l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extra)) l.extraCount = 0;
  return l;
}

bool isGrey(const Layout& l) {
  return l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
}

// Sample `s` of a pixel is signed: CIELab's a* and b* always, others by the
// sample format.
bool isSigned(const Layout& l, uint16_t s) {
  if (l.photometric == PHOTOMETRIC_CIELAB) return s == 1 || s == 2;
  return l.format == SAMPLEFORMAT_INT;
}

// The sample at `index` of a decoded row: 16-bit ones in the machine's
// order (libtiff swaps them), other depths packed from the high bit down.
uint32_t sampleAt(const uint8_t* row, size_t index, int bits) {
  if (bits == 8) return row[index];
  if (bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + 2 * index, 2);
    return v;
  }
  const size_t first = index * size_t(bits);
  uint32_t v = 0;
  for (size_t bit = first; bit < first + size_t(bits); ++bit)
    v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
  return v;
}

// A sample as a byte; a signed one offset so that its most
// negative value is 0.
uint8_t byteOf(uint32_t v, int bits, bool isSignedSample) {
  if (isSignedSample) v ^= 1u << (bits - 1);
  if (bits == 8) return uint8_t(v);
  if (bits == 16) return uint8_t((v + 128) / 257);
  const uint32_t max = (1u << bits) - 1;
  return uint8_t((v * 255 + max / 2) / max);
}

// a * b * c, or nothing when it does not fit.
std::optional<uint64_t> checkedProduct(uint64_t a, uint64_t b, uint64_t c = 1) {
  uint64_t ab = 0, abc = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return {};
  return abc;
}

// The bytes of `rows` decoded rows of `columns` pixels, `perPixel` samples
// each, every row starting on a byte.
std::optional<uint64_t> chunkBytes(const Layout& l, uint32_t columns, uint32_t rows,
                                   uint16_t perPixel) {
  const std::optional<uint64_t> bits = checkedProduct(columns, perPixel, l.bits);
  if (!bits) return {};
  return checkedProduct((*bits + 7) / 8, rows);
}

// Reads the page's samples as bytes, `samples` per pixel in rows of `width`
// pixels, whatever the strips, tiles and planes, some rows at a time:
// whole strips or rows of tiles, at least 64 rows, each decoded once.
class SampleReader {
 public:
  SampleReader(TIFF* tif, const Layout& l, uint32_t width, uint32_t height)
      : tif_(tif), l_(l), width_(width), height_(height), tiled_(TIFFIsTiled(tif)) {
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    planes_ = separate ? l.samples : 1;
    perPixel_ = separate ? 1 : l.samples;
    if (tiled_) {
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &storedWidth_);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &storedRows_);
    } else {
      storedWidth_ = width;
      storedRows_ = height;
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &storedRows_);
      storedRows_ = std::clamp<uint32_t>(storedRows_, 1, height);
    }
    rowsAtOnce_ =
        std::min(height, storedRows_ * std::max<uint32_t>(1, 64 / std::max(storedRows_, 1u)));
  }

  uint32_t rowsAtOnce() const { return rowsAtOnce_; }

  // Takes the buffer for one strip or tile within `spare` bytes: Damaged
  // for a layout of no size, OutOfMemory beyond `spare`.
  Status start(int64_t spare) {
    if (storedWidth_ == 0 || storedRows_ == 0) return Status::Damaged;
    const std::optional<uint64_t> row = chunkBytes(l_, storedWidth_, 1, perPixel_);
    const std::optional<uint64_t> bytes = chunkBytes(l_, storedWidth_, storedRows_, perPixel_);
    if (!row || !bytes || *bytes == 0) return Status::Damaged;
    if (*bytes > uint64_t(std::max<int64_t>(spare, 0))) return Status::OutOfMemory;
    rowBytes_ = *row;
    buffer_.resize(static_cast<size_t>(*bytes));
    return Status::Ok;
  }

  // Rows [first, first + count) of every plane into `out`, `first` on a
  // multiple of rowsAtOnce(); false when libtiff cannot decode them.
  bool read(uint32_t first, uint32_t count, uint8_t* out) {
    const tmsize_t size = tmsize_t(buffer_.size());
    for (uint16_t p = 0; p < planes_; ++p)
      for (uint32_t y = first; y < first + count; y += storedRows_) {
        const uint32_t rows = std::min(storedRows_, height_ - y);
        if (!tiled_) {
          const tmsize_t got =
              TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y, p), buffer_.data(), size);
          if (got < tmsize_t(rowBytes_ * rows)) return false;
          place(0, y - first, rows, p, out);
          continue;
        }
        for (uint32_t x = 0; x < width_; x += storedWidth_) {
          const uint32_t at = TIFFComputeTile(tif_, x, y, 0, p);
          if (TIFFReadEncodedTile(tif_, at, buffer_.data(), size) < size) return false;
          place(x, y - first, rows, p, out);
        }
      }
    return true;
  }

 private:
  // The decoded strip or tile, whose first `rows` rows lie at (x0, y0) of `plane` in `out`.
  void place(uint32_t x0, uint32_t y0, uint32_t rows, uint16_t plane, uint8_t* out) const {
    const uint32_t columns = std::min(storedWidth_, width_ - x0);
    for (uint32_t y = 0; y < rows; ++y) {
      const uint8_t* src = buffer_.data() + y * rowBytes_;
      uint8_t* dst = out + (size_t(y0 + y) * width_ + x0) * l_.samples + plane;
      for (uint32_t x = 0; x < columns; ++x, dst += l_.samples)
        for (uint16_t s = 0; s < perPixel_; ++s)
          dst[s] = byteOf(sampleAt(src, size_t(x) * perPixel_ + s, l_.bits), l_.bits,
                          isSigned(l_, uint16_t(plane + s)));
    }
  }

  TIFF* tif_;
  const Layout& l_;
  uint32_t width_, height_;
  bool tiled_;
  uint16_t planes_ = 1, perPixel_ = 1;
  uint32_t storedWidth_ = 0, storedRows_ = 0;  // of a strip or tile
  uint32_t rowsAtOnce_ = 0;
  uint64_t rowBytes_ = 0;
  std::vector<uint8_t> buffer_;
};

// CIELab relative to the white point the file names (D50 when it names
// none) to sRGB: the white adapted to D65 (Bradford), then the sRGB matrix
// and curve.
class LabToSrgb {
 public:
  explicit LabToSrgb(TIFF* tif) {
    float* white = nullptr;
    double x = 0.3457, y = 0.3585;  // D50
    if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white && white[1] > 0) {
      x = white[0];
      y = white[1];
    }
    const double source[3] = {x / y, 1.0, (1.0 - x - y) / y};
    const double d65[3] = {0.95047, 1.0, 1.08883};
    static constexpr double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    static constexpr double kBradfordInverse[3][3] = {{0.9869929, -0.1470543, 0.1599627},
                                                      {0.4323053, 0.5183603, 0.0492912},
                                                      {-0.0085287, 0.0400428, 0.9684867}};
    static constexpr double kXyzToRgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                               {-0.9692660, 1.8760108, 0.0415560},
                                               {0.0556434, -0.2040259, 1.0572252}};
    double coneSource[3], coneTarget[3];
    multiply(kBradford, source, coneSource);
    multiply(kBradford, d65, coneTarget);
    // XYZ relative to the source white -> linear sRGB, all in one matrix.
    double scaled[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scaled[i][j] = kBradford[i][j] * coneTarget[i] / coneSource[i];
    double adapt[3][3];
    product(kBradfordInverse, scaled, adapt);
    double toRgb[3][3];
    product(kXyzToRgb, adapt, toRgb);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) matrix_[i][j] = toRgb[i][j] * source[j];
    for (int i = 0; i < 4096; ++i) {
      const double linear = i / 4095.0;
      const double encoded =
          linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
      curve_[i] = uint8_t(std::lround(255 * encoded));
    }
  }

  // L* from 0..255, a* and b* offset by 128.
  void operator()(uint8_t lLevel, uint8_t aLevel, uint8_t bLevel, uint8_t* pixel) const {
    const double fy = (lLevel * 100.0 / 255 + 16) / 116;
    const double f[3] = {fy + (aLevel - 128) / 500.0, fy, fy - (bLevel - 128) / 200.0};
    double xyz[3];  // relative to the white, which is 1, 1, 1
    for (int i = 0; i < 3; ++i)
      xyz[i] =
          f[i] > 6.0 / 29 ? f[i] * f[i] * f[i] : 3 * (6.0 / 29) * (6.0 / 29) * (f[i] - 4.0 / 29);
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
      const double linear =
          matrix_[i][0] * xyz[0] + matrix_[i][1] * xyz[1] + matrix_[i][2] * xyz[2];
      rgb[i] = curve_[std::clamp(int(std::lround(linear * 4095)), 0, 4095)];
    }
    putRgb(pixel, rgb[0], rgb[1], rgb[2]);
  }

 private:
  static void multiply(const double m[3][3], const double v[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  }
  static void product(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }

  double matrix_[3][3];
  uint8_t curve_[4096];
};

}  // namespace

bool needsOwnSamplePath(TIFF* tif) {
  const Layout l = layoutOf(tif);
  if (l.bits == 0 || l.bits > 16) return false;
  const bool grey = isGrey(l), rgb = l.photometric == PHOTOMETRIC_RGB;
  if (l.photometric == PHOTOMETRIC_CIELAB) return l.samples >= 3 && (l.bits == 8 || l.bits == 16);
  if (l.format == SAMPLEFORMAT_INT) return (grey || rgb) && (l.bits == 8 || l.bits == 16);
  if (l.format != SAMPLEFORMAT_UINT) return false;
  if (rgb) return l.samples >= 3 && l.bits != 8 && l.bits != 16;
  if (grey && l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16) return true;
  if (l.bits != 16) return false;
  if (grey) return l.samples >= 2 && l.extraCount >= 1;
  return l.photometric == PHOTOMETRIC_SEPARATED && l.samples >= 4;
}

Status decodeTiffSamples(TIFF* tif, uint32_t width, uint32_t height, int orientation,
                         DecodedPicture& out) {
  const Layout l = layoutOf(tif);
  const bool grey = isGrey(l), whiteIsZero = l.photometric == PHOTOMETRIC_MINISWHITE;
  const int colours = grey ? 1 : 3;
  // Each pixel below reads its colour samples, and CMYK's fourth.
  if (l.samples < (l.photometric == PHOTOMETRIC_SEPARATED ? 4 : colours)) return Status::Damaged;
  const bool turned = orientation != 1, swap = swapsSides(orientation);
  SampleReader reader(tif, l, width, height);
  const uint32_t atOnce = reader.rowsAtOnce();
  const uint32_t chunkRows = std::min<uint32_t>(atOnce, kTurnedChunkRows);
  const int64_t sampleBytes = int64_t(width) * atOnce * l.samples;
  const int64_t pictureBytes =
      sampleBytes + Bitmap::strideFor(int(swap ? height : width)) * int64_t(swap ? width : height) +
      (turned ? Bitmap::strideFor(int(width)) * chunkRows : 0);
  if (!fitsMemoryBudget(pictureBytes)) return Status::OutOfMemory;
  if (Status s = reader.start(pictureMemoryBudget() - pictureBytes); s != Status::Ok) return s;
  std::vector<uint8_t> samples(static_cast<size_t>(sampleBytes));
  const bool alpha = l.extraCount >= 1 && l.samples > colours &&
                     l.photometric != PHOTOMETRIC_SEPARATED && l.photometric != PHOTOMETRIC_CIELAB;
  // libtiff takes colour with an unspecified extra sample for premultiplied too.
  const bool premultiplied = alpha && (l.extra[0] == EXTRASAMPLE_ASSOCALPHA ||
                                       (!grey && l.extra[0] == EXTRASAMPLE_UNSPECIFIED));
  auto compose = [&](uint8_t v, uint8_t a) {
    return premultiplied ? premultipliedOverWhite(v, a) : overWhite(v, a);
  };
  std::optional<LabToSrgb> lab;
  if (l.photometric == PHOTOMETRIC_CIELAB) lab.emplace(tif);
  // Row `y` of those in `samples` into B,G,R.
  auto composeRow = [&](uint32_t y, uint8_t* dst) {
    const uint8_t* src = &samples[size_t(y) * width * l.samples];
    for (uint32_t x = 0; x < width; ++x, src += l.samples, dst += 3) {
      const uint8_t a = alpha ? src[colours] : uint8_t(255);
      if (lab) {
        (*lab)(src[0], src[1], src[2], dst);
      } else if (grey) {
        const uint8_t shown = compose(whiteIsZero ? uint8_t(255 - src[0]) : src[0], a);
        putRgb(dst, shown, shown, shown);
      } else if (l.photometric == PHOTOMETRIC_SEPARATED) {
        // As libtiff turns 8-bit CMYK into RGB; any alpha beside it is ignored there too.
        const unsigned k = 255u - src[3];
        putRgb(dst, uint8_t(k * (255u - src[0]) / 255), uint8_t(k * (255u - src[1]) / 255),
               uint8_t(k * (255u - src[2]) / 255));
      } else {
        putRgb(dst, compose(src[0], a), compose(src[1], a), compose(src[2], a));
      }
    }
  };
  // A turned picture is composed a chunk of rows at a time, each put in place.
  Bitmap chunk;
  for (uint32_t first = 0; first < height; first += atOnce) {
    const uint32_t rows = std::min(atOnce, height - first);
    if (!reader.read(first, rows, samples.data())) return Status::Damaged;
    // Taken once the first rows are in, as libtiff's path does.
    if (first == 0) {
      if (Status s = allocatePicture(swap ? height : width, swap ? width : height, out);
          s != Status::Ok)
        return s;
      if (turned) {
        if (Status s = chunk.reshape(int(width), int(chunkRows)); s != Status::Ok) return s;
      }
    }
    if (!turned) {
      for (uint32_t r = 0; r < rows; ++r) composeRow(r, out.bitmap.row(int(first + r)));
      continue;
    }
    for (uint32_t r0 = 0; r0 < rows; r0 += chunkRows) {
      const uint32_t count = std::min(chunkRows, rows - r0);
      for (uint32_t r = 0; r < count; ++r) composeRow(r0 + r, chunk.row(int(r)));
      placeOrientedRows(chunk.pixels(), chunk.stride(), int(first + r0), int(count), int(width),
                        int(height), orientation, out.bitmap);
    }
  }
  return Status::Ok;
}

}  // namespace vorlux
