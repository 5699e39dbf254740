// A command that no other file refers to, for the test that proves every
// subsystem's objects are linked whole: were they not, this file's command
// would never register.

#ifdef THYRREL_TEST_HOOKS

#include "console/c_console.h"
#include "console/c_dispatch.h"

CCMD(test_linkedwhole)
{
	Printf("linked whole\n");
}

#endif
