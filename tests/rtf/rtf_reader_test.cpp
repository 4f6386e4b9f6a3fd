/*
 * Feeds RTF strings to the reader and checks the QTextDocument it builds: the plain text, the
 * character and paragraph formats, the images, and the status that tells whether the input was
 * complete. Many inputs are bodies wrapped by doc(), which adds a header with shared fonts and
 * colours; the others spell out their own header where it matters. ReadDocument then reads the
 * input and finds formats by a piece of the text they cover. RTF lengths are twips and the
 * expected ones pixels at 96 dpi, so values are divided by 15: \li720 becomes 48.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextImageFormat>
#include <functional>

#include "rtf_test_support.h"

namespace vorlux {

namespace {

using rtf::ReadStatus;

// The colour table opens with an empty entry, which is number 0, the default colour; so \cf1 is
// red and \highlight2 is blue. Font 2 has the symbol charset, which the bullet tests rely on.
const QByteArray kTables =
    R"({\fonttbl{\f0\fswiss\fcharset238 Arial;}{\f1\froman\fcharset238 Times New Roman;})"
    R"({\f2\fnil\fcharset2 Symbol;}})"
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})";

// \deff0 makes Arial the font of text that names none, and code page 1250 decodes the \'xx
// escapes. The body must close the groups it opens, since the last brace added here ends the
// document.
QByteArray doc(const QByteArray& body) {
  return R"({\rtf1\ansi\ansicpg1250\deff0)" + kTables + body + "}";
}

// A document and the plain text it should read as.
struct TextCase {
  const char* name;
  QByteArray rtf;
  QString expected;
};

// --- Character formatting -------------------------------------------------

struct CharCase {
  // Each row states its own condition on the format found at the needle, so one loop can check
  // unrelated properties.
  const char* name;
  const char* needle;
  std::function<bool(const QTextCharFormat&)> holds;
};

TEST(RtfReader, CharacterFormattingRuns) {
  ReadDocument d(doc(R"(\f0\fs24 plain {\b bold} {\i italic} {\ul under\ulnone  after} )"
                     R"({\strike struck} {\fs40 big} {\cf1 red} {\highlight2 marked} )"
                     R"({\f1 times} \b on\b0  off\par)"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  const CharCase cases[] = {
      {"plain", "plain",
       [](auto& f) { return !f.font().bold() && !f.fontItalic() && f.fontPointSize() == 12; }},
      {"bold", "bold", [](auto& f) { return f.font().bold(); }},
      {"italic", "italic", [](auto& f) { return f.fontItalic() && !f.font().bold(); }},
      {"underline", "under", [](auto& f) { return f.fontUnderline(); }},
      {"ulnone", "after", [](auto& f) { return !f.fontUnderline(); }},
      {"strike", "struck", [](auto& f) { return f.fontStrikeOut(); }},
      {"size", "big", [](auto& f) { return f.fontPointSize() == 20; }},
      {"colour", "red", [](auto& f) { return f.foreground().color() == QColor(255, 0, 0); }},
      {"highlight", "marked", [](auto& f) { return f.background().color() == QColor(0, 0, 255); }},
      {"font", "times",
       [](auto& f) { return f.fontFamilies().toStringList() == QStringList{"Times New Roman"}; }},
      {"default font", "plain",
       [](auto& f) { return f.fontFamilies().toStringList() == QStringList{"Arial"}; }},
      {"b0", "off", [](auto& f) { return !f.font().bold(); }},
  };
  for (const auto& c : cases) {
    auto format = d.formatOf(c.needle);
    // Fatal, because the format is dereferenced next; a needle that is not found would leave
    // nothing to check.
    ASSERT_TRUE(format) << c.name;
    EXPECT_TRUE(c.holds(*format)) << c.name;
  }
  EXPECT_TRUE(d.formatOf("on")->font().bold());
}

TEST(RtfReader, ParagraphFormatting) {
  // \pard resets the paragraph properties, so the centring, indents and spacing must not leak into
  // the next paragraph. With 15 twips to a pixel, \ri360 gives 24, \fi-360 gives -24, \sb120 gives
  // 8 and \sa240 gives 16.
  ReadDocument d(
      doc(R"(\pard\qc Centred\par\pard\qr Right\par\pard\qj Justified\par)"
          R"(\pard\li720\ri360\fi-360\sb120\sa240 Indented\par\pard Left\line next\tab x\par)"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  EXPECT_EQ(d.blockOf("Centred")->alignment(), Qt::AlignHCenter);
  EXPECT_EQ(d.blockOf("Right")->alignment(), Qt::AlignRight);
  EXPECT_EQ(d.blockOf("Justified")->alignment(), Qt::AlignJustify);
  const QTextBlockFormat indented = *d.blockOf("Indented");
  EXPECT_DOUBLE_EQ(indented.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(indented.rightMargin(), 24);
  EXPECT_DOUBLE_EQ(indented.textIndent(), -24);
  EXPECT_DOUBLE_EQ(indented.topMargin(), 8);
  EXPECT_DOUBLE_EQ(indented.bottomMargin(), 16);
  const QTextBlockFormat left = *d.blockOf("Left");
  EXPECT_EQ(left.alignment(), Qt::AlignLeft);
  EXPECT_DOUBLE_EQ(left.leftMargin(), 0);
  // \line breaks the line without ending the paragraph, so it turns into U+2028 inside the same
  // block.
  EXPECT_EQ(d.paragraphs().at(4), QString("Left") + QChar(0x2028) + "next\tx");
}

// \* tells a reader to skip a destination it does not know, text included. \info and \stylesheet
// carry no such mark, so the reader has to know them to leave them out. \foo is an unknown plain
// word: it is dropped alone and the text after it stays. Of a field, the instruction is skipped
// and the result shown.
TEST(RtfReader, GroupsRestoreFormattingAndSkipDestinations) {
  ReadDocument d(doc(R"({\b {\i both} bold} plain{\*\unknowndest hidden}{\*\generator Pad;})"
                     R"({\info{\title T}}{\stylesheet{\s0 Normal;}}\foo seen)"
                     R"({\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}\par)"));
  EXPECT_EQ(d.paragraphs().at(0), "both bold plainseenlink");
  EXPECT_TRUE(d.formatOf("both")->fontItalic());
  // The inner group's italic ends at its closing brace, while the bold of the outer group goes on.
  EXPECT_FALSE(d.formatOf(" bold")->fontItalic());
  EXPECT_FALSE(d.formatOf("plain")->font().bold());
}

TEST(RtfReader, SpecialCharacters) {
  // \~ is a no-break space (U+00A0), \- a soft hyphen (U+00AD) and \_ a non-breaking hyphen
  // (U+2011). None of these takes a delimiting space, so a space after one would be text.
  ReadDocument d(
      doc(R"(a\~b\-c\_d \{\}\\ \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\par)"));
  EXPECT_EQ(d.paragraphs().at(0), QString::fromUtf8("a\u00A0b\u00ADc\u2011d {}\\ —–•‘’“”"));
}

// \v hides text until its group ends, or until \v0 or \plain. In the list case the hidden x comes
// first in the paragraph, and the bullet must still appear once, before the visible Dot. A hidden
// picture is not even counted.
TEST(RtfReader, HiddenTextStaysOut) {
  const TextCase cases[] = {
      {"hidden group", doc(R"(a{\v hidden}b\par)"), "ab\n"},
      {"switched off", doc(R"(a\v hidden\v0 b\par)"), "ab\n"},
      {"plain ends it", doc(R"(a\v hidden\plain  b\par)"), "a b\n"},
      {"hidden list marker text stays out too",
       doc(R"({\pn\pnlvlblt\pnf2{\pntxtb\'b7}}{\v x}Dot\par)"), QString::fromUtf8("•\tDot\n")},
      {"hidden picture", doc(R"(a{\v{\pict\pngblip )" + pictureHex("PNG") + R"(}}b\par)"), "ab\n"},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.text(), c.expected) << c.name;
    EXPECT_EQ(d.result.pictures, 0) << c.name;
  }
}

TEST(RtfReader, SuperscriptAndSubscript) {
  ReadDocument d(
      doc(R"(m{\super 2} H{\sub 2}O \super up\nosupersub  base \sub down\plain  flat\par)"));
  const struct {
    const char* needle;
    QTextCharFormat::VerticalAlignment position;
  } cases[] = {
      {"m", QTextCharFormat::AlignNormal},    {"2", QTextCharFormat::AlignSuperScript},
      {"H", QTextCharFormat::AlignNormal},    {"up", QTextCharFormat::AlignSuperScript},
      {"base", QTextCharFormat::AlignNormal}, {"down", QTextCharFormat::AlignSubScript},
      {"flat", QTextCharFormat::AlignNormal},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(d.formatOf(c.needle)) << c.needle;
    EXPECT_EQ(d.formatOf(c.needle)->verticalAlignment(), c.position) << c.needle;
  }
  // The subscript 2 of H2O is its own fragment.
  EXPECT_EQ(d.paragraphs().at(0), "m2 H2O up base down flat");
}

// --- Tables ------------------------------------------------------------------

const QByteArray kRow = R"(\trowd\trgaph108\trleft-108\cellx1500\cellx3000\cellx6000)";

// A row becomes one paragraph with tabs between its cells. An empty cell in the middle keeps its
// tab, empty cells at the end leave none, and a \par inside a cell becomes a line separator, so
// that the row stays in one block.
TEST(RtfReader, TableRowsKeepTheirColumns) {
  ReadDocument d(doc(kRow + R"(\pard\intbl Name\cell Size\cell Note\cell\row)" + kRow +
                     R"(\pard\intbl a.jpg\cell\cell {\b bold}\cell\row)" + kRow +
                     R"(\pard\intbl two\par lines\cell x\cell\cell\row\pard After\tab t\par)"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  EXPECT_EQ(d.paragraphs(),
            (QStringList{"Name\tSize\tNote", "a.jpg\t\tbold",
                         QString("two") + QChar(0x2028) + "lines\tx", "After\tt", ""}));
  // Every row has a tab stop where its second and third cells begin.
  for (const char* row : {"Name", "a.jpg", "lines"}) {
    const QList<QTextOption::Tab> tabs = d.blockOf(row)->tabPositions();
    // Three cells need two stops: the first cell starts at the margin, and the last edge begins no
    // cell. The positions are 1608 / 15 = 107.2 and 3108 / 15 = 207.2.
    ASSERT_EQ(tabs.size(), 2) << row;
    EXPECT_DOUBLE_EQ(tabs[0].position, (1500 + 108) / 15.0) << row;
    EXPECT_DOUBLE_EQ(tabs[1].position, (3000 + 108) / 15.0) << row;
  }
  EXPECT_TRUE(d.blockOf("After")->tabPositions().isEmpty());
  EXPECT_TRUE(d.formatOf("bold")->font().bold());
}

TEST(RtfReader, TablesWithoutCellDefinitionsOrTooManyCells) {
  QByteArray wide = R"(\trowd)";
  QByteArray cells;
  for (int i = 1; i <= 100; ++i) {
    wide += "\\cellx" + QByteArray::number(i * 100);
    // The space ends the control word. Without it the next number would be read as the parameter
    // of \cell and vanish from the text.
    cells += QByteArray::number(i) + "\\cell ";
  }
  // Cells without a \trowd still become tabbed text, just with no tab stops. In the wide row all
  // 100 cells keep their text, with 99 tabs between them, though only 64 columns, and so 63 stops,
  // are remembered.
  ReadDocument d(
      doc(R"(\pard\intbl a\cell b\cell\row\pard )" + wide + R"(\intbl )" + cells + R"(\row)"));
  ASSERT_EQ(d.paragraphs().size(), 3);
  EXPECT_EQ(d.paragraphs().at(0), "a\tb");
  EXPECT_TRUE(d.blockOf("a")->tabPositions().isEmpty());
  EXPECT_EQ(d.paragraphs().at(1).count('\t'), 99);
  EXPECT_EQ(d.blockOf("99")->tabPositions().size(), 63);  // the columns that are kept
}

// --- Code pages and Unicode ---------------------------------------------

TEST(RtfReader, CodePages) {
  // The same eight bytes serve most cases, so the result shows which code page was used: 0xE8 is č
  // in 1250 and è in 1252. The font's charset wins over \ansicpg, a font without a charset leaves
  // the document's page in force, and bare \ansi means 1252.
  const QByteArray czech = R"(\'e8\'f8\'9e\'ec\'fa\'f9\'8a\'c8)";
  const TextCase cases[] = {
      {"ansicpg1250", R"({\rtf1\ansi\ansicpg1250 )" + czech + "}", QString::fromUtf8("čřžěúůŠČ")},
      {"ansicpg1252", R"({\rtf1\ansi\ansicpg1252 )" + czech + "}", QString::fromUtf8("èøžìúùŠÈ")},
      {"plain ansi", R"({\rtf1\ansi )" + czech + "}", QString::fromUtf8("èøžìúùŠÈ")},
      {"fcharset238 wins over the document",
       R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset238 Arial CE;}}\f0 )" + czech + "}",
       QString::fromUtf8("čřžěúůŠČ")},
      {"fcharset0 is Western",
       R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fcharset0 Arial;}}\f0 )" + czech + "}",
       QString::fromUtf8("èøžìúùŠÈ")},
      {"fcharset204 is Cyrillic",
       R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'cf\'f0\'e8)"
       "}",
       QString::fromUtf8("При")},
      {"raw bytes", "{\\rtf1\\ansi\\ansicpg1250 \xe8\xe1p}", QString::fromUtf8("čáp")},
      {"font without charset keeps the document's",
       R"({\rtf1\ansi\ansicpg1250{\fonttbl{\f0 Arial;}}\f0 )" + czech + "}",
       QString::fromUtf8("čřžěúůŠČ")},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.text(), c.expected) << c.name;
  }
}

TEST(RtfReader, UnicodeWithFallbackSkipping) {
  // Values are signed 16-bit, so negative ones get 65536 added: -4064 is 0xF020, and -10179 with
  // -8704 are 0xD83D and 0xDE00, the two halves of one emoji. The halves must be joined even when
  // text is flushed between them: 4095 letters make the first half the 4096th character. A half on
  // its own becomes U+FFFD.
  const TextCase cases[] = {
      {"uc1", R"({\rtf1\ansi\uc1\u269?\u345? x})", QString::fromUtf8("čř x")},
      {"uc0", R"({\rtf1\ansi\uc0\u382 \u283 y})", QString::fromUtf8("žěy")},
      {"uc2 with hex fallback", R"({\rtf1\ansi\uc2\u268\'43\'3fz})", QString::fromUtf8("Čz")},
      {"skip ends at a group", R"({\rtf1\ansi\uc3\u353{x}})", QString::fromUtf8("šx")},
      {"negative value", R"({\rtf1\ansi\u-4064?})", QString(QChar(0xF020))},
      {"surrogate pair", R"({\rtf1\ansi\u-10179?\u-8704?})", QString::fromUtf8("😀")},
      {"lone surrogate", R"({\rtf1\ansi\u-10179?a})", QString(QChar(0xFFFD)) + "a"},
      {"uc is group-scoped", R"({\rtf1\ansi{\uc0\u269 }\u269?})", QString::fromUtf8("čč")},
      {"surrogate pair across the 4,096-character flush",
       "{\\rtf1\\ansi " + QByteArray(4095, 'a') + R"(\u-10179?\u-8704?})",
       QString(4095, 'a') + QString::fromUtf8("😀")},
      {"surrogate pair across a change of format", R"({\rtf1\ansi\u-10179?{\b\u-8704?}})",
       QString::fromUtf8("😀")},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.text(), c.expected) << c.name;
  }
}

// --- Lists -----------------------------------------------------------------

TEST(RtfReader, ListsAsWordProcessorsWriteThem) {
  // Where a file carries the marker as text, in \pntext or \listtext, that text is used and no
  // second marker is made. Where only \pn describes the list, the reader builds the marker itself:
  // it counts up from \pnstart at each paragraph, adds the \pntxta text after the number, and
  // stops at \pard.
  const TextCase cases[] = {
      {"WordPad bullets",
       doc(R"(\pard{\pntext\f2\'b7\tab}{\*\pn\pnlvlblt\pnf2\pnindent0{\pntxtb\'b7}})"
           R"(\fi-360\li720 First\par{\pntext\f2\'b7\tab}Second\par\pard After\par)"),
       QString::fromUtf8("•\tFirst\n•\tSecond\nAfter\n")},
      {"Word numbered list",
       doc(R"({\listtext\pard\plain\f0 1.\tab}\ls1\ilvl0\fi-360\li720 One\par)"
           R"({\listtext\pard\plain\f0 2.\tab}Two\par)"),
       QString::fromUtf8("1.\tOne\n2.\tTwo\n")},
      {"old-style numbers without their text",
       doc(R"({\pn\pnlvlbody\pndec\pnstart3{\pntxta .}}Alpha\par Beta\par\pard Gamma\par)"),
       QString::fromUtf8("3.\tAlpha\n4.\tBeta\nGamma\n")},
      {"old-style bullets without their text", doc(R"({\pn\pnlvlblt\pnf2{\pntxtb\'b7}}Dot\par)"),
       QString::fromUtf8("•\tDot\n")},
      {"roman numbers", doc(R"({\pn\pnlvlbody\pnucrm\pnstart4{\pntxta )}}Four\par)"),
       QString::fromUtf8("IV)\tFour\n")},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.result.status, ReadStatus::Complete) << c.name;
    EXPECT_EQ(d.text(), c.expected) << c.name;
  }
  // Reads the first case again for its geometry. The first line starts 24 pixels left of the
  // 48-pixel margin, so a stop at 24 puts the text after the bullet in line with the wrapped lines
  // below it.
  ReadDocument d(cases[0].rtf);
  const QTextBlockFormat item = *d.blockOf("First");
  EXPECT_DOUBLE_EQ(item.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(item.textIndent(), -24);
  ASSERT_EQ(item.tabPositions().size(), 1);
  EXPECT_DOUBLE_EQ(item.tabPositions().at(0).position, 24);  // from the first line's start
}

// --- Pictures --------------------------------------------------------------

TEST(RtfReader, EmbeddedPngBecomesADocumentImage) {
  // The goal size sets what is shown, 600 / 15 = 40 by 300 / 15 = 20, while the resource keeps the
  // picture's own 2 x 2 pixels.
  ReadDocument d(doc(R"(Before {\pict\pngblip\picw2\pich2\picwgoal600\pichgoal300 )" +
                     pictureHex("PNG") + R"(} after\par)"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  EXPECT_EQ(d.result.pictures, 1);
  const auto images = imagesOf(d.document);
  ASSERT_EQ(images.size(), 1);
  EXPECT_DOUBLE_EQ(images[0].width(), 40);
  EXPECT_DOUBLE_EQ(images[0].height(), 20);
  // The image format holds just a name; the pixels are stored in the document as a resource under
  // that name.
  const QImage image =
      d.document.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 128, 255));
  EXPECT_TRUE(d.text().startsWith("Before "));
  EXPECT_TRUE(d.text().endsWith(" after\n"));
}

TEST(RtfReader, PictureKinds) {
  // \bin is followed by a byte count, one space and raw bytes; the helper returns hex, so the
  // count is half its length. \shppict is read in spite of its \* mark, whereas \nonshppict is
  // skipped, so a picture written in both forms would not appear twice. The closing x shows that
  // reading goes on properly after each picture.
  const struct {
    const char* name;
    QByteArray rtf;
    int pictures;
  } cases[] = {
      {"jpeg", doc(R"({\pict\jpegblip )" + pictureHex("JPG") + "}x"), 1},
      {"metafile as a placeholder", doc(R"({\pict\wmetafile8 0100090000}x)"), 1},
      {"damaged png", doc(R"({\pict\pngblip 89504e470d0a1a0a0000}x)"), 0},
      {"\\bin data",
       doc("{\\pict\\pngblip\\bin" + QByteArray::number(pictureHex("PNG").size() / 2) + " " +
           QByteArray::fromHex(pictureHex("PNG")) + "}x"),
       1},
      {"inside a skipped destination",
       doc(R"({\*\nonshppict{\pict\pngblip )" + pictureHex("PNG") + "}}x"), 0},
      {"wider than the cap", doc(R"({\pict\pngblip )" + pictureHex("PNG", {8001, 1}) + "}x"), 0},
      {"shppict shown", doc(R"({\*\shppict{\pict\pngblip )" + pictureHex("PNG") + "}}x"), 1},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.result.pictures, c.pictures) << c.name;
    EXPECT_EQ(imagesOf(d.document).size(), c.pictures) << c.name;
    EXPECT_TRUE(d.text().endsWith("x")) << c.name;
  }
}

// --- Damaged and hostile input -------------------------------------------

struct DamagedCase {
  const char* name;
  QByteArray rtf;
  ReadStatus status;
  QString text;  // the document's plain text
};

QByteArray nested(int depth, const QByteArray& inside) {
  return QByteArray(depth, '{') + inside + QByteArray(depth, '}');
}

TEST(RtfReader, DamagedInputShowsWhatWasReadable) {
  const DamagedCase cases[] = {
      {"not rtf", "Hello", ReadStatus::NotRtf, ""},
      {"empty", "", ReadStatus::NotRtf, ""},
      {"leading blanks and BOM", "\xEF\xBB\xBF  {\\rtf1 ok}", ReadStatus::Complete, "ok"},
      {"extra closing braces", R"({\rtf1 {\b a}}} b)", ReadStatus::Complete, "a"},
      {"missing closing braces", R"({\rtf1 {\b bold text)", ReadStatus::Partial, "bold text"},
      {"truncated in a control word", R"({\rtf1 Hello \b)", ReadStatus::Partial, "Hello "},
      {"truncated in a hex escape", R"({\rtf1 Hi\'4)", ReadStatus::Partial, "Hi4"},
      {"truncated in a font table", R"({\rtf1{\fonttbl{\f0 Ari)", ReadStatus::Partial, ""},
      {"truncated picture", R"({\rtf1 a{\pict\pngblip 89504e)", ReadStatus::Partial, "a"},
      {"nesting within the cap", R"({\rtf1 )" + nested(200, "deep") + " after}",
       ReadStatus::Complete, "deep after"},
      {"nesting beyond the cap", R"({\rtf1 a)" + nested(100000, "deep") + " after}",
       ReadStatus::Partial, "a after"},
      {"absurd font size", R"({\rtf1 \fs99999999999999999999 big})", ReadStatus::Complete, "big"},
      {"absurd unicode", R"({\rtf1 \u99999999 x\u-99999 y})", ReadStatus::Complete, "xy"},
      {"absurd skip count", R"({\rtf1 \uc99999999\u269 abcdefghijklmnopqrstuvwxyz})",
       ReadStatus::Complete, QString::fromUtf8("čqrstuvwxyz")},
      {"absurd \\bin", R"({\rtf1 a\bin99999999999 }})", ReadStatus::Partial, "a"},
      {"\\bin in groups nested beyond the cap", R"({\rtf1 a)" + nested(300, "\\bin2 }}") + " b}",
       ReadStatus::Partial, "a b"},
      {"negative \\bin", R"({\rtf1 a\bin-5 b})", ReadStatus::Complete, "ab"},
      {"absurd colour values", R"({\rtf1{\colortbl;\red999\green-5\blue300;}\cf1 c\cf99999 d})",
       ReadStatus::Complete, "cd"},
      {"long control word", "{\\rtf1 \\" + QByteArray(100000, 'x') + " t}", ReadStatus::Complete,
       "t"},
      {"control characters", QByteArray("{\\rtf1 a\x01\x00\x1f b}", 14), ReadStatus::Complete,
       "a b"},
  };
  for (const auto& c : cases) {
    ReadDocument d(c.rtf);
    EXPECT_EQ(d.result.status, c.status) << c.name;
    EXPECT_EQ(d.text(), c.text) << c.name;
  }
}

// Numbers too large for an integer must end at the limit with their sign kept, not wrap round.
// Font size stops at 400 points and indents at 31680 twips either way, 2112 pixels; negative
// spacing before a paragraph becomes 0.
TEST(RtfReader, AbsurdNumbersAreClamped) {
  ReadDocument d(doc(R"(\fs99999999999 big\par\li-99999999999\fi99999999999\sb-5 wide\par)"));
  EXPECT_DOUBLE_EQ(d.formatOf("big")->fontPointSize(), 400);
  const QTextBlockFormat wide = *d.blockOf("wide");
  EXPECT_DOUBLE_EQ(wide.leftMargin(), -31680 / 15.0);
  EXPECT_DOUBLE_EQ(wide.textIndent(), 31680 / 15.0);
  EXPECT_DOUBLE_EQ(wide.topMargin(), 0);
}

// The input starts as valid RTF, so its size alone is the reason for the refusal. The document is
// emptied all the same, so that the old text is not taken for the content of the refused file.
TEST(RtfReader, RefusesOversizedInput) {
  QByteArray huge("{\\rtf1 ");
  huge.append(QByteArray(33 * 1024 * 1024, 'a'));
  QTextDocument document;
  document.setPlainText("old");
  EXPECT_EQ(rtf::read(huge, document).status, ReadStatus::TooLarge);
  EXPECT_TRUE(document.isEmpty());
}

// read() clears the document before filling it, so one document can be used for several files in
// turn.
TEST(RtfReader, ReadingReplacesThePreviousContent) {
  QTextDocument document;
  rtf::read(R"({\rtf1 first})", document);
  rtf::read(R"({\rtf1 second})", document);
  EXPECT_EQ(document.toPlainText(), "second");
}

}  // namespace

}  // namespace vorlux
