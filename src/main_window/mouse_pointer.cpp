/*
 * The setters change nothing and the query answers false.
 */
#include "mouse_pointer.h"
namespace MousePointer {
void setHourglass() {}
void setDefault() {}
bool isHourglass() { return false; }
}  // namespace MousePointer
