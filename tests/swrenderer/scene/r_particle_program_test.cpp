// Particles in the real program on the test game: a mod's thing, unseen
// itself, spawns a red particle ahead of the player every tic from its
// state code. The picture shows one solid square of one colour on the
// view's centre column, at the size its distance gives; with r_particles
// off the square is gone and nothing else differs, and turned on again it
// is back as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/map_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"

namespace
{

// How far ahead of the player the particles are, and their size (a square
// of a quarter of it in map units across).
constexpr int ParticleProgramDistance = 128;
constexpr int ParticleProgramSize = 64;

// The pixels in which two pictures differ, as a box.
struct ParticleProgramChange
{
	int left = 0, right = -1, top = 0, bottom = -1, count = 0;
};

ParticleProgramChange ParticleProgramDifference(const FPlayableShot &one, const FPlayableShot &other)
{
	ParticleProgramChange change;
	change.left = one.Width;
	change.top = one.Height;
	for (int y = 0; y < one.Height; y++)
	{
		for (int x = 0; x < one.Width; x++)
		{
			if (one.At(x, y) == other.At(x, y))
				continue;
			change.count++;
			change.left = std::min(change.left, x);
			change.right = std::max(change.right, x);
			change.top = std::min(change.top, y);
			change.bottom = std::max(change.bottom, y);
		}
	}
	return change;
}

TEST(ParticleRenderProgram, AModsParticlesShowAheadOfThePlayerAndGoWithRParticlesOff)
{
	TempDir dir;
	const std::string mod = dir.File("particlemod.wad");
	{
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 128);
		for (MapSector &sector : map.sectors)
		{
			sector.light = 255;
			sector.floortex = "TGFLOOR1";
			sector.ceilingtex = "TGCEIL1";
		}
		for (MapSidedef &side : map.sidedefs)
			side.middle = "TGWALL1";
		MapThing player;
		player.x = 64;
		player.y = 128;
		player.type = 1;
		// On every skill; the player faces east, towards it.
		MapThing sparkler;
		sparkler.x = 64 + ParticleProgramDistance;
		sparkler.y = 128;
		sparkler.type = 9210;
		sparkler.flags = 7;
		map.things = {player, sparkler};
		WadBuilder wad;
		wad.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9210 = ModSparkler\n}\n"));
		// A map thing needs a sprite with frames: the test game's player
		// sprite, never drawn. The particle rises to the eye's height, 41.
		wad.Lump("DECORATE", TextBytes("actor ModSparkler\n{\n  Radius 4\n  Height 8\n  +NOGRAVITY\n"
		                               "  +NOBLOCKMAP\n  +INVISIBLE\n  States\n  {\n  Spawn:\n"
		                               "    WAYF A 1 A_SpawnParticle(\"#FF0000\", 0, 70, " +
		                               std::to_string(ParticleProgramSize) +
		                               ", 0, 0, 0, 41)\n    Loop\n  }\n}\n"));
		map.AddTo(wad, "MAP01");
		const Bytes bytes = wad.Build();
		FILE *file = fopen(mod.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(bytes.data(), 1, bytes.size(), file);
		fclose(file);
	}

	const std::string shots = PlayableArtefactFolder("particles");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot with, without, again;
	std::string error;
	ASSERT_TRUE(window.Screenshot(with, "with_particles", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("r_particles 0", error)) << error;
	ASSERT_TRUE(window.Screenshot(without, "without_particles", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("r_particles 1", error)) << error;
	ASSERT_TRUE(window.Screenshot(again, "particles_again", error)) << error;
	ASSERT_EQ(with.Width, without.Width);
	ASSERT_EQ(with.Height, without.Height);
	ASSERT_EQ(with.Width, again.Width);
	ASSERT_EQ(with.Height, again.Height);

	const ParticleProgramChange change = ParticleProgramDifference(with, without);
	ASSERT_GT(change.count, 0) << "the particles changed nothing in " << with.Path << "\n" << window.Output();
	// On a 4:3 screen the view's half width covers the distance: a unit
	// across is (width / 2) / distance columns, and upright 1.2 times as
	// many rows (the tall pixels of a 320 x 200 screen shown at 4:3).
	const double perUnit = with.Width / 2.0 / ParticleProgramDistance;
	const double side = ParticleProgramSize / 4.0 * perUnit;
	const int width = change.right - change.left + 1, height = change.bottom - change.top + 1;
	EXPECT_NEAR(width, side, 3) << with.Path;
	EXPECT_NEAR(height, side * 1.2, 3) << with.Path;
	// Straight ahead at the eye's height: centred on the view's middle
	// column and on its horizon, the middle row of the view above the test
	// game's status bar (32 of 200 rows).
	EXPECT_NEAR((change.left + change.right + 1) / 2.0, with.Width / 2.0, 2) << with.Path;
	const double viewHeight = with.Height - with.Height * 32 / 200.0;
	EXPECT_NEAR((change.top + change.bottom + 1) / 2.0, viewHeight / 2, 3) << with.Path;
	// One solid square of one colour.
	const uint8_t color = with.At(change.left, change.top);
	int same = 0;
	for (int y = change.top; y <= change.bottom; y++)
		for (int x = change.left; x <= change.right; x++)
			same += with.At(x, y) == color;
	EXPECT_EQ(same, width * height) << with.Path;
	EXPECT_GT(change.count, width * height / 2) << with.Path;
	// Back on, the same picture as at first.
	EXPECT_EQ(ParticleProgramDifference(with, again).count, 0) << again.Path;
	EXPECT_EQ(window.Output().find("runtime error"), std::string::npos) << window.Output();
}

} // namespace
