#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/options.h"
#include "imaging/bitmap.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/imaging_context.h"
#include "imaging/io/mapped_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/status.h"

namespace vorlux::cli {

// The source decoded and resampled as the settings ask.
struct PreparedPicture {
  Status status = Status::Ok;
  QString problem;  // why, when status is not Ok
  Bitmap bitmap;
  ColourProfile colourProfile;  // the source's, written into every output
  int sourceBitsPerPixel = 0;
  bool resized = false;
};

// `source` is the whole input file; when it is `mapped`'s, its pages are let
// go once decoded, before a resample needs the memory.
// Resamples on `context`'s threads.
PreparedPicture preparePicture(ImagingContext& context, std::span<const uint8_t> source,
                               const ConversionSettings& settings, MappedFile* mapped = nullptr);

// The bytes of the output file and how they came about.
struct ConvertedPicture {
  Status status = Status::Ok;
  QString problem;
  std::vector<uint8_t> bytes;
  JpegSettings used;             // the factors of the encoding
  bool factorsSearched = false;  // chosen by --target-size or --target-quality
  bool samplingChosen = false;   // by --subsampling auto
  std::optional<double> score;   // the SSIMULACRA2 score of the file a search chose
  bool keptSource = false;       // --never-larger kept the source's bytes
  bool lossless = false;         // the source's coefficients written again
};

// Encodes `picture` (made from `source` by preparePicture) as the settings
// ask: fixed factors or the search for a size, metadata carried, the source
// kept when it is the smaller JPEG.
// Encodes on `context`, which keeps the encoder's memory for the next picture.
ConvertedPicture convertPicture(ImagingContext& context, std::span<const uint8_t> source,
                                const PreparedPicture& picture, const ConversionSettings& settings);

}  // namespace vorlux::cli
