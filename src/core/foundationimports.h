#pragma once
// What the foundation calls in the layers above it. The foundation knows no
// game, yet its print functions, its class and object code and its script
// machine must reach the console, the actor code, the game flow and the
// script front ends. Each of those is one entry here, grouped by the table
// the foundation reads it through. The program fills every entry at start-up
// (D_FillFoundationImports) and D_CheckFoundationImports stops a program that
// lacks one; an entry marked optional may stay empty, and its caller then
// does without.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
class APlayerPawn;
class DFrameBuffer;
class DObject;
class FBaseCVar;
class FConsoleCommand;
class FFont;
class FScriptPosition;
class PClass;
class PClassActor;
class VMFunction;
struct ClassReg;
struct FRenderEvent;
struct FState;
union UCVarValue;
enum ECVarType : int;

// The flag words of the actor, item, weapon and player classes that the flag
// tables name.
enum EFlagWord
{
	FW_flags,
	FW_flags2,
	FW_flags3,
	FW_flags4,
	FW_flags5,
	FW_flags6,
	FW_flags7,
	FW_flags8,
	FW_renderflags,
	FW_effects,
	FW_bounceflags,
	FW_ItemFlags,
	FW_WeaponFlags,
	FW_PlayerFlags,
	NUM_FLAG_WORDS
};

// Core's print functions, used until the program puts in the console's.
int CoreDefaultVPrintf(int printlevel, const char *format, va_list parms);
int CoreDefaultDeveloperLevel();

struct FPrintImports
{
	// Formats and prints at a level; returns the number of characters handed
	// on, 0 when nothing was printed. Core's default writes to standard
	// output without colour escapes and drops log-only text, as there is no
	// log.
	int (*VPrintf)(int printlevel, const char *format, va_list parms) = CoreDefaultVPrintf;
	// The "developer" level, which gates developer messages; 0 by default.
	int (*DeveloperLevel)() = CoreDefaultDeveloperLevel;
};

// The thinkers that run console commands at a later game tic.
struct FDeferredCommandImports
{
	// Runs text (from its ';' on) after tics game tics.
	void (*Wait)(const char *text, int tics, bool unsafe) = nullptr;
	// Runs the command with its text at the first game tic.
	void (*Store)(FConsoleCommand *command, const char *text) = nullptr;
};

// The object code's calls into the script machine. Optional: with no machine
// there is no script function to call or destroy.
struct FVMImports
{
	// Runs func with self as its one object parameter and no results.
	void (*CallObjectHook)(VMFunction *func, DObject *self) = nullptr;
	// Destroys every script function in place and empties the list of them.
	void (*DestroyAllFunctions)() = nullptr;
};

// The record of the actor metaclass (metaclass index 1) and how to empty the
// list of actor classes at shutdown.
struct FActorClassImports
{
	ClassReg *MetaClass = nullptr;
	void (*ClearAllActorClasses)() = nullptr;
};

// What the script event handlers read of the game flow and the network.
struct FEventHandlerImports
{
	// The game's handler class names ("addeventhandlers", "eventhandlers")
	// and the current map's (EventHandlers).
	const TArray<FString> *(*GameHandlerNames)() = nullptr;
	const TArray<FString> *(*MapHandlerNames)() = nullptr;
	// savegamerestore.
	const bool *SaveGameRestore = nullptr;
	// The current level was restored from its hub snapshot.
	const bool *LevelReopened = nullptr;
	// The finish state of the last exit; 0 is a change inside the same hub.
	const int *FinishState = nullptr;
	// gamestate; 0 is in a level.
	const int *GameState = nullptr;
	// The view globals, copied into a render event. Optional: without it a
	// render event carries no view.
	void (*FillRenderEvent)(FRenderEvent &e) = nullptr;
	// The net command writers of the tic being built.
	void (*NetWriteByte)(uint8_t byte) = nullptr;
	void (*NetWriteString)(const char *string) = nullptr;
	void (*NetWriteLong)(int value) = nullptr;
};

// Where the flag words are: the classes' records and the members' offsetof
// and sizeof.
struct FActorFlagImports
{
	ClassReg *Actor = nullptr;
	ClassReg *Inventory = nullptr;
	ClassReg *Weapon = nullptr;
	ClassReg *PlayerPawn = nullptr;
	struct Word
	{
		int Offset;
		int Size;
	} Words[NUM_FLAG_WORDS] = {};
};

// The script front ends that the compile driver runs.
struct FScriptCompileImports
{
	void (*ParseScripts)() = nullptr;     // every YSCRIPT lump
	void (*ParseAllDecorate)() = nullptr; // every DECORATE lump, in load order
	// The defaults' damage-function slot.
	void (*SetDamageFunction)(AActor *defaults, VMFunction *func) = nullptr;
};

// Which owners may run a state (its UseFlags), shared with the usage of
// action function declarations.
enum EStateUseFlags : uint8_t
{
	SUF_ACTOR = 1,
	SUF_OVERLAY = 2,
	SUF_WEAPON = 4,
	SUF_ITEM = 8,
};

