// The scanner's console variable. The scanner is core and cannot see
// console variables: start-up gives it a reader of this one.

#include "console/c_cvars.h"

CVAR(Bool, strictdecorate, false, CVF_GLOBAL | CVF_ARCHIVE)
