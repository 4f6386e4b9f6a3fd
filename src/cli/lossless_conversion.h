#pragma once
#include <cstdint>
#include <span>

#include "cli/batch_plan.h"
#include "cli/conversion.h"

namespace vorlux::cli {

// The JPEG `source` with its coefficients written again without loss
// (optimised codes, the smaller of baseline and progressive), its colour
// profile kept and its Exif and XMP carried as --keep-metadata asks. The
// pixels are stored as in the source, so the Exif orientation stays as it
// is; without --keep-metadata it travels alone, or the picture would show
// turned. When that is not smaller, the source's own bytes.
ConvertedPicture convertLosslessly(const ImagingContext& context, std::span<const uint8_t> source,
                                   const ConversionSettings& settings);

// --lossless takes JPEG files only (by content). Moves the other pictures
// its folder walks found to the plan's skipped ones; a named input that is no JPEG is a usage
// error, returned as its message ("" when all is well).
QString keepJpegInputsOnly(BatchPlan& plan, const QStringList& namedInputs);

// The usage error of --lossless given `input`, a file that is no JPEG.
QString notJpegError(const QString& input);

// Whether the file at `path` starts as a JPEG does; true when it cannot be
// read, so the conversion reports why.
bool looksLikeJpeg(const QString& path);

}  // namespace vorlux::cli