// What the class checks read of states and their labels.
struct FActorStateImports
{
	uint8_t (*UseFlags)(const FState *state) = nullptr;
	VMFunction *(*ActionFunc)(const FState *state) = nullptr;
	// Calls visit with the state of the class's label of that name, then
	// with those of its child labels, depth first; false when the class has
	// no such label.
	bool (*VisitLabel)(PClass *cls, FName label, void (*visit)(FState *state, void *context), void *context) =
	    nullptr;
	// PClassActor::FindState of one name, inexact.
	FState *(*FindState)(PClass *cls, FName label) = nullptr;
	// The native class whose descendants may carry weapon and item code.
	PClass *(*StateProviderClass)() = nullptr;
};

// The play/ui scope checks of calls through an object and of new, whose
// rules the expression compiler owns; each aborts when the code of that side
// may not do it. Side codes are passed as the instruction carries them,
// minus one.
struct FVMScopeImports
{
	void (*ValidateCall)(PClass *selftype, VMFunction *calledfunc, int outerside) = nullptr;
	void (*ValidateNew)(PClass *cls, int outerside) = nullptr;
};

// Per-tic counters of the actor code and the bots that the thinker runner
// zeroes at the start of every tic, the action time also shown on the
// "think" page.
struct FTicCounterImports
{
	double *ActionCycles = nullptr;
	double *BotSupportCycles = nullptr;
	int *BotWTG = nullptr;
};

// Where the crash report finds the game's state. The report reads through
// these from inside a signal handler, so they point at globals and are
// never calls.
struct FCrashReportImports
{
	const int *GameState = nullptr;
	const FString *MapName = nullptr;
	const bool *ViewActive = nullptr;
	// The view's position and its angle in degrees. Optional: until the
	// renderer tells where its view is, the report says nothing of it.
	const DVector3 *ViewPos = nullptr;
	const double *ViewAngle = nullptr;
};

// The values of the media and the world that script code converts and the
// compiler folds: sounds, colours, fonts, sprites, textures and states.
struct FScriptValueImports
{
	// S_FindSound: the id of the sound name, 0 for none.
	int (*FindSound)(const char *name) = nullptr;
	// The sound table's name of the id; null for an id outside the table.
	const char *(*SoundName)(unsigned id) = nullptr;
	// V_GetColor without a palette: the colour of a name or "rr gg bb" text.
	int (*GetColor)(const char *name, FScriptPosition *pos) = nullptr;
	// V_GetFont.
	FFont *(*GetFont)(const char *name) = nullptr;
	// The sprite's name; null for an index outside the table.
	const char *(*SpriteName)(unsigned index) = nullptr;
	// The texture's name; null when the id names no texture.
	const char *(*TextureName)(int id) = nullptr;
	// Where the texture manager keeps its count of textures, which grows
	// after scripts compile.
	const uint32_t *(*TextureCountAddress)() = nullptr;
	// sizeof(FState): state pointers move by it.
	unsigned (*StateSize)() = nullptr;
	// The line special of the name with its argument counts; 0 for none.
	int (*FindLineSpecial)(const char *name, int *min, int *max) = nullptr;
	// P_ExecuteSpecial without a line, for scripts that call a special.
	int (*ExecuteSpecial)(int num, AActor *activator, int arg1, int arg2, int arg3, int arg4, int arg5) = nullptr;
};

// The engine's variables and structures the script start-up declares to
// scripts that belong to the media and the world.
struct FScriptGlobalImports
{
	TArray<PClassActor *> *AllActorClasses = nullptr;
	// The patch settings, script struct DehInfo.
	void *deh = nullptr;
	// The fonts and the font structure's size and alignment.
	FFont **SmallFont = nullptr, **SmallFont2 = nullptr, **BigFont = nullptr, **ConFont = nullptr,
	      **IntermissionFont = nullptr;
	unsigned (*FontSize)() = nullptr;
	unsigned (*FontAlign)() = nullptr;
	// The clean scales of 2D drawing.
	int *CleanXfac = nullptr, *CleanYfac = nullptr, *CleanWidth = nullptr, *CleanHeight = nullptr;
	int *CleanXfac_1 = nullptr, *CleanYfac_1 = nullptr, *CleanWidth_1 = nullptr, *CleanHeight_1 = nullptr;
	// Whether a menu is open: scripts may then change any console variable.
	bool (*MenuOpen)() = nullptr;
	// Runs the actor class checks once every script has compiled.
	void (*PostProcessClasses)() = nullptr;
};

// The places outside the object list that DObject::StaticPointerSubstitution
// replaces pointers in, in this order. Each entry returns the number of
// pointers it replaced.
enum ESubstitutionSlot
{
	SUBST_ActorDefaults, // only with scandefaults; never counted
	SUBST_BodyQueue,
	SUBST_Players,
	SUBST_SectorPortals,
	SUBST_Sectors,
	SUBST_BotGlobals,
	NUM_SUBST_SLOTS
};

