#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "decoder_support.h"
#include "exif_orientation.h"
#include "format_decoders.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/limits.h"
#include "imaging/memory/memory_budget.h"
#include "tiff_samples.h"

namespace vorlux {

namespace {

// libtiff reads through these callbacks from a span held in memory.
struct MemoryFile {
  std::span<const uint8_t> data;
  uint64_t position = 0;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // The position test guards the subtraction below, which would wrap if seekProc had moved past
  // the end. Near the end the read is cut short, and at the end it returns 0.
  if (size <= 0 || file->position >= file->data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), file->data.size() - file->position);
  std::memcpy(buffer, file->data.data() + file->position, n);
  file->position += n;
  return tmsize_t(n);
}

// The file is opened for reading, so a write is answered with failure.
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  // A whence other than SEEK_CUR or SEEK_END counts from 0. Offsets are unsigned, so a step back
  // arrives as a huge number and the sum wraps to the right place: 100 plus 2^64 - 10 is 90.
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = file->data.size();
  file->position = base + offset;  // beyond the end reads nothing
  return file->position;
}

// Nothing to release: the bytes belong to decodeTiff's caller.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// Returning 0 says that mapping isn't available, which leaves libtiff with readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

// A return of 1 tells libtiff the message has been dealt with, so it isn't passed on to the
// process-wide handler.
int silentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages raised before a handle exists go to the process-wide handlers;
// a picture decoder has no business printing, so those are silenced too.
void silenceLibtiff() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// Lets unique_ptr close the handle on each of decodeTiff's early returns.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// A JPEG strip coded arithmetically, whose blocks cost next to nothing.
bool arithmeticJpeg(std::span<const uint8_t> strip) {
  JpegMarkerWalk walk(strip);
  JpegSegment segment;
  while (walk.next(segment) && segment.marker != kJpegStartOfScan)
    if (isArithmeticJpegFrame(segment.marker)) return true;
  return false;
}

// What one stored byte of a compression can give at the most: decoded
// bytes, pixels or rows.
struct Yield {
  enum class Unit { Nothing, Bytes, Pixels, Rows };
  Unit unit = Unit::Nothing;  // nothing bounds it
  uint64_t perByte = 0;
};

// A run of PackBits gives 128 bytes for 2. A deflate length code gives 258
// bytes for 2 bits; PixarLog inflates 16-bit codes, each at most a 4-byte
// float. An LZW code of 9 bits gives at most its 4096-entry table's longest
// string. A zstd block gives at most 128 KiB and takes 4 bytes at least (a
// run of one byte). LZMA's range coder spends 0.022 bits at least on a
// decision, its probabilities staying 31/2048 away from certainty, and a
// match of at most 273 bytes takes 14 decisions. A Huffman-coded JPEG block
// of 64 pixels takes a bit at least (libtiff reads old-style JPEG only
// Huffman-coded). A run of SGI's LogLuv gives 129 bytes for 2, and a pixel
// takes a byte in each of 2 or 4 runs; its 24-bit form stores 3 bytes a
// pixel. A ThunderScan byte gives 63 pixels at most. A fax code takes a bit
// a row at least however wide the row, a NeXT row a byte.
Yield mostPerByte(uint16_t compression) {
  using enum Yield::Unit;
  switch (compression) {
    case COMPRESSION_NONE:
      return {Bytes, 1};
    case COMPRESSION_PACKBITS:
      return {Bytes, 64};
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return {Bytes, uint64_t(maxInflatedBytes(1))};
    case COMPRESSION_PIXARLOG:
      return {Bytes, 2 * uint64_t(maxInflatedBytes(1))};
    case COMPRESSION_LZW:
      return {Bytes, 4096 * 8 / 9 + 1};
    case COMPRESSION_ZSTD:
      return {Bytes, 128 * 1024 / 4};
    case COMPRESSION_LZMA:
      return {Bytes, 7091};  // 273 / 14 / 0.022 * 8
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      return {Pixels, 8 * 64};
    case COMPRESSION_SGILOG:
      return {Pixels, 33};
    case COMPRESSION_SGILOG24:
      return {Pixels, 1};
    case COMPRESSION_THUNDERSCAN:
      return {Pixels, 63};
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return {Rows, 8};
    case COMPRESSION_NEXT:
      return {Rows, 1};
    default:
      return {};
  }
}

