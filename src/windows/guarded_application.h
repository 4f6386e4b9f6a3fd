#pragma once
#include <QApplication>
#include <functional>
#include <string>

namespace vorlux {

// The event loop's last line: a std::exception that escapes a handler is
// reported once, the pointer goes back to normal and the program keeps
// running. Everything below reports failures as values; reaching this is a
// fault to be fixed, not a way of handling errors.
class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // How many failures reached the barrier.
  int unexpectedFailures() const { return failures_; }
  // Where the report goes; stderr unless replaced.
  void setReporter(std::function<void(const std::string&)> reporter);

 private:
  int failures_ = 0;
  std::function<void(const std::string&)> reporter_;
};

}  // namespace vorlux
