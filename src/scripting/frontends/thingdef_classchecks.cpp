// The checks of every actor class once all scripts have compiled: classes
// referenced but never defined, classes without defaults, states used in a
// context their flags do not allow, and DECORATE code that a weapon or item
// would run on its owner with user variables the owner does not have; and
// the source positions of the states the front ends define, which the checks
// report at.

#include "scripting/frontends/thingdef_classchecks.h"

#include <cstring>

#include "actors/info.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/foundationimports.h"
#include "scripting/compiler/codegen.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmfunction.h"

namespace
{

PClass *ActorBaseClass()
{
	return FoundationImports.ActorFlag.Actor != nullptr ? FoundationImports.ActorFlag.Actor->RegClass : nullptr;
}

// Reads and writes one flag of the defaults through its definition in the
// flag tables.
bool FlagIsSet(const PClass *cls, const char *name)
{
	const FFlagDef *def = FindFlag(cls, name, nullptr);
	if (def == nullptr || def->WordOffset < 0)
		return false;
	uint32_t word = 0;
	memcpy(&word, cls->DefaultInstance + def->WordOffset, size_t(def->WordSize));
	return (word & def->Bit) != 0;
}

void SetFlag(PClass *cls, const char *name)
{
	const FFlagDef *def = FindFlag(cls, name, nullptr);
	if (def == nullptr || def->WordOffset < 0)
		return;
	uint32_t word = 0;
	memcpy(&word, cls->DefaultInstance + def->WordOffset, size_t(def->WordSize));
	word |= def->Bit;
	memcpy(cls->DefaultInstance + def->WordOffset, &word, size_t(def->WordSize));
}

// A class referenced but never defined still has the size every
// placeholder starts with. An optional reference (transient) is made
// harmless; any other is an error.
bool CheckPlaceholder(PClassActor *cls)
{
	if (cls->Size != ~uint32_t(0))
		return false;
	if (cls->ObjFlags & ObjTransient)
	{
		Printf("\034IClass %s referenced but not defined\n", cls->TypeIdent.GetChars());
		FScriptPosition::WarnCounter++;
		if (PClass *actor = ActorBaseClass())
		{
			cls->Size = actor->Size;
			cls->Parent = actor;
		}
	}
	else
	{
		Printf("\034GClass %s referenced but not defined\n", cls->TypeIdent.GetChars());
		FScriptPosition::ErrorCounter++;
	}
	return true;
}

// The labels whose states must allow a context, with that context's word.
struct FLabelList
{
	std::initializer_list<const char *> Labels;
	uint8_t UseBit;
	const char *Context;
};
const FLabelList ActorLabels = {
    {"Spawn", "See", "Melee", "Missile", "Pain", "Death", "Wound", "Raise", "Yes", "No", "Greetings"}, SUF_ACTOR,
    "actor sprites"};
const FLabelList WeaponLabels = {
    {"Ready", "Deselect", "Select", "Fire", "AltFire", "Hold", "AltHold", "Flash", "AltFlash"}, SUF_WEAPON,
    "weapon sprites"};
const FLabelList ItemLabels = {{"Pickup", "Drop", "Use"}, SUF_ITEM, "CustomInventory state chain"};

bool IsNamedOrDescends(const PClass *cls, const char *name)
{
	for (; cls != nullptr; cls = cls->Parent)
	{
		if (cls->TypeIdent == FName(name))
			return true;
	}
	return false;
}

// The owner of a state and the state's index among the owner's own.
struct FStateOwner
{
	const char *Name = "";
	int Index = 0;
};
FStateOwner OwnerOf(FState *state)
{
	FStateOwner out;
	if (PClassActor *owner = FState::StaticFindStateOwner(state))
	{
		out.Name = owner->TypeIdent.GetChars();
		out.Index = int(state - owner->StateArray);
	}
	return out;
}

void CheckLabelUse(PClassActor *cls, const FLabelList &list)
{
	struct FVisit
	{
		PClassActor *Class;
		const FLabelList *List;
		const char *Label;
	};
	for (const char *label : list.Labels)
	{
		FVisit visit = {cls, &list, label};
		FoundationImports.ActorState.VisitLabel(cls, FName(label), [](FState *state, void *context) {
			auto *v = static_cast<FVisit *>(context);
			if (state == nullptr || (FoundationImports.ActorState.UseFlags(state) & v->List->UseBit))
				return;
			const FStateOwner owner = OwnerOf(state);
			GetStateSource(state).Message(MSGSEV_Error,
			    "\034G%s references state %s.%d as %s state, but this state is not flagged for use as %s.\n",
			    v->Class->TypeIdent.GetChars(), owner.Name, owner.Index, v->Label, v->List->Context);
		}, &visit);
	}
}

void CheckStateLinks(PClassActor *cls)
{
	for (int i = 0; i < cls->StateCount; ++i)
	{
		FState *state = &cls->StateArray[i];
		if (state->NextState != nullptr &&
		    (FoundationImports.ActorState.UseFlags(state) & ~FoundationImports.ActorState.UseFlags(state->NextState)) != 0)
		{
			GetStateSource(state).Message(MSGSEV_Error,
			    "\034GState %s.%d links to a state with incompatible restrictions.\n", cls->TypeIdent.GetChars(), i);
		}
	}
}

// DECORATE code cannot keep user variables safe when a weapon or item runs
// it on its owner; classes that add no variables have none to reach.
const FLabelList *UnsafeCheckLabels(PClassActor *cls)
{
	if (!cls->DefinedByActorParser || FoundationImports.ActorState.StateProviderClass == nullptr)
		return nullptr;
	PClass *provider = FoundationImports.ActorState.StateProviderClass();
	if (provider == nullptr || !cls->InheritsFrom(provider))
		return nullptr;
	if (IsNamedOrDescends(cls, "Weapon"))
	{
		PClass *weapon = FoundationImports.ActorFlag.Weapon != nullptr ? FoundationImports.ActorFlag.Weapon->RegClass : nullptr;
		return weapon != nullptr && cls->Size == weapon->Size ? nullptr : &WeaponLabels;
	}
	PClass *item = PClass::FindClass(FName("CustomInventory"));
	if (item != nullptr && dyn_cast<PClassActor>(item) != nullptr && cls->InheritsFrom(item))
		return cls->Size == item->Size ? nullptr : &ItemLabels;
	return nullptr;
}

void CheckUnsafeCalls(PClassActor *cls)
{
	const FLabelList *list = UnsafeCheckLabels(cls);
	if (list == nullptr)
		return;
	TMap<FState *, bool> visited;
	for (const char *label : list->Labels)
	{
		for (FState *state = FoundationImports.ActorState.FindState(cls, FName(label));
		     state != nullptr && visited.CheckKey(state) == nullptr; state = state->NextState)
		{
			visited.Insert(state, true);
			VMFunction *action = FoundationImports.ActorState.ActionFunc(state);
			if (action == nullptr || !action->Unsafe)
				continue;
			const FStateOwner owner = OwnerOf(state);
			GetStateSource(state).Message(MSGSEV_Error,
			    "\034GUnsafe state call in state %s.%d which accesses user variables, reached by %s.%s.\n", owner.Name,
			    owner.Index, cls->TypeIdent.GetChars(), label);
		}
	}
}

void CheckStates(PClassActor *cls)
{
	if (FoundationImports.ActorState.UseFlags == nullptr || FoundationImports.ActorState.ActionFunc == nullptr ||
	    FoundationImports.ActorState.VisitLabel == nullptr || FoundationImports.ActorState.FindState == nullptr)
		return;
	CheckLabelUse(cls, ActorLabels);
	if (IsNamedOrDescends(cls, "Weapon"))
		CheckLabelUse(cls, WeaponLabels);
	else if (IsNamedOrDescends(cls, "CustomInventory"))
		CheckLabelUse(cls, ItemLabels);
	CheckStateLinks(cls);
	CheckUnsafeCalls(cls);
}

void PostProcessClass(PClassActor *cls)
{
	if (CheckPlaceholder(cls))
		return;
	if (cls->DefaultInstance == nullptr)
	{
		Printf("\034GNo ActorInfo defined for class '%s'\n", cls->TypeIdent.GetChars());
		FScriptPosition::ErrorCounter++;
		return;
	}
	CheckStates(cls);
	// Bouncing off actors means passing through them otherwise.
	if (FlagIsSet(cls, "ALLOWBOUNCEONACTORS") || FlagIsSet(cls, "BOUNCEONACTORS"))
		SetFlag(cls, "CANPASS");
}

} // namespace

void SaveStateSourceLines(FState *firststate, TArray<FScriptPosition> &positions)
{
	for (unsigned i = 0; i < positions.Size(); ++i)
		SetStateSource(firststate + i, positions[i]);
}

void PostProcessActorClasses()
{
	for (unsigned i = PClassActor::AllActorClasses.Size(); i-- > 0;)
		PostProcessClass(PClassActor::AllActorClasses[i]);
}
