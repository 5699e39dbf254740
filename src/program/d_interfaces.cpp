// Every boundary interface of the engine, filled in one place: the lower
// layer declares what it needs from above, and the program, which stands
// above all of them, says who provides each entry.

#include "program/d_interfaces.h"

#include <cstdint>

#include "acs/p_acs_script_standins.h"
#include "actors/info.h"
#include "actors/states.h"
#include "core/hooktable.h"
#include "network/d_netinfo.h"
#include "program/d_mediaimports.h"
#include "program/d_viewimports.h"
#include "program/d_worldimports.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_spritehooks.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sprites.h"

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

// The compile driver's class checks read states and labels, which the actor
// code owns.
void FillActorStateInterface()
{
	ActorStateHooks.UseFlags = [](const FState *state) { return state->UseFlags; };
	ActorStateHooks.ActionFunc = [](const FState *state) { return state->Action; };
	ActorStateHooks.VisitLabel = [](PClass *cls, FName name, void (*visit)(FState *state, void *context),
	                                 void *context) {
		auto *actor = dyn_cast<PClassActor>(cls);
		if (actor == nullptr || actor->LabelList == nullptr)
			return false;
		const FStateLabel *label = actor->LabelList->FindLabel(name);
		if (label == nullptr)
			return false;
		VisitLabelTree(*label, visit, context);
		return true;
	};
	ActorStateHooks.FindState = [](PClass *cls, FName name) -> FState * {
		auto *actor = dyn_cast<PClassActor>(cls);
		return actor != nullptr ? actor->FindState(1, &name, false) : nullptr;
	};
	ActorStateHooks.StateProviderClass = [] { return PClass::FindClass(FName("StateProvider")); };
}

// The sprite and skin tables' calls: the player sounds and user-information
// words that skins carry.
void FillRendererInterface()
{
	SpriteHooks.GenderToInt = D_GenderToInt;
	SpriteHooks.PlayerClassToInt = D_PlayerClassToInt;
	SpriteHooks.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	SpriteHooks.AddPlayerSound = S_AddPlayerSound;
	SpriteHooks.AddPlayerSoundExisting = S_AddPlayerSoundExisting;
	SpriteHooks.HashSounds = S_HashSounds;
	SpriteHooks.ShrinkPlayerSoundLists = S_ShrinkPlayerSoundLists;
}

} // namespace

void D_FillInterfaces()
{
	D_FillMediaImports();
	FillActorStateInterface();
	FillRendererInterface();
	D_FillWorldImports();
	D_FillViewImports();
}

void D_CheckInterfaces()
{
	D_CheckMediaImports();
	I_CheckHookTable("ActorStateHooks", {
	    HOOK_ENTRY(ActorStateHooks, UseFlags),
	    HOOK_ENTRY(ActorStateHooks, ActionFunc),
	    HOOK_ENTRY(ActorStateHooks, VisitLabel),
	    HOOK_ENTRY(ActorStateHooks, FindState),
	    HOOK_ENTRY(ActorStateHooks, StateProviderClass)});
	D_CheckWorldImports();
	D_CheckViewImports();
	R_CheckHooks();
}
