#pragma once
// The start-up compile of the game's actor scripts, and the source position
// of each state that messages about states quote.

#include "core/sc_man.h"
#include "core/tarray.h"

struct FState;

// Compiles every YSCRIPT and DECORATE lump into classes and checks every
// actor class. Called once per start by PClassActor::StaticInit.
void LoadActors();

// Records the i-th position as the source of the i-th state from the first.
void SaveStateSourceLines(FState *firstState, TArray<FScriptPosition> &positions);
// The recorded source of a state, or the "unknown file" position, line 0.
FScriptPosition GetStateSource(FState *state);

class PClass;
class VMFunction;

// The first variant's implementation of the function of that name in the
// class or its ancestors; null when there is none or the name is no
// function.
VMFunction *FindVMFunction(PClass *cls, const char *name);
