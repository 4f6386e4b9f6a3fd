#include "guarded_decompressor.h"

#include <cstdlib>

#include "imaging/limits.h"

namespace vorlux {
namespace {

// The functions below take a setjmp and call libjpeg; they hold nothing with
// a destructor, so the longjmp of an error skips no C++ frame.
bool createAndReadHeader(jpeg_decompress_struct* c, JpegErrorManager* err, bool* created,
                         jpeg_progress_mgr* progress, const uint8_t* data, size_t size,
                         SavedMarkers markers) {
  c->err = installErrorManager(*err);
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(c);
  *created = true;
  c->progress = progress;  // after the create, which clears it
  jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  if (markers.exif) jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
  if (markers.colourProfile) jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(c, TRUE);
  return true;
}

bool readIccProfile(jpeg_decompress_struct* c, JpegErrorManager* err, JOCTET** profile,
                    unsigned int* bytes) {
  if (setjmp(err->jump)) return false;
  return jpeg_read_icc_profile(c, profile, bytes);
}

}  // namespace

GuardedDecompressor::~GuardedDecompressor() {
  std::free(profile_);
  if (created_) jpeg_destroy_decompress(&cinfo);
}

// The survey of the markers has refused such files already; this holds when
// libjpeg sees scans the survey did not.
void GuardedDecompressor::checkScans(j_common_ptr common) {
  auto* c = reinterpret_cast<j_decompress_ptr>(common);
  if (c->input_scan_number > reinterpret_cast<ScanGuard*>(c->progress)->limit) {
    reinterpret_cast<JpegErrorManager*>(common->err)->tooManyScans = true;
    failJpeg(common);
  }
}

Status GuardedDecompressor::readHeader(std::span<const uint8_t> data, SavedMarkers markers) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
    return Status::UnknownFormat;
  scanGuard_.limit = scanLimit(int64_t(data.size()));
  scanGuard_.pub.progress_monitor = checkScans;
  if (!createAndReadHeader(&cinfo, &err, &created_, &scanGuard_.pub, data.data(), data.size(),
                           markers))
    return failure();
  if (!withinLimits(cinfo.image_width, cinfo.image_height)) return Status::TooLarge;
  return Status::Ok;
}

std::span<const uint8_t> GuardedDecompressor::colourProfile() {
  if (!profile_ && !readIccProfile(&cinfo, &err, &profile_, &profileBytes_)) {
    std::free(profile_);
    profile_ = nullptr;
    profileBytes_ = 0;
  }
  return {profile_, profile_ ? profileBytes_ : 0u};
}

Status GuardedDecompressor::failure() const {
  if (err.outOfMemory) return Status::OutOfMemory;
  if (err.tooManyScans) return Status::TooManyScans;
  if (err.unsupported) return Status::Unsupported;
  return Status::Damaged;
}

}  // namespace vorlux
