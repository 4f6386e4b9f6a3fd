/*
 * Storage for the shared values; empty, false and zeros until assigned.
 */
#include "app_state.h"
namespace Startup {
QString AppFolder;
bool ImageLoaded = false;
std::array<int32_t, 4> WorkArea{};
}  // namespace Startup
