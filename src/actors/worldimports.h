#pragma once
// The world's calls up into the views and the program, and the player code's
// reads of the game flow, the network and the script interpreters it does not
// include: one table, grouped by the part of the world that asks or by the
// subsystem that answers. The program fills every entry at start-up
// (D_FillWorldImports) and D_CheckWorldImports stops a program that lacks
// one; none is optional.

#include <cstdint>
#include <cstdio>

#include "core/name.h"
#include "core/vectors.h"
#include "textures/textures.h"

class AActor;
class DObject;
class FBoolCVar;
class FFont;
class FIntCVar;
class FSerializer;
class FString;
class PClass;
enum EColorRange : int;
struct event_t;
struct player_t;
struct ticcmd_t;
struct wbstartstruct_t;

// What the input responder, the tic-command builder and the input commands
// ask of the views and of their neighbours in the world: the net command
// stream and tic counters, the menus, the automap and the finale, sound and
// the status bar.
struct FInputImports
{
	// The network: the open net command stream, the tic being made and the
	// tics each command stands for.
	void (*Net_WriteByte)(uint8_t byte) = nullptr;
	void (*Net_WriteLong)(int value) = nullptr;
	void (*Net_WriteString)(const char *string) = nullptr;
	int (*MakeTic)() = nullptr;
	int (*TicDup)() = nullptr;

	// The menus: the mouse factor, and the main menu opened.
	float (*MouseSensitivity)() = nullptr;
	void (*OpenMainMenu)() = nullptr;

	// The automap (lastchance: the overlay's keys after the bindings) and
	// the finale's input.
	bool (*AM_Responder)(event_t *ev, bool lastchance) = nullptr;
	bool (*F_Responder)(event_t *ev) = nullptr;

	// Sound: a sound of the interface; the listener follows a new camera.
	void (*LocalSound)(const char *name) = nullptr;
	void (*UpdateSounds)(AActor *listener) = nullptr;

	// The status bar: a fading name tag at y under the message id, when
	// there is a bar and a font to show it; attaching the bar to a player,
	// and showing that player's name.
	void (*ShowNameTag)(const char *tag, float y, uint32_t id) = nullptr;
	void (*AttachStatusBar)(player_t *player) = nullptr;
	void (*ShowPlayerName)() = nullptr;
};

// What a new game and a level load ask of the views and of their neighbours
// in the world: the renderer's sky, the status bar, the automap, sound, the
// bot manager, user information, the net command stream and the script
// interpreter.
struct FLevelLoadImports
{
	// The renderer: the sky flat and the two sky textures, set before its
	// sky map is set up, and the request for a view-size recalculation.
	FTextureID *skyflatnum = nullptr;
	FTextureID *sky1texture = nullptr;
	FTextureID *sky2texture = nullptr;
	void (*R_InitSkyMap)() = nullptr;
	bool *setsizeneeded = nullptr;

	// The status bar: a refresh request; a new bar for a new game (the
	// old one destroyed), chosen for a title level or for the game; the
	// game type of the custom SBARINFO script (-1 without one); attaching
	// the bar to the local player; dropping its HUD messages.
	void (*ST_SetNeedRefresh)() = nullptr;
	void (*ReplaceStatusBar)(bool bTitleLevel) = nullptr;
	int (*CustomStatusBarGameType)() = nullptr;
	void (*AttachStatusBar)(player_t *player) = nullptr;
	void (*DetachAllMessages)() = nullptr;

	// The automap.
	bool *automapactive = nullptr;
	void (*AM_LevelInit)() = nullptr;

	// Sound.
	void (*S_ResumeSound)(bool pausableOnly) = nullptr;

	// The bot manager's reset, and the local user information set up again.
	void (*BotInit)() = nullptr;
	void (*D_SetupUserInfo)() = nullptr;
	// Appends a byte to the local net command stream.
	void (*Net_WriteByte)(uint8_t byte) = nullptr;

	// The script interpreter: typed scripts, the world and global
	// variables, and the deferred actions of the current map.
	void (*StartTypedScripts)(uint16_t type, AActor *activator, bool always) = nullptr;
	void (*P_ClearACSVars)(bool alsoGlobal) = nullptr;
	void (*P_DoDeferedScripts)() = nullptr;
};

// What putting players into the level and taking them out asks of the
// script interpreter and of the renderer's player skins.
struct FPlayerFlowImports
{
	// The script interpreter: stop every script the actor started; start
	// every script of the type with the activator and one argument, run at
	// once with runNow.
	void (*StopMyScripts)(AActor *actor) = nullptr;
	void (*StartTypedScripts)(uint16_t type, AActor *activator, bool always, int arg1, bool runNow) = nullptr;
	// The renderer's player skins: the scale of the skin, false for a skin
	// that does not exist.
	bool (*SkinScale)(int skin, DVector2 *scale) = nullptr;
};

