#pragma once
#include <QString>
#include <Qt>
#include <vector>

// What a group carries: where its text goes and the formatting in force.
namespace vorlux::rtf {

enum class Destination : uint8_t {
  Text,  // the document body
  Skip,  // read and dropped
  FontTable,
  ColourTable,
  Picture,
  ListMarker,    // \pn: how an old-style list paragraph is marked
  MarkerBefore,  // \pntxtb inside \pn
  MarkerAfter,   // \pntxta inside \pn
  ObjectSkip,    // an embedded object, whose \result is shown
  UnicodeSkip,   // \upr, whose \ud holds the text
};

enum class VerticalPosition : uint8_t { Baseline, Superscript, Subscript };

struct CharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int halfPoints = 24;
  int font = -1;
  int colour = 0;       // colour table index, 0 = automatic
  int highlight = 0;    // colour table index, 0 = none
  bool hidden = false;  // \v: kept out of the document
  VerticalPosition position = VerticalPosition::Baseline;
  bool operator==(const CharState&) const = default;
};

// An old-style list marker (\pn): a bullet or a counter with text around it.
struct ListMarker {
  enum class Style { None, Bullet, Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };
  Style style = Style::None;
  QString before;
  QString after;
  int start = 1;
  int font = -1;
};

struct ParaState {
  Qt::Alignment alignment = Qt::AlignLeft;
  int leftTwips = 0;
  int rightTwips = 0;
  int firstLineTwips = 0;
  int beforeTwips = 0;
  int afterTwips = 0;
  ListMarker marker;
  bool inTable = false;             // \intbl: the paragraph is (part of) a table row
  std::vector<int> cellStopsTwips;  // where a row's cells after the first begin
};

struct GroupState {
  Destination destination = Destination::Text;
  Destination resume = Destination::Text;  // where \result or \ud send text back to
  CharState chars;
  ParaState para;
  int unicodeSkip = 1;  // \uc
  bool starred = false;
  bool ownsPicture = false;
  bool ownsMarker = false;
};

}  // namespace vorlux::rtf
