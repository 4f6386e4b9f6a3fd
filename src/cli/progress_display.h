#pragma once
#include <QString>
#include <chrono>
#include <cstdint>

#include "cli/batch_report.h"

namespace vorlux::cli {

// What a batch shows while it runs: a bar redrawn in place on a terminal,
// one line per picture otherwise, or nothing but failures.
class ProgressDisplay {
 public:
  enum class Style { Bar, Lines, Silent };
  // Bar when standard output is a terminal, else Lines; Silent when quiet.
  static Style styleFor(bool quiet);

  ProgressDisplay(Style style, int totalFiles, int64_t totalBytes);

  void fileDone(const FileReport& report);
  void refresh();  // redraws the bar so the time left stays current
  void finish();   // leaves the line under the bar free

 private:
  void drawBar();
  void clearBar();
  QString timeLeft() const;

  Style style_;
  int totalFiles_;
  int64_t totalBytes_;
  int filesDone_ = 0;
  int64_t inputBytesDone_ = 0;                // of every finished picture, for the time left
  int64_t bytesBefore_ = 0, bytesAfter_ = 0;  // of the converted ones
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vorlux::cli
