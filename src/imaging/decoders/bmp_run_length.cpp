#include "bmp_header.h"
#include "byte_reader.h"
#include "decoder_support.h"

namespace vorlux {

namespace {

// Writes decoded indices into the bitmap, bottom row first. Pixels past the
// end of a row are dropped, as other readers drop them (some writers emit
// one too many); a row above the picture is refused.
class RleCanvas {
 public:
  RleCanvas(Bitmap& bitmap, const BmpPalette& palette) : bitmap_(bitmap), palette_(palette) {}

  bool put(int index) {
    if (y_ >= bitmap_.height()) return false;
    if (x_ >= bitmap_.width()) return true;
    const BmpColour c = palette_[index];
    putRgb(bitmap_.row(bitmap_.height() - 1 - y_) + 3 * x_, c.r, c.g, c.b);
    ++x_;
    return true;
  }
  void endOfLine() {
    x_ = 0;
    ++y_;
  }
  bool move(int dx, int dy) {
    x_ += dx;
    y_ += dy;
    return x_ <= bitmap_.width() && y_ <= bitmap_.height();
  }

 private:
  Bitmap& bitmap_;
  const BmpPalette& palette_;
  int x_ = 0;
  int y_ = 0;
};

bool decodeRuns(ByteReader& in, bool fourBit, RleCanvas& canvas) {
  auto index = [fourBit](uint8_t value, int i) {
    return fourBit ? (i % 2 ? value & 15 : value >> 4) : value;
  };
  for (;;) {
    uint8_t count, value;
    if (!in.u8(count) || !in.u8(value)) return false;
    if (count > 0) {
      for (int i = 0; i < count; ++i)
        if (!canvas.put(index(value, i))) return false;
    } else if (value == 0) {
      canvas.endOfLine();
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      uint8_t dx, dy;
      if (!in.u8(dx) || !in.u8(dy) || !canvas.move(dx, dy)) return false;
    } else {
      // Absolute run of `value` pixels, padded to an even byte count.
      const size_t bytes = fourBit ? (value + 1) / 2 : value;
      std::span<const uint8_t> literal;
      if (!in.bytes(bytes, literal) || !in.skip(bytes % 2)) return false;
      for (int i = 0; i < value; ++i)
        if (!canvas.put(index(literal[fourBit ? i / 2 : i], i))) return false;
    }
  }
}

}  // namespace

Result<DecodedPicture> decodeBmpRunLength(std::span<const uint8_t> data, const BmpHeader& h) {
  const bool fourBit = h.compression == BmpHeader::Rle4;
  // Runs are stored bottom-up only, each of 8 or 4 bits.
  if (h.topDown || h.bits != (fourBit ? 4 : 8) || h.pixelOffset > data.size())
    return refusedPicture(Status::Damaged);
  BmpPalette palette;
  if (!readBmpPalette(data, h, palette)) return refusedPicture(Status::Damaged);
  // Two bytes yield at most 255 pixels: refuse a header claiming far more.
  if (uint64_t(data.size() - h.pixelOffset) * 128 < uint64_t(h.width) * uint64_t(h.height))
    return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = h.bits;
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);
  // Pixels the runs skip show the first palette colour.
  for (int y = 0; y < out.bitmap.height(); ++y)
    for (int x = 0; x < out.bitmap.width(); ++x)
      putRgb(out.bitmap.row(y) + 3 * x, palette[0].r, palette[0].g, palette[0].b);
  RleCanvas canvas(out.bitmap, palette);
  ByteReader in(data, h.pixelOffset);
  if (!decodeRuns(in, fourBit, canvas)) return refusedPicture(Status::Damaged);
  return success(std::move(out));
}

}  // namespace vorlux
