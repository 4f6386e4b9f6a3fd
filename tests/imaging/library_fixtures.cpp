/*
 * Builds small synthetic images and works out, in the same loop that lays down the samples, the
 * 8-bit RGBA picture a decoder should return. makePng and makeTiff share sampleAt, which turns a
 * position and channel into a stored sample and its 8-bit equivalent, so file and expectation come
 * from one formula. makePng packs rows and lets libpng append its output to a vector. makeTiff
 * fills one interleaved buffer, cuts it into tiles, planes or scanlines, and reads the finished
 * temporary file back. A write that fails is thrown as std::runtime_error.
 */
#include "library_fixtures.h"

#include <png.h>
#include <tiffio.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Sample of channel c at (x, y) for a format holding `depth` bits, with its
// 8-bit value in `v8`.
uint32_t sampleAt(int x, int y, int c, int depth, uint8_t& v8) {
  if (depth < 8) {
    const int levels = 1 << depth;
    const int s = (x + 2 * y + c) % levels;
    // Stretches the sample to the full 0 to 255 range: depth 2 has four levels, so s = 2 gives 2 *
    // 255 / 3 = 170.
    v8 = uint8_t(s * 255 / (levels - 1));
    return uint32_t(s);
  }
  v8 = kLevels[(x + 2 * y + c) % 5];
  // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and the high byte
  // alone gives v8 back exactly.
  return depth == 16 ? v8 * 257u : v8;
}

// Stores sample number `index` of a row in PNG's layout: 16-bit samples high byte first, small
// ones from the top bit down. Depths below 8 are ORed in, so the row must start zeroed and each
// index be written once.
void packSample(std::vector<uint8_t>& row, int index, uint32_t s, int depth) {
  if (depth == 16) {
    row[2 * index] = uint8_t(s >> 8);
    row[2 * index + 1] = uint8_t(s);
  } else if (depth == 8) {
    row[index] = uint8_t(s);
  } else {
    const int bit = index * depth;
    // At depth 2, index 5 starts at bit 10: that is byte 1, with a left shift of 8 - 2 - 2 = 4.
    row[bit / 8] |= uint8_t(s << (8 - depth - bit % 8));
  }
}

// libpng delivers the file in successive pieces, so appending them in call order rebuilds it. The
// target is the vector registered with png_set_write_fn.
void writeToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Looked up by palette index, so it needs at least as many entries as the cap of 6 on paletteSize
// in makePng.
constexpr uint8_t kPaletteAlpha[6] = {255, 0, 128, 255, 64, 255};

}  // namespace

