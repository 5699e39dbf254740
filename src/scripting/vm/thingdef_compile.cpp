/*
 * Drives the start-up script compile and supplies helpers that the front ends share. LoadActors
 * checks the foundation's state hooks and runs the strict script parser, then the lenient DECORATE
 * parser. It then builds every queued function and aborts through I_Error if parsing, building or
 * class post-processing counted errors. While parsing runs, the front ends record each state's
 * source position in a file-local map, which the class checks read through GetStateSource;
 * LoadActors empties the map at its end. SetImplicitArgs and CreateAnonymousFunction build the
 * hidden self, invoker and stateinfo parameters, and CreateDamageFunction uses them to wrap an
 * expression in a function owned by the class.
 */
#include "scripting/vm/thingdef_compile.h"

#include <chrono>
#include <cstring>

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
// Shared fallback that GetStateSource returns by reference for any state without a recorded
// position, including every lookup after LoadActors has cleared the map.
FScriptPosition UnknownStatePosition(FString("unknown file"), 0);

// Every implicit parameter is marked both implicit and read-only, so scripts cannot assign to
// self, invoker or stateinfo.
constexpr uint32_t kImplicitArgFlags = VFLAG_Implicit | VFLAG_ReadOnly;

// The struct that every action's stateinfo points to is the one scripts
// declare native; it is looked up at each use, since a restart rebuilds the
// type system.
PType *StateInfoPointer()
{
	return NewPointer(NewNativeStruct(FName("FStateParamInfo"), nullptr));
}

// Null lists are ignored, so callers may fill only some of the parallel arrays; atFront inserts at
// index 0 and shifts whatever was already there.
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
	// Both counters are static and shared by every FScriptPosition, so each compile phase resets
	// them to count only its own messages.
	FScriptPosition::ErrorCounter = 0;
	FScriptPosition::WarnCounter = 0;
}

} // namespace

void SetImplicitArgs(TArray<PType *> *args, TArray<uint32_t> *argflags, TArray<FName> *argnames, PStruct *cls,
    uint32_t funcflags, int useflags)
{
	if (funcflags & VFLAG_Method)
	{
		// A weapon's or item's action runs on the actor that uses it.
		const bool user = (funcflags & VFLAG_Action) && (useflags & (SUF_WEAPON | SUF_ITEM));
		// For a weapon's or item's action, self is not the declared class but a plain Actor
		// pointer, and because user is true it goes to index 0 ahead of any arguments already
		// present. Otherwise self points to cls, const when the function is read-only, and is
		// appended.
		PType *self = user ? static_cast<PType *>(NewPointer(PClass::FindClass(FName("Actor"))))
		                   : static_cast<PType *>(NewPointer(cls, (funcflags & VFLAG_ReadOnly) != 0));
		Append(args, self, user);
		Append(argflags, kImplicitArgFlags, user);
		Append(argnames, FName("self"), user);
	}
	// invoker and stateinfo always go at the end. For example, a weapon action starting as [int]
	// ends as [Actor self, int, cls invoker, stateinfo], while an overlay action starting empty
	// ends as [cls self, cls invoker, stateinfo].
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
	// A null return type becomes TypeError, so the prototype always has exactly one return slot.
	rets.Push(returntype != nullptr ? returntype : static_cast<PType *>(TypeError));
	uint32_t fflags = VFLAG_Play | VFLAG_Method;
	// Overlay, weapon and item use flags make the function an action, which adds invoker and
	// stateinfo; use flags of 0 give only self.
	if (flags & (SUF_OVERLAY | SUF_WEAPON | SUF_ITEM))
		fflags |= VFLAG_Action;
	SetImplicitArgs(&args, &argflags, &argnames, containingclass, fflags, flags);
	// The function is unnamed (NAME_None) and belongs to containingclass; the use flags are stored
	// on its single variant.
	auto *sym = new PFunction(containingclass, NAME_None);
	sym->AddVariant(NewPrototype(rets, args), argflags, argnames, nullptr, fflags, uint32_t(flags));
	return sym;
}

