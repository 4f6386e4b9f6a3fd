/*
 * Turns status codes into short English phrases that callers place after their own text, as in
 * `cannot open "x": the file cannot be read`. The plain overload maps each code to a fixed phrase,
 * and the other adds detail for unsupported pictures and otherwise falls back on the first.
 */
#include "cli/status_text.h"

namespace vorlux::cli {

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new Status without a phrase.
QString describe(Status status) {
  switch (status) {
    case Status::Ok:
      return QStringLiteral("no error");
    case Status::NoPicture:
      return QStringLiteral("there is no picture");
    case Status::FileNotFound:
      return QStringLiteral("the file cannot be read");
    case Status::UnknownFormat:
      return QStringLiteral("the file is not a picture in a format we read");
    case Status::Damaged:
      return QStringLiteral("the picture is damaged or truncated");
    case Status::TooLarge:
      return QStringLiteral("the picture is too large");
    case Status::OutOfMemory:
      return QStringLiteral("not enough memory");
    case Status::BadArgument:
      return QStringLiteral("an argument is out of range");
    case Status::WriteFailed:
      return QStringLiteral("the output file cannot be written");
    case Status::Unsupported:
      return QStringLiteral("this kind of picture is not supported");
    case Status::NotAFile:
      return QStringLiteral("the path names no regular file (a folder, pipe or device)");
    case Status::ReadOnly:
      return QStringLiteral("the output file or its folder is read-only");
    case Status::FolderNotFound:
      return QStringLiteral("the output folder does not exist");
    case Status::Cancelled:
      return QStringLiteral("stopped before the end");
    case Status::TooManyScans:
      return QStringLiteral("the progressive picture has more scans than its file size allows");
    case Status::Failed:
      return QStringLiteral("an unexpected failure inside the program");
  }
  // Reached just for a value that matches no case, such as an integer cast to Status.
  return QStringLiteral("unknown error");
}

QString describe(Status status, const std::string& unsupportedKind) {
  // The extra text counts only for Unsupported: with "abc" the result is "not supported: abc",
  // with an empty text the general phrase, and with Damaged the text is ignored.
  if (status != Status::Unsupported || unsupportedKind.empty()) return describe(status);
  return QStringLiteral("not supported: %1").arg(QString::fromStdString(unsupportedKind));
}

}  // namespace vorlux::cli
