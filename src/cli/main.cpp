// vorlux-cli: the imaging core without the windows, for scripts and for
// optimising many pictures at once.
#include <QCoreApplication>
#include <new>

#include "cli/batch_mode.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/options.h"
#include "cli/single_file.h"
#include "cli/status_text.h"
#include "cli/termination.h"
#include "imaging/io/native_path.h"
#include "imaging/memory/allocator_tuning.h"

using namespace vorlux::cli;

int main(int argc, char** argv) {
  vorlux::tuneAllocator();
  removeTemporariesOnTermination();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("vorlux-cli");
  // Straight from argv: Qt's own decoding loses the bytes of file names that
  // are not UTF-8.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << vorlux::pathFromNative(argv[i]);
  const ParsedCommandLine command = parseCommandLine(arguments);
  if (command.helpRequested) {
    printLine(command.helpText.trimmed());
    return kExitOk;
  }
  if (!command.error.isEmpty()) {
    printError(command.error);
    return kExitUsageError;
  }
  try {
    switch (command.options.mode) {
      case Mode::Info:
        return runInfo(command.options);
      case Mode::Single:
        return runSingleFile(command.options);
      case Mode::Batch:
        return runBatchMode(command.options);
    }
  } catch (const std::bad_alloc&) {
    printError(describe(vorlux::Status::OutOfMemory));
    return kExitFailed;
  }
  return kExitUsageError;
}
