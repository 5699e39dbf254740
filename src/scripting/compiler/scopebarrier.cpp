#include "scripting/compiler/scopebarrier.h"

#include "scripting/vm/vmexec.h"

void FScopeBarrier::ValidateNew(PClass *, int)
{
}

void FScopeBarrier::ValidateCall(PClass *, VMFunction *, int)
{
}

namespace
{

// The interpreter reaches the checks through its hooks.
struct FScopeHooksInstaller
{
	FScopeHooksInstaller()
	{
		VMScopeHooks.ValidateCall = FScopeBarrier::ValidateCall;
		VMScopeHooks.ValidateNew = FScopeBarrier::ValidateNew;
	}
} ScopeHooksInstaller;

} // namespace
