#pragma once

// The application-wide mouse pointer as a setting, not a stack: setting the
// hourglass twice and the default once leaves the default.
namespace MousePointer {
void setHourglass();
void setDefault();
bool isHourglass();
}  // namespace MousePointer