// Every strip or tile must lie inside the file, and the bytes they hold must
// be able to give the picture the header promises, uncompressed exactly,
// compressed at the most their compression gives: such a header is refused
// as damaged before the raster is allocated. Nothing bounds arithmetic-coded
// JPEG, JBIG, WebP or LERC (a few bytes may give a page of one colour): their
// raster is limited only by the memory budget.
Result<void> stripsCanHoldPicture(TIFF* tif, std::span<const uint8_t> data) {
  const uint64_t fileSize = data.size();
  const uint32_t count = TIFFNumberOfStrips(tif);
  if (count == 0) return Status::Damaged;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &error);
    if (error || offset > fileSize || bytes > fileSize - offset) return Status::Damaged;
    total += bytes;
  }
  if (total == 0) return Status::Damaged;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  uint32_t width = 0, height = 0, tileHeight = 0;
  uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool tiled = TIFFIsTiled(tif);
  const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  const uint64_t decodedBytes = tiled ? uint64_t(TIFFTileSize64(tif)) * count
                                      : uint64_t(TIFFScanlineSize64(tif)) * height * planes;
  if (compression == COMPRESSION_NONE) return total >= decodedBytes ? Status::Ok : Status::Damaged;
  const Yield most = mostPerByte(compression);
  if (compression == COMPRESSION_JPEG)
    for (uint32_t i = 0; i < count; ++i)
      if (arithmeticJpeg(data.subspan(TIFFGetStrileOffset(tif, i), TIFFGetStrileByteCount(tif, i))))
        return Status::Ok;
  // Old-style JPEG may read its interchange stream, up to the file's end, besides its strips.
  uint64_t interchange = 0;
  if (compression == COMPRESSION_OJPEG && TIFFGetField(tif, TIFFTAG_JPEGIFOFFSET, &interchange))
    total += fileSize - std::min(interchange, fileSize);
  uint64_t needed = 0;
  switch (most.unit) {
    case Yield::Unit::Nothing:
      return Status::Ok;
    case Yield::Unit::Bytes:
      needed = decodedBytes;
      break;
    case Yield::Unit::Pixels:
      needed = uint64_t(width) * height;
      break;
    case Yield::Unit::Rows:
      needed = tiled ? uint64_t(tileHeight) * count : height * planes;
      break;
  }
  return total * most.perByte >= needed ? Status::Ok : Status::Damaged;
}

// libtiff hands colour pictures over premultiplied by alpha, but grey ones
// with unassociated alpha as they are stored.
bool straightAlpha(TIFF* tif) {
  uint16_t photometric = 0, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Colour and palette pictures leave here and take the premultiplied branch in decodeTiff.
  if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) return false;
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount == 0)
    return false;
  return extra[0] != EXTRASAMPLE_ASSOCALPHA;
}

// The kind of a picture libtiff cannot turn into RGBA, for the refusal.
std::string kindOf(TIFF* tif) {
  uint16_t photometric = 0, bits = 1, format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  std::string colour;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      colour = "grey";
      break;
    case PHOTOMETRIC_RGB:
      colour = "RGB";
      break;
    case PHOTOMETRIC_PALETTE:
      colour = "palette";
      break;
    case PHOTOMETRIC_SEPARATED:
      colour = "CMYK";
      break;
    case PHOTOMETRIC_YCBCR:
      colour = "YCbCr";
      break;
    case PHOTOMETRIC_CIELAB:
      colour = "CIELab";
      break;
    case PHOTOMETRIC_ICCLAB:
      colour = "ICC Lab";
      break;
    case PHOTOMETRIC_ITULAB:
      colour = "ITU Lab";
      break;
    default:
      colour = "photometric " + std::to_string(photometric);
  }
  const char* kind = format == SAMPLEFORMAT_IEEEFP ? "-bit floating-point " : "-bit ";
  return std::to_string(bits) + kind + colour + " TIFF";
}

// The colour samples each pixel of a photometric interpretation needs.
uint16_t coloursOf(uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return 3;
    case PHOTOMETRIC_SEPARATED:
      return 4;
    default:
      return 1;
  }
}

// The rows read from libtiff's RGBA interface at a time: whole strips or
// rows of tiles, so that each is decoded once, and at least 64 rows.
uint32_t rowsPerRead(TIFF* tif, uint32_t height) {
  uint32_t stored = height;
  if (TIFFIsTiled(tif))
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &stored);
  else
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stored);
  stored = std::clamp<uint32_t>(stored, 1, height);
  return std::min(height, stored * std::max<uint32_t>(1, 64 / stored));
}

// Composes `rows` rows of libtiff's RGBA raster over white into B,G,R rows
// `stride` bytes apart from `out`, which may be the raster itself: each
// pixel is read before its bytes or any later pixel's are written.
void composeRows(const uint32_t* raster, uint32_t width, uint32_t rows, bool straight, uint8_t* out,
                 int64_t stride) {
  for (uint32_t y = 0; y < rows; ++y) {
    const uint32_t* src = raster + size_t(y) * width;
    uint8_t* dst = out + y * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = src[x];
      const uint8_t a = uint8_t(TIFFGetA(c));
      const uint8_t r = uint8_t(TIFFGetR(c)), g = uint8_t(TIFFGetG(c)), b = uint8_t(TIFFGetB(c));
      if (straight) {
        putRgb(dst + 3 * x, overWhite(r, a), overWhite(g, a), overWhite(b, a));
      } else {
        putRgb(dst + 3 * x, premultipliedOverWhite(r, a), premultipliedOverWhite(g, a),
               premultipliedOverWhite(b, a));
      }
    }
  }
}

// More samples a pixel than this (colour and extra ones) are not read: each
// would cost a byte a pixel however little the file holds.
constexpr uint16_t kMostSamplesPerPixel = 8;

