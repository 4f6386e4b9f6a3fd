#pragma once
#include <QByteArray>
#include <QString>
#include <span>

#include "imaging/status.h"

namespace vorlux::cli {

// A whole input file in memory: decoded from, searched for metadata, and
// written back unchanged when the recompressed file would be larger.
struct SourceFile {
  Status status = Status::Ok;
  QByteArray bytes;
  std::span<const uint8_t> span() const {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
  }
};

// Refuses what is not a regular file, and files over the core's size limit,
// before reading anything.
SourceFile readSourceFile(const QString& path);

}  // namespace vorlux::cli
