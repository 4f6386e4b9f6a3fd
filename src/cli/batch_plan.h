#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "cli/options.h"

namespace vorlux::cli {

// One input of a batch and where its JPEG goes. A problem found before any
// work (an output that exists, two inputs wanting one output, a folder that
// cannot be read) makes the item fail without being read.
struct BatchItem {
  QString input;
  QString output;
  int64_t inputBytes = 0;
  QString problem;
  bool upToDate = false;  // with --update: the output is newer than the input
};

// A picture a folder walk found but the batch leaves alone, and why.
struct SkippedPicture {
  QString path;
  QString reason;
};

struct BatchPlan {
  std::vector<BatchItem> items;
  std::vector<SkippedPicture> skipped;
  QString error;  // nothing can be done (the output folder cannot be made)
};

// Expands folders (their pictures; with recursive, also those of subfolders,
// mirrored under the output folder), names each output after its input with
// ".jpg", and refuses outputs that are inputs, that exist without
// overwrite or update, or that two inputs would share; with update, an
// output modified later than its input marks the item up to date. A picture a walk finds at the
// very place where this run writes the JPEG of another input is taken for
// an earlier output of the same command and skipped; nothing else is.
BatchPlan planBatch(const Options& options);

}  // namespace vorlux::cli
