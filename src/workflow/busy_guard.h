#pragma once

class FFRm;

// Marks a command of the main window as running. Commands yield to pending
// window messages part-way (so the window repaints); user input stays queued
// until the command ends, and a close asked for meanwhile waits for the
// outermost command to finish. Leaving the outermost scope, by any way out,
// restores the default mouse pointer and carries out a deferred close.
class BusyScope {
 public:
  explicit BusyScope(FFRm& window);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // True while any command of `window` runs.
  static bool busy(const FFRm& window);

 private:
  FFRm& window_;
};
