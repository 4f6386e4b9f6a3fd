#include "main_window/ffrm.h"
#include "main_window/user_dialogs.h"
#include <QApplication>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QtUserDialogs dialogs;
  FFRm f(dialogs);
  f.show();
  return app.exec();
}
