#pragma once

// The application-wide mouse pointer as a setting, not a stack: setting the
// hourglass twice and the default once leaves the default.
namespace vorlux::mouse_pointer {
void setHourglass();
void setDefault();
bool isHourglass();
}  // namespace vorlux::mouse_pointer
