#include "main_window/ffrm.h"
void FFRm::RefreshPreview() {}
void FFRm::HScroll1_Change(int) {}
void FFRm::Check1_Click() {}
void FFRm::Option1_Click(int) {}
