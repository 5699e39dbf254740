#include "scripting/vm/thingdef_compile.h"

#include <chrono>
#include <cstring>

#include "actors/info.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/hooktable.h"
#include "core/i_error.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "platform/d_runstate.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

// Filled while the front ends define states, read by the class checks and
// emptied when LoadActors is done.
TMap<FState *, FScriptPosition> StateSourceMap;
FScriptPosition UnknownStatePosition(FString("unknown file"), 0);

constexpr uint32_t kImplicitArgFlags = VFLAG_Implicit | VFLAG_ReadOnly;

// The struct that every action's stateinfo points to is the one scripts
// declare native; it is looked up at each use, since a restart rebuilds the
// type system.
PType *StateInfoPointer()
{
	return NewPointer(NewNativeStruct(FName("FStateParamInfo"), nullptr));
}

template <typename T> void Append(TArray<T> *list, const T &value, bool atFront)
{
	if (list == nullptr)
		return;
	if (atFront)
		list->Insert(0, value);
	else
		list->Push(value);
}

void ResetCounters()
{
	FScriptPosition::ErrorCounter = 0;
	FScriptPosition::WarnCounter = 0;
}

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

void SetImplicitArgs(TArray<PType *> *args, TArray<uint32_t> *argflags, TArray<FName> *argnames, PStruct *cls,
    uint32_t funcflags, int useflags)
{
	if (funcflags & VFLAG_Method)
	{
		// A weapon's or item's action runs on the actor that uses it.
		const bool user = (funcflags & VFLAG_Action) && (useflags & (SUF_WEAPON | SUF_ITEM));
		PType *self = user ? static_cast<PType *>(NewPointer(PClass::FindClass(FName("Actor"))))
		                   : static_cast<PType *>(NewPointer(cls, (funcflags & VFLAG_ReadOnly) != 0));
		Append(args, self, user);
		Append(argflags, kImplicitArgFlags, user);
		Append(argnames, FName("self"), user);
	}
	if (funcflags & VFLAG_Action)
	{
		Append(args, static_cast<PType *>(NewPointer(cls)), false);
		Append(argflags, kImplicitArgFlags, false);
		Append(argnames, FName("invoker"), false);
		Append(args, StateInfoPointer(), false);
		Append(argflags, kImplicitArgFlags, false);
		Append(argnames, FName("stateinfo"), false);
	}
}

PFunction *CreateAnonymousFunction(PStruct *containingclass, PType *returntype, int flags)
{
	TArray<PType *> rets;
	TArray<PType *> args;
	TArray<uint32_t> argflags;
	TArray<FName> argnames;
	rets.Push(returntype != nullptr ? returntype : static_cast<PType *>(TypeError));
	uint32_t fflags = VFLAG_Play | VFLAG_Method;
	if (flags & (SUF_OVERLAY | SUF_WEAPON | SUF_ITEM))
		fflags |= VFLAG_Action;
	SetImplicitArgs(&args, &argflags, &argnames, containingclass, fflags, flags);
	auto *sym = new PFunction(containingclass, NAME_None);
	sym->AddVariant(NewPrototype(rets, args), argflags, argnames, nullptr, fflags, uint32_t(flags));
	return sym;
}

