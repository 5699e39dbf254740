// The start-up compile of the actor scripts. No script front end exists yet:
// nothing is compiled and no class is made.

#include "actors/states.h"
#include "core/tarray.h"
#include "scripting/vm/thingdef.h"

namespace
{

TMap<FState *, FScriptPosition> &StateSourceMap()
{
	static TMap<FState *, FScriptPosition> map;
	return map;
}

} // namespace

void LoadActors()
{
}

void SaveStateSourceLines(FState *firstState, TArray<FScriptPosition> &positions)
{
	for (unsigned i = 0; i < positions.Size(); i++)
		StateSourceMap().Insert(firstState + i, positions[i]);
}

FScriptPosition GetStateSource(FState *state)
{
	FScriptPosition *position = StateSourceMap().CheckKey(state);
	return position != nullptr ? *position : FScriptPosition("unknown file", 0);
}
