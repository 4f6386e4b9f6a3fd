#pragma once
#include <QLocale>
#include <QString>
#include <cmath>
#include <optional>

#include "imaging/quality_metrics.h"

namespace QualityText {

// "Kvalita: SSIM 0,9731 · PSNR 38,52 dB" with Czech decimal commas, for the
// compressed size's tooltip; "" when nothing was measured.
inline QString tooltip(const std::optional<vorlux::QualityMetrics>& quality) {
  if (!quality) return QString();
  QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
  czech.setNumberOptions(QLocale::OmitGroupSeparator);
  const QString psnr =
      std::isinf(quality->psnr) ? QStringLiteral("∞") : czech.toString(quality->psnr, 'f', 2);
  return QStringLiteral("Kvalita: SSIM %1 · PSNR %2 dB")
      .arg(czech.toString(quality->ssim, 'f', 4), psnr);
}

}  // namespace QualityText
