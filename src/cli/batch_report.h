#pragma once
#include <QString>
#include <cstdint>

namespace vorlux::cli {

// How one picture of a batch went.
struct FileReport {
  QString input;
  QString output;
  bool ok = false;
  bool upToDate = false;  // ok, and left alone: the output was newer (--update)
  QString problem;        // why it failed
  QString note;           // factors chosen, source kept
  int64_t bytesBefore = 0;
  int64_t bytesAfter = 0;
};

}  // namespace vorlux::cli
