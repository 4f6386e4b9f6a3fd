/*
 * Turns a 16-bit page into 24-bit RGB in two passes: readSamples gathers the strips or tiles into
 * one interleaved 8-bit array, then decodeSixteenBitTiff composes each pixel from it. Both public
 * functions read the Layout from the tags themselves. Call needsOwnSixteenBitPath first and decode
 * only if it returns true: the composing loop relies on its checks when it reads src[1], src[3]
 * and extra[0].
 */
#include "tiff_sixteen_bit.h"

#include <algorithm>
#include <vector>

#include "decoder_support.h"
#include "imaging/memory/memory_budget.h"

namespace vorlux {
namespace {

struct Layout {
  uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  // Owned by libtiff, so not freed here, and valid only while the handle stays on this directory.
  uint16_t* extra = nullptr;
};

Layout layoutOf(TIFF* tif) {
  Layout l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extra)) l.extraCount = 0;
  return l;
}

bool isGrey(const Layout& l) {
  return l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
}

// 257 is 65535 / 255, and adding 128 rounds to nearest: 128 gives 0, 129 gives 1, 65535 gives 255.
uint8_t to8(uint16_t v) { return uint8_t((v + 128) / 257); }

// Every sample of the page, rounded to 8 bits, `samples` per pixel in rows
// of `width` pixels, whatever the strips, tiles and planes.
bool readSamples(TIFF* tif, const Layout& l, uint32_t width, uint32_t height, uint8_t* out) {
  const bool separate = l.planar == PLANARCONFIG_SEPARATE;
  // Separate planes hold one sample per pixel and are read one after another; place starts plane p
  // at offset p of each pixel, so both arrangements end up interleaved.
  const uint16_t planes = separate ? l.samples : 1;
  const uint16_t perPixel = separate ? 1 : l.samples;
  // A chunk of cw x ch pixels at (x0, y0) of `plane`, `rowSamples` apart.
  auto place = [&](const uint16_t* chunk, uint32_t x0, uint32_t y0, uint32_t cw, uint32_t ch,
                   size_t rowSamples, uint16_t plane) {
    // Tiles at the right and bottom edges can reach past the page: a 256-wide tile at x0 = 512 of
    // a 600-wide page gives 88 columns.
    const uint32_t rows = std::min(ch, height - y0), columns = std::min(cw, width - x0);
    for (uint32_t y = 0; y < rows; ++y) {
      const uint16_t* src = chunk + y * rowSamples;
      uint8_t* dst = out + (size_t(y0 + y) * width + x0) * l.samples + plane;
      for (uint32_t x = 0; x < columns; ++x, dst += l.samples, src += perPixel)
        for (uint16_t s = 0; s < perPixel; ++s) dst[s] = to8(src[s]);
    }
  };
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const uint64_t tileBytes = uint64_t(tw) * th * perPixel * 2;
    if (tw == 0 || th == 0 || uint64_t(TIFFTileSize64(tif)) < tileBytes) return false;
    std::vector<uint16_t> tile(size_t(tileBytes / 2));
    for (uint16_t p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < height; y += th)
        for (uint32_t x = 0; x < width; x += tw) {
          // The comparison is signed, so libtiff's -1 on failure is caught along with a short
          // read.
          if (TIFFReadTile(tif, tile.data(), x, y, 0, p) < tmsize_t(tileBytes)) return false;
          place(tile.data(), x, y, tw, th, size_t(tw) * perPixel, p);
        }
    return true;
  }
  uint32_t rowsPerStrip = height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // The tag defaults to the largest 32-bit value, one strip for the whole page; the clamp keeps
  // the buffer to the page's size and the loop step above zero.
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
  const size_t rowSamples = size_t(width) * perPixel;
  std::vector<uint16_t> strip(rowSamples * rowsPerStrip);
  for (uint16_t p = 0; p < planes; ++p)
    for (uint32_t y = 0; y < height; y += rowsPerStrip) {
      const uint32_t rows = std::min(rowsPerStrip, height - y);
      const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, p), strip.data(),
                                                tmsize_t(strip.size() * 2));
      if (got < tmsize_t(rowSamples * rows * 2)) return false;
      place(strip.data(), 0, y, width, rows, rowSamples, p);
    }
  return true;
}

}  // namespace

bool needsOwnSixteenBitPath(TIFF* tif) {
  const Layout l = layoutOf(tif);
  if (l.bits != 16) return false;
  if (isGrey(l)) return l.samples >= 2 && l.extraCount >= 1;
  return l.photometric == PHOTOMETRIC_SEPARATED && l.samples >= 4;
}

Status decodeSixteenBitTiff(TIFF* tif, uint32_t width, uint32_t height, DecodedPicture& out) {
  const Layout l = layoutOf(tif);
  const int64_t sampleBytes = int64_t(width) * height * l.samples;
  // Both buffers are alive together while composing, so their sum is checked before either is
  // allocated.
  if (!fitsMemoryBudget(sampleBytes + Bitmap::strideFor(int(width)) * height))
    return Status::OutOfMemory;
  std::vector<uint8_t> samples(static_cast<size_t>(sampleBytes));
  if (!readSamples(tif, l, width, height, samples.data())) return Status::Damaged;
  if (Status s = allocatePicture(width, height, out); s != Status::Ok) return s;
  const bool grey = isGrey(l), whiteIsZero = l.photometric == PHOTOMETRIC_MINISWHITE;
  // grey is tested first because extra may be null for CMYK.
  const bool premultiplied = grey && l.extra[0] == EXTRASAMPLE_ASSOCALPHA;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = &samples[size_t(y) * width * l.samples];
    uint8_t* dst = out.bitmap.row(int(y));
    for (uint32_t x = 0; x < width; ++x, src += l.samples, dst += 3) {
      if (grey) {
        const uint8_t v = whiteIsZero ? uint8_t(255 - src[0]) : src[0], a = src[1];
        // Associated alpha has already scaled v, so only the white share is added: v = 100 and a =
        // 128 give 227. The cap covers a v above a.
        const uint8_t shown = premultiplied ? uint8_t(std::min(255, v + 255 - a)) : overWhite(v, a);
        putRgb(dst, shown, shown, shown);
      } else {
        // As libtiff turns 8-bit CMYK into RGB; any alpha beside it is ignored there too.
        const unsigned k = 255u - src[3];
        // C = 51 and K = 55 give k = 200 and red 200 * 204 / 255 = 160.
        putRgb(dst, uint8_t(k * (255u - src[0]) / 255), uint8_t(k * (255u - src[1]) / 255),
               uint8_t(k * (255u - src[2]) / 255));
      }
    }
  }
  return Status::Ok;
}

}  // namespace vorlux
