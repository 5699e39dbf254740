#pragma once
// The DEHSUPP mapping tables: the numbers of a patch turned into the
// engine's classes, states, sounds and functions. Loaded by the first
// reference of an outermost patch and emptied when the last one goes.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "sound/s_sound.h"

class FStringTable;
class PClassActor;
class PFunction;
struct FState;

struct StateMapper
{
	FState *FirstState;
	int Count;
	PClassActor *OwnerClass;
	bool OwnerIsItem;
};

struct BitName
{
	char Mnemonic[20];
	uint8_t BitIndex; // 0 to 31
	uint8_t Word;     // 0 to 2
};

struct StyleName
{
	char Mnemonic[20];
	uint8_t StyleNumber; // a legacy render style
};

struct DEHSprName
{
	char c[5];
};

struct CodePointerAlias
{
	FName Function;
	char AliasName[20];
	int ArgCount;
};

// A state given a parameterised pointer; its wrapper is made at release.
struct MBFParamState
{
	FState *TargetState;
	int AliasIndex;
};

extern TArray<StateMapper> StateMap;   // frames from 1, row after row
extern TArray<FSoundID> SoundMap;      // sound number - 1
extern TArray<PClassActor *> InfoNames; // thing number - 1
extern TArray<BitName> ThingBits;
extern TArray<StyleName> RenderStyles;
extern TArray<DEHSprName> OrgSprNames; // sprite number
extern TArray<int> OrgHeights;         // thing number - 1
extern TArray<int> CodePConv;          // code pointer number -> frame number
extern TArray<PFunction *> ActionList; // frame number -> its pointer, or null
extern TArray<PClassActor *> AmmoNames;
extern TArray<PClassActor *> WeaponNames;
extern TArray<CodePointerAlias> Aliases;
extern TArray<MBFParamState> PendingParamStates;
// The pickup classes whose defaults or frames a patch changed.
extern TArray<PClassActor *> TouchedActors;
// The language texts as loaded, to find the ids of an old text.
extern FStringTable *PristineStrings;
// The sprite names when the tables were loaded, as 32-bit words.
extern uint32_t *UnchangedSpriteNames;
extern int NumUnchangedSprites;
extern int DehSupportRefs;
// A patch changed a frame link or a thing's frames.
extern bool changedStates;

// Takes a reference; false when the lump is missing, not the engine's own
// or broken.
bool ReadDehSupport();
// Drops a reference; at the last one the pending wrappers are made and the
// tables emptied, all but StateMap, WeaponNames and TouchedActors.
void ReleaseDehSupport();
// The StyleNumber of the mnemonic; -1 when unknown.
int FindStyle(const char *name);
// The state of a frame number; null for 0 and numbers past the table.
FState *FindDehState(int frame);
// The pointer function of that full name visible in the class Weapon (its
// own and its ancestors'), or null.
PFunction *FindPointerFunction(const char *fullname);
// The pointer function "A_" + name, or null.
PFunction *FindDehFunction(const char *name);
// Whether a state cannot call the function with its implicit arguments.
bool IsIncompatiblePointer(PFunction *func);
