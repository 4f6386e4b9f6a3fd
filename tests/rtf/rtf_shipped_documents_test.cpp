// The help documents the program ships, read as the help window reads them.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

#include "rtf_test_support.h"

namespace vorlux {

namespace {

using rtf::ReadStatus;

// The path is fixed at build time to the source tree, so the tests read the documents there and
// not an installed copy. A file that cannot be opened gives an empty array and no failure of its
// own; it shows only in what the reader makes of empty input.
QByteArray shipped(const char* name) {
  QFile file(QStringLiteral(VORLUX_SOURCE_DIR "/resources/docs/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

const QColor kHeading(0, 51, 102);
const QColor kWarning(153, 0, 0);
const QColor kSubtitle(0, 102, 51);

TEST(RtfShippedDocuments, ProgramGuide) {
  ReadDocument d(shipped("Vorlux.rtf"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  EXPECT_EQ(d.result.pictures, 0);
  const QStringList paragraphs = d.paragraphs();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(paragraphs.size(), 59);
  EXPECT_EQ(paragraphs.at(0), QString::fromUtf8("Vorlux – optimalizace obrázků JPG"));
  EXPECT_EQ(paragraphs.at(1), QString::fromUtf8("Návod k použití programu"));
  EXPECT_EQ(paragraphs.at(2), QString::fromUtf8("K čemu program slouží"));

  // formatOf looks inside single fragments, so the text searched for must lie within one run of
  // uniform formatting.
  const QTextCharFormat title = *d.formatOf(QString::fromUtf8("optimalizace obrázků"));
  EXPECT_TRUE(title.font().bold());
  EXPECT_EQ(title.fontPointSize(), 20);
  EXPECT_EQ(title.foreground().color(), kHeading);
  EXPECT_EQ(title.fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(d.blockOf("optimalizace")->alignment(), Qt::AlignHCenter);
  const QTextCharFormat subtitle = *d.formatOf(QString::fromUtf8("Návod"));
  EXPECT_TRUE(subtitle.fontItalic());
  EXPECT_EQ(subtitle.foreground().color(), kSubtitle);

  // Bulleted and numbered lists with hanging indents.
  for (const char* item : {"•\tJPG (JPEG)", "•\tPNG", "•\t1 : 1 : 1 – bez podvzorkování"}) {
    // Only the start of each paragraph is compared, since an item may go on after these words. The
    // bullet and the tab must be characters of the text itself: QTextBlock::text() leaves out the
    // markers of a real Qt list.
    EXPECT_TRUE(std::any_of(paragraphs.begin(), paragraphs.end(), [&](const QString& p) {
      return p.startsWith(QString::fromUtf8(item));
    })) << item;
  }
  const QTextBlockFormat bullet = *d.blockOf("JPG (JPEG)");
  // Together these make the hanging indent: the first line starts at 48 - 24 = 24 and the
  // following lines at 48.
  EXPECT_DOUBLE_EQ(bullet.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(bullet.textIndent(), -24);
  const qsizetype numbered = paragraphs.indexOf(
      QString::fromUtf8("2.\tdruhý řádek pod ním: velikost otevřeného souboru na disku,"));
  // indexOf gives -1 for a missing paragraph. Requiring more than 0 also keeps the index numbered
  // - 1 below valid.
  ASSERT_GT(numbered, 0);
  EXPECT_TRUE(
      paragraphs.at(numbered - 1).startsWith(QString::fromUtf8("1.\tZdrojový obraz, první řádek")));
  EXPECT_TRUE(
      paragraphs.at(numbered + 1).startsWith(QString::fromUtf8("3.\tZakomprimovaný obraz:")));

  // The shortcut list: key, tab, meaning, the tab reaching the hanging indent.
  EXPECT_TRUE(paragraphs.contains(QString::fromUtf8("Ctrl+O\tOtevřít obrázek")));
  const QTextBlockFormat shortcut = *d.blockOf("Ctrl+O\t");
  ASSERT_EQ(shortcut.tabPositions().size(), 1);
  EXPECT_DOUBLE_EQ(shortcut.tabPositions().at(0).position, 120);

  const QTextCharFormat warning = *d.formatOf(QString::fromUtf8("silnější kompresi"));
  EXPECT_EQ(warning.foreground().color(), kWarning);
  EXPECT_TRUE(warning.font().bold());
  EXPECT_EQ(d.blockOf(QString::fromUtf8("Vorlux pomáhá"))->alignment(), Qt::AlignJustify);
}

TEST(RtfShippedDocuments, ProgramFamilyPage) {
  ReadDocument d(shipped("TessalySw.rtf"));
  ASSERT_EQ(d.result.status, ReadStatus::Complete);
  const QStringList paragraphs = d.paragraphs();
  ASSERT_EQ(paragraphs.size(), 15);
  EXPECT_EQ(paragraphs.at(0), "Programy Tessaly");
  EXPECT_EQ(paragraphs.at(3), "Vorlux");
  // Paragraphs 9, 10 and 11, compared as one list so that their order counts too.
  EXPECT_EQ(paragraphs.mid(9, 3),
            (QStringList{QString::fromUtf8("•\tKomprimace vUZE"),
                         QString::fromUtf8("•\tHeslování souborů *.vUZE"),
                         QString::fromUtf8("•\tProhlížečka heslovaných vUZE")}));
  const QTextCharFormat warning = *d.formatOf(QString::fromUtf8("nejsou k dispozici;"));
  EXPECT_EQ(warning.foreground().color(), kWarning);
  EXPECT_TRUE(warning.font().bold());
  // Ordinary text is checked as well, so a reader that let bold run on over everything would fail
  // here.
  EXPECT_FALSE(d.formatOf(QString::fromUtf8("příslušné"))->font().bold());
  EXPECT_EQ(d.formatOf("Programy Tessaly")->fontPointSize(), 20);
}

}  // namespace

}  // namespace vorlux
