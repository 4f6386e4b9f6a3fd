#pragma once
#include <QByteArrayView>
#include <optional>

namespace vorlux::rtf {

// Control words that open a destination the reader knows.
enum class DestinationWord {
  FontTable,
  ColourTable,
  Picture,
  Skipped,       // known, holds nothing to show
  PassThrough,   // its text is document text (\fldrslt, \shppict ...)
  ListText,      // the marker text a word processor wrote (\pntext, \listtext)
  ListMarker,    // \pn
  MarkerBefore,  // \pntxtb
  MarkerAfter,   // \pntxta
  Object,
  ObjectResult,
  UnicodeAlternative,  // \upr
  UnicodeText,         // \ud
};

std::optional<DestinationWord> destinationWord(QByteArrayView word);

}  // namespace vorlux::rtf
