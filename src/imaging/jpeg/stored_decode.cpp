#include "stored_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <jpegint.h>  // the entropy decoder's hook, after jpeglib.h
// clang-format on

#include "block_quantiser.h"
#include "imaging/jpeg/jpeg_error_manager.h"
#include "jpeg_file_writer.h"

namespace vorlux::jpeg {
namespace {

// One stripe's decompressor. Its frame holds the stripe's MCU rows and, where
// the picture goes on, one more above and below: fancy upsampling reads the
// chroma rows next to each row, so the rows at a frame's edge come out as
// at a picture's edge, and only the stripe's own rows are kept.
struct StripeDecoder {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err;
  bool created = false;
  const CoefficientStore* store = nullptr;
  const PictureGeometry* geometry = nullptr;
  int firstMcuRow = 0;  // the picture's MCU row at the frame's top
  JDIMENSION nextMcu = 0;
  ~StripeDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Stands in for the Huffman decoder: hands out the next MCU's blocks from
// the store. Blocks past a component's edge (which the decoder never shows)
// stay as libjpeg cleared them.
boolean serveStoredMcu(j_decompress_ptr cinfo, JBLOCKROW* blocks) {
  auto* d = static_cast<StripeDecoder*>(cinfo->client_data);
  const int across = int(cinfo->MCUs_per_row);
  const int mcuColumn = int(d->nextMcu % JDIMENSION(across));
  const int mcuRow = d->firstMcuRow + int(d->nextMcu / JDIMENSION(across));
  ++d->nextMcu;
  if (!blocks) return TRUE;
  int n = 0;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* comp = cinfo->cur_comp_info[i];
    const int c = comp->component_index;
    const ComponentGeometry& cg = d->geometry->component[c];
    for (int y = 0; y < comp->MCU_height; ++y) {
      const int row = mcuRow * comp->MCU_height + y;
      for (int x = 0; x < comp->MCU_width; ++x, ++n) {
        const int column = mcuColumn * comp->MCU_width + x;
        if (row < cg.blocksDown && column < cg.blocksAcross)
          std::memcpy(blocks[n], d->store->block(c, row, column), sizeof(JBLOCK));
      }
    }
  }
  return TRUE;
}

void put16(std::vector<uint8_t>& out, int value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

// SOI, the tables, a baseline frame `height` rows high and its scan header:
// all libjpeg reads before the first MCU. It brings its own Huffman tables,
// which are never used.
std::vector<uint8_t> frameHeader(const PictureGeometry& g,
                                 const std::array<uint16_t, 64> (&steps)[2], int height) {
  std::vector<uint8_t> h = {0xFF, 0xD8, 0xFF, 0xDB};
  put16(h, 2 + 2 * 65);
  for (int t = 0; t < 2; ++t) {
    h.push_back(uint8_t(t));
    for (size_t k = 0; k < 64; ++k) h.push_back(uint8_t(steps[t][kZigzagToNatural[k]]));
  }
  h.insert(h.end(), {0xFF, 0xC0});
  put16(h, 8 + 3 * g.components);
  h.push_back(8);
  put16(h, height);
  put16(h, g.width);
  h.push_back(uint8_t(g.components));
  for (int c = 0; c < g.components; ++c) {
    h.push_back(uint8_t(c + 1));
    h.push_back(uint8_t(g.component[c].hSamp << 4 | g.component[c].vSamp));
    h.push_back(c == 0 ? 0 : 1);
  }
  h.insert(h.end(), {0xFF, 0xDA});
  put16(h, 6 + 2 * g.components);
  h.push_back(uint8_t(g.components));
  for (int c = 0; c < g.components; ++c) {
    h.push_back(uint8_t(c + 1));
    h.push_back(c == 0 ? 0x00 : 0x11);
  }
  h.insert(h.end(), {0, 63, 0});
  return h;
}

// Takes a setjmp and drives libjpeg; holds nothing with a destructor, so an
// error's longjmp skips no C++ frame. Reads `rows` rows into `rowPointers`.
bool decodeFrame(StripeDecoder* d, const uint8_t* header, size_t headerSize, JSAMPROW* rowPointers,
                 JDIMENSION rows) {
  d->cinfo.err = installErrorManager(d->err);
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  jpeg_mem_src(&d->cinfo, header, static_cast<unsigned long>(headerSize));
  jpeg_read_header(&d->cinfo, TRUE);
  d->cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d->cinfo);
  d->cinfo.client_data = d;
  d->cinfo.entropy->decode_mcu = serveStoredMcu;
  while (d->cinfo.output_scanline < rows)
    jpeg_read_scanlines(&d->cinfo, rowPointers + d->cinfo.output_scanline,
                        rows - d->cinfo.output_scanline);
  jpeg_abort_decompress(&d->cinfo);
  return true;
}

}  // namespace

StoredDecode::StoredDecode(const CoefficientStore& store, const PictureGeometry& geometry,
                           const std::array<uint16_t, 64>& lumaSteps,
                           const std::array<uint16_t, 64>& chromaSteps, int stripes)
    : store_(store),
      geometry_(geometry),
      steps_{lumaSteps, chromaSteps},
      stripes_(std::clamp(stripes, 1, std::max(1, geometry.mcuRows))) {}

bool StoredDecode::available() { return libjpegInternalsVerified(); }

bool StoredDecode::decodeStripe(int stripe, uint8_t* top, int64_t stride) const {
  const PictureGeometry& g = geometry_;
  const int mcuHeight = 8 * g.maxVSamp;
  const int firstMcu = int(int64_t(g.mcuRows) * stripe / stripes_);
  const int endMcu = int(int64_t(g.mcuRows) * (stripe + 1) / stripes_);
  const int frameFirstMcu = std::max(0, firstMcu - 1);
  const int frameEndMcu = std::min(g.mcuRows, endMcu + 1);
  const int frameTop = frameFirstMcu * mcuHeight;
  const int frameHeight = std::min(g.height, frameEndMcu * mcuHeight) - frameTop;
  const int stripeTop = firstMcu * mcuHeight;
  const int stripeEnd = std::min(g.height, endMcu * mcuHeight);

  StripeDecoder d;
  d.store = &store_;
  d.geometry = &g;
  d.firstMcuRow = frameFirstMcu;
  const std::vector<uint8_t> header = frameHeader(g, steps_, frameHeight);
  // Rows above the stripe go to a scratch row; reading stops at its end.
  std::vector<uint8_t> scratch(size_t(g.width) * 3);
  std::vector<JSAMPROW> rows(size_t(stripeEnd - frameTop));
  for (int y = frameTop; y < stripeEnd; ++y)
    rows[size_t(y - frameTop)] = y < stripeTop ? scratch.data() : top + int64_t(y) * stride;
  return decodeFrame(&d, header.data(), header.size(), rows.data(), JDIMENSION(rows.size()));
}

}  // namespace vorlux::jpeg
