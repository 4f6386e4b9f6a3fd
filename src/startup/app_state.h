#pragma once
#include <QString>
#include <array>
#include <cstdint>

// Program-wide state, set at start-up and kept for the whole run.
namespace Startup {

// Folder of the executable, ending in exactly one "/" ("/" for the root).
extern QString AppFolder;
// True exactly while a picture is loaded in the main window.
extern bool ImageLoaded;
// Desktop work area in twips: left, top, width, height.
extern std::array<int32_t, 4> WorkArea;

enum WorkAreaIndex { Left = 0, Top = 1, Width = 2, Height = 3 };

}  // namespace Startup
