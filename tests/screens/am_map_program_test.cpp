// The automap in the real program on the test game: the map's key opens it
// full screen over the first level, its own key shows the whole level, and
// the walls the player has seen are drawn in the wall colour over the map's
// background colour.
//
// Screenshots are kept in the build tree (tests/screenshots/automap).

#include <cmath>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/playable_window.h"

namespace
{

// The full-screen set's default background and wall colours.
constexpr uint32_t MapBackground = 0x6c5440, MapWall = 0x2c1808;

bool Near(const uint8_t *rgb, uint32_t color)
{
	return std::abs(rgb[0] - int(color >> 16)) < 24 && std::abs(rgb[1] - int((color >> 8) & 0xff)) < 24 &&
	       std::abs(rgb[2] - int(color & 0xff)) < 24;
}

struct MapShare
{
	double Background = 0;
	int Walls = 0;
};

// The shares of the background and wall colours in the upper half of the
// screen, which the status bar never covers.
MapShare CountMapColours(const FPlayableShot &shot)
{
	int background = 0, walls = 0, all = 0;
	for (int y = 0; y < shot.Height / 2; y++)
	{
		for (int x = 0; x < shot.Width; x++)
		{
			const uint8_t *rgb = shot.Palette[shot.At(x, y)];
			background += Near(rgb, MapBackground);
			walls += Near(rgb, MapWall);
			all++;
		}
	}
	return {double(background) / all, walls};
}

TEST(AutomapProgram, TheMapKeyShowsTheSeenWalls)
{
	FPlayableWindow window({"-warp", "1"}, PlayableArtefactFolder("automap"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;

	FPlayableShot view, map, back;
	ASSERT_TRUE(window.Screenshot(view, "view", error)) << error;
	const MapShare inView = CountMapColours(view);
	EXPECT_LT(inView.Background, 0.5) << view.Path;

	// The map's key, then its key for the whole level at the smallest scale.
	ASSERT_TRUE(window.Keys({"key Tab", "sleep 0.2", "key 0"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(map, "automap", error, {"sleep 0.3", "key F12"})) << error;
	const MapShare inMap = CountMapColours(map);
	EXPECT_GT(inMap.Background, 0.6) << map.Path;
	EXPECT_GT(inMap.Walls, 100) << map.Path;

	// The key again closes it: the 3D view is back.
	ASSERT_TRUE(window.Keys({"key Tab"}, error)) << error;
	ASSERT_TRUE(window.Screenshot(back, "view_again", error, {"sleep 0.3", "key F12"})) << error;
	EXPECT_LT(CountMapColours(back).Background, 0.5) << back.Path;

	const std::string out = window.Output();
	EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
}

} // namespace