// What a player's pawn asks of the game flow, the network and the views:
// the level's clock, air supply and freeze, the map's death sequence, the
// game mode, the console player, the intermission screens, the status bar,
// the skins and the network arbitrator.
struct FPlayerPawnImports
{
	// The level (game flow).
	int (*LevelTime)() = nullptr;
	int (*LevelAirSupply)() = nullptr;      // tics; 0 none
	bool (*LevelFrozen)() = nullptr;
	FName (*DeathSequence)() = nullptr;     // of the current map; None none
	bool (*Multiplayer)() = nullptr;
	bool (*SaveFull)() = nullptr;           // savegames write every key
	const player_t *(*ConsolePlayer)() = nullptr;
	int (*PlayerNumber)(const player_t *player) = nullptr;
	// The screens, the status bar, the skins and the network.
	void (*StartIntermission)(FName sequence, uint8_t state) = nullptr;
	void (*FlashItem)(const PClass *itemtype) = nullptr;
	unsigned (*SkinCount)() = nullptr;
	const char *(*SkinName)(unsigned skin) = nullptr;
	int (*NetArbitrator)() = nullptr;
};

// What a player's thinking and its prediction ask of the game flow, the
// network and the renderer: the game state and the level, the network's tic
// counters, command ring and debug file, and the renderer's skins and view
// interpolation.
struct FPlayerThinkImports
{
	// Game flow.
	int (*GameTic)() = nullptr;
	bool (*TitleLevel)() = nullptr;        // the game state is the title level
	bool (*NetGame)() = nullptr;
	bool (*Multiplayer)() = nullptr;
	bool (*DemoPlayback)() = nullptr;
	bool (*AlwaysApplyDMFlags)() = nullptr;
	uint32_t (*LevelFlags)() = nullptr;
	uint32_t (*LevelFlags2)() = nullptr;
	double (*AirControl)() = nullptr;
	bool (*CrouchingAllowed)() = nullptr;
	bool (*JumpingAllowed)() = nullptr;
	bool (*FreelookAllowed)() = nullptr;
	// The music the map definition gives a music-change number; null none.
	const char *(*ChangedMusic)(int number) = nullptr;
	// Forgets the view pitch the input code has built up for the console
	// player.
	void (*ClearLocalViewPitch)() = nullptr;
	// The network.
	FILE *(*DebugFile)() = nullptr;
	int (*MakeTic)() = nullptr;
	int (*TicDup)() = nullptr;
	const ticcmd_t *(*LocalCmd)(int tic) = nullptr;
	// The renderer: a skin's scale, sprite and crouch sprite (false for a
	// skin that does not exist), and the view interpolation.
	bool (*SkinSprites)(int skin, DVector2 *scale, int *sprite, int *crouchsprite) = nullptr;
	bool (*ViewInterpolationSuppressed)() = nullptr;
	void (*RebuildViewInterpolation)(player_t *player) = nullptr;
};

// A script's HUD message: the kind (1 fade out, 2 type on then fade out,
// 3 fade in then fade out, any other plain), its constructor's values and
// the settings applied before the bar takes it. Times are in seconds.
struct FScriptHUDMessage
{
	int Kind = 0;
	FFont *Font = nullptr;
	const char *Text = "";
	float X = 0, Y = 0;
	int HUDWidth = 0, HUDHeight = 0;
	EColorRange Color{};
	float HoldTime = 0;
	// Kind 1: the fade-out; 2: the type-on, then the fade-out; 3: the
	// fade-in, then the fade-out.
	float Times[2] = {};
	int ClipLeft = 0, ClipTop = 0, ClipWidth = 0, ClipHeight = 0;
	bool HandleAspect = true;
	// Not 0: the width the text wraps at.
	int WrapWidth = 0;
	int Visibility = 0;
	bool NoWrap = false;
	bool SetAlpha = false;
	double Alpha = 1;
	bool Additive = false;
	uint32_t Id = 0;
	int Layer = 0;
};

