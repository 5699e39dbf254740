// The scanner's console variable. The scanner is core and cannot see
// console variables, so it reads this one through its hook.

#include "console/c_cvars.h"
#include "core/sc_man.h"

CVAR(Bool, strictdecorate, false, CVF_GLOBAL | CVF_ARCHIVE)

namespace
{

// Put in before main runs, so that no script is read before it.
struct FStrictDecorateInstaller
{
	FStrictDecorateInstaller()
	{
		FScriptPosition::StrictDecorate = [] { return bool(strictdecorate); };
	}
} StrictDecorateInstaller;

} // namespace
