#pragma once
// What the families of built-in functions beside the string and arithmetic
// ones see of a call: the running script and the arguments it pushed. A
// family answers whether the number was its own.

#include <cstdint>

#include "acs/p_acs.h"

class AActor;
class DObject;
class FName;
class PType;

struct FACSCall
{
	DLevelScript *Script;
	const int32_t *Values;
	int Count;

	// A module may push fewer arguments than a function reads; those read
	// as 0 instead of whatever lies beyond on the stack.
	int32_t operator[](int index) const { return index >= 0 && index < Count ? Values[index] : 0; }
	int Size() const { return Count; }
	// The argument, or the default when the script did not push it.
	int32_t Or(int index, int32_t fallback) const { return index < Count ? Values[index] : fallback; }

	// Fixed-point values (16 fraction bits) as doubles, and angles of 65536
	// a turn as degrees.
	static double Fixed(int32_t value) { return value / 65536.; }
	static double Degrees(int32_t value) { return value * (360. / 65536); }

	// A destroyed activator reads as none and is cleared.
	AActor *Activator() const { return Script->activator.Get(); }
	// The argument's text, or null when the handle has none.
	static const char *Text(int32_t handle);
	// The argument's text, or "" when the handle has none.
	static const char *TextOrEmpty(int32_t handle);
	// The text interned among the pooled strings, as a handle.
	static int PoolString(const char *text);
};

// Walks the actors of a thing ID in hash-chain order, with a class test;
// ID 0 stands for the activator alone. Safe against the visited actor
// leaving the chain.
class FACSActorsOfTID
{
public:
	FACSActorsOfTID(int tid, AActor *activator, bool classTest = true);
	AActor *Next();

private:
	int Tid;
	AActor *Single;
	AActor *Cursor;
	bool ClassTest;
	bool Done = false;
};

// A script-declared field of the object's class of exactly that type, or
// null when the class declares none: a mod's class may lack it, and a
// script's call must not end the game for that.
void *ACS_ScriptField(DObject *object, FName field, PType *type);

// The activator for ID 0, else the first actor of the ID.
AActor *ACS_SingleActor(int tid, AActor *activator);

// Custom fields, line activation, points on lines, sector damage, terrain,
// glow, fog, sky scrolling and polyobject spots.
bool ACS_MapFunction(FACSCall &call, int funcIndex, int &result);
// Sounds, sequences, quakes, decals, particles, music volume, named script
// specials, the HUD clip rectangle and calls of script functions.
bool ACS_EffectFunction(FACSCall &call, int funcIndex, int &result);
// Function 210: a static function of a script class, called through the
// script VM; its mistakes are errors that end the script.
int ACS_CallScriptFunction(FACSCall &call);
// Inventory, air supply, armour, powerups, user and console variables.
bool ACS_InventoryFunction(FACSCall &call, int funcIndex, int &result);
// Velocities, activators, pointers, sight, hitscans, angles, flags and
// the other actor functions.
bool ACS_ActorFunction(FACSCall &call, int funcIndex, int &result);
