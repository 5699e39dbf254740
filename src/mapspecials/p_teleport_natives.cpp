// The script natives of teleporting on Actor.

#include "mapspecials/p_teleport.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// Teleport(Vector3 pos, double angle, int flags) -> bool
int AActor_Teleport(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	// Cell 0 is the actor, cells 1 to 3 the position, cell 4 the yaw in degrees, cell 5 the
	// teleport flag word.
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const DVector3 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3));
	DAngle angle(VMReadFloat(params, defaults, numparams, 4));
	const int flags = VMReadInt(params, defaults, numparams, 5);
	// The yaw P_Teleport writes back into angle is not passed on to the script; only success is.
	const bool result = P_Teleport(self, pos, angle, flags);
	// The success flag goes back as an int, and only when the caller takes a result.
	if (numret > 0)
		ret[0].SetInt(result);
	return numret > 0 ? 1 : 0;
}

// SpawnTeleportFog(Vector3 pos, bool beforeTele, bool setTarget)
int AActor_SpawnTeleportFog(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const DVector3 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3));
	// Any nonzero int in cells 4 and 5 counts as true.
	const bool beforeTele = VMReadInt(params, defaults, numparams, 4) != 0;
	const bool setTarget = VMReadInt(params, defaults, numparams, 5) != 0;
	P_SpawnTeleportFog(self, pos, beforeTele, setTarget);
	// No values are returned.
	return 0;
}

// Each descriptor pairs the AActor method name with its native and the address of its pointer
// slot.
VMNativeFunction *AActor_Teleport_VMPtr;
VMNativeFunction *AActor_SpawnTeleportFog_VMPtr;
const AFuncDesc AActor_Teleport_Desc = {"AActor", "Teleport", AActor_Teleport, &AActor_Teleport_VMPtr};
const AFuncDesc AActor_SpawnTeleportFog_Desc = {"AActor", "SpawnTeleportFog", AActor_SpawnTeleportFog,
    &AActor_SpawnTeleportFog_VMPtr};

} // namespace

// Both descriptors are recorded at file scope, outside the anonymous namespace.
AREG_RECORD(AActor_Teleport_Desc);
AREG_RECORD(AActor_SpawnTeleportFog_Desc);
