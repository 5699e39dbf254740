// The boundary interfaces, filled by the program in one place: every table
// emptied is complete again after one fill, and an entry emptied after the
// fill stops the program's check by name.

#include <gtest/gtest.h>

#include <string>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/foundationimports.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "core/stats.h"
#include "platform/i_system.h"
#include "program/d_interfaces.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "video/mediaimports.h"

EXTERN_CVAR(Bool, strictdecorate)

namespace
{

TEST(BoundaryInterfacesTest, OneFillCompletesEveryEmptiedTable)
{
	// Print's entries fall back to core's own, so that nothing printed
	// before the fill is lost.
	FoundationImports = {};
	WorldImports.Input = {};
	WorldImports.LevelLoad = {};
	WorldImports.PlayerFlow = {};
	WorldImports.PlayerPawn = {};
	WorldImports.PlayerThink = {};
	ViewImports.Scene = {};
	ViewImports.Plane = {};
	ViewImports.Sprites = {};
	ViewImports.PlayerSprite = {};
	MediaImports = {};

	D_FillInterfaces();
	D_CheckInterfaces();
	// The network's entry is optional in the scene, yet the program has a
	// network and fills it.
	EXPECT_NE(ViewImports.Scene.NetUpdate, nullptr);
	// The drawers set the band runner while their threads run, never the
	// fill.
	EXPECT_EQ(MediaImports.PfxRunBands, nullptr);
	// Core's messages go through the console once the program has filled
	// the foundation's imports.
	EXPECT_EQ(FoundationImports.Print.VPrintf, &VPrintf);
	// Optional, yet the program has a script machine and fills them.
	EXPECT_NE(FoundationImports.VM.CallObjectHook, nullptr);
}

// What scripts see of the engine's structures and variables, and where the
// view window ends, are the program's to fill as well: one fill completes
// them, before any script is compiled.
TEST(BoundaryInterfacesTest, OneFillCompletesTheScriptNativesAndTheStatusBarsTop)
{
	const FScriptNatives saved = ScriptNatives;
	ScriptNatives = {};
	ScriptNatives.SectorLines = ScriptNatives.PlayerWeapons = -1;
	ViewStatusBarTop = nullptr;

	D_FillInterfaces();
	D_CheckInterfaces();
	EXPECT_EQ(ScriptNatives.Sector.Size, saved.Sector.Size);
	EXPECT_EQ(ScriptNatives.LookExParams.Align, saved.LookExParams.Align);
	EXPECT_EQ(ScriptNatives.SectorLines, saved.SectorLines);
	EXPECT_EQ(ScriptNatives.PlayerWeapons, saved.PlayerWeapons);
	EXPECT_EQ(ScriptNatives.menuactive, saved.menuactive);
	EXPECT_EQ(ScriptNatives.globalfreeze, saved.globalfreeze);
	EXPECT_EQ(ViewStatusBarTop, &gST_Y);
}

// Core's fatal-error report and the scanner's strict mode work with core's
// own defaults until the fill puts in the platform's report, which writes
// the log too, and a reader of the console variable.
TEST(BoundaryInterfacesTest, TheFillPutsInCoresReporterAndStrictModeReader)
{
	const FatalErrorReporter savedReporter = I_ReportFatalError;
	const bool savedStrict = strictdecorate;
	I_ReportFatalError = [](const char *) {};
	FScriptPosition::StrictDecorate = [] { return false; };
	strictdecorate = true;

	D_FillInterfaces();
	EXPECT_EQ(I_ReportFatalError, &I_ReportFatalToLog);
	EXPECT_TRUE(FScriptPosition::StrictDecorate());
	strictdecorate = false;
	EXPECT_FALSE(FScriptPosition::StrictDecorate());

	strictdecorate = savedStrict;
	I_ReportFatalError = savedReporter;
}

TEST(BoundaryInterfacesTest, AnEntryEmptiedAfterTheFillStopsTheCheckByName)
{
	D_FillInterfaces();
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"FoundationImports.ActorState.StateProviderClass", [] { FoundationImports.ActorState.StateProviderClass = nullptr; }},
	    {"FoundationImports.Print.DeveloperLevel", [] { FoundationImports.Print.DeveloperLevel = nullptr; }},
	    {"FoundationImports.EventHandler.NetWriteLong", [] { FoundationImports.EventHandler.NetWriteLong = nullptr; }},
	    {"FoundationImports.ActorFlag.PlayerPawn", [] { FoundationImports.ActorFlag.PlayerPawn = nullptr; }},
	    {"FoundationImports.ScriptCompile.ParseAllDecorate", [] { FoundationImports.ScriptCompile.ParseAllDecorate = nullptr; }},
	    {"FoundationImports.TicCounters.BotWTG", [] { FoundationImports.TicCounters.BotWTG = nullptr; }},
	    {"FoundationImports.ScriptValue.FindLineSpecial", [] { FoundationImports.ScriptValue.FindLineSpecial = nullptr; }},
	    {"FoundationImports.ScriptGlobal.PostProcessClasses", [] { FoundationImports.ScriptGlobal.PostProcessClasses = nullptr; }},
	    {"FoundationImports.WorldObjects.ClearPendingWeapons", [] { FoundationImports.WorldObjects.ClearPendingWeapons = nullptr; }},
	    {"FoundationImports.WorldObjects.PolyobjMarking.Count", [] { FoundationImports.WorldObjects.PolyobjMarking.Count = nullptr; }},
	    {"FoundationImports.ConsolePlayer.ConsolePawn", [] { FoundationImports.ConsolePlayer.ConsolePawn = nullptr; }},
	    {"FoundationImports.ConsolePlayer.CenterView", [] { FoundationImports.ConsolePlayer.CenterView = nullptr; }},
	    {"FoundationImports.GameInfo.ConfigName", [] { FoundationImports.GameInfo.ConfigName = nullptr; }},
	    {"FoundationImports.FrameBuffer.Screen", [] { FoundationImports.FrameBuffer.Screen = nullptr; }},
	    {"FoundationImports.System.ShutdownSound", [] { FoundationImports.System.ShutdownSound = nullptr; }},
	    {"WorldImports.Input.OpenMainMenu", [] { WorldImports.Input.OpenMainMenu = nullptr; }},
	    {"WorldImports.LevelLoad.AM_LevelInit", [] { WorldImports.LevelLoad.AM_LevelInit = nullptr; }},
	    {"WorldImports.PlayerFlow.StopMyScripts", [] { WorldImports.PlayerFlow.StopMyScripts = nullptr; }},
	    {"WorldImports.PlayerPawn.StartIntermission", [] { WorldImports.PlayerPawn.StartIntermission = nullptr; }},
	    {"WorldImports.PlayerThink.RebuildViewInterpolation", [] { WorldImports.PlayerThink.RebuildViewInterpolation = nullptr; }},
	    {"ViewImports.Scene.SetFrameDrawers", [] { ViewImports.Scene.SetFrameDrawers = nullptr; }},
	    {"ViewImports.Plane.DrawTiltedSpan", [] { ViewImports.Plane.DrawTiltedSpan = nullptr; }},
	    {"ViewImports.Sprites.ShrinkPlayerSoundLists", [] { ViewImports.Sprites.ShrinkPlayerSoundLists = nullptr; }},
	    {"ViewImports.PlayerSprite.StatusBarScaled", [] { ViewImports.PlayerSprite.StatusBarScaled = nullptr; }},
	    {"MediaImports.RemapVoxels", [] { MediaImports.RemapVoxels = nullptr; }},
	    {"MediaImports.r_FrameTime", [] { MediaImports.r_FrameTime = nullptr; }},
	    {"MediaImports.NetUpdate", [] { MediaImports.NetUpdate = nullptr; }},
	    {"FoundationImports.GCRoots.MarkScreen", [] { FoundationImports.GCRoots.MarkScreen = nullptr; }},
	    {"FoundationImports.GCRoots.M_MarkMenus", [] { FoundationImports.GCRoots.M_MarkMenus = nullptr; }},
	    {"FoundationImports.GCRoots.MarkACSThinker", [] { FoundationImports.GCRoots.MarkACSThinker = nullptr; }},
	    {"FoundationImports.GCRoots.MarkPlayers", [] { FoundationImports.GCRoots.MarkPlayers = nullptr; }},
	    {"FoundationImports.GCRoots.MarkBotGlobals", [] { FoundationImports.GCRoots.MarkBotGlobals = nullptr; }},
	    {"ScriptNatives.Secplane", [] { ScriptNatives.Secplane = {}; }},
	    {"ScriptNatives.LookExParams", [] { ScriptNatives.LookExParams = {}; }},
	    {"ScriptNatives.CheckPosition", [] { ScriptNatives.CheckPosition = {}; }},
	    {"ScriptNatives.PlayerSkin", [] { ScriptNatives.PlayerSkin = {}; }},
	    {"ScriptNatives.LevelSectorPortals", [] { ScriptNatives.LevelSectorPortals = -1; }},
	    {"ScriptNatives.PlayerWeapons", [] { ScriptNatives.PlayerWeapons = -1; }},
	    {"ScriptNatives.globalfreeze", [] { ScriptNatives.globalfreeze = nullptr; }},
	    {"ScriptNatives.OptionSettings", [] { ScriptNatives.OptionSettings = nullptr; }},
	    {"ScriptNatives.GameType", [] { ScriptNatives.GameType = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); D_CheckInterfaces(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
