// The renderer's tables of calls into later folders: complete in a program
// of the whole engine, a fatal error naming the entry a program lacks (at
// renderer start-up and at the program's), and the network's entry optional.

#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"
#include "swrenderer/scene/r_planehooks.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_scenehooks.h"
#include "swrenderer/scene/r_spritehooks.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

TEST(RendererHookCheckTest, EveryTableIsCompleteAndOnlyTheNetworkIsOptional)
{
	R_CheckHooks();
	const FSceneHooks saved = SceneHooks;
	SceneHooks.NetUpdate = nullptr;
	R_CheckHooks();
	SceneHooks = saved;
}

TEST(RendererHookCheckTest, AnEmptyEntryStopsTheRendererStartUpByName)
{
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"SceneHooks.WaitForWorkers", [] { SceneHooks.WaitForWorkers = nullptr; }},
	    {"SceneHooks.BeginDrawerCommands", [] { SceneHooks.BeginDrawerCommands = nullptr; }},
	    {"SceneHooks.dc_wall_fracbits", [] { SceneHooks.dc_wall_fracbits = nullptr; }},
	    {"PlaneHooks.DrawSpan", [] { PlaneHooks.DrawSpan = nullptr; }},
	    {"PlaneHooks.DrawDoubleSkyCol4", [] { PlaneHooks.DrawDoubleSkyCol4 = nullptr; }},
	    {"SpriteHooks.FindSound", [] { SpriteHooks.FindSound = nullptr; }},
	    {"PlayerSpriteHooks.CrosshairImage", [] { PlayerSpriteHooks.CrosshairImage = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		const std::string message = std::string("^") + c.entry + " is not set";
		EXPECT_EXIT({ c.clear(); R_Init(); }, testing::ExitedWithCode(255), message);
	}
}

TEST(RendererHookCheckTest, TheProgramStopsAtStartUpWithoutTheDrawersWait)
{
	ProgramSandbox sandbox;
	ProgramResult result = sandbox.Run({"-norun"}, {{"THYRREL_TEST_HOOK", "no-drawer-wait"}});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err,
	    "SceneHooks.WaitForWorkers is not set: the program was linked without the code that provides it.\n");
}

} // namespace