std::vector<uint8_t> makePng(const PngOptions& o, int width, int height, TestPicture& expected) {
  const int channels = o.colourType == 2 ? 3 : o.colourType == 4 ? 2 : o.colourType == 6 ? 4 : 1;
  const bool hasAlpha = o.colourType == 4 || o.colourType == 6;
  const int colourChannels = o.colourType >= 2 && o.colourType != 3 && o.colourType != 4 ? 3 : 1;
  // Depths 1 and 2 can address only 2 and 4 entries; from depth 4 up the cap of 6 applies.
  const int paletteSize = std::min(1 << o.depth, 6);
  expected = {width, height, {}};
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < height; ++y) {
    // Rounds up to whole bytes: 9 one-bit pixels take (9 + 7) / 8 = 2. The zero fill is what
    // packSample relies on.
    std::vector<uint8_t> row((size_t(width) * channels * o.depth + 7) / 8, 0);
    for (int x = 0; x < width; ++x) {
      Rgba e;
      if (o.colourType == 3) {
        const int index = (x + 2 * y) % paletteSize;
        packSample(row, x, uint32_t(index), o.depth);
        e = paletteColour(index);
        if (o.transparency) e.a = kPaletteAlpha[index];
      } else {
        uint8_t v[3];
        for (int c = 0; c < colourChannels; ++c)
          packSample(row, x * channels + c, sampleAt(x, y, c, o.depth, v[c]), o.depth);
        e = colourChannels == 3 ? Rgba{v[0], v[1], v[2], 255} : Rgba{v[0], v[0], v[0], 255};
        if (hasAlpha) {
          e.a = alphaAt(x, y);
          packSample(row, x * channels + channels - 1, o.depth == 16 ? e.a * 257u : e.a, o.depth);
        }
        // The colour key: the value every channel takes where x + 2y == 1.
        const int keyCycle = o.depth >= 8 ? 5 : 1 << o.depth;
        // Grey samples repeat with this cycle, so the pixels equal to the key are those with
        // remainder 1. At depth 1 the cycle is 2 and every odd x + 2y turns transparent; from
        // depth 8 up it is the five entries of kLevels.
        if (o.transparency && (x + 2 * y) % keyCycle == 1) e.a = 0;
      }
      expected.pixels.push_back(e);
    }
    rows.push_back(row);
  }

  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng write failed");
  png_set_write_fn(png, &out, writeToVector, nullptr);
  // The header goes first because libpng interprets the palette and transparency by its colour
  // type and depth.
  png_set_IHDR(png, info, width, height, o.depth, o.colourType,
               o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (o.colourType == 3) {
    std::vector<png_color> palette;
    for (int i = 0; i < paletteSize; ++i) {
      const Rgba c = paletteColour(i);
      palette.push_back({c.r, c.g, c.b});
    }
    png_set_PLTE(png, info, palette.data(), paletteSize);
    if (o.transparency) png_set_tRNS(png, info, kPaletteAlpha, paletteSize, nullptr);
  } else if (o.transparency) {
    png_color_16 key{};
    uint8_t v8;
    // The key is compared with stored samples, not with 8-bit values, so it is taken from
    // sampleAt's result at (1, 0), where x + 2y is 1. Below depth 8 that sample is simply 1.
    key.gray = png_uint_16(o.depth < 8 ? 1 : sampleAt(1, 0, 0, o.depth, v8));
    key.red = png_uint_16(sampleAt(1, 0, 0, o.depth, v8));
    key.green = png_uint_16(sampleAt(1, 0, 1, o.depth, v8));
    key.blue = png_uint_16(sampleAt(1, 0, 2, o.depth, v8));
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (!o.colourProfile.empty())
    png_set_iCCP(png, info, "ICC", PNG_COMPRESSION_TYPE_BASE, o.colourProfile.data(),
                 png_uint_32(o.colourProfile.size()));
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // libpng keeps these pointers rather than the pixels, so `rows` and `pointers` must stay alive
  // and unchanged until png_write_png has run. Full rows are passed for Adam7 too; libpng picks
  // the pixels of each pass itself.
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> makeTiff(const TiffOptions& o, int width, int height, TestPicture& expected) {
  // Removes the directory when it goes out of scope. Being declared first, it outlives the QFile
  // that reads the fixture.
  QTemporaryDir dir;
  const QByteArray path = (dir.path() + "/fixture.tif").toLocal8Bit();
  TIFF* tif = TIFFOpen(path.constData(), "w");
  if (!tif) throw std::runtime_error("cannot write the TIFF fixture");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, o.bits);
  // Only the tag changes: the samples and `expected` both stay in stored order, without any
  // turning or mirroring.
  if (o.orientation != 1) TIFFSetField(tif, TIFFTAG_ORIENTATION, o.orientation);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, o.samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
               o.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Must precede the WebP and JPEG settings below, since libtiff knows a codec's own tags only
  // once that codec is selected.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, o.compression);
  // The pixels must come back exactly; WebP would store them lossily.
  if (o.compression == COMPRESSION_WEBP) TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, o.photometric);
  if (o.photometric == PHOTOMETRIC_YCBCR) {
    // Makes libtiff convert to YCbCr itself, so the buffer below holds plain RGB for this
    // photometric as well.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
  }
  if (o.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (!o.colourProfile.empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(o.colourProfile.size()), o.colourProfile.data());
  if (o.alpha) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Three tables of 256 entries, red, green and blue, because libtiff reads 1 << bits values from
  // each pointer and palette images here use 8 bits.
  std::vector<uint16_t> map(3 * 256, 0);
  if (o.photometric == PHOTOMETRIC_PALETTE) {
    for (int i = 0; i < 6; ++i) {
      const Rgba c = paletteColour(i);
      map[i] = uint16_t(c.r * 257);
      map[256 + i] = uint16_t(c.g * 257);
      map[512 + i] = uint16_t(c.b * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  if (o.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4u);
  }

  // This is 0 for 1-bit images, so those depend on rowBytes and the plain scanline path.
  const int bytesPerSample = o.bits / 8;
  const size_t rowBytes = (size_t(width) * o.samples * o.bits + 7) / 8;
  std::vector<uint8_t> image(rowBytes * height, 0);
  expected = {width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Every pixel of a 16x16 block gets the same position. A step to the right adds 3 to the
      // index in sampleAt and a step down adds 2, so blocks sharing an edge use different entries
      // of kLevels.
      const int sx = o.solidBlocks ? x / 16 * 3 : x, sy = o.solidBlocks ? y / 16 : y;
      uint8_t* row = &image[rowBytes * y];
      uint8_t v[4];
      uint32_t s[4];
      for (int c = 0; c < 4; ++c) s[c] = sampleAt(sx, sy, c, o.bits == 16 ? 16 : 8, v[c]);
      Rgba e{v[0], v[1], v[2], 255};
      if (o.photometric == PHOTOMETRIC_MINISWHITE) {
        const int bit = (x + y) % 2;
        // In this photometric a set bit is black, and the leftmost pixel sits in the top bit.
        if (bit) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        e = bit ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
      } else if (o.photometric == PHOTOMETRIC_PALETTE) {
        const int index = (x + 2 * y) % 6;
        row[x] = uint8_t(index);
        e = paletteColour(index);
      } else {
        if (o.photometric == PHOTOMETRIC_SEPARATED) {
          // Converts CMYK to RGB with v[3] as black: v[c] = 0 and v[3] = 0 give 255, while v[3] =
          // 255 gives 0 whatever the colour ink.
          auto ink = [&](int c) { return uint8_t((255 - v[3]) * (255 - v[c]) / 255); };
          e = {ink(0), ink(1), ink(2), 255};
        } else {
          const int colours = o.photometric == PHOTOMETRIC_MINISBLACK ? 1 : 3;
          if (colours == 1) e = {v[0], v[0], v[0], 255};
          if (o.alpha) {
            e.a = alphaAt(x, y);
            // Alpha follows the colours, so it replaces s[1] for grey and s[3] for RGB; `samples`
            // has to count it.
            s[colours] = o.bits == 16 ? e.a * 257u : e.a;
          }
        }
        for (int c = 0; c < o.samples; ++c) {
          uint8_t* at = row + (size_t(x) * o.samples + c) * bytesPerSample;
          if (o.bits == 16) {
            // 16-bit samples go in the machine's own byte order, which is what libtiff expects
            // from its caller.
            const uint16_t native = uint16_t(s[c]);
            std::memcpy(at, &native, 2);
          } else {
            *at = uint8_t(s[c]);
          }
        }
      }
      expected.pixels.push_back(e);
    }

  bool written = true;
  // Separate planes take one sample of each pixel a plane; byte-aligned depths only.
  const int planes = o.separatePlanes ? o.samples : 1;
  const size_t pixelBytes = size_t(o.samples) * bytesPerSample;
  // For planar 8-bit RGB a pixel takes 3 bytes and its share of one plane 1, so plane 2 is read at
  // x * 3 + 2. With contiguous samples there is one plane and both sizes agree.
  const size_t planePixelBytes = pixelBytes / size_t(planes);
  if (o.tiled) {
    std::vector<uint8_t> tile(TIFFTileSize(tif));
    const size_t tileRowBytes = 16 * planePixelBytes;
    for (int p = 0; p < planes; ++p)
      for (int ty = 0; ty < height; ty += 16)
        for (int tx = 0; tx < width; tx += 16) {
          // Edge tiles repeat the last column and row, as lossy encoders expect.
          for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
              // With width 20, the tile at tx = 16 has real columns 16 to 19, and columns 20 to 31
              // copy column 19.
              const int x = std::min(width - 1, tx + i), y = std::min(height - 1, ty + j);
              std::memcpy(&tile[j * tileRowBytes + i * planePixelBytes],
                          &image[rowBytes * y + x * pixelBytes + p * planePixelBytes],
                          planePixelBytes);
            }
          written &= TIFFWriteTile(tif, tile.data(), tx, ty, 0, uint16_t(p)) >= 0;
        }
  } else if (o.separatePlanes) {
    std::vector<uint8_t> row(size_t(width) * planePixelBytes);
    // Finishes one plane before the next and goes down its rows in order, as compressed strips
    // have to be written sequentially.
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
          std::memcpy(&row[x * planePixelBytes],
                      &image[rowBytes * y + x * pixelBytes + p * planePixelBytes], planePixelBytes);
        written &= TIFFWriteScanline(tif, row.data(), y, uint16_t(p)) >= 0;
      }
  } else {
    for (int y = 0; y < height; ++y)
      written &= TIFFWriteScanline(tif, &image[rowBytes * y], y, 0) >= 0;
  }
  // Closing writes out pending data and the directory, so it must come before reading back.
  // Failures were only noted in `written`, which lets the file be closed before the throw.
  TIFFClose(tif);
  if (!written) throw std::runtime_error("cannot write the TIFF fixture");
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the TIFF fixture back");
  const QByteArray bytes = file.readAll();
  return {bytes.begin(), bytes.end()};
}