// What the world asks of the status bar. Every entry does nothing, or
// answers none, while there is no bar.
struct FStatusBarImports
{
	void (*AttachToPlayer)(player_t *player) = nullptr;
	// A player joined or left: the bar redraws what shows the players.
	void (*MultiplayerChanged)() = nullptr;
	// The shown player's number; -1 none.
	int (*GetPlayer)() = nullptr;
	const player_t *(*ShownPlayer)() = nullptr;
	bool (*SetMugShotState)(const char *state_name, bool wait_till_done, bool reset) = nullptr;
	// A message in the small font that fades out after holdTime seconds
	// over fadeOutTime; false when there is no bar or font to show it.
	bool (*AttachMessage)(const char *text, float x, float y, int hudwidth, int hudheight, EColorRange textColor,
	    float holdTime, float fadeOutTime, uint32_t id, int layer) = nullptr;
	// Makes and attaches a script's message; false, with nothing made, when
	// there is no bar.
	bool (*AttachScriptMessage)(const FScriptHUDMessage &message) = nullptr;
	void (*SerializeMessages)(FSerializer &arc) = nullptr;
	void (*Tick)() = nullptr;
	void (*FlashCrosshair)() = nullptr;
	void (*ST_SetNeedRefresh)() = nullptr;
	void (*ST_Clear)() = nullptr;
	// The top row of the status bar, for the scoreboard drawn above it, and
	// the scoreboard shown whatever the game's state.
	int *gST_Y = nullptr;
	bool *SB_ForceActive = nullptr;
};

// What the network's tic runner asks of the program and the menus: the
// title loop's next step when one is asked for, the menus' tic and the
// game's tic.
struct FNetworkImports
{
	bool *advancedemo = nullptr;
	void (*D_DoAdvanceDemo)() = nullptr;
	void (*M_Ticker)() = nullptr;
	void (*G_Ticker)() = nullptr;
};

// What the world asks of the automap: whether it is shown, closing it,
// its marks in savegames, and the two settings play reads: its cheat
// level (0..2) and its textured floors, which ask for full render nodes.
struct FAutomapImports
{
	bool *automapactive = nullptr;
	void (*AM_Stop)() = nullptr;
	void (*AM_SerializeMarkers)(FSerializer &arc) = nullptr;
	FIntCVar *am_cheat = nullptr;
	FBoolCVar *am_textured = nullptr;
};

// What the world sets and reads of the frame display: the frames during
// which no screen wipe starts, the game state of the last frame drawn (and
// the wipe requests written there), and the icon drawn on the next frame.
struct FDisplayImports
{
	int *NoWipe = nullptr;
	int *wipegamestate = nullptr;
	const char **D_DrawIcon = nullptr;
};

// What the world asks of the menus: whether they are open (0 none; 3 open
// without pausing the game), the savegame list told of a
// new save, and the menu a conversation opens, finds and closes. The menus
// are handed over as objects: the world knows a menu only by its class.
struct FMenuImports
{
	int *menuactive = nullptr;
	// The menu on top; null none.
	DObject *(*CurrentMenu)() = nullptr;
	// Closes the menu, which must be a menu object.
	void (*Close)(DObject *menu) = nullptr;
	void (*M_StartControlPanel)(bool makeSound) = nullptr;
	// Shows the new menu, which must be a menu object, on top.
	void (*M_ActivateMenu)(DObject *menu) = nullptr;
	void (*NotifyNewSave)(const FString &file, const FString &title, bool okForQuicksave) = nullptr;
};

// What the world asks of the intermission screens and text screens: a text
// screen, a named intermission sequence (state: the sequence's start), the
// intermission's next step, the level-end screen of the statistics, the
// name of an end picture's sequence, and the MAPINFO intermissions freed.
struct FIntermissionImports
{
	void (*F_StartFinale)(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
	    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence) = nullptr;
	void (*F_StartIntermission)(FName desc, uint8_t state) = nullptr;
	void (*F_AdvanceIntermission)() = nullptr;
	void (*WI_Start)(wbstartstruct_t *wbstartstruct) = nullptr;
	FName (*MakeEndPic)(const char *endsequence) = nullptr;
	void (*DeinitIntermissions)() = nullptr;
};

// What the world asks of the title loop: its start after the game ended,
// and its next step after a demo.
struct FTitleImports
{
	void (*D_StartTitle)() = nullptr;
	void (*D_AdvanceDemo)() = nullptr;
};

// What the play code's start-up asks of the renderer: the frame and skin
// tables, built from the loaded files (they need the voxels of the scene).
struct FRendererImports
{
	void (*R_InitSprites)() = nullptr;
};

struct FWorldImports
{
	FInputImports Input;
	FLevelLoadImports LevelLoad;
	FPlayerFlowImports PlayerFlow;
	FPlayerPawnImports PlayerPawn;
	FPlayerThinkImports PlayerThink;
	FStatusBarImports StatusBar;
	FNetworkImports Network;
	FAutomapImports Automap;
	FDisplayImports Display;
	FMenuImports Menu;
	FIntermissionImports Intermission;
	FTitleImports Title;
	FRendererImports Renderer;
};
extern FWorldImports WorldImports;

// Calls the entry when it is set.
template<class F, class... Args>
inline void CallLevelLoadHook(F *hook, Args... args)
{
	if (hook != nullptr)
		hook(args...);
}
