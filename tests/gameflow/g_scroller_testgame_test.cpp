// The test game's scrolling wall, played in-process: the second map started
// through the console runs its level-start specials, and the low yard's
// south wall then moves its texture one unit to the left every tic; the
// text version of the map does the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testgame_session_testing.h"
#include "console/c_dispatch.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_state.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_scroll.h"

namespace
{

using ScrollerTestGameTest = TestGameSessionTest;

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
		int scrollers = 0;
		FThinkerIterator it(RUNTIME_CLASS(DScroller), STAT_SCROLLER);
		while (it.Next() != nullptr)
			scrollers++;
		EXPECT_EQ(scrollers, 1) << map;

		side_t *side = wall->sidedef[0];
		const double start = side->textures[side_t::mid].xOffset;
		for (int i = 0; i < 10; i++)
			G_Ticker();
		EXPECT_EQ(side->textures[side_t::mid].xOffset, start + 10) << map;
		EXPECT_EQ(side->textures[side_t::mid].yOffset, 0) << map;
		EXPECT_NE(side->Flags & WALLF_NOAUTODECALS, 0) << map;
	}
}

} // namespace
