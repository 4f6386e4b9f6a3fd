/*
 * Keeps a document's fonts and colours by number and builds a font entry from the raw parts of its
 * definition. A colour is gathered by setComponent() and stored by endEntry(); its place in the
 * list is its index, so entries without a colour must be stored too.
 */
#include "rtf_tables.h"

#include <algorithm>

#include "rtf_limits.h"

namespace vorlux::rtf {

const FontEntry* FontTable::find(int number) const {
  auto it = fonts_.find(number);
  return it == fonts_.end() ? nullptr : &it->second;
}

void FontTable::add(int number, FontEntry entry) {
  // A full table takes no new numbers but still replaces an entry it has.
  if (fonts_.size() >= static_cast<size_t>(limits::kMaxFonts) && !fonts_.count(number)) return;
  fonts_[number] = std::move(entry);
}

std::optional<QColor> ColourTable::find(int index) const {
  if (index < 0 || index >= static_cast<int>(colours_.size())) return std::nullopt;
  return colours_[static_cast<size_t>(index)];
}

void ColourTable::setComponent(char which, int value) {
  value = std::clamp(value, 0, 255);
  if (which == 'r') red_ = value;
  if (which == 'g') green_ = value;
  if (which == 'b') blue_ = value;
  any_ = true;
}

void ColourTable::endEntry() {
  if (colours_.size() < static_cast<size_t>(limits::kMaxColours)) {
    // The table ;\red255\green0\blue0; gives index 0 no colour and index 1 red.
    colours_.push_back(any_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
  }
  red_ = green_ = blue_ = 0;
  any_ = false;
}

void PendingFont::appendName(QByteArrayView bytes) {
  const qsizetype room = limits::kMaxFontNameLength - name.size();
  if (room > 0) name.append(bytes.first(std::min(room, bytes.size())));
}

FontEntry PendingFont::finish(int documentCodePage) const {
  FontEntry entry;
  // An explicit \cpg wins over the charset. The page must be known first, because the name is
  // decoded with it and then compared below.
  entry.codePage = codePage > 0 ? codePage : codePageForCharset(charset);
  const int nameCodePage = entry.codePage > 0 ? entry.codePage : documentCodePage;
  for (char c : name) entry.name += QChar(decodeByte(nameCodePage, static_cast<uint8_t>(c)));
  entry.name = entry.name.trimmed();
  if (entry.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) {
    entry.symbol = SymbolFont::Symbol;
  } else if (entry.name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive)) {
    entry.symbol = SymbolFont::Wingdings;
  } else if (entry.codePage == kSymbolCodePage) {
    entry.symbol = SymbolFont::Symbol;
  }
  return entry;
}

}  // namespace vorlux::rtf
