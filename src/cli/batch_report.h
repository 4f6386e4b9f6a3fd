#pragma once
#include <QString>
#include <cstdint>
#include <optional>

#include "imaging/jpeg/jpeg_encoder.h"

namespace vorlux::cli {

// How one picture of a batch went.
struct FileReport {
  QString input;
  QString output;
  bool ok = false;
  bool upToDate = false;  // ok, and left alone: the output was newer (--update)
  QString problem;        // why it failed
  QString note;           // factors chosen, source kept
  int64_t bytesBefore = 0;
  int64_t bytesAfter = 0;
  // The factors and sampling of a picture encoded anew (not for a lossless
  // rewrite or a kept source).
  std::optional<JpegSettings> encoding;
  bool lossless = false;
  bool keptSource = false;
  std::optional<double> ssimulacra2;  // measured with --metrics or --target-quality
  double milliseconds = 0;            // reading, converting and writing it
};

}  // namespace vorlux::cli