typedef int (*FSubstitutionHook)(DObject *old, DObject *notOld, bool scandefaults);

namespace GC
{

// Level geometry that the sector marker walks in slices: the record count,
// the in-memory size of one record (the unit of work the step pacing counts)
// and a function that marks the object pointers of one record.
struct FGeometryMarking
{
	unsigned (*Count)();
	size_t RecordSize;
	void (*MarkRecord)(unsigned index);
};

} // namespace GC

// The world's tables that hold collected objects outside the object list.
struct FWorldObjectImports
{
	FSubstitutionHook PointerSubstitution[NUM_SUBST_SLOTS] = {};
	GC::FGeometryMarking SectorMarking = {nullptr, 0, nullptr};
	GC::FGeometryMarking PolyobjMarking = {nullptr, 0, nullptr};
	GC::FGeometryMarking SideMarking = {nullptr, 0, nullptr};
	// Forgets the pending weapon of every player slot: it may be the weapon
	// class's descriptor (the "no change" marker), which shutdown deletes.
	void (*ClearPendingWeapons)() = nullptr;
};

// What the console's commands and variables reach of the players and the
// network game.
struct FConsolePlayerImports
{
	// The console player's pawn, which every command is run for; null while
	// there is none.
	APlayerPawn *(*ConsolePawn)() = nullptr;
	// Whether the console player may change the server settings of a net
	// game.
	bool (*SettingsController)() = nullptr;
	// Announces a change of a user-information variable to every machine.
	void (*UserInfoChanged)(FBaseCVar *cvar) = nullptr;
	// Queue a change of a server-information variable, or of one bit of
	// one, for every machine.
	void (*SendServerInfoChange)(FBaseCVar *cvar, UCVarValue value, ECVarType type) = nullptr;
	void (*SendServerFlagChange)(FBaseCVar *cvar, int bitnum, bool set) = nullptr;
	// Queues the net command that centres the console player's view.
	void (*CenterView)() = nullptr;
};

// The fields of the game information that the configuration, the key
// sections and the archives read. Start-up sets them once the base game is
// chosen.
struct FGameInfoImports
{
	// One GAME_* bit (resourcefiles/gamenames.h), 0 before a base game is
	// chosen.
	const int32_t *GameType = nullptr;
	// The prefix of the game's configuration sections.
	const FString *ConfigName = nullptr;
};

// The display, which the colour variables wait for: palette indices are
// matched, and colour names read from the lump directory, only once the
// frame buffer exists.
struct FFrameBufferImports
{
	DFrameBuffer *const *Screen = nullptr;
};

// The sound back end, which platform start-up starts and registers the
// shutdown of.
struct FSystemImports
{
	void (*InitSound)() = nullptr;
	void (*ShutdownSound)() = nullptr;
};

// The collector's roots that the media, the world and the views hold, each
// marked through GC::Mark (a destroyed root is nulled). The collector marks
// them among its own roots in one fixed order at the start of every cycle.
struct FGCRootImports
{
	void (*MarkScreen)() = nullptr;              // the frame buffer screen
	void (*MarkStatusBar)() = nullptr;           // StatusBar
	void (*M_MarkMenus)() = nullptr;             // the menu descriptors and the open menu
	void (*MarkCurrentIntermission)() = nullptr; // DIntermissionController::CurrentIntermission
	void (*MarkCanvasTextures)() = nullptr;      // FCanvasTextureInfo::Mark: the camera textures' viewpoints
	void (*MarkACSThinker)() = nullptr;          // DACSThinker::ActiveThinker
	void (*MarkSectorPortals)() = nullptr;       // the skybox of every sector portal of the level
	void (*MarkBodyQueue)() = nullptr;           // the corpse queue bodyque
	// player_t::PropagateMark of every player in the game, and what a
	// running prediction keeps.
	void (*MarkPlayers)() = nullptr;
	void (*MarkSoundSequences)() = nullptr; // DSeqNode::SequenceListHead
	void (*MarkInterpolator)() = nullptr;   // the head of the interpolation list
	void (*MarkBotGlobals)() = nullptr;     // the three actor pointers of bglobal
};

struct FFoundationImports
{
	FPrintImports Print;
	FDeferredCommandImports DeferredCommand;
	FVMImports VM;
	FActorClassImports ActorClass;
	FEventHandlerImports EventHandler;
	FActorFlagImports ActorFlag;
	FScriptCompileImports ScriptCompile;
	FActorStateImports ActorState;
	FVMScopeImports VMScope;
	FTicCounterImports TicCounters;
	FCrashReportImports CrashReport;
	FScriptValueImports ScriptValue;
	FScriptGlobalImports ScriptGlobal;
	FWorldObjectImports WorldObjects;
	FConsolePlayerImports ConsolePlayer;
	FGameInfoImports GameInfo;
	FFrameBufferImports FrameBuffer;
	FSystemImports System;
	FGCRootImports GCRoots;
};

extern FFoundationImports FoundationImports;
