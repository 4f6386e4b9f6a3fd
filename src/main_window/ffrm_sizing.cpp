#include "ffrm.h"
void FFRm::Form_Load() {}
void FFRm::Form_Resize() {}
void FFRm::Form_Unload() {}
void FFRm::XObr_Scroll(int) {}
void FFRm::LayoutViews() {}
void FFRm::layoutFrameStrip() {}
