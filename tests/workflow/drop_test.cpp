// A file dropped on the main window opens as File, Open would open it.
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");

// Sends the window the two events of a real drag, an enter and then a drop, so no mouse is needed.
class DropTest : public WorkflowTest {
 protected:
  // Drops `urls` on the middle of the window; whether the window took the drop.
  bool drop(const QList<QUrl>& urls) {
    // The events only point to this data, so it has to live until both are handled; sendEvent
    // returns after the handling, which makes a local enough.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(w().width() / 2.0, w().height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w(), &enter);
    // A refused enter ends the drag, as no drop would follow it in real use.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w(), &dropped);
    settle();
    return dropped.isAccepted();
  }
};

TEST_F(DropTest, DroppedPictureOpensLikeTheOpenCommand) {
  const QString path = writePicture(QStringLiteral("přetažený obrázek.jpg"), 640, 480);
  EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}));
  expectLoaded();
  EXPECT_EQ(session().paths.source, path);
  EXPECT_EQ(session().paths.openDialog, path);
  // 54 header bytes plus 480 rows of 640 * 3 = 1920 bytes: 54 + 921600 = 921654.
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_TRUE(dialogs_.openSetups.empty()) << "no dialog asked";
}

TEST_F(DropTest, DroppedDamagedFileGivesTheLoadingMessage) {
  // A picture is loaded first so that the emptied window is the work of the failed drop.
  openGoodPicture();
  EXPECT_TRUE(drop({QUrl::fromLocalFile(writeJunk(QStringLiteral("junk.png")))}));
  EXPECT_EQ(dialogs_.messages, QStringList{kLoad});
  expectEmpty();
}

TEST_F(DropTest, AnythingButOneLocalFileIsRefused) {
  const QString a = writePicture(QStringLiteral("a.jpg"), 40, 30);
  const QString b = writePicture(QStringLiteral("b.jpg"), 40, 30);
  // Two local files, one web address and an empty list: each misses the rule of one local file in
  // its own way.
  EXPECT_FALSE(drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/a.jpg"))}));
  EXPECT_FALSE(drop({}));
  EXPECT_FALSE(session().isLoaded());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(DropTest, DropWhileADialogIsOpenIsRefused) {
  const QString path = writePicture(QStringLiteral("a.jpg"), 40, 30);
  QDialog question(&w());
  question.setModal(true);
  question.show();
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  // Calls openFile itself, not a drop: it has to refuse while a modal dialog is up, before any
  // path is stored.
  EXPECT_FALSE(w().openFile(path));
  question.hide();
  EXPECT_FALSE(session().isLoaded());
  EXPECT_TRUE(session().paths.source.isEmpty()) << "nothing half-applied";
  // The same path opens once the dialog is hidden, so the refusal left no lasting state.
  EXPECT_TRUE(w().openFile(path));
  settle();
  expectLoaded();
}

}  // namespace

}  // namespace vorlux
