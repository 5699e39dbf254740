// The player code's tables of calls into later folders: complete in a
// program of the whole engine, a fatal error naming any entry a program
// lacks.

#include <gtest/gtest.h>

#include <string>

#include "player/d_player.h"
#include "player/p_playerpawn_hooks.h"
#include "player/p_user_hooks.h"

namespace
{

TEST(PlayerHookCheckTest, AnEmptyEntryEndsTheProgramByName)
{
	P_CheckHooks();
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"PlayerPawnHooks.LevelTime", [] { PlayerPawnHooks.LevelTime = nullptr; }},
	    {"PlayerPawnHooks.NetArbitrator", [] { PlayerPawnHooks.NetArbitrator = nullptr; }},
	    {"PlayerThinkHooks.GameTic", [] { PlayerThinkHooks.GameTic = nullptr; }},
	    {"PlayerThinkHooks.RebuildViewInterpolation", [] { PlayerThinkHooks.RebuildViewInterpolation = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); P_CheckHooks(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
