// The boundary interfaces, filled by the program in one place: every table
// emptied is complete again after one fill, and an entry emptied after the
// fill stops the program's check by name.

#include <gtest/gtest.h>

#include <string>

#include "console/c_console.h"
#include "core/foundationimports.h"
#include "gameflow/g_inputhooks.h"
#include "gameflow/g_levelhooks.h"
#include "gameflow/g_playerhooks.h"
#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"
#include "program/d_interfaces.h"
#include "swrenderer/scene/r_planehooks.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_scenehooks.h"
#include "swrenderer/scene/r_spritehooks.h"

namespace
{

TEST(BoundaryInterfacesTest, OneFillCompletesEveryEmptiedTable)
{
	// Print's entries fall back to core's own, so that nothing printed
	// before the fill is lost.
	FoundationImports = {};
	InputHooks = {};
	LevelLoadHooks = {};
	PlayerFlowHooks = {};
	PlayerPawnHooks = {};
	PlayerThinkHooks = {};
	SceneHooks = {};
	PlaneHooks = {};
	SpriteHooks = {};
	PlayerSpriteHooks = {};

	D_FillInterfaces();
	D_CheckInterfaces();
	// The network's entry is optional in the scene, yet the program has a
	// network and fills it.
	EXPECT_NE(SceneHooks.NetUpdate, nullptr);
	// Core's messages go through the console once the program has filled
	// the foundation's imports.
	EXPECT_EQ(FoundationImports.Print.VPrintf, &VPrintf);
	// Optional, yet the program has a script machine and fills them.
	EXPECT_NE(FoundationImports.VM.CallObjectHook, nullptr);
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
	    {"InputHooks.OpenMainMenu", [] { InputHooks.OpenMainMenu = nullptr; }},
	    {"LevelLoadHooks.AM_LevelInit", [] { LevelLoadHooks.AM_LevelInit = nullptr; }},
	    {"PlayerFlowHooks.StopMyScripts", [] { PlayerFlowHooks.StopMyScripts = nullptr; }},
	    {"PlayerPawnHooks.StartIntermission", [] { PlayerPawnHooks.StartIntermission = nullptr; }},
	    {"PlayerThinkHooks.RebuildViewInterpolation", [] { PlayerThinkHooks.RebuildViewInterpolation = nullptr; }},
	    {"SceneHooks.SetFrameDrawers", [] { SceneHooks.SetFrameDrawers = nullptr; }},
	    {"PlaneHooks.DrawTiltedSpan", [] { PlaneHooks.DrawTiltedSpan = nullptr; }},
	    {"SpriteHooks.ShrinkPlayerSoundLists", [] { SpriteHooks.ShrinkPlayerSoundLists = nullptr; }},
	    {"PlayerSpriteHooks.StatusBarScaled", [] { PlayerSpriteHooks.StatusBarScaled = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); D_CheckInterfaces(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
