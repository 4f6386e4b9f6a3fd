#pragma once
#include <QString>

#include "imaging/status.h"

namespace vorlux::cli {

// A refusal of the imaging core in words, for messages and the summary.
QString describe(Status status);

}  // namespace vorlux::cli
