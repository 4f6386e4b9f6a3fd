/*
 * Refuses every resample between BitmapBlocks with Unsupported and leaves the target untouched.
 */
#include "resampler.h"
namespace vorlux {
Status resample(const BitmapBlock&, int, int, BitmapBlock&) { return Status::Unsupported; }
}  // namespace vorlux
