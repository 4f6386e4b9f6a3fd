#pragma once
#include <QByteArray>
#include <QString>

#include "cli/batch_plan.h"
#include "cli/batch_report.h"
#include "cli/batch_summary.h"

namespace vorlux::cli {

// One JSON object, ending in a line break, for a picture of the batch, a
// picture it left alone, and the whole run.
QByteArray reportLine(const FileReport& report);
QByteArray reportLine(const SkippedPicture& skipped);
QByteArray summaryLine(const BatchCounts& counts, double milliseconds);

// A quoted JSON string of a path: UTF-8, and each byte of the name that is
// not part of valid UTF-8 as the escape \udc80..\udcff (the lone surrogate
// it is carried as; Python's surrogateescape reads it back).
QByteArray jsonString(const QString& text);

// The --report file. Each line is appended by one write() on an O_APPEND
// descriptor, so processes on one machine may share the file without
// splitting each other's lines.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Opens `path` for appending, made when missing; "" or why it cannot be.
  QString open(const QString& path);
  // Nothing when not open; a write that fails is kept in error().
  void append(const QByteArray& line);
  const QString& error() const { return error_; }

 private:
  int fd_ = -1;
  QString path_;
  QString error_;
};

}  // namespace vorlux::cli
