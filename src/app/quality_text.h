#pragma once
#include <QLocale>
#include <QString>
#include <cmath>
#include <optional>

#include "imaging/metrics/quality_metrics.h"

namespace vorlux::quality_text {

// "Kvalita: SSIMULACRA2 84,3 · SSIM 0,9731 · PSNR 38,52 dB" with Czech
// decimal commas, for the compressed size's tooltip; "" when nothing was
// measured.
inline QString tooltip(const std::optional<vorlux::QualityMetrics>& quality) {
  if (!quality) return QString();
  QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
  czech.setNumberOptions(QLocale::OmitGroupSeparator);
  const QString psnr =
      std::isinf(quality->psnr) ? QStringLiteral("∞") : czech.toString(quality->psnr, 'f', 2);
  return QStringLiteral("Kvalita: SSIMULACRA2 %1 · SSIM %2 · PSNR %3 dB")
      .arg(czech.toString(quality->ssimulacra2, 'f', 1), czech.toString(quality->ssim, 'f', 4),
           psnr);
}

}  // namespace vorlux::quality_text
