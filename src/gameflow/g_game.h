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
// The full path of a savegame file from its base name, with the slot number
// appended when slot is not -1. Until the save folder exists, the path is
// the base name itself and the call is recorded in StandInLog.
FString G_BuildSaveName(const char *prefix, int slot);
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

// Autosave slots (0 counts as one), and which autosaves are suppressed: 1
// the one at level start, 2 or more all.
EXTERN_CVAR(Int, autosavecount)
EXTERN_CVAR(Int, disableautosave)
EXTERN_CVAR(Int, deathmatch)
EXTERN_CVAR(Bool, teamplay)
EXTERN_CVAR(Bool, chasedemo)
EXTERN_CVAR(Bool, alwaysapplydmflags)
EXTERN_CVAR(Int, gameskill)
// Movement speed in percent of normal.
EXTERN_CVAR(Float, turbo)

struct event_t;
struct ticcmd_t;

// 0, or the number of the player who paused the game plus one.
extern int paused;
// Paused from outside the game, as when the window loses the focus.
extern bool pauseext;

// Turning and looking accumulated since the last tic command, in 32-bit
// angle units.
extern int LocalViewAngle;
extern int LocalViewPitch;

// Turn the console player's view at once; the amounts are in 1/65,536 of
// the 32-bit angle. Nothing happens in a title level.
void G_AddViewAngle(int yaw, bool mouse);
void G_AddViewPitch(int look, bool mouse);

// The game's share of input events, offered after the console, the menus and
// the script event handlers; true when used. No binding or chat reads the
// events yet: each is only counted in G_ResponderCalls.
bool G_Responder(event_t *ev);
extern int G_ResponderCalls;

// Fills the console player's tic command from the input; no input is read
// into it yet.
void G_BuildTiccmd(ticcmd_t *cmd);

// Runs one game tic: the deferred action, then the ticker of the game state
// (the title pages in the demo screen).
void G_Ticker();

EXTERN_CVAR(Float, m_pitch)
EXTERN_CVAR(Float, m_yaw)
EXTERN_CVAR(Bool, freelook)
EXTERN_CVAR(Bool, lookstrafe)
EXTERN_CVAR(Bool, invertmouse)

// Clears the players and the game state for a new start.
void G_NewInit();

// Only the demo named on the command line plays, then the program ends.
extern bool singledemo;
// Nothing is drawn (a demo timed without drawing).
extern bool nodrawers;
// Prepares recording a demo to name (".lmp" added when it has none).
void G_RecordDemo(const char *name);
// Writes the demo header; mapname null when a savegame starts the game.
void G_BeginRecording(const char *mapname);
// Requests playing a demo, or timing one.
void G_DeferedPlayDemo(const char *name);
// The demo the last request names.
extern FString defdemoname;
void G_TimeDemo(const char *name);
