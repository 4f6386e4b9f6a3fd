#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "cli/options.h"

namespace vorlux::cli {

// One input of a batch and where its JPEG goes. A problem found before any
// work (an output that exists, two inputs wanting one output) makes the item
// fail without being read.
struct BatchItem {
  QString input;
  QString output;
  int64_t inputBytes = 0;
  QString problem;
};

struct BatchPlan {
  std::vector<BatchItem> items;
  QString error;  // nothing can be done (the output folder cannot be made)
};

// Expands folders (their pictures; with recursive, also those of subfolders,
// mirrored under the output folder), names each output after its input with
// ".jpg", and refuses outputs that are inputs, that exist without
// overwrite, or that two inputs would share.
BatchPlan planBatch(const Options& options);

}  // namespace vorlux::cli
