#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The limits below only catch a hung test. Sanitizer builds run the picture
// work several times slower, so they wait longer rather than fail on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSlowBuildFactor = 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int kSlowBuildFactor = 6;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif
#else
inline constexpr int kSlowBuildFactor = 1;
#endif

namespace vorlux {

// Handles events until `done` holds or `timeoutMs` (scaled for sanitizer
// builds) has passed; the last answer of `done`.
template <typename Condition>
bool waitUntil(Condition done, int timeoutMs = 20000) {
  const qint64 limit = qint64(timeoutMs) * kSlowBuildFactor;
  QElapsedTimer clock;
  clock.start();
  while (true) {
    QCoreApplication::processEvents();
    if (done()) return true;
    if (clock.elapsed() > limit) return false;
    QThread::msleep(1);
  }
}

}  // namespace vorlux
