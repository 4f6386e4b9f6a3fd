#pragma once
#include <cstdint>
#include <span>

#include "imaging/status.h"

namespace vorlux {

// What a PNG file's chunks allow, judged before anything is allocated or
// inflated: TooLarge beyond the size limits; Damaged when the header is not
// one, when a chunk ahead of the picture data runs past the end of the file
// (a reader would take memory for all of it first), or when the picture
// data present could not inflate to the rows the header declares; Ok
// otherwise.
Status checkPngStructure(std::span<const uint8_t> data);

}  // namespace vorlux
