#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "code_pages.h"

// The font and colour tables of a document, and the reading of one font
// table entry.
namespace vorlux::rtf {

struct FontEntry {
  QString name;
  int codePage = 0;  // 0: the document's code page
  SymbolFont symbol = SymbolFont::None;
};

class FontTable {
 public:
  const FontEntry* find(int number) const;
  void add(int number, FontEntry entry);  // beyond the cap, dropped

 private:
  std::map<int, FontEntry> fonts_;
};

class ColourTable {
 public:
  // Index 0 is usually "automatic"; an entry with no colour words is one too.
  std::optional<QColor> find(int index) const;
  void setComponent(char which, int value);  // 'r', 'g' or 'b'
  void endEntry();                           // at ';'

 private:
  std::vector<std::optional<QColor>> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool any_ = false;
};

// One font table entry while it is read: \fN, \fcharsetN, \cpgN and the name
// up to ';'.
struct PendingFont {
  int number = -1;
  int charset = -1;
  int codePage = 0;
  QByteArray name;

  bool isEmpty() const { return number < 0; }
  void appendName(QByteArrayView bytes);
  // The entry, its name read in its own code page (or the document's).
  FontEntry finish(int documentCodePage) const;
};

}  // namespace vorlux::rtf