PFunction *FindClassMemberFunction(PStruct *selfcls, PStruct *funccls, FName name, FScriptPosition &sc, bool *)
{
	// This name always yields no function, whatever the class declares.
	if (name == FName("ACS_NamedExecuteWithResult"))
		return nullptr;
	PSymbolTable *symtable = nullptr;
	// The search starts in selfcls's table and may end in an ancestor's; symtable reports which
	// table held the symbol, and the private check below compares against it.
	PSymbol *symbol = selfcls->TypeSymbols.FindSymbolInTable(name, symtable);
	if (symbol == nullptr)
		return nullptr;
	auto *funcsym = dyn_cast<PFunction>(symbol);
	if (funcsym == nullptr)
	{
		sc.Message(MSGSEV_Error, "%s is not a member function of %s", name.GetChars(), selfcls->TypeIdent.GetChars());
		return nullptr;
	}
	// Access flags come from the first variant only; a function with no variants counts as
	// unrestricted.
	const uint32_t flags = funcsym->VariantList.Size() != 0 ? funcsym->VariantList[0].VariantFlags : 0;
	const char *symname = funcsym->Ident.GetChars();
	// Private requires the symbol to live in funccls's own table. Protected requires both sides to
	// be classes, with funccls inheriting from the owner. The deprecation warning is reached only
	// when neither of those branches is taken.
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
	// With no expression, func stays null and the setter below still runs with it.
	if (id != nullptr)
	{
		const FScriptPosition pos = id->Position;
		// The body is return int(id). It is compiled as a function with only self, queued under
		// the name Class.DamageFunction and built later by FunctionBuildList.Build.
		auto *body = new FxReturnStatement(new FxIntCast(id, true, false), pos);
		PFunction *sym = CreateAnonymousFunction(info, TypeSInt32, 0);
		func = FunctionBuildList.AddFunction(ns, ver, sym, body, FStringf("%s.DamageFunction", info->TypeIdent.GetChars()),
		    fromDecorate, -1, 0, lumpnum);
	}
	if (FoundationImports.ScriptCompile.SetDamageFunction != nullptr)
		FoundationImports.ScriptCompile.SetDamageFunction(defaults, func);
}

void SetStateSource(FState *state, const FScriptPosition &position)
{
	// Recorded during parsing and read back through GetStateSource until LoadActors clears the
	// map.
	StateSourceMap.Insert(state, position);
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
	// The timing covers both parse phases, the build and post-processing.
	const auto start = std::chrono::steady_clock::now();
	ResetCounters();
	InitThingdef();

	// Scripts parse with StrictErrors on and DECORATE with it off, so the two front ends are
	// judged by different rules within one run.
	FScriptPosition::StrictErrors = true;
	if (FoundationImports.ScriptCompile.ParseScripts != nullptr)
		FoundationImports.ScriptCompile.ParseScripts();
	FScriptPosition::StrictErrors = false;
	if (FoundationImports.ScriptCompile.ParseAllDecorate != nullptr)
		FoundationImports.ScriptCompile.ParseAllDecorate();
	// Build compiles every function queued by both front ends, so code generation errors count
	// toward the check below; any error stops start-up and reports the count.
	FunctionBuildList.Build();
	if (FScriptPosition::ErrorCounter > 0)
		I_Error("%d errors while parsing DECORATE scripts", FScriptPosition::ErrorCounter);

	// Counting restarts, so the second message reports post-processing errors only.
	ResetCounters();
	FoundationImports.ScriptGlobal.PostProcessClasses();
	if (FScriptPosition::ErrorCounter > 0)
		I_Error("%d errors during actor postprocessing", FScriptPosition::ErrorCounter);

	const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	if (!batchrun)
		Printf("script parsing took %.2f ms\n", ms);
	// Set only after both error checks pass. From here on StateSourceMap is empty, and
	// GetStateSource returns UnknownStatePosition.
	PClass::bVMOperational = true;
	StateSourceMap.Clear();
}
