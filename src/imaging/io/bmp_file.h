#pragma once
#include <QString>
#include <array>
#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/result.h"
#include "temporary_files.h"

namespace vorlux {

// The 54 bytes in front of the bitmap's rows in a BMP file: 24 bits, negative
// height (rows run top-down), 96 dots per inch.
std::array<uint8_t, Bitmap::kFileHeaderBytes> bmpFileHeader(const Bitmap& bitmap);

// Writes the bitmap as a BMP file of bitmap.byteSize() bytes, atomically.
// NoPicture for a null bitmap, WriteFailed on any I/O error. `temporaries`
// as for writeFileAtomically.
Result<void> writeBmpFile(const Bitmap& bitmap, const QString& path,
                          TemporaryFiles* temporaries = nullptr);

}  // namespace vorlux