PFunction *FindClassMemberFunction(PStruct *selfcls, PStruct *funccls, FName name, FScriptPosition &sc, bool *)
{
	if (name == FName("ACS_NamedExecuteWithResult"))
		return nullptr;
	PSymbolTable *symtable = nullptr;
	PSymbol *symbol = selfcls->TypeSymbols.FindSymbolInTable(name, symtable);
	if (symbol == nullptr)
		return nullptr;
	auto *funcsym = dyn_cast<PFunction>(symbol);
	if (funcsym == nullptr)
	{
		sc.Message(MSGSEV_Error, "%s is not a member function of %s", name.GetChars(), selfcls->TypeIdent.GetChars());
		return nullptr;
	}
	const uint32_t flags = funcsym->VariantList.Size() != 0 ? funcsym->VariantList[0].VariantFlags : 0;
	const char *symname = funcsym->Ident.GetChars();
	if ((flags & VFLAG_Private) && symtable != &funccls->TypeSymbols)
	{
		sc.Message(MSGSEV_Error, "%s is declared private and not accessible", symname);
	}
	else if (flags & VFLAG_Protected)
	{
		auto *caller = dyn_cast<PClass>(funccls);
		auto *owner = dyn_cast<PClass>(funcsym->OwnerStruct);
		if (caller == nullptr || owner == nullptr || !caller->InheritsFrom(owner))
		{
			sc.Message(MSGSEV_Error, "%s is declared protected and not accessible", symname);
			return nullptr;
		}
	}
	else if (flags & VFLAG_Deprecated)
	{
		sc.Message(MSGSEV_Warning, "Call to deprecated function %s", symname);
	}
	return funcsym;
}

void CreateDamageFunction(PNamespace *ns, const VersionInfo &ver, PClass *info, AActor *defaults, FxExpression *id,
    bool fromDecorate, int lumpnum)
{
	VMFunction *func = nullptr;
	if (id != nullptr)
	{
		const FScriptPosition pos = id->Position;
		auto *body = new FxReturnStatement(new FxIntCast(id, true, false), pos);
		PFunction *sym = CreateAnonymousFunction(info, TypeSInt32, 0);
		func = FunctionBuildList.AddFunction(ns, ver, sym, body, FStringf("%s.DamageFunction", info->TypeIdent.GetChars()),
		    fromDecorate, -1, 0, lumpnum);
	}
	if (FoundationImports.ScriptCompile.SetDamageFunction != nullptr)
		FoundationImports.ScriptCompile.SetDamageFunction(defaults, func);
}

void SaveStateSourceLines(FState *firststate, TArray<FScriptPosition> &positions)
{
	for (unsigned i = 0; i < positions.Size(); ++i)
		StateSourceMap.Insert(firststate + i, positions[i]);
}

FScriptPosition &GetStateSource(FState *state)
{
	FScriptPosition *position = StateSourceMap.CheckKey(state);
	return position != nullptr ? *position : UnknownStatePosition;
}

void LoadActors()
{
	// The class checks below read states through the foundation's imports.
	I_CheckHookTable("FoundationImports.ActorState", {
	    HOOK_ENTRY(FoundationImports.ActorState, UseFlags),
	    HOOK_ENTRY(FoundationImports.ActorState, ActionFunc),
	    HOOK_ENTRY(FoundationImports.ActorState, VisitLabel),
	    HOOK_ENTRY(FoundationImports.ActorState, FindState),
	    HOOK_ENTRY(FoundationImports.ActorState, StateProviderClass)});
	const auto start = std::chrono::steady_clock::now();
	ResetCounters();
	InitThingdef();

	FScriptPosition::StrictErrors = true;
	if (FoundationImports.ScriptCompile.ParseScripts != nullptr)
		FoundationImports.ScriptCompile.ParseScripts();
	FScriptPosition::StrictErrors = false;
	if (FoundationImports.ScriptCompile.ParseAllDecorate != nullptr)
		FoundationImports.ScriptCompile.ParseAllDecorate();
	FunctionBuildList.Build();
	if (FScriptPosition::ErrorCounter > 0)
		I_Error("%d errors while parsing DECORATE scripts", FScriptPosition::ErrorCounter);

	ResetCounters();
	for (unsigned i = PClassActor::AllActorClasses.Size(); i-- > 0;)
		PostProcessClass(PClassActor::AllActorClasses[i]);
	if (FScriptPosition::ErrorCounter > 0)
		I_Error("%d errors during actor postprocessing", FScriptPosition::ErrorCounter);

	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	if (!batchrun)
		Printf("script parsing took %.2f ms\n", ms);
	PClass::bVMOperational = true;
	StateSourceMap.Clear();
}
