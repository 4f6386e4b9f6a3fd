#pragma once

namespace vorlux::jpeg {

// Softens the hard edges of a block of level-shifted luma samples (natural
// order) against pure white, into `deringed`. The decoder clips everything
// above white back to it, so runs of white samples may take any value above:
// here a smooth overshoot continuing the slopes at the run's ends, which the
// DCT represents with less high-frequency energy than a flat top, so the
// block rings less where it shows. Blocks with no white sample, or with
// nothing else, are left alone: then it returns false and `deringed` is not
// written. `dcStep` is the quantisation step of the DC coefficient.
bool deringClipped(const float samples[64], float deringed[64], float dcStep);

}  // namespace vorlux::jpeg
