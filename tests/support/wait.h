#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Handles events until `done` holds or `timeoutMs` has passed; the last answer of `done`.
template <typename Condition>
bool waitUntil(Condition done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (true) {
    QCoreApplication::processEvents();
    if (done()) return true;
    if (clock.elapsed() > timeoutMs) return false;
    QThread::msleep(1);
  }
}
