#pragma once
#include <cstdint>
#include <span>

#include "imaging/jpeg/jpeg_error_manager.h"
#include "imaging/jpeg/jpeg_scans.h"
#include "imaging/status.h"

namespace vorlux {

// The markers libjpeg keeps while reading the header.
struct SavedMarkers {
  bool exif = false;           // APP1
  bool colourProfile = false;  // APP2
};

// A libjpeg decompressor of a JPEG file in memory, under our error manager
// and a guard that stops libjpeg at more scans than the file's size allows.
// Destroyed with this object, whichever way its user leaves.
//
// The user's own libjpeg calls go in small functions that take
// setjmp(err.jump) and hold nothing with a destructor.
class GuardedDecompressor {
 public:
  GuardedDecompressor() = default;
  ~GuardedDecompressor();
  GuardedDecompressor(const GuardedDecompressor&) = delete;
  GuardedDecompressor& operator=(const GuardedDecompressor&) = delete;

  // Reads the header of `data`, which must outlive this object, keeping
  // `markers`; then refuses a frame over the size limits, one `frameCheck`
  // refuses (a Status from the header just read), and scans judgeJpegScans
  // refuses.
  template <class FrameCheck>
  Status open(std::span<const uint8_t> data, SavedMarkers markers, FrameCheck&& frameCheck) {
    if (Status s = readHeader(data, markers); s != Status::Ok) return s;
    if (Status s = frameCheck(cinfo); s != Status::Ok) return s;
    return judgeJpegScans(data, cinfo);
  }
  Status open(std::span<const uint8_t> data, SavedMarkers markers) {
    return open(data, markers, [](const jpeg_decompress_struct&) { return Status::Ok; });
  }

  // The ICC profile in the saved APP2 markers, valid while this object
  // lives; empty when there is none or its chunks do not fit together.
  std::span<const uint8_t> colourProfile();

  // What the failed libjpeg call ran into.
  Status failure() const;

  jpeg_decompress_struct cinfo{};
  JpegErrorManager err;

 private:
  struct ScanGuard {
    jpeg_progress_mgr pub{};
    int64_t limit = 0;
  };
  static void checkScans(j_common_ptr cinfo);
  Status readHeader(std::span<const uint8_t> data, SavedMarkers markers);

  ScanGuard scanGuard_;
  bool created_ = false;
  JOCTET* profile_ = nullptr;  // from malloc
  unsigned int profileBytes_ = 0;
};

}  // namespace vorlux
