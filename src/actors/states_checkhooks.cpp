// What the compile driver's class checks read of states and labels: the
// actor code owns both, and the driver sits below it.

#include "actors/info.h"
#include "actors/states.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

void VisitLabelTree(const FStateLabel &label, void (*visit)(FState *state, void *context), void *context)
{
	visit(label.State, context);
	if (label.SubLabels == nullptr)
		return;
	const FStateLabel *children = label.SubLabels->Labels();
	for (int i = 0; i < label.SubLabels->Count; i++)
		VisitLabelTree(children[i], visit, context);
}

bool VisitLabel(PClass *cls, FName name, void (*visit)(FState *state, void *context), void *context)
{
	auto *actor = dyn_cast<PClassActor>(cls);
	if (actor == nullptr || actor->LabelList == nullptr)
		return false;
	const FStateLabel *label = actor->LabelList->FindLabel(name);
	if (label == nullptr)
		return false;
	VisitLabelTree(*label, visit, context);
	return true;
}

FState *FindState(PClass *cls, FName name)
{
	auto *actor = dyn_cast<PClassActor>(cls);
	return actor != nullptr ? actor->FindState(1, &name, false) : nullptr;
}

struct FStateCheckHookInstaller
{
	FStateCheckHookInstaller()
	{
		ActorStateHooks.UseFlags = [](const FState *state) { return state->UseFlags; };
		ActorStateHooks.ActionFunc = [](const FState *state) { return state->Action; };
		ActorStateHooks.VisitLabel = VisitLabel;
		ActorStateHooks.FindState = FindState;
		// Looked up by name: the inventory classes come later in the build.
		ActorStateHooks.StateProviderClass = [] { return PClass::FindClass(FName("StateProvider")); };
	}
} StateCheckHookInstaller;

} // namespace
