// Who provides what the foundation calls up: the console prints, the actor
// code owns the actor classes, states and flag words, the game flow and the
// network feed the script event handlers, the script front ends parse, and
// the expression compiler owns the scope rules. The media and the world give
// scripts their values and globals, and the world holds objects in tables of
// its own. The players and the network serve the console's commands and
// variables, the game information the configuration and the archives, the
// frame buffer the colour variables, and the sound back end the platform's
// start-up. The layers above hold most of the collector's roots.

#include "program/d_foundationimports.h"

#include <cstddef>
#include <cstdint>

#include "acs/p_acs.h"
#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "console/v_getcolor.h"
#include "core/foundationimports.h"
#include "core/hooktable.h"
#include "core/sc_man.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/po_man.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "objects/deferredcommands.h"
#include "platform/i_system.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/thingdef_classchecks.h"
#include "scripting/frontends/yscript/ycc_driver.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "screens/intermission.h"
#include "sound/i_sound.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "statusbar/sbar.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_interpolate.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_scale.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, strictdecorate)

namespace
{

// Core's messages take the same way as every other, filtered by the
// "developer" level of the game's variables.
void FillPrintImports()
{
	FoundationImports.Print.VPrintf = VPrintf;
	FoundationImports.Print.DeveloperLevel = [] { return int(developer); };
}

// The dispatcher defers commands as thinkers of the object code.
void FillDeferredCommandImports()
{
	FoundationImports.DeferredCommand.Wait = [](const char *text, int tics, bool unsafe) {
		new DWaitingCommand(text, tics, unsafe);
	};
	FoundationImports.DeferredCommand.Store = [](FConsoleCommand *command, const char *text) {
		new DStoredCommand(command, text);
	};
}

// The object hooks of the class code: one parameter, the object, no results.
void FillVMImports()
{
	FoundationImports.VM.CallObjectHook = [](VMFunction *func, DObject *self) {
		VMValue param(self);
		GlobalVMStack.Call(func, &param, 1, nullptr, 0);
	};
	FoundationImports.VM.DestroyAllFunctions = VMFunction::DestroyAll;
}

void FillActorClassImports()
{
	FoundationImports.ActorClass.MetaClass = &PClassActor::RegistrationInfo;
	FoundationImports.ActorClass.ClearAllActorClasses = ClearAllActorClasses;
}

// The handler lists of the game and the current map, the state of the
// level, and the net command writers.
void FillEventHandlerImports()
{
	FEventHandlerImports &events = FoundationImports.EventHandler;
	events.GameHandlerNames = [] { return static_cast<const TArray<FString> *>(&gameinfo.EventHandlers); };
	events.MapHandlerNames = []() -> const TArray<FString> * {
		return level.info != nullptr ? &level.info->EventHandlers : nullptr;
	};
	events.SaveGameRestore = &savegamerestore;
	events.LevelReopened = &level.restoredFromSnapshot;
	events.GameState = &gamestate;
	events.FinishState = &finishstate;
	events.NetWriteByte = Net_WriteByte;
	events.NetWriteString = Net_WriteString;
	events.NetWriteLong = Net_WriteLong;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define FLAG_WORD(word) \
	flags.Words[FW_##word] = {int(offsetof(AActor, word)), int(sizeof(AActor::word))}

// The classes whose flag words the flag tables name, and where the words
// are in them.
void FillActorFlagImports()
{
	FActorFlagImports &flags = FoundationImports.ActorFlag;
	flags.Actor = &AActor::RegistrationInfo;
	flags.Inventory = &AInventory::RegistrationInfo;
	flags.Weapon = &AWeapon::RegistrationInfo;
	flags.PlayerPawn = &APlayerPawn::RegistrationInfo;
	FLAG_WORD(flags);
	FLAG_WORD(flags2);
	FLAG_WORD(flags3);
	FLAG_WORD(flags4);
	FLAG_WORD(flags5);
	FLAG_WORD(flags6);
	FLAG_WORD(flags7);
	FLAG_WORD(flags8);
	FLAG_WORD(renderflags);
	FLAG_WORD(effects);
	FLAG_WORD(bounceflags);
	flags.Words[FW_ItemFlags] = {int(offsetof(AInventory, ItemFlags)), int(sizeof(uint32_t))};
	flags.Words[FW_WeaponFlags] = {int(offsetof(AWeapon, WeaponFlags)), int(sizeof(uint32_t))};
	flags.Words[FW_PlayerFlags] = {int(offsetof(APlayerPawn, PlayerFlags)), int(sizeof(uint32_t))};
}

#undef FLAG_WORD
#pragma GCC diagnostic pop

// The compile driver runs both front ends; the damage property's handler
// stores the damage expression's function once the compiler has made it.
void FillScriptCompileImports()
{
	FoundationImports.ScriptCompile.ParseScripts = ParseScripts;
	FoundationImports.ScriptCompile.ParseAllDecorate = ParseAllDecorate;
	FoundationImports.ScriptCompile.SetDamageFunction = [](AActor *defaults, VMFunction *func) {
		defaults->DamageFunction = func;
	};
}

void VisitLabelTree(const FStateLabel &label, void (*visit)(FState *state, void *context), void *context)
{
	visit(label.State, context);
	if (label.SubLabels == nullptr)
		return;
	const FStateLabel *children = label.SubLabels->Labels();
	for (int i = 0; i < label.SubLabels->Count; i++)
		VisitLabelTree(children[i], visit, context);
}

// The compile driver's class checks read states and labels, which the actor
// code owns.
void FillActorStateImports()
{
	FoundationImports.ActorState.UseFlags = [](const FState *state) { return state->UseFlags; };
	FoundationImports.ActorState.ActionFunc = [](const FState *state) { return state->Action; };
	FoundationImports.ActorState.VisitLabel = [](PClass *cls, FName name,
	                                              void (*visit)(FState *state, void *context), void *context) {
		auto *actor = dyn_cast<PClassActor>(cls);
		if (actor == nullptr || actor->LabelList == nullptr)
			return false;
		const FStateLabel *label = actor->LabelList->FindLabel(name);
		if (label == nullptr)
			return false;
		VisitLabelTree(*label, visit, context);
		return true;
	};
	FoundationImports.ActorState.FindState = [](PClass *cls, FName name) -> FState * {
		auto *actor = dyn_cast<PClassActor>(cls);
		return actor != nullptr ? actor->FindState(1, &name, false) : nullptr;
	};
	FoundationImports.ActorState.StateProviderClass = [] { return PClass::FindClass(FName("StateProvider")); };
}

void FillVMScopeImports()
{
	FoundationImports.VMScope.ValidateCall = FScopeBarrier::ValidateCall;
	FoundationImports.VMScope.ValidateNew = FScopeBarrier::ValidateNew;
}

void FillTicCounterImports()
{
	FoundationImports.TicCounters.ActionCycles = &ActionCycles;
	FoundationImports.TicCounters.BotSupportCycles = &BotSupportCycles;
	FoundationImports.TicCounters.BotWTG = &BotWTG;
}

// The crash report names the map and tells of the view.
void FillCrashReportImports()
{
	FoundationImports.CrashReport.GameState = &gamestate;
	FoundationImports.CrashReport.MapName = &level.MapName;
	FoundationImports.CrashReport.ViewActive = &viewactive;
}

// Script code names sounds, colours, fonts, sprites, textures, states and
// line specials; the compiler folds them and the machine converts them.
void FillScriptValueImports()
{
	FScriptValueImports &values = FoundationImports.ScriptValue;
	values.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	values.SoundName = [](unsigned id) -> const char * {
		return id < S_sfx.Size() ? S_sfx[id].Name.GetChars() : nullptr;
	};
	values.GetColor = [](const char *name, FScriptPosition *pos) { return V_GetColor(nullptr, name, pos); };
	values.GetFont = V_GetFont;
	values.SpriteName = [](unsigned index) -> const char * {
		return index < sprites.Size() ? sprites[index].name : nullptr;
	};
	values.TextureName = [](int id) -> const char * {
		FTexture *tex = TexMan[FTextureID(id)];
		return tex != nullptr ? tex->Name.GetChars() : nullptr;
	};
	values.TextureCountAddress = [] { return TexMan.NumTexturesAddress(); };
	values.StateSize = [] { return unsigned(sizeof(FState)); };
	values.FindLineSpecial = [](const char *name, int *min, int *max) { return P_FindLineSpecial(name, min, max); };
	values.ExecuteSpecial = [](int num, AActor *activator, int arg1, int arg2, int arg3, int arg4, int arg5) {
		return P_ExecuteSpecial(num, nullptr, activator, false, arg1, arg2, arg3, arg4, arg5);
	};
}

// The globals scripts see of the actor classes, the patch settings, 2D
// drawing and the menus, and the class checks of the script start-up.
void FillScriptGlobalImports()
{
	FScriptGlobalImports &globals = FoundationImports.ScriptGlobal;
	globals.AllActorClasses = &PClassActor::AllActorClasses;
	globals.deh = &deh;
	globals.SmallFont = &SmallFont;
	globals.SmallFont2 = &SmallFont2;
	globals.BigFont = &BigFont;
	globals.ConFont = &ConFont;
	globals.IntermissionFont = &IntermissionFont;
	globals.FontSize = [] { return unsigned(sizeof(FFont)); };
	globals.FontAlign = [] { return unsigned(alignof(FFont)); };
	globals.CleanXfac = &CleanXfac;
	globals.CleanYfac = &CleanYfac;
	globals.CleanWidth = &CleanWidth;
	globals.CleanHeight = &CleanHeight;
	globals.CleanXfac_1 = &CleanXfac_1;
	globals.CleanYfac_1 = &CleanYfac_1;
	globals.CleanWidth_1 = &CleanWidth_1;
	globals.CleanHeight_1 = &CleanHeight_1;
	globals.MenuOpen = [] { return CurrentMenu != nullptr; };
	globals.PostProcessClasses = PostProcessActorClasses;
}

// The actor defaults, the corpse queue, the players, the level's geometry and
// the bots hold objects the collector and the pointer substitution must see.
void FillWorldObjectImports()
{
	FWorldObjectImports &world = FoundationImports.WorldObjects;
	world.PointerSubstitution[SUBST_ActorDefaults] = SubstituteInDefaults;
	world.PointerSubstitution[SUBST_BodyQueue] = SubstituteInBodyQueue;
	world.PointerSubstitution[SUBST_Players] = SubstituteInPlayers;
	world.PointerSubstitution[SUBST_SectorPortals] = SubstituteInSectorPortals;
	world.PointerSubstitution[SUBST_Sectors] = SubstituteInSectors;
	world.PointerSubstitution[SUBST_BotGlobals] = SubstituteInBotGlobals;
	world.SectorMarking = LevelSectorMarking;
	world.PolyobjMarking = PolyobjGeometryMarking;
	world.SideMarking = LevelSideMarking;
	world.ClearPendingWeapons = ClearPlayersPendingWeapons;
}

// Every console command runs for the console player; variable changes that
// other machines must see go out as net commands.
void FillConsolePlayerImports()
{
	FConsolePlayerImports &console = FoundationImports.ConsolePlayer;
	console.ConsolePawn = []() -> APlayerPawn * { return players[consoleplayer].mo; };
	console.SettingsController = [] { return players[consoleplayer].settings_controller; };
	console.UserInfoChanged = D_UserInfoChanged;
	console.SendServerInfoChange = D_SendServerInfoChange;
	console.SendServerFlagChange = D_SendServerFlagChange;
	console.CenterView = [] { Net_WriteByte(DEM_CENTERVIEW); };
}

void FillGameInfoImports()
{
	FoundationImports.GameInfo.GameType = &gameinfo.gametype;
	FoundationImports.GameInfo.ConfigName = &gameinfo.ConfigName;
}

void FillFrameBufferImports()
{
	FoundationImports.FrameBuffer.Screen = &screen;
}

void FillSystemImports()
{
	FoundationImports.System.InitSound = I_InitSound;
	FoundationImports.System.ShutdownSound = I_ShutdownSound;
}

// The roots the collector reaches only through the layers above: the frame
// buffer, the status bar, the menus, the intermission, the camera textures,
// the script thinker, the level's portals, the corpse queue, the players,
// the sound sequences, the interpolations and the bots.
void FillGCRootImports()
{
	FGCRootImports &roots = FoundationImports.GCRoots;
	roots.MarkScreen = [] { GC::Mark(screen); };
	roots.MarkStatusBar = [] { GC::Mark(StatusBar); };
	roots.M_MarkMenus = M_MarkMenus;
	roots.MarkCurrentIntermission = [] { GC::Mark(DIntermissionController::CurrentIntermission); };
	roots.MarkCanvasTextures = FCanvasTextureInfo::Mark;
	roots.MarkACSThinker = [] { GC::Mark(DACSThinker::ActiveThinker); };
	roots.MarkSectorPortals = MarkSectorPortals;
	roots.MarkBodyQueue = MarkBodyQueue;
	roots.MarkPlayers = MarkPlayers;
	roots.MarkSoundSequences = [] { GC::Mark(DSeqNode::SequenceListHead); };
	roots.MarkInterpolator = [] { GC::Mark(interpolator.Head); };
	roots.MarkBotGlobals = MarkBotGlobals;
}

// Core's own defaults serve until here: the fatal-error report then writes
// the log too (no log is open before this), and the scanner's strict mode
// follows its console variable (no script is read before this).
void FillCoreDefaults()
{
	I_ReportFatalError = I_ReportFatalToLog;
	FScriptPosition::StrictDecorate = [] { return bool(strictdecorate); };
}

} // namespace

void D_FillFoundationImports()
{
	FillPrintImports();
	FillDeferredCommandImports();
	FillVMImports();
	FillActorClassImports();
	FillEventHandlerImports();
	FillActorFlagImports();
	FillScriptCompileImports();
	FillActorStateImports();
	FillVMScopeImports();
	FillTicCounterImports();
	FillCrashReportImports();
	FillScriptValueImports();
	FillScriptGlobalImports();
	FillWorldObjectImports();
	FillConsolePlayerImports();
	FillGameInfoImports();
	FillFrameBufferImports();
	FillSystemImports();
	FillGCRootImports();
	FillCoreDefaults();
}

void D_CheckFoundationImports()
{
	const FFoundationImports &in = FoundationImports;
	I_CheckHookTable("FoundationImports.Print", {
	    HOOK_ENTRY(in.Print, VPrintf),
	    HOOK_ENTRY(in.Print, DeveloperLevel)});
	I_CheckHookTable("FoundationImports.DeferredCommand", {
	    HOOK_ENTRY(in.DeferredCommand, Wait),
	    HOOK_ENTRY(in.DeferredCommand, Store)});
	I_CheckHookTable("FoundationImports.ActorClass", {
	    HOOK_ENTRY(in.ActorClass, MetaClass),
	    HOOK_ENTRY(in.ActorClass, ClearAllActorClasses)});
	I_CheckHookTable("FoundationImports.EventHandler", {
	    HOOK_ENTRY(in.EventHandler, GameHandlerNames),
	    HOOK_ENTRY(in.EventHandler, MapHandlerNames),
	    HOOK_ENTRY(in.EventHandler, SaveGameRestore),
	    HOOK_ENTRY(in.EventHandler, LevelReopened),
	    HOOK_ENTRY(in.EventHandler, FinishState),
	    HOOK_ENTRY(in.EventHandler, GameState),
	    HOOK_ENTRY(in.EventHandler, NetWriteByte),
	    HOOK_ENTRY(in.EventHandler, NetWriteString),
	    HOOK_ENTRY(in.EventHandler, NetWriteLong)});
	I_CheckHookTable("FoundationImports.ActorFlag", {
	    HOOK_ENTRY(in.ActorFlag, Actor),
	    HOOK_ENTRY(in.ActorFlag, Inventory),
	    HOOK_ENTRY(in.ActorFlag, Weapon),
	    HOOK_ENTRY(in.ActorFlag, PlayerPawn)});
	I_CheckHookTable("FoundationImports.ScriptCompile", {
	    HOOK_ENTRY(in.ScriptCompile, ParseScripts),
	    HOOK_ENTRY(in.ScriptCompile, ParseAllDecorate),
	    HOOK_ENTRY(in.ScriptCompile, SetDamageFunction)});
	I_CheckHookTable("FoundationImports.ActorState", {
	    HOOK_ENTRY(in.ActorState, UseFlags),
	    HOOK_ENTRY(in.ActorState, ActionFunc),
	    HOOK_ENTRY(in.ActorState, VisitLabel),
	    HOOK_ENTRY(in.ActorState, FindState),
	    HOOK_ENTRY(in.ActorState, StateProviderClass)});
	I_CheckHookTable("FoundationImports.VMScope", {
	    HOOK_ENTRY(in.VMScope, ValidateCall),
	    HOOK_ENTRY(in.VMScope, ValidateNew)});
	I_CheckHookTable("FoundationImports.TicCounters", {
	    HOOK_ENTRY(in.TicCounters, ActionCycles),
	    HOOK_ENTRY(in.TicCounters, BotSupportCycles),
	    HOOK_ENTRY(in.TicCounters, BotWTG)});
	I_CheckHookTable("FoundationImports.CrashReport", {
	    HOOK_ENTRY(in.CrashReport, GameState),
	    HOOK_ENTRY(in.CrashReport, MapName),
	    HOOK_ENTRY(in.CrashReport, ViewActive)});
	I_CheckHookTable("FoundationImports.ScriptValue", {
	    HOOK_ENTRY(in.ScriptValue, FindSound),
	    HOOK_ENTRY(in.ScriptValue, SoundName),
	    HOOK_ENTRY(in.ScriptValue, GetColor),
	    HOOK_ENTRY(in.ScriptValue, GetFont),
	    HOOK_ENTRY(in.ScriptValue, SpriteName),
	    HOOK_ENTRY(in.ScriptValue, TextureName),
	    HOOK_ENTRY(in.ScriptValue, TextureCountAddress),
	    HOOK_ENTRY(in.ScriptValue, StateSize),
	    HOOK_ENTRY(in.ScriptValue, FindLineSpecial),
	    HOOK_ENTRY(in.ScriptValue, ExecuteSpecial)});
	I_CheckHookTable("FoundationImports.ScriptGlobal", {
	    HOOK_ENTRY(in.ScriptGlobal, AllActorClasses),
	    HOOK_ENTRY(in.ScriptGlobal, deh),
	    HOOK_ENTRY(in.ScriptGlobal, SmallFont),
	    HOOK_ENTRY(in.ScriptGlobal, SmallFont2),
	    HOOK_ENTRY(in.ScriptGlobal, BigFont),
	    HOOK_ENTRY(in.ScriptGlobal, ConFont),
	    HOOK_ENTRY(in.ScriptGlobal, IntermissionFont),
	    HOOK_ENTRY(in.ScriptGlobal, FontSize),
	    HOOK_ENTRY(in.ScriptGlobal, FontAlign),
	    HOOK_ENTRY(in.ScriptGlobal, CleanXfac),
	    HOOK_ENTRY(in.ScriptGlobal, CleanYfac),
	    HOOK_ENTRY(in.ScriptGlobal, CleanWidth),
	    HOOK_ENTRY(in.ScriptGlobal, CleanHeight),
	    HOOK_ENTRY(in.ScriptGlobal, CleanXfac_1),
	    HOOK_ENTRY(in.ScriptGlobal, CleanYfac_1),
	    HOOK_ENTRY(in.ScriptGlobal, CleanWidth_1),
	    HOOK_ENTRY(in.ScriptGlobal, CleanHeight_1),
	    HOOK_ENTRY(in.ScriptGlobal, MenuOpen),
	    HOOK_ENTRY(in.ScriptGlobal, PostProcessClasses)});
	I_CheckHookTable("FoundationImports.WorldObjects", {
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_ActorDefaults]),
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_BodyQueue]),
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_Players]),
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_SectorPortals]),
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_Sectors]),
	    HOOK_ENTRY(in.WorldObjects, PointerSubstitution[SUBST_BotGlobals]),
	    HOOK_ENTRY(in.WorldObjects, SectorMarking.Count),
	    HOOK_ENTRY(in.WorldObjects, SectorMarking.MarkRecord),
	    HOOK_ENTRY(in.WorldObjects, PolyobjMarking.Count),
	    HOOK_ENTRY(in.WorldObjects, PolyobjMarking.MarkRecord),
	    HOOK_ENTRY(in.WorldObjects, SideMarking.Count),
	    HOOK_ENTRY(in.WorldObjects, SideMarking.MarkRecord),
	    HOOK_ENTRY(in.WorldObjects, ClearPendingWeapons)});
	I_CheckHookTable("FoundationImports.ConsolePlayer", {
	    HOOK_ENTRY(in.ConsolePlayer, ConsolePawn),
	    HOOK_ENTRY(in.ConsolePlayer, SettingsController),
	    HOOK_ENTRY(in.ConsolePlayer, UserInfoChanged),
	    HOOK_ENTRY(in.ConsolePlayer, SendServerInfoChange),
	    HOOK_ENTRY(in.ConsolePlayer, SendServerFlagChange),
	    HOOK_ENTRY(in.ConsolePlayer, CenterView)});
	I_CheckHookTable("FoundationImports.GameInfo", {
	    HOOK_ENTRY(in.GameInfo, GameType),
	    HOOK_ENTRY(in.GameInfo, ConfigName)});
	I_CheckHookTable("FoundationImports.FrameBuffer", {
	    HOOK_ENTRY(in.FrameBuffer, Screen)});
	I_CheckHookTable("FoundationImports.System", {
	    HOOK_ENTRY(in.System, InitSound),
	    HOOK_ENTRY(in.System, ShutdownSound)});
	I_CheckHookTable("FoundationImports.GCRoots", {
	    HOOK_ENTRY(in.GCRoots, MarkScreen),
	    HOOK_ENTRY(in.GCRoots, MarkStatusBar),
	    HOOK_ENTRY(in.GCRoots, M_MarkMenus),
	    HOOK_ENTRY(in.GCRoots, MarkCurrentIntermission),
	    HOOK_ENTRY(in.GCRoots, MarkCanvasTextures),
	    HOOK_ENTRY(in.GCRoots, MarkACSThinker),
	    HOOK_ENTRY(in.GCRoots, MarkSectorPortals),
	    HOOK_ENTRY(in.GCRoots, MarkBodyQueue),
	    HOOK_ENTRY(in.GCRoots, MarkPlayers),
	    HOOK_ENTRY(in.GCRoots, MarkSoundSequences),
	    HOOK_ENTRY(in.GCRoots, MarkInterpolator),
	    HOOK_ENTRY(in.GCRoots, MarkBotGlobals)});
}
