#include "main_window/ffrm.h"
void FFRm::yieldOnce() {}
