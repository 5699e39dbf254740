#pragma once
// The global script's built-in names and engine variables.

class PClassActor;
struct svalue_t;

// Fills the global script: the legacy thing types resolved, the engine
// variables, one callable variable per script-usable line special, and the
// built-in functions in their fixed order.
void init_functions();

// The legacy thing-type table: old scripts name actor types by index.
enum
{
	NUMTHINGTYPES = 139,
};
extern const char *const ThingTypeNames[NUMTHINGTYPES];
// The table resolved by init_functions; null for a name that is no actor
// class.
extern PClassActor *ThingTypes[NUMTHINGTYPES];

// The actor class an argument names: a class name, an actor's class or an
// index into the legacy table. An unknown name or index is a script error;
// a null actor gives null, and the built-in does nothing.
PClassActor *T_GetMobjType(const svalue_t &arg);

// The player an argument names: a player's actor, or a number 0 to 7 of a
// player in the game; -1 for none.
int T_GetPlayerNum(const svalue_t &arg);

// Runs a legacy console command line for a script.
void QS_EmulateCmd(const char *string);

// Plays the music of that name: the lump itself or "O_" + name in the music
// namespace, else "D_" + name; without any, the music stops. True when a
// music lump was found.
bool QS_ChangeMusic(const char *name);
