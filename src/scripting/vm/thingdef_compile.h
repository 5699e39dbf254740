#pragma once
// The script compile driver: LoadActors compiles every script at start-up
// and checks the actor classes; around it, the services the front ends and
// the code generator share: implicit arguments, unnamed functions, member
// function lookup with access rules and the source positions of states.

#include <cstdint>

#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"

class AActor;
class FxExpression;
class PClass;
class PFunction;
class PNamespace;
class PStruct;
class PType;
class VMFunction;
struct FState;

// What the driver reaches in later subsystems. A null entry does nothing:
// a front end that is not there parses nothing.
struct FScriptCompileHooks
{
	void (*ParseScripts)() = nullptr;     // every YSCRIPT lump
	void (*ParseAllDecorate)() = nullptr; // every DECORATE lump, in load order
	// The defaults' damage-function slot.
	void (*SetDamageFunction)(AActor *defaults, VMFunction *func) = nullptr;
};
extern FScriptCompileHooks ScriptCompileHooks;

// What the class checks read of states and their labels, which the actor
// code, a layer above, owns. The program fills every entry at start-up
// (D_FillInterfaces); none is optional: LoadActors stops a program that
// lacks one.
struct FActorStateHooks
{
	uint8_t (*UseFlags)(const FState *state) = nullptr;
	VMFunction *(*ActionFunc)(const FState *state) = nullptr;
	// Calls visit with the state of the class's label of that name, then
	// with those of its child labels, depth first; false when the class has
	// no such label.
	bool (*VisitLabel)(PClass *cls, FName label, void (*visit)(FState *state, void *context), void *context) =
	    nullptr;
	// PClassActor::FindState of one name, inexact.
	FState *(*FindState)(PClass *cls, FName label) = nullptr;
	// The native class whose descendants may carry weapon and item code.
	PClass *(*StateProviderClass)() = nullptr;
};
extern FActorStateHooks ActorStateHooks;

void LoadActors();

// Appends self, invoker and stateinfo as the function flags ask; for a
// weapon or item action self is an Actor and goes first. Null arrays are
// skipped.
void SetImplicitArgs(TArray<PType *> *args, TArray<uint32_t> *argflags, TArray<FName> *argnames, PStruct *cls,
    uint32_t funcflags, int useflags);
PFunction *CreateAnonymousFunction(PStruct *containingclass, PType *returntype, int flags);
PFunction *FindClassMemberFunction(PStruct *cls, PStruct *funccls, FName name, FScriptPosition &sc, bool *error);
void CreateDamageFunction(PNamespace *ns, const VersionInfo &ver, PClass *info, AActor *defaults, FxExpression *id,
    bool fromDecorate, int lumpnum);

void SaveStateSourceLines(FState *firststate, TArray<FScriptPosition> &positions);
FScriptPosition &GetStateSource(FState *state);
