#include "main_window/ffrm.h"
void FFRm::ZZC_Click(int) {}
void FFRm::finishAdjustment() {}