// libtiff's own allocations (strip tables, decode buffers) stay below this.
constexpr tmsize_t kLibtiffAllocationLimit = 512 * 1024 * 1024;

}  // namespace

Result<DecodedPicture> decodeTiff(std::span<const uint8_t> data) {
  silenceLibtiff();
  MemoryFile file{data};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return refusedPicture(Status::OutOfMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options, silentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, silentHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLibtiffAllocationLimit);
  // "m": no memory mapping; the callbacks already read from memory.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture.tif", "rm", &file, readProc,
                                                          writeProc, seekProc, closeProc, sizeProc,
                                                          mapProc, unmapProc, options));
  TIFFOpenOptionsFree(options);
  if (!tif) return refusedPicture(Status::Damaged);

  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samplesPerPixel = 1;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
    return refusedPicture(Status::Damaged);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  if (width == 0 || height == 0) return refusedPicture(Status::Damaged);
  if (!withinLimits(width, height)) return refusedPicture(Status::TooLarge);
  uint16_t photometric = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (samplesPerPixel < coloursOf(photometric)) return refusedPicture(Status::Damaged);
  if (samplesPerPixel > kMostSamplesPerPixel)
    return unsupportedPicture(kindOf(tif.get()) + " of " + std::to_string(samplesPerPixel) +
                              " samples per pixel");
  // Named before libtiff's RGBA interface refuses it as the colours it holds.
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression))
    return unsupportedPicture("TIFF of compression " + std::to_string(compression));

  DecodedPicture out;
  out.sourceBitsPerPixel = int(bitsPerSample) * samplesPerPixel;
  uint32_t profileBytes = 0;
  void* profile = nullptr;
  if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileBytes, &profile) && profile)
    out.colourProfile = makeColourProfile({static_cast<const uint8_t*>(profile), profileBytes});
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
    orientation = ORIENTATION_TOPLEFT;
  // Pictures are read as stored and turned as they are placed: libtiff's
  // RGBA interface only mirrors, and would lay 5..8 out as their mirrored 1..4.
  const auto refusal = [](const Result<void>& r) {
    return r.status == Status::Unsupported ? unsupportedPicture(r.message)
                                           : refusedPicture(r.status);
  };
  if (needsOwnSamplePath(tif.get())) {
    if (Result<void> r = stripsCanHoldPicture(tif.get(), data); !r.ok()) return refusal(r);
    if (Status s = decodeTiffSamples(tif.get(), width, height, orientation, out); s != Status::Ok)
      return refusedPicture(s);
    return success(std::move(out));
  }
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), message)) return unsupportedPicture(kindOf(tif.get()));
  if (Result<void> r = stripsCanHoldPicture(tif.get(), data); !r.ok()) return refusal(r);
  const bool swap = swapsSides(orientation);
  const uint32_t chunk = rowsPerRead(tif.get(), height);
  const int64_t rasterBytes = int64_t(width) * chunk * 4;
  if (!fitsMemoryBudget(rasterBytes + Bitmap::strideFor(int(swap ? height : width)) *
                                          int64_t(swap ? width : height)))
    return refusedPicture(Status::OutOfMemory);
  // Left uninitialised: libtiff writes every pixel or fails.
  std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[size_t(width) * chunk]);
  if (!raster) return refusedPicture(Status::OutOfMemory);
  // Setting up refuses the layouts libtiff has no routine for (16-bit
  // palettes); a failure while reading is damage.
  TIFFRGBAImage reader{};
  if (!TIFFRGBAImageBegin(&reader, tif.get(), 1, message))
    return unsupportedPicture(kindOf(tif.get()));
  // Asking for the file's own orientation leaves the rows as stored.
  reader.req_orientation = orientation;
  const bool straight = straightAlpha(tif.get());
  Status status = Status::Ok;
  for (uint32_t first = 0; first < height && status == Status::Ok; first += chunk) {
    const uint32_t rows = std::min(chunk, height - first);
    reader.row_offset = int(first);
    if (!TIFFRGBAImageGet(&reader, raster.get(), width, rows)) {
      status = Status::Damaged;
      break;
    }
    // Taken once the first rows are in: a picture of one strip then holds
    // libtiff's decoded strip or the bitmap beside the raster, not both.
    if (first == 0) {
      status = allocatePicture(swap ? height : width, swap ? width : height, out);
      if (status != Status::Ok) break;
    }
    if (orientation == ORIENTATION_TOPLEFT) {
      composeRows(raster.get(), width, rows, straight, out.bitmap.row(int(first)),
                  out.bitmap.stride());
      continue;
    }
    // Composed in place, each pixel's three bytes over its four, then turned into the bitmap.
    auto* packed = reinterpret_cast<uint8_t*>(raster.get());
    const int64_t packedStride = 3 * int64_t(width);
    composeRows(raster.get(), width, rows, straight, packed, packedStride);
    placeOrientedRows(packed, packedStride, int(first), int(rows), int(width), int(height),
                      orientation, out.bitmap);
  }
  TIFFRGBAImageEnd(&reader);
  if (status != Status::Ok) return refusedPicture(status);
  return success(std::move(out));
}

}  // namespace vorlux
