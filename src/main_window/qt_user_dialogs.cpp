/*
 * No dialog is shown here: paths and text come back empty, as after Cancel.
 */
#include "user_dialogs.h"
QString QtUserDialogs::openFile(const FileDialogSetup&) { return {}; }
QString QtUserDialogs::saveFile(const FileDialogSetup&) { return {}; }
void QtUserDialogs::message(const QString&) {}
QString QtUserDialogs::inputText(const QString&) { return {}; }
