#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "imaging/result.h"
#include "temporary_files.h"

namespace vorlux {

// Writes `bytes` to a new file beside `path` and renames it into place only
// when every byte is on disk, so a failure leaves an existing file untouched
// and no partial file behind. A replaced file's mode and owner carry over; a
// symbolic link stays a link and the file it names gets the bytes.
// Refused before anything is written: FolderNotFound, ReadOnly (the file or
// its folder has no write permission, whoever we are), NotAFile (a folder,
// pipe or device at `path`). WriteFailed on any other error. With
// `temporaries`, the temporary file is recorded there while it exists
// (Cancelled once they are closed).
Result<void> writeFileAtomically(std::span<const uint8_t> bytes, const QString& path,
                                 TemporaryFiles* temporaries = nullptr);
// The same for a file made of several pieces, written one after the other.
Result<void> writeFileAtomically(std::initializer_list<std::span<const uint8_t>> pieces,
                                 const QString& path, TemporaryFiles* temporaries = nullptr);
// The same for pieces made while writing: `next` is called until it gives an
// empty piece; each piece stays valid until the next call. `next` must not
// throw: it runs while the temporary file is open.
using NextPiece = std::function<std::span<const uint8_t>()>;
Result<void> writeFileAtomically(const NextPiece& next, const QString& path,
                                 TemporaryFiles* temporaries = nullptr);

}  // namespace vorlux
