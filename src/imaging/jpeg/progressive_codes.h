#pragma once
#include <vector>

#include "coefficient_store.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// Counts, for every scan of `script`, the symbols libjpeg's counting pass
// would count over `store` and builds the optimal codes from them, so libjpeg
// writes the file without counting. Counts first scans without successive
// approximation only (Ah = Al = 0), with the DC scan over every component,
// whose codes are those of the one-scan file (`baseline`). Returns false,
// leaving the counting to libjpeg, for any other script.
bool countProgressiveCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                           const ScanScript& script, const BaselineCodes& baseline,
                           std::vector<ScanCodes>& out);

}  // namespace vorlux::jpeg
