#pragma once
#include <QString>
#include <cstdint>

#include "cli/conversion.h"
#include "imaging/metrics/quality_metrics.h"

namespace vorlux::cli {

// A factor with its quarter steps: "7", "7.25", "7.5", "7.75".
QString factorText(int factor, int quarters);

// What a reader should know about a conversion beyond its sizes: the
// settings a search or --subsampling auto chose, a source kept by
// --never-larger. "" if none.
QString conversionNote(const ConvertedPicture& converted);

// --metrics for one picture: "48213 84.265 0.973104 38.520", bytes,
// SSIMULACRA2, SSIM and PSNR in dB ("inf" when the pictures are equal).
QString metricsLine(int64_t bytes, const QualityMetrics& quality);
// --metrics in a batch's note: "SSIMULACRA2 84.3, SSIM 0.9731, PSNR 38.52 dB".
QString metricsNote(const QualityMetrics& quality);
// The notes that apply, joined.
QString joinedNotes(const QString& first, const QString& second);

// 1234567 -> "1.2 MB"; below 10 kB the exact count.
QString byteText(int64_t bytes);

}  // namespace vorlux::cli
