#include "platform/d_dmflags.h"

// The change callback and the one-bit views of the rule words come with the
// game options that read them.
CVAR(Int, dmflags2, 0, CVF_SERVERINFO)
