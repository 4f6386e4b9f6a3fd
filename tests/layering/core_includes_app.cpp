// Must not compile: the imaging core sits below the application logic.
#include "app/session.h"
