#include "main_window/ffrm.h"
void FFRm::ZZF_Click(int) {}
