#pragma once
#include "rtf_state.h"

namespace vorlux::rtf {

// The text an old-style list marker shows for the paragraph numbered `n`.
QString listMarkerText(const ListMarker& marker, int n);

bool isNumbered(const ListMarker& marker);

}  // namespace vorlux::rtf
