// The actor class list that scripts see.

#include "actors/info.h"
#include "scripting/vm/thingdef.h"

namespace
{

struct ActorScriptNatives
{
	ActorScriptNatives() { ScriptNatives.AllActorClasses = &PClassActor::AllActorClasses; }
} actorScriptNatives;

} // namespace
