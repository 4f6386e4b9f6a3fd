#pragma once
#include <memory>

#include "imaging/bitmap.h"

namespace vorlux {

// A picture shared between the session, the views and background work; never
// changed once made, so a running job can read it while the window moves on.
using Picture = std::shared_ptr<const vorlux::Bitmap>;

}  // namespace vorlux
