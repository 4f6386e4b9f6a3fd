#include "main_window/ffrm.h"
void FFRm::ZZE_Click(int) {}
void FFRm::ZZG_Click(int) {}
void FFRm::showHelpEntry(HelpEntry) {}
