#pragma once
// Game flow: the game ticker, demos and game actions.

#include "console/c_cvars.h"
#include "core/fstring.h"

// The deferred action the game ticker carries out next.
enum class EGameAction : int
{
	Nothing = 0,
	LoadLevel = 1,
	NewGame = 2,
	NewGameNextTic = 3,
	RecordDemo = 4,
	LoadGame = 5,
	LoadGameHideConsole = 6,
	LoadGamePlayDemo = 7,
	AutoLoadGame = 8,
	SaveGame = 9,
	AutoSave = 10,
	PlayDemo = 11,
	Completed = 12,
	Slideshow = 13,
	WorldDone = 14,
	Screenshot = 15,
	ToggleMap = 16,
	FullConsole = 17,
};

extern EGameAction gameaction;

// Finishes a demo being recorded or played back; true when one was.
bool G_CheckDemoStatus();

// Asks for a savegame to be written; the tic-command builder sends it to
// every machine.
void G_SaveGame(const char *filename, const char *description);
// Asks for a savegame to be loaded, hiding the console when hideconsole.
void G_LoadGame(const char *name, bool hideconsole = false);

// When set, savegames hold every value, even those equal to their defaults.
extern bool save_full;
// The current game was started by the user, not by a demo or a title level.
extern bool usergame;
// A savegame is being written.
extern bool insave;
// The pending save: set by G_SaveGame until the net command goes out.
extern FString savegamefile;
extern FString savedescription;
extern bool sendsave;
// The file of a pending load.
extern FString savename;

EXTERN_CVAR(Int, deathmatch)
EXTERN_CVAR(Bool, chasedemo)
EXTERN_CVAR(Int, gameskill)
// Movement speed in percent of normal.
EXTERN_CVAR(Float, turbo)
