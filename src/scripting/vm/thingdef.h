#pragma once
// Native registration: the sorted tables of the native function, field and
// property records, the native function objects made from them, the
// engine's native structs and global variables as scripts see them, and the
// actor flag tables shared with both script front ends.

#include <cstddef>
#include <cstdint>

#include "core/foundationimports.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "scripting/vm/vm.h"

class PClass;
class PStruct;
class VMFunction;

// Built at every start: copies of the function and field records and
// pointers to the property records, each sorted by class name without its
// prefix, then member name (properties by name), ignoring case.
extern TArray<AFuncDesc> NativeFunctionTable;
extern TArray<FieldDesc> NativeFieldTable;
extern TArray<const FPropertyInfo *> PropertyTable;

// Registers everything above, the native function objects, structs,
// globals and flag fields; the type system must be up.
void InitThingdef();

// The record whose class name without its prefix is the type's name and
// whose member name is funcname, both ignoring case; null when none is.
const AFuncDesc *FindFunction(PStruct *cls, const char *funcname);
const FieldDesc *FindField(PStruct *type, const char *name);

// The first variant's implementation of the function of that name in the
// class or its ancestors; null when there is none or the name is no
// function.
VMFunction *FindVMFunction(PClass *cls, const char *name);
const FPropertyInfo *FindProperty(const char *name);

// One actor flag. A definition without storage (WordOffset -1) carries in
// Bit a code that the front ends' compatibility handler understands.
struct FFlagDef
{
	unsigned int Bit;   // the mask of the flag's bit, or the code
	const char *Name;   // upper case, without prefix
	int WordOffset;     // of the flag word in the object; -1 without storage
	int WordSize;       // 4, 2 or 1; 0 without storage
	unsigned int FieldFlags;
};

// Use bits of a group.
enum
{
	DEPF_UNQUALIFIED = 1, // found by an unqualified name
	DEPF_SCRIPTFIELD = 2, // exposed to scripts as "b" fields
};

struct FFlagList
{
	ClassReg *Type; // the group's class
	FFlagDef *Defs;
	int NumDefs;
	int Use;
};

// Six groups: Actor, Actor's compatibility names, Actor's script-only
// flags, Inventory, Weapon and PlayerPawn. Their order decides unqualified
// searches. Filled and sorted by InitThingdef.
extern FFlagList ActorFlagGroups[6];

// part2 null: part1 is an unqualified name; else part1 names the group and
// part2 the flag. strict limits unqualified searches to the actor groups.
FFlagDef *FindFlag(const PClass *type, const char *part1, const char *part2, bool strict = false);
// The group-0 name of the flag with that bit in the word at that offset,
// or "(unknown)".
const char *GetFlagName(unsigned int flagnum, int flagoffset);

// Parts of InitThingdef: resolve the definitions' flag words through
// FoundationImports.ActorFlag, and sort each group by name.
void SetupFlagTables();
void SortFlagTables();

// A native structure's size and alignment as this build lays it out.
struct FNativeLayout
{
	unsigned Size;
	unsigned Align;
};

// The engine's structures and variables that InitThingdef declares to
// scripts. Their owners stand in the layers above this library: the program
// fills every member at start-up (D_FillScriptNatives), before anything
// compiles scripts, and its check stops a program that lacks one. A
// structure left empty would be declared without size, a field or variable
// left null not declared at all.
struct FScriptNatives
{
	// Native struct sizes.
	FNativeLayout Secplane, Sector, Line, Side, Vertex, SectorPortal, PlayerClass, PlayerSkin, Team, PlayerInfo;
	// The script struct FCheckPosition takes the engine structure's layout.
	FNativeLayout CheckPosition;
	// So does the script struct UserInfo, a player's user settings, which
	// scripts only reach through PlayerInfo's natives.
	FNativeLayout UserInfo;
	// And the script struct LookExParams, the limits of a monster's look.
	FNativeLayout LookExParams;
	// The results of a finished level and of each player in it, as the
	// level-end screen has them.
	FNativeLayout WBStartStruct, WBPlayerStruct;
	// Offsets of the hand-made fields; -1 when the member is not there yet.
	ptrdiff_t SectorLines = -1, SectorCeilingPlane = -1, SectorFloorPlane = -1;
	ptrdiff_t LevelSectors = -1, LevelLines = -1, LevelSides = -1, LevelVertexes = -1, LevelSectorPortals = -1;
	ptrdiff_t PlayerWeapons = -1;
	// Global variables.
	void *validcount, *multiplayer, *level, *PlayerClasses, *Skins, *Teams, *gameinfo,
	    *players, *playeringame, *gameaction, *gamestate, *skyflatnum, *globalfreeze, *consoleplayer, *menuactive,
	    *OptionSettings, *gametic, *demoplayback, *BackbuttonTime, *BackbuttonAlpha;
	// The game type bits of gameinfo, returned by the "GameType" native.
	const int *GameType;
};
extern FScriptNatives ScriptNatives;
