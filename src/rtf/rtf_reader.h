#pragma once
#include <QByteArrayView>

class QTextDocument;

// Our own RTF reader: Qt has none, and no maintained library packaged for the
// platform reads RTF into a QTextDocument.
namespace vorlux::rtf {

enum class ReadStatus {
  Complete,
  Partial,  // damaged (unbalanced, truncated, nested too deep): shows what was readable
  NotRtf,   // no RTF header; the document is left empty
  TooLarge,
};

struct ReadResult {
  ReadStatus status = ReadStatus::NotRtf;
  int pictures = 0;      // pictures placed in the document, placeholders included
  int placeholders = 0;  // framed boxes standing in for pictures we cannot draw
  bool readable() const { return status == ReadStatus::Complete || status == ReadStatus::Partial; }
};

// Replaces the document's content with the RTF text. Bounded in time
// (one pass) and memory (see rtf_limits.h) whatever the input.
ReadResult read(QByteArrayView rtf, QTextDocument& document);

}  // namespace vorlux::rtf
