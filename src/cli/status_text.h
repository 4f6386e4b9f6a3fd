#pragma once
#include <QString>
#include <string>

#include "imaging/status.h"

namespace vorlux::cli {

// A refusal of the imaging core in words, for messages and the summary.
QString describe(Status status);
// The same, naming what is not supported when the core names it (the
// message of an Unsupported Result).
QString describe(Status status, const std::string& unsupportedKind);

}  // namespace vorlux::cli
