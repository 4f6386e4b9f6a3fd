#include <QAction>
#include <array>
#include <cstdint>

#include "main_window/ffrm.h"

namespace {

// 0x00BBGGRR, by menu item: white, black, dark grey, dark blue, dark green.
// Dark blue is blue 64, darker than the window's start colour (blue 96).
constexpr std::array<uint32_t, 5> kBackColours = {0x00FFFFFF, 0x00000000, 0x00404040, 0x00400000,
                                                  0x00004000};

}  // namespace

void FFRm::ZZF_Click(int index) {
  if (index < 0 || index >= static_cast<int>(kBackColours.size())) return;
  SetBackColor(kBackColours[index]);
  for (int i = 0; i < static_cast<int>(ZZF.size()); ++i) {
    const bool chosen = i == index;
    if (ZZF[i]->isChecked() != chosen) ZZF[i]->setChecked(chosen);
  }
}
