#pragma once
#include <QString>
#include <cstdint>

#include "cli/conversion.h"

namespace vorlux::cli {

// What a reader should know about a conversion beyond its sizes: the
// factors a size search chose, a source kept by --never-larger. "" if none.
QString conversionNote(const ConvertedPicture& converted);

// 1234567 -> "1.2 MB"; below 10 kB the exact count.
QString byteText(int64_t bytes);

}  // namespace vorlux::cli
