#pragma once
#include <QStringList>
#include <deque>
#include <functional>

#include "app/user_dialogs.h"

namespace vorlux {

// Answers the program's dialogs from a script and records what was asked.
// An unscripted question is answered like a cancel ("").
class ScriptedDialogs : public UserDialogs {
 public:
  std::deque<QString> openAnswers;
  std::deque<QString> saveAnswers;
  std::deque<QString> inputAnswers;
  QStringList messages;  // every message box text, in order
  QStringList prompts;   // every input prompt, in order
  std::vector<FileDialogSetup> openSetups;
  std::vector<FileDialogSetup> saveSetups;
  // Runs while a message box would be open (e.g. to check the window state).
  std::function<void(const QString&)> onMessage;

  QString openFile(const FileDialogSetup& setup) override {
    openSetups.push_back(setup);
    return next(openAnswers);
  }
  QString saveFile(const FileDialogSetup& setup) override {
    saveSetups.push_back(setup);
    return next(saveAnswers);
  }
  void message(const QString& text) override {
    messages << text;
    if (onMessage) onMessage(text);
  }
  QString inputText(const QString& prompt) override {
    prompts << prompt;
    return next(inputAnswers);
  }

 private:
  static QString next(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace vorlux
