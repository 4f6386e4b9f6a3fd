/*
 * Checks how toQtNameFilters turns a bar-separated filter string, descriptions and patterns in
 * turn, into the list of name filters a QFileDialog takes. The first tests compare the converted
 * strings directly; the last one feeds the result into a real dialog and reads back from its file
 * model which files can be chosen.
 */
#include "windows/file_filter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>

#include "support/qstring_printer.h"

namespace vorlux {

namespace {

// Each entry is a description, a bar and a pattern. This string ends with a bar, which must not
// produce an eighth, empty entry.
const char kOpenFilter[] =
    "Soubor  *.JPG|*.JPG|Soubor  *.BMP|*.BMP|Soubor  *.PIC|*.PIC|Soubor  *.TIF|*.TIF|"
    "Soubor  *.PCX|*.PCX|Soubor  *.TGA|*.TGA|Soubor  *.PNG|*.PNG|";

TEST(FileFilter, OpenFilterGivesSevenEntriesInOrder) {
  EXPECT_EQ(toQtNameFilters(QString::fromLatin1(kOpenFilter)),
            (QStringList{"Soubor  *.JPG (*.JPG)", "Soubor  *.BMP (*.BMP)", "Soubor  *.PIC (*.PIC)",
                         "Soubor  *.TIF (*.TIF)", "Soubor  *.PCX (*.PCX)", "Soubor  *.TGA (*.TGA)",
                         "Soubor  *.PNG (*.PNG)"}));
}

TEST(FileFilter, SaveFilterWithoutTrailingBar) {
  EXPECT_EQ(toQtNameFilters(QStringLiteral("Soubor  *.JPG|*.JPG")),
            QStringList{QStringLiteral("Soubor  *.JPG (*.JPG)")});
}

TEST(FileFilter, OddAndEmptyInputs) {
  EXPECT_TRUE(toQtNameFilters(QString()).isEmpty());
  // A description without a pattern is dropped, and so is "Bez vzoru|" below, whose pattern is
  // missing. The semicolon between two patterns becomes a blank.
  EXPECT_TRUE(toQtNameFilters(QStringLiteral("Jen popis")).isEmpty());
  EXPECT_EQ(toQtNameFilters(QStringLiteral("Obrázky|*.JPG;*.PNG|Bez vzoru|")),
            QStringList{QStringLiteral("Obrázky (*.JPG *.PNG)")});
}

// The file dialog itself lists every letter case of a pattern.
TEST(FileFilter, NonNativeDialogListsAllLetterCases) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The first three names differ only in letter case, so the test needs a file system that keeps
  // them apart.
  const QStringList names{"photo.jpg", "PHOTO.JPG", "Photo.Jpg", "notes.txt"};
  for (const QString& name : names) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(toQtNameFilters(QStringLiteral("Soubor  *.JPG|*.JPG|")));
  // The model belongs to Qt's own dialog, which is why the native one is switched off above.
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  dialog.setDirectory(folder.path());

  // Names the dialog shows as choosable: rows under the folder that are enabled
  // (a filtered-out file is either hidden or shown disabled).
  auto listedNames = [&] {
    QStringList shown;
    const QModelIndex root = model->index(folder.path());
    for (int row = 0; row < model->rowCount(root); ++row) {
      const QModelIndex index = model->index(row, 0, root);
      if (model->flags(index) & Qt::ItemIsEnabled) shown << model->fileName(index);
    }
    return shown;
  };
  // The model gathers the folder in the background.
  ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames().size() >= 3; }, 5000));
  // Three names may be listed before the folder is fully processed. The extra wait gives notes.txt
  // time to turn up if the filter let it through.
  QTest::qWait(200);
  const QStringList shown = listedNames();
  EXPECT_TRUE(shown.contains(QStringLiteral("photo.jpg")));
  EXPECT_TRUE(shown.contains(QStringLiteral("PHOTO.JPG")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Photo.Jpg")));
  EXPECT_FALSE(shown.contains(QStringLiteral("notes.txt")));
}

}  // namespace

}  // namespace vorlux
