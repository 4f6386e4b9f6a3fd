/*
 * Codes the AC scans that come first in a progressive script into finished entropy-coded bytes,
 * outside libjpeg. For each component, one coder is set up per codable scan, and a single walk
 * hands every block to all of them. A coder turns its band into run and magnitude symbols and
 * holds back an end-of-band run that may span many blocks, so blocks must arrive in scan order and
 * the coder must be finished after the last. Each coder writes straight into its scan's entry of
 * the result.
 */
#include "first_ac_scans.h"

#include <bit>

#include "band_counter.h"
#include "block_quantiser.h"
#include "progressive_codes.h"
#include "scan_bit_writer.h"
#include "zigzag_mask.h"

namespace vorlux::jpeg {
namespace {

constexpr int kZrl = 0xF0;
constexpr int kLargestAcBits = 10;  // of an 8-bit JPEG's AC coefficient

// Each symbol's code and its length, from a DHT table.
struct SymbolCodes {
  uint32_t code[256]{};
  uint8_t length[256]{};
  explicit SymbolCodes(const HuffmanTable& table) {
    uint32_t next = 0;
    size_t k = 0;
    // Codes of one length count upwards and the shift opens the next length: with two codes of 2
    // bits, 00 and 01, the first of 3 bits is 100.
    for (int bits = 1; bits <= 16; ++bits, next <<= 1)
      for (int i = 0; i < table.bits[size_t(bits)]; ++i, ++k) {
        code[table.values[k]] = next++;
        length[table.values[k]] = uint8_t(bits);
      }
  }
};

// One first AC scan, coded as its blocks come.
class BandCoder {
 public:
  BandCoder(int first, int last, const HuffmanTable& table, std::vector<uint8_t>& out)
      : first_(first), last_(last), codes_(table), bits_(out) {}

  // False when a coefficient has more bits than a JPEG file allows.
  bool add(const int16_t* block, uint64_t zigzagMask) {
    int previous = -1;
    // Bit 0 of the band stands for zigzag index `first_`, so positions and runs are relative to
    // the band's start.
    for (uint64_t band = bandLevels(zigzagMask, first_, last_); band; band &= band - 1) {
      const int position = std::countr_zero(band);
      int run = position - previous - 1;
      previous = position;
      // A pending run covers earlier blocks, so it must go out before this block's first
      // coefficient; for later ones it is already 0.
      sendEobRun();
      // A symbol has room for a run of 15; a run of 17 goes as one kZrl (16 zeros) and a remaining
      // run of 1.
      for (; run > 15; run -= 16) putSymbol(kZrl, 0, 0);
      const int value = block[kZigzagToNatural[size_t(first_ + position)]];
      const int magnitude = magnitudeBits(value);
      // 1023 takes 10 bits and passes, 1024 takes 11 and stops the walk.
      if (magnitude > kLargestAcBits) return false;
      // A negative value sends the low bits of value - 1.
      const auto extra = uint32_t(value < 0 ? value - 1 : value) & ((1u << magnitude) - 1);
      // For -5 the magnitude is 3 and the extra bits are -6 & 7 = 010.
      putSymbol((run << 4) | magnitude, extra, magnitude);
    }
    // Zeros after the last coefficient, or a block with none in the band, lengthen the run; a
    // block ending on `last_` needs no end-of-band.
    if (previous != last_ - first_ && ++eobRun_ == kLongestEobRun) sendEobRun();
    return true;
  }

  void finish() {
    sendEobRun();
    bits_.finish();
  }

 private:
  void putSymbol(int symbol, uint32_t extra, int extraBits) {
    bits_.put((codes_.code[symbol] << extraBits) | extra, codes_.length[symbol] + extraBits);
  }

  void sendEobRun() {
    if (eobRun_ == 0) return;
    const int symbol = endOfBandRunSymbol(eobRun_);
    const int extraBits = symbol >> 4;
    // A run of 5 has 2 extra bits, which send 5 & 3 = 1; the symbol itself implies the leading 4.
    putSymbol(symbol, eobRun_ & ((1u << extraBits) - 1), extraBits);
    eobRun_ = 0;
  }

  int first_, last_;
  uint32_t eobRun_ = 0;
  SymbolCodes codes_;
  ScanBitWriter bits_;
};

bool codable(const jpeg_scan_info& scan, const ScanCodes& codes, const PictureGeometry& g) {
  return scan.Ss > 0 && countableScan(scan, g) && !codes.dc &&
         codes.uses[scan.component_index[0] == 0 ? 0 : 1];
}

}  // namespace

void codeFirstAcScans(const CoefficientStore& store, const PictureGeometry& geometry,
                      const ScanScript& script, const std::vector<ScanCodes>& codes,
                      std::vector<CodedScan>& out) {
  out.assign(size_t(script.count), CodedScan{});
  if (codes.size() != size_t(script.count)) return;
  for (int c = 0; c < geometry.components; ++c) {
    std::vector<BandCoder> coders;
    std::vector<size_t> scans;  // of each coder
    coders.reserve(size_t(script.count));
    for (int s = 0; s < script.count; ++s) {
      const jpeg_scan_info& scan = script.scans[s];
      if (scan.component_index[0] != c || !codable(scan, codes[size_t(s)], geometry)) continue;
      const int table = c == 0 ? 0 : 1;
      coders.emplace_back(scan.Ss, scan.Se, codes[size_t(s)].table[table], out[size_t(s)].bytes);
      scans.push_back(size_t(s));
    }
    if (coders.empty()) continue;
    const bool whole =
        forEachBlockWithMask(store, geometry, c, [&](const int16_t* block, uint64_t mask) {
          for (BandCoder& coder : coders)
            if (!coder.add(block, mask)) return false;
          return true;
        });
    if (!whole) {
      // Drops the scans of components already finished too, so libjpeg codes the whole script
      // itself.
      out.assign(size_t(script.count), CodedScan{});
      return;
    }
    for (size_t i = 0; i < coders.size(); ++i) {
      coders[i].finish();
      out[scans[i]].coded = true;
    }
  }
}

}  // namespace vorlux::jpeg
