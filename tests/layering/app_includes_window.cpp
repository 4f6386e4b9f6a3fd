// Must not compile: the application logic sits below the windows, so the
// windows' headers are outside its include roots.
#include "windows/main_window.h"
