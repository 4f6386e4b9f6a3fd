#include "main_window/ffrm.h"
void FFRm::ZZB_Click(int) {}
void FFRm::openPicture() {}
void FFRm::saveAs() {}
void FFRm::exitProgram() {}
QString FFRm::sourceSizeText() const { return {}; }
