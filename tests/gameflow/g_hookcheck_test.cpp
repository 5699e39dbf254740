// The game flow's tables of calls into later folders: complete in a program
// of the whole engine, a fatal error naming any entry a program lacks.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/g_game.h"
#include "gameflow/g_inputhooks.h"
#include "gameflow/g_levelhooks.h"
#include "gameflow/g_playerhooks.h"

namespace
{

TEST(GameFlowHookCheckTest, AnEmptyEntryEndsTheProgramByName)
{
	G_CheckHooks();
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"InputHooks.Net_WriteByte", [] { InputHooks.Net_WriteByte = nullptr; }},
	    {"InputHooks.ShowPlayerName", [] { InputHooks.ShowPlayerName = nullptr; }},
	    {"LevelLoadHooks.R_InitSkyMap", [] { LevelLoadHooks.R_InitSkyMap = nullptr; }},
	    {"LevelLoadHooks.P_DoDeferedScripts", [] { LevelLoadHooks.P_DoDeferedScripts = nullptr; }},
	    {"PlayerFlowHooks.SkinScale", [] { PlayerFlowHooks.SkinScale = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); G_CheckHooks(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
