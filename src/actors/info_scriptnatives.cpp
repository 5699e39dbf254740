// The actor class list and the patch settings that scripts see.

#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "scripting/vm/thingdef.h"

namespace
{

struct ActorScriptNatives
{
	ActorScriptNatives()
	{
		ScriptNatives.AllActorClasses = &PClassActor::AllActorClasses;
		ScriptNatives.deh = &deh;
	}
} actorScriptNatives;

} // namespace
