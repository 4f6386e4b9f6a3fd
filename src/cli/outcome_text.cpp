#include "cli/outcome_text.h"

namespace vorlux::cli {

QString conversionNote(const ConvertedPicture& converted) {
  if (converted.keptSource)
    return QStringLiteral("kept the source's bytes: the new file would be larger");
  if (converted.factorsSearched)
    return QStringLiteral("factors used: chroma %1, luma %2")
        .arg(converted.used.chrominanceFactor)
        .arg(converted.used.luminanceFactor);
  return {};
}

QString byteText(int64_t bytes) {
  if (bytes < 10'000) return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1'000'000) return QStringLiteral("%1 kB").arg(double(bytes) / 1e3, 0, 'f', 1);
  if (bytes < 1'000'000'000) return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1);
}

}  // namespace vorlux::cli
