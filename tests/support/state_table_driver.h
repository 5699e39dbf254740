#pragma once
// Actor classes with states, made in code the way the script front ends
// make them: a class derived through the type system, its state block fed
// to the state-definition builder row by row, and the class finished
// through its defaults' Finalize.

#include <cstdint>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/statedefinitions.h"

// One row of a state block: an optional label, then optional states, then
// at most one flow keyword.
struct StateRow
{
	const char *Label = nullptr;   // written before the row's states
	const char *Frames = nullptr;  // sprite, frame characters and tics: "TNT1 AB 3"
	const char *Goto = nullptr;
	bool Stop = false;
	bool Wait = false;
	bool Loop = false;
	uint16_t Flags = 0;            // FlagBits of the row's states
	uint8_t UseFlags = 0;          // who may run the row's states
};

// The class system and the built-in types, registered when they are not,
// and the sprite table with its three fixed entries.
void EnsureActorClasses();
// Takes the class system down as a restart does, so that the next
// EnsureActorClasses registers it afresh: every class, default block, state
// and type made since goes with it.
void ShutDownActorClasses();

// The class system of one test: registered when the scope starts, taken
// down when it ends, and the sprite table as it was before. A class a test
// derives (with labels, states, defaults) is then never seen by the next
// test's start-up or class checks. A fixture holds one as a member, so that
// it is taken before SetUp and ends after TearDown.
class FActorClassesScope
{
public:
	FActorClassesScope();
	~FActorClassesScope();
	FActorClassesScope(const FActorClassesScope &) = delete;
	FActorClassesScope &operator=(const FActorClassesScope &) = delete;

private:
	TArray<spritedef_t> SavedSprites;
};
// A new script actor class under parent, with a name no other class has.
PClassActor *NewActorClass(PClassActor *parent, const char *stem);
PClassActor *RootActorClass();
// What a script front end gives the engine's native actor classes before
// the class checks of the compile driver: defaults, set up from the root
// down the way the type system sets up a class's defaults. Fits
// FoundationImports.ScriptCompile.ParseScripts.
void GiveNativeActorClassesDefaults();
// The actor start-up (PClassActor::StaticInit, or LoadActors alone) with
// the native actor classes given their defaults; the native function
// objects it makes are released after it, errors or not, as the class
// system's shutdown at a restart or exit would.
void RunActorStartUp(void (*startup)() = PClassActor::StaticInit);
// The index of a sprite name in the sprite table, appended when new.
int TestSpriteIndex(const char *name);

// Feeds the rows to the builder; the script position of each state is the
// file "statetable" and the row's number from 1.
void FeedStates(FStateDefinitions &statedef, const std::vector<StateRow> &rows);
// Starts the builder from the parent's labels, feeds the rows and finishes
// the class through Finalize. Finalize's errors pass on.
void DefineStates(PClassActor *cls, const std::vector<StateRow> &rows);
