#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "imaging/jpeg/jpeg_encoder.h"

namespace vorlux::cli {

// A size the output file must not exceed: bytes, or a percentage of the
// source file's size.
struct TargetSize {
  int64_t bytes = 0;
  double percentOfSource = 0;  // used when bytes is 0
  int64_t limitFor(int64_t sourceBytes) const;
};

// How one picture is turned into its output, whichever mode runs it.
struct ConversionSettings {
  JpegSettings jpeg;
  // --subsampling auto, or a target without a named sampling: the encoder
  // chooses the sampling of each picture.
  bool autoSubsampling = false;
  int width = 0, height = 0;  // 0: keep; one alone: the other follows the aspect ratio
  std::optional<TargetSize> targetSize;
  std::optional<double> targetQuality;  // least SSIMULACRA2 score of the output
  bool keepMetadata = false;
  bool neverLarger = false;
  bool metrics = false;   // report the output's bytes, SSIM and PSNR against the picture
  bool lossless = false;  // a JPEG's own coefficients written again; no decode, no factors
};

enum class Mode {
  Info,    // --info FILE
  Single,  // FILE with -o OUT.jpg, --bmp OUT.bmp, --preview-bmp OUT.bmp and/or --metrics
  Batch,   // FILE|FOLDER... --out-dir DIR
};

struct Options {
  Mode mode = Mode::Single;
  QStringList inputs;
  ConversionSettings conversion;
  // Single file.
  QString output;
  QString bmpOutput;
  QString previewBmpOutput;
  // Batch.
  QString outDir;
  bool recursive = false;
  bool overwrite = false;
  bool update = false;  // skip pictures whose output is newer than they are
  QString filesFrom;    // a list of input names, "-" for standard input
  char listSeparator = '\n';
  QString reportFile;  // a JSON line per picture appended to it
  bool quiet = false;
  int jobs = 0;  // 0: one per core
};

// The command line read into Options, or the reason it cannot be (a usage
// error), or a request for the help text.
struct ParsedCommandLine {
  Options options;
  QString error;
  bool helpRequested = false;
  QString helpText;
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// "4:2:0" and the like, as --help names the choices of --subsampling.
QString samplingName(Subsampling sampling);

}  // namespace vorlux::cli
