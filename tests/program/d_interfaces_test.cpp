// The boundary interfaces, filled by the program in one place: every table
// emptied is complete again after one fill, and an entry emptied after the
// fill stops the program's check by name.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/g_inputhooks.h"
#include "gameflow/g_levelhooks.h"
#include "gameflow/g_playerhooks.h"
#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"
#include "program/d_interfaces.h"
#include "scripting/vm/thingdef_compile.h"
#include "swrenderer/scene/r_planehooks.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_scenehooks.h"
#include "swrenderer/scene/r_spritehooks.h"
#include "video/mediaimports.h"
#include "video/stats.h"

namespace
{

TEST(BoundaryInterfacesTest, OneFillCompletesEveryEmptiedTable)
{
	ActorStateHooks = {};
	InputHooks = {};
	LevelLoadHooks = {};
	PlayerFlowHooks = {};
	PlayerPawnHooks = {};
	PlayerThinkHooks = {};
	SceneHooks = {};
	PlaneHooks = {};
	SpriteHooks = {};
	PlayerSpriteHooks = {};
	MediaImports = {};
	FStat::NeedRefresh = nullptr;

	D_FillInterfaces();
	D_CheckInterfaces();
	// The network's entry is optional in the scene, yet the program has a
	// network and fills it.
	EXPECT_NE(SceneHooks.NetUpdate, nullptr);
	// The drawers set the band runner while their threads run, never the
	// fill.
	EXPECT_EQ(MediaImports.PfxRunBands, nullptr);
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
	    {"ActorStateHooks.StateProviderClass", [] { ActorStateHooks.StateProviderClass = nullptr; }},
	    {"InputHooks.OpenMainMenu", [] { InputHooks.OpenMainMenu = nullptr; }},
	    {"LevelLoadHooks.AM_LevelInit", [] { LevelLoadHooks.AM_LevelInit = nullptr; }},
	    {"PlayerFlowHooks.StopMyScripts", [] { PlayerFlowHooks.StopMyScripts = nullptr; }},
	    {"PlayerPawnHooks.StartIntermission", [] { PlayerPawnHooks.StartIntermission = nullptr; }},
	    {"PlayerThinkHooks.RebuildViewInterpolation", [] { PlayerThinkHooks.RebuildViewInterpolation = nullptr; }},
	    {"SceneHooks.SetFrameDrawers", [] { SceneHooks.SetFrameDrawers = nullptr; }},
	    {"PlaneHooks.DrawTiltedSpan", [] { PlaneHooks.DrawTiltedSpan = nullptr; }},
	    {"SpriteHooks.ShrinkPlayerSoundLists", [] { SpriteHooks.ShrinkPlayerSoundLists = nullptr; }},
	    {"PlayerSpriteHooks.StatusBarScaled", [] { PlayerSpriteHooks.StatusBarScaled = nullptr; }},
	    {"MediaImports.RemapVoxels", [] { MediaImports.RemapVoxels = nullptr; }},
	    {"MediaImports.r_FrameTime", [] { MediaImports.r_FrameTime = nullptr; }},
	    {"MediaImports.NetUpdate", [] { MediaImports.NetUpdate = nullptr; }},
	    {"FStat.NeedRefresh", [] { FStat::NeedRefresh = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); D_CheckInterfaces(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
