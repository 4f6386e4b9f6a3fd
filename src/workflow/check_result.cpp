#include "main_window/ffrm.h"
bool FFRm::CheckImagingResult(int) { return true; }
void FFRm::UpdateCommandState() {}
void FFRm::resetWindow() {}
