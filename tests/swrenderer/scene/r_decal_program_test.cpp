// Wall decals in the real program on the test game: the player faces a wall
// in a fully lit room and sprays a mod's decal on it from the console; the
// next picture shows the decal as a solid square of its one colour on that
// wall, at the size its distance gives, and nothing else changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/map_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"
#include "writers/image_writer.h"

namespace
{

// The decal's side in map units, its one colour, and how far the player
// stands from the wall.
constexpr int DecalProgramSide = 16;
constexpr uint8_t DecalProgramColor = 0xB4;
constexpr int DecalProgramDistance = 128;

TEST(DecalRenderProgram, ASprayedDecalShowsOnTheWallInFront)
{
	TempDir dir;
	const std::string mod = dir.File("decalmod.wad");
	{
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 128);
		// Full light: every column of the decal is drawn through the same
		// light table.
		for (MapSector &sector : map.sectors)
		{
			sector.light = 255;
			sector.floortex = "TGFLOOR1";
			sector.ceilingtex = "TGCEIL1";
		}
		for (MapSidedef &side : map.sidedefs)
			side.middle = "TGWALL1";
		MapThing player;
		player.x = 256 - DecalProgramDistance;
		player.y = 128;
		player.type = 1;
		map.things = {player};
		WadBuilder wad;
		wad.Lump("SPRAYMRK", SolidPatch(DecalProgramSide, DecalProgramSide, DecalProgramColor));
		wad.Lump("DECALDEF", TextBytes("decal ModMark 300 { pic SPRAYMRK }\n"));
		map.AddTo(wad, "MAP01");
		const Bytes bytes = wad.Build();
		FILE *file = fopen(mod.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(bytes.data(), 1, bytes.size(), file);
		fclose(file);
	}

	const std::string shots = PlayableArtefactFolder("decal_spray");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot before, after;
	std::string error;
	ASSERT_TRUE(window.Screenshot(before, "without_decal", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("spray ModMark", error)) << error;
	ASSERT_TRUE(window.Screenshot(after, "with_decal", error)) << error;
	ASSERT_EQ(before.Width, after.Width);
	ASSERT_EQ(before.Height, after.Height);

	int left = after.Width, right = -1, top = after.Height, bottom = -1, changed = 0;
	for (int y = 0; y < after.Height; y++)
	{
		for (int x = 0; x < after.Width; x++)
		{
			if (after.At(x, y) == before.At(x, y))
				continue;
			changed++;
			left = std::min(left, x);
			right = std::max(right, x);
			top = std::min(top, y);
			bottom = std::max(bottom, y);
		}
	}
	ASSERT_GT(changed, 0) << "nothing changed in " << after.Path << "\n" << window.Output();
	EXPECT_NE(window.Output().find("spray ModMark"), std::string::npos) << window.Output();
	// On a 4:3 screen the view's half width covers the distance: a unit on
	// the wall is (width / 2) / distance columns wide.
	const double perUnit = after.Width / 2.0 / DecalProgramDistance;
	const int side = int(DecalProgramSide * perUnit);
	const int width = right - left + 1, height = bottom - top + 1;
	EXPECT_NEAR(width, side, 3) << after.Path;
	// The view keeps the tall pixels of a 320 x 200 screen shown at 4:3:
	// a unit upright is 1.2 times as many rows as it is columns across.
	EXPECT_NEAR(height, side * 1.2, 3) << after.Path;
	// A solid square of one colour (a wall pixel that already had it does
	// not change).
	EXPECT_GT(changed, width * height / 2) << after.Path;
	const uint8_t color = after.At(left, top);
	int same = 0;
	for (int y = top; y <= bottom; y++)
		for (int x = left; x <= right; x++)
			same += after.At(x, y) == color;
	EXPECT_EQ(same, width * height) << after.Path;
	// The player sprays straight ahead: the square lies on the view's
	// centre column.
	EXPECT_LE(left, after.Width / 2 + 1) << after.Path;
	EXPECT_GE(right, after.Width / 2 - 1) << after.Path;
	EXPECT_EQ(window.Output().find("runtime error"), std::string::npos) << window.Output();
}

} // namespace
