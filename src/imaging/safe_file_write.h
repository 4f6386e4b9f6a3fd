#pragma once
#include <QString>
#include <cstdint>
#include <span>

#include "status.h"

namespace vorlux {

// Writes `bytes` to a new file beside `path` and renames it into place only
// when every byte is on disk, so a failure leaves an existing file untouched
// and no partial file behind. WriteFailed on any error.
Status writeFileAtomically(std::span<const uint8_t> bytes, const QString& path);

}  // namespace vorlux
