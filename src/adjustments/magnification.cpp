#include "main_window/ffrm.h"
void FFRm::ZZD_Click(int) {}
