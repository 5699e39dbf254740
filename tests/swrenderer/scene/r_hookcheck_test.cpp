// The renderer's tables of calls into later folders: complete in a program
// of the whole engine, a fatal error naming the entry a program lacks (at
// renderer start-up and at the program's), and the network's entry optional.

#include <gtest/gtest.h>

#include <string>

#include "support/program_runner.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"

namespace
{

TEST(RendererHookCheckTest, EveryTableIsCompleteAndOnlyTheNetworkIsOptional)
{
	R_CheckHooks();
	const FSceneImports saved = ViewImports.Scene;
	ViewImports.Scene.NetUpdate = nullptr;
	R_CheckHooks();
	ViewImports.Scene = saved;
}

TEST(RendererHookCheckTest, AnEmptyEntryStopsTheRendererStartUpByName)
{
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"ViewImports.Scene.WaitForWorkers", [] { ViewImports.Scene.WaitForWorkers = nullptr; }},
	    {"ViewImports.Scene.BeginDrawerCommands", [] { ViewImports.Scene.BeginDrawerCommands = nullptr; }},
	    {"ViewImports.Scene.dc_wall_fracbits", [] { ViewImports.Scene.dc_wall_fracbits = nullptr; }},
	    {"ViewImports.Plane.DrawSpan", [] { ViewImports.Plane.DrawSpan = nullptr; }},
	    {"ViewImports.Plane.DrawDoubleSkyCol4", [] { ViewImports.Plane.DrawDoubleSkyCol4 = nullptr; }},
	    {"ViewImports.Sprites.FindSound", [] { ViewImports.Sprites.FindSound = nullptr; }},
	    {"ViewImports.PlayerSprite.CrosshairImage", [] { ViewImports.PlayerSprite.CrosshairImage = nullptr; }},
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
	    "ViewImports.Scene.WaitForWorkers is not set: the program was linked without the code that provides it.\n");
}

} // namespace
