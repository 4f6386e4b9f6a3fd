#include "ffrm.h"
#include "help_window/hfrm.h"
#include "imaging/view/imaging_view.h"
#include "user_dialogs.h"
#include <QCloseEvent>
FFRm::FFRm(UserDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {}
FFRm::~FFRm() = default;
void FFRm::buildControls() {}
void FFRm::buildMenus() {}
void FFRm::connectHandlers() {}
int FFRm::ScaleWidth() const { return 0; }
int FFRm::ScaleHeight() const { return 0; }
uint32_t FFRm::BackColor() const { return backColor_; }
void FFRm::SetBackColor(uint32_t c) { backColor_ = c; }
void FFRm::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }
void FFRm::closeEvent(QCloseEvent* e) { e->accept(); }
