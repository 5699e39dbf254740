// The start-up compile of the actor scripts. No script front end exists yet:
// nothing is compiled and no class is made.

#include "scripting/vm/thingdef.h"

#include "actors/states.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"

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

VMFunction *FindVMFunction(PClass *cls, const char *name)
{
	if (cls == nullptr)
		return nullptr;
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name, true), true));
	if (func == nullptr || func->VariantList.Size() == 0)
		return nullptr;
	return func->VariantList[0].Impl;
}
