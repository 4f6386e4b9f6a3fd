#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "imaging/status.h"

namespace vorlux {

// Receives a baseline JPEG of an encode's final coefficients while the
// encoder still tries progressive scan scripts: it decodes to exactly the
// pixels of the final file, faster than a progressive one would. Must not
// throw; a status other than Ok ends the encode with that status.
using BaselineUse = std::function<Status(std::span<const uint8_t> baseline)>;

}  // namespace vorlux
