/*
 * Words the results of a conversion for people and scripts: sizes, factors, scores and the notes
 * beside them. The functions keep no state and build on one another, so a factor or a PSNR is
 * worded by one helper wherever it appears here. An empty string means there is nothing to say,
 * and joinedNotes relies on that to leave out the separator.
 */
#include "cli/outcome_text.h"

#include <cmath>

namespace vorlux::cli {

// Factor 7 with 1 quarter gives "7.25"; the 'g' format drops trailing zeros, so 7 with 0 gives
// "7".
QString factorText(int factor, int quarters) {
  return QString::number(factor + quarters / 4.0, 'g', 6);
}

QString conversionNote(const ConvertedPicture& converted) {
  // A kept source is tested before the factors: they did not shape the bytes that were written, so
  // naming them would mislead.
  if (converted.lossless && converted.keptSource)
    return QStringLiteral("kept the source's bytes: the lossless rewrite is not smaller");
  if (converted.keptSource)
    return QStringLiteral("kept the source's bytes: the new file would be larger");
  if (converted.factorsSearched) {
    QString note =
        QStringLiteral("factors used: chroma %1, luma %2, sampling %3")
            .arg(factorText(converted.used.chrominanceFactor, converted.used.chrominanceQuarters))
            .arg(factorText(converted.used.luminanceFactor, converted.used.luminanceQuarters))
            .arg(samplingName(converted.used.subsampling));
    if (converted.score)
      note += QStringLiteral("; SSIMULACRA2 %1").arg(*converted.score, 0, 'f', 2);
    return note;
  }
  if (converted.samplingChosen)
    return QStringLiteral("sampling used: %1").arg(samplingName(converted.used.subsampling));
  return {};
}

namespace {

QString psnrText(double psnr, int decimals) {
  return std::isinf(psnr) ? QStringLiteral("inf") : QString::number(psnr, 'f', decimals);
}

}  // namespace

QString metricsLine(int64_t bytes, const QualityMetrics& quality) {
  return QStringLiteral("%1 %2 %3 %4")
      .arg(bytes)
      .arg(quality.ssimulacra2, 0, 'f', 3)
      .arg(quality.ssim, 0, 'f', 6)
      .arg(psnrText(quality.psnr, 3));
}

QString metricsNote(const QualityMetrics& quality) {
  return QStringLiteral("SSIMULACRA2 %1, SSIM %2, PSNR %3 dB")
      .arg(quality.ssimulacra2, 0, 'f', 1)
      .arg(quality.ssim, 0, 'f', 4)
      .arg(psnrText(quality.psnr, 2));
}

QString joinedNotes(const QString& first, const QString& second) {
  if (first.isEmpty()) return second;
  if (second.isEmpty()) return first;
  return first + QStringLiteral("; ") + second;
}

// The unit is chosen before rounding, so 999960 bytes reads "1000.0 kB", not "1.0 MB".
QString byteText(int64_t bytes) {
  if (bytes < 10'000) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1'000'000) return QStringLiteral("%1 kB").arg(double(bytes) / 1e3, 0, 'f', 1);
  if (bytes < 1'000'000'000) return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1);
}

}  // namespace vorlux::cli
