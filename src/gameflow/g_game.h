#pragma once
// Game flow: the game ticker, demos and game actions.

#include <cstddef>
#include <cstdint>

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

// Finishes a demo being recorded (the file is saved) or played back (the
// game goes back to the local player); true only when the end of a playback
// advanced the title loop.
bool G_CheckDemoStatus();

// Asks for a savegame to be written; the tic-command builder sends it to
// every machine.
void G_SaveGame(const char *filename, const char *description);
// The full path of a savegame file from its base name, in "-savedir", else
// the save_dir setting, else the user's savegame folder (made when missing);
// the slot number and ".qvs" are appended when slot is not negative.
FString G_BuildSaveName(const char *prefix, int slot);
// Asks for a savegame to be loaded, hiding the console when hideconsole.
void G_LoadGame(const char *name, bool hideconsole = false);

// The current game was started by the user, not by a demo or a title level.
extern bool usergame;
// A savegame is being written.
extern bool insave;
// The pending save: set by G_SaveGame until the net command goes out.
extern FString savegamefile;
extern FString savedescription;
extern bool sendsave;
// One-shot requests that the next tic command carries as net commands:
// pause, a half turn, landing, and the item to use (1: every item) or to
// drop with its amount (-1: none given).
class AInventory;
extern bool sendpause;
extern bool sendturn180;
extern bool SendLand;
extern AInventory *SendItemUse;
extern AInventory *SendItemDrop;
extern int SendItemDropAmount;
// The file of a pending load.
extern FString savename;
// The savegame last written or loaded; rebirth in single player loads it.
extern FString BackupSaveName;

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
// The last view change came from keys or a stick, not the mouse; the view
// then follows the tics instead of the local turning.
extern bool LocalKeyboardTurner;
// Mouse movement gathered since the last tic command.
extern int mousex;
extern int mousey;

// Turn the console player's view at once; the amounts are in 1/65,536 of
// the 32-bit angle, scaled by the ready weapon's zoom; mouse tells where the
// change came from. Nothing happens in a title level.
void G_AddViewAngle(int yaw, bool mouse);
void G_AddViewPitch(int look, bool mouse);

// The game's share of input events, offered after the console, the menus and
// the script event handlers: chat, cheats, the automap and the finale see
// them first, then the key bindings run and mouse motion is kept; true when
// used. G_ResponderCalls counts the events offered.
bool G_Responder(event_t *ev);
extern int G_ResponderCalls;

// Fills the console player's tic command from the held buttons, the stick,
// the mouse and the view changes gathered since the last one, and writes the
// requested one-shot net commands.
void G_BuildTiccmd(ticcmd_t *cmd);

// The deferred actions' work, run by the ticker. Each returns gameaction to
// Nothing or leaves a follow-up action.
void G_DoLoadLevel(int position, bool autosave);
void G_DoNewGame();
void G_DoCompleted();
void G_DoWorldDone();
void G_DoLoadGame();
void G_DoPlayDemo();
void G_DoSaveGame(bool okForQuicksave, FString filename, const char *description);
void G_DoAutoSave();
// Respawns a player in the Reborn or Enter state; freshbot has no effect.
void G_DoReborn(int playernum, bool freshbot);
// Takes a player who left the game out of it.
void G_DoPlayerPop(int playernum);

// Set by the video layer; the ticker turns it into "toggle fullscreen".
extern bool ToggleFullscreen;
// The local consistency value of each player for each of the 36 buffered
// network tics; the tic commands of later tics carry it to the others.
extern int16_t consistancy[8][36];

EXTERN_CVAR(Float, m_pitch)
EXTERN_CVAR(Float, m_yaw)
EXTERN_CVAR(Bool, freelook)
EXTERN_CVAR(Bool, lookstrafe)
EXTERN_CVAR(Bool, invertmouse)

// Clears the players and the game state for a new start.
void G_NewInit();

// Only the demo named on the command line plays, then the program ends.
extern bool singledemo;
// The version in the header of the demo being played.
extern int demover;
// Set while the first level of a starting playback is set up.
extern bool demonew;
// The recording ends at the next tic it would write ("stop").
extern bool stoprecording;
// The demo being recorded or played: its buffer, the cursor into it, the
// recording buffer's size and the end of the body being played.
extern uint8_t *demobuffer;
extern uint8_t *demo_p;
extern size_t maxdemosize;
extern uint8_t *demobodyend;
// The file a recording goes to; the name and map of a recording that the
// action RecordDemo starts.
extern FString demoname;
extern FString newdemoname;
extern FString newdemomap;
// Appends one player's tic, from the backup slot buf, to the recording.
void G_WriteDemoTiccmd(ticcmd_t *cmd, int player, int buf);
// Reads one player's tic of the playing demo into cmd: net commands up to
// the user command, which is unpacked against the previous one in cmd. The
// end of the body, or a stop code, ends playback and leaves cmd as it was.
void G_ReadDemoTiccmd(ticcmd_t *cmd, int player);
// Nothing is drawn (a demo timed without drawing).
extern bool nodrawers;
// A demo is being timed; noblit: its frames are not shown.
extern bool timingdemo;
extern bool noblit;
// Prepares recording a demo to name (".lmp" added when it has none).
void G_RecordDemo(const char *name);
// Writes the demo header; mapname null when a savegame starts the game.
void G_BeginRecording(const char *mapname);
// Requests playing a demo, or timing one.
void G_DeferedPlayDemo(const char *name);
// Reads the chunks of the loaded demo, the cursor standing behind "FORM",
// and leaves the cursor on the body's first byte; the start map goes to
// mapname. True when the demo cannot be played.
bool G_ProcessIFFDemo(FString &mapname);
// The demo the last request names.
extern FString defdemoname;
void G_TimeDemo(const char *name);
