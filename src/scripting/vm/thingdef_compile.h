#pragma once
// The script compile driver: LoadActors compiles every script at start-up
// and checks the actor classes; around it, the services the front ends and
// the code generator share: implicit arguments, unnamed functions, member
// function lookup with access rules and the source positions of states.

#include <cstdint>

#include "core/foundationimports.h"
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

// The source positions of consecutive states from firststate on; defined
// beside the states, whose size it steps by.
void SaveStateSourceLines(FState *firststate, TArray<FScriptPosition> &positions);
void SetStateSource(FState *state, const FScriptPosition &position);
FScriptPosition &GetStateSource(FState *state);
