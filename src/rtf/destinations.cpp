/*
 * Sorts the word that opens an RTF group into a kind by one lookup in a fixed table, so the reader
 * can choose how to treat the group. Words treated alike share a kind. A word outside the table
 * gives no value, which is a different answer from Skipped: that one means the word is known.
 */
#include "destinations.h"

#include <string_view>
#include <unordered_map>

namespace vorlux::rtf {

std::optional<DestinationWord> destinationWord(QByteArrayView word) {
  using D = DestinationWord;
  // Built on the first call and then kept. The keys are views of string literals, so they stay
  // valid. Words match whole, in exact case and without the backslash, which is why "headerl"
  // needs its own entry beside "header".
  static const std::unordered_map<std::string_view, D> table = {
      {"fonttbl", D::FontTable},
      {"colortbl", D::ColourTable},
      {"pict", D::Picture},
      {"pntext", D::ListText},
      {"listtext", D::ListText},
      {"pn", D::ListMarker},
      {"pntxtb", D::MarkerBefore},
      {"pntxta", D::MarkerAfter},
      {"object", D::Object},
      {"result", D::ObjectResult},
      {"upr", D::UnicodeAlternative},
      {"ud", D::UnicodeText},
      {"field", D::PassThrough},
      {"fldrslt", D::PassThrough},
      {"shppict", D::PassThrough},
      {"fldinst", D::Skipped},
      {"nonshppict", D::Skipped},
      {"shp", D::Skipped},
      {"stylesheet", D::Skipped},
      {"info", D::Skipped},
      {"header", D::Skipped},
      {"headerl", D::Skipped},
      {"headerr", D::Skipped},
      {"headerf", D::Skipped},
      {"footer", D::Skipped},
      {"footerl", D::Skipped},
      {"footerr", D::Skipped},
      {"footerf", D::Skipped},
      {"footnote", D::Skipped},
      {"annotation", D::Skipped},
      {"atnid", D::Skipped},
      {"atnauthor", D::Skipped},
      {"xe", D::Skipped},
      {"tc", D::Skipped},
      {"txe", D::Skipped},
      {"rxe", D::Skipped},
      {"template", D::Skipped},
      {"revtbl", D::Skipped},
      {"filetbl", D::Skipped},
      {"listtable", D::Skipped},
      {"listoverridetable", D::Skipped},
      {"rsidtbl", D::Skipped},
      {"generator", D::Skipped},
      {"bkmkstart", D::Skipped},
      {"bkmkend", D::Skipped},
  };
  auto it = table.find(std::string_view(word.data(), static_cast<size_t>(word.size())));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace vorlux::rtf
