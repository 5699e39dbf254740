#pragma once
// The DECORATE reader: actor definitions, constants, enums, includes,
// damage types and the old-style decorations, with their expressions,
// state blocks and actions. Classes, properties and flags go through the
// shared property handlers and flag tables; states go to the class's
// state-definition builder, and every action is queued as a function of
// its own for the build list.

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"

class AActor;
class FRandom;
class FStateDefinitions;
class FxExpression;
class FxVMFunctionCall;
class PClassActor;
class PFunction;
class PNamespace;
class PSymbolTable;
class PType;
struct Baggage;
struct FState;

// --- Expressions -------------------------------------------------------------

// One expression. Without a namespace the tree comes back as read, to be
// resolved with the function that holds it; with one it is resolved at once
// for cls, and null means resolution failed (already reported).
FxExpression *ParseExpression(FScanner &sc, PClassActor *cls, PNamespace *resolvenspc = nullptr);
// The stream named in brackets after a random function, created on first
// use; without brackets the expression compiler's default stream.
FRandom *ParseRandomStream(FScanner &sc);

// --- States and actions ---------------------------------------------------

void ParseStates(FScanner &sc, PClassActor *actor, AActor *defaults, Baggage &bag);
// A word, optionally "::" and a word, then any number of "." and a word.
FString ParseStateLabelText(FScanner &sc);
// The action at the current string: a block when it is "{", else one call.
// Null for an empty block.
FxExpression *ParseActions(FScanner &sc, FState state, FString statestring, Baggage &bag, bool &endswithret);
FxExpression *ParseIfStatement(FScanner &sc, FState state, FString statestring, Baggage &bag, bool &endswithret);
FxVMFunctionCall *ParseAction(FScanner &sc, FState state, FString statestring, Baggage &bag);
// The line-special form of a single call; null when the current string
// names no line special.
FxVMFunctionCall *DoActionSpecials(FScanner &sc, FState &state, Baggage &bag);
// The arguments of a call of afd. With a builder, an integer given for a
// state-label parameter is a jump relative to the state being read.
void ParseFunctionParameters(FScanner &sc, PClassActor *cls, TArray<FxExpression *> &out_params, PFunction *afd,
    const FString &statestring, FStateDefinitions *statedef);
// One argument read by its declared type; null for a type DECORATE has no
// syntax for.
FxExpression *ParseParameter(FScanner &sc, PClassActor *cls, PType *type);
FName CheckCastKludges(FName in);

// --- Definitions --------------------------------------------------------------

// Every "DECORATE" lump of every file, in directory order, one namespace
// each.
void ParseAllDecorate();
// One text to its end; included texts are read with the same namespace.
void ParseDecorate(FScanner &sc, PNamespace *ns);
PClassActor *CreateNewActor(const FScriptPosition &sc, FName typeName, FName parentName);
PClassActor *DecoDerivedClass(const FScriptPosition &sc, PClassActor *parent, FName typeName);
// mod is '+' or '-'; part2 null for an unqualified name.
void HandleActorFlag(FScanner &sc, Baggage &bag, const char *part1, const char *part2, int mod);

// kind: 0 plain decoration, 1 breakable, 2 pickup, 3 projectile.
void ParseOldDecoration(FScanner &sc, int kind, PNamespace *ns);
