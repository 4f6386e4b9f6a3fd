/*
 * Delivers events inside a try block, so a std::exception costs one event and not the program;
 * other exception types pass through.
 */
#include "windows/guarded_application.h"

#include <exception>
#include <utility>

#include "windows/mouse_pointer.h"

namespace vorlux {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
  reporter_ = [](const std::string& what) {
    qCritical("Vorlux: unexpected failure, the program goes on: %s", what.c_str());
  };
}

void GuardedApplication::setReporter(std::function<void(const std::string&)> reporter) {
  reporter_ = std::move(reporter);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    ++failures_;
    // The handler may have thrown while its hourglass was still showing.
    mouse_pointer::setDefault();
    if (reporter_) reporter_(failure.what());
    // Tells Qt that the event was not handled.
    return false;
  }
}

}  // namespace vorlux
