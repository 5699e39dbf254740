// The test game's scrolling wall, played in-process: the second map started
// through the console runs its level-start specials, and the low yard's
// south wall then moves its texture one unit to the left every tic; the
// text version of the map does the same, and a savegame keeps the scroller.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_savegame.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_scroll.h"
#include "network/d_protocol.h"
#include "program/g_ticker.h"
#include "support/net_command_runner.h"
#include "support/temp_dir.h"
#include "testgame_session_testing.h"

namespace
{

using ScrollerTestGameTest = TestGameSessionTest;

int CountScrollers()
{
	int scrollers = 0;
	FThinkerIterator it(RUNTIME_CLASS(DScroller), STAT_SCROLLER);
	while (it.Next() != nullptr)
		scrollers++;
	return scrollers;
}

line_t *SouthWallOfTheLowYard()
{
	for (line_t &line : level.lines)
	{
		if (line.v1->y == 0 && line.v2->y == 0 && std::min(line.v1->x, line.v2->x) == 912 &&
		    std::max(line.v1->x, line.v2->x) == 1168)
			return &line;
	}
	return nullptr;
}

TEST_F(ScrollerTestGameTest, TheLowYardsSouthWallScrolls)
{
	for (const char *map : {"MAP02", "MAP03"})
	{
		ASSERT_EQ(Error, "") << Printed;
		C_DoCommand((std::string("map ") + map).c_str());
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(gamestate, InLevel) << map;
		line_t *wall = SouthWallOfTheLowYard();
		ASSERT_NE(wall, nullptr) << map;
		EXPECT_EQ(wall->special, 100) << map;
		EXPECT_EQ(CountScrollers(), 1) << map;

		side_t *side = wall->sidedef[0];
		const double start = side->textures[side_t::mid].xOffset;
		for (int i = 0; i < 10; i++)
			G_Ticker();
		EXPECT_EQ(side->textures[side_t::mid].xOffset, start + 10) << map;
		EXPECT_EQ(side->textures[side_t::mid].yOffset, 0) << map;
		EXPECT_NE(side->Flags & WALLF_NOAUTODECALS, 0) << map;
	}
}

TEST_F(ScrollerTestGameTest, ASavegameKeepsTheWallScrolling)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP02");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	for (int i = 0; i < 5; i++)
		G_Ticker();
	side_t *side = SouthWallOfTheLowYard()->sidedef[0];
	const double saved = side->textures[side_t::mid].xOffset;

	// "save" at the console, then the tic command that carries it and the
	// ticker that writes it.
	TempDir dir;
	const std::string file = dir.File("slot.qvs");
	Net_ResetLocalStream();
	C_DoCommand(FStringf("save \"%s\" \"scrolling\"", file.c_str()).GetChars());
	ticcmd_t cmd;
	G_BuildTiccmd(&cmd);
	ASSERT_GE(RunLocalNetCommands(), 1);
	ASSERT_EQ(gameaction, EGameAction::SaveGame);
	G_Ticker();
	for (int i = 0; i < 20; i++)
		G_Ticker();
	ASSERT_GT(side->textures[side_t::mid].xOffset, saved + 19);

	C_DoCommand(FStringf("load \"%s\"", file.c_str()).GetChars());
	ASSERT_EQ(gameaction, EGameAction::LoadGame);
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	side = SouthWallOfTheLowYard()->sidedef[0];
	const double loaded = side->textures[side_t::mid].xOffset;
	EXPECT_LE(loaded, saved + 1);
	EXPECT_GE(loaded, saved);
	EXPECT_EQ(CountScrollers(), 1);
	G_Ticker();
	EXPECT_EQ(side->textures[side_t::mid].xOffset, loaded + 1);
}

} // namespace
