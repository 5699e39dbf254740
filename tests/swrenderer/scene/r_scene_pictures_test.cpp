// Whole frames of small levels through the real software renderer: walls,
// floors and ceilings of coded textures, every pixel checked against a
// geometric oracle that casts the pixel's ray through the level in double.
// The walls' texels name their column (low five bits) and their band of
// eight rows (high three bits); the flats' name (u mod 16, v mod 16). The
// player's fixed light level 0 shows every texel through the brightest
// light table, the only identity one here.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "scene_frame_session.h"
#include "scene_oracle.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

constexpr int ScenePicturesWidth = 320;
constexpr int ScenePicturesHeight = 200;

std::vector<uint8_t> ScenePicturesWallPixels(int width, int height)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int x = 0; x < width; x++)
		for (int y = 0; y < height; y++)
			pixels[size_t(x) * height + y] = uint8_t((x & 31) | (((y / 8) & 7) << 5));
	return pixels;
}

std::vector<uint8_t> ScenePicturesFlatPixels()
{
	std::vector<uint8_t> pixels(64 * 64);
	for (int u = 0; u < 64; u++)
		for (int v = 0; v < 64; v++)
			pixels[size_t(u) * 64 + v] = uint8_t((u & 15) << 4 | (v & 15));
	return pixels;
}

void ScenePicturesCode(const char *name, int usetype, int width, int height, std::vector<uint8_t> pixels)
{
	auto *tex = static_cast<FTestTexture *>(TexMan[TexMan.CheckForTexture(name, usetype)]);
	ASSERT_NE(tex, nullptr) << name;
	tex->Width = uint16_t(width);
	tex->Height = uint16_t(height);
	tex->Pixels = std::move(pixels);
	tex->CalcBitSize();
}

struct ScenePicturesCounts
{
	int wall = 0, floor = 0, ceiling = 0;
};

class ScenePicturesFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		Session.Begin();
		Session.Open("ScenePicturesCamera");
	}

	void TearDown() override
	{
		Session.ClosePlay();
		Session.CloseRenderer();
		Session.End();
	}

	// Loads the level, codes its textures and puts the camera's eye at
	// (x, y, 41) looking along the angle.
	void Build(const GridLevelDesc &desc, double x, double y, double angle)
	{
		Session.Load(desc);
		ScenePicturesCode("WALL", TEXUSE_Wall, 64, 64, ScenePicturesWallPixels(64, 64));
		ScenePicturesCode("FLOOR", TEXUSE_Flat, 64, 64, ScenePicturesFlatPixels());
		ScenePicturesCode("CEILING", TEXUSE_Flat, 64, 64, ScenePicturesFlatPixels());
		Camera = Session.PlaceCamera(x, y, angle, 41);
		Room = Session.Room.get();
	}

	std::vector<uint8_t> FrameOnEveryThreadSetting(const char *what) { return Session.FrameOnEveryThreadSetting(what); }
	void Keep(const std::vector<uint8_t> &pixels, const char *name) const { Session.Keep(pixels, name); }

	// Every pixel whose ray meets the same surface as its four neighbours'
	// rays shows the texel the oracle gives, within one texel; the rest
	// are edges, where the Parts' rounding may put either surface.
	ScenePicturesCounts Check(const std::vector<uint8_t> &pixels, const char *what)
	{
		EXPECT_NEAR(ViewPos.Z, 41, 1e-9) << what;
		const int w = ScenePicturesWidth, h = ScenePicturesHeight;
		const std::vector<SceneOracleHit> hits = SceneOracleFrame(Camera->Sector, w, h);
		ScenePicturesCounts counts;
		int wrong = 0;
		for (int y = 0; y < h; y++)
		{
			for (int x = 0; x < w; x++)
			{
				const SceneOracleHit &hit = hits[size_t(y) * w + x];
				if (hit.kind == SceneOracleHit::None)
					continue;
				bool edge = false;
				const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
				for (const auto &d : around)
				{
					const int nx = x + d[0], ny = y + d[1];
					if (nx >= 0 && nx < w && ny >= 0 && ny < h && !hits[size_t(ny) * w + nx].SameSurface(hit))
						edge = true;
				}
				if (edge)
					continue;
				const uint8_t p = pixels[size_t(y) * w + x];
				bool good;
				if (hit.kind == SceneOracleHit::Wall)
				{
					const int column = SceneOracleFloorMod(hit.u, 64) & 31;
					good = SceneOracleCircular(p & 31, column, 32) <= 1;
					bool bandGood = false;
					for (double dv : {-1., 0., 1.})
					{
						const int row = SceneOracleFloorMod(hit.v + dv, hit.texHeight);
						bandGood |= SceneOracleCircular(p >> 5, (row / 8) & 7, 8) <= 1;
					}
					good &= bandGood;
					counts.wall++;
				}
				else
				{
					// Planes where a pixel spans more than a texel are
					// left out: the span steps may round to either.
					if (hit.distance / FocalLengthX > 1)
						continue;
					good = SceneOracleCircular(p >> 4, SceneOracleFloorMod(hit.u, 16), 16) <= 1 &&
					       SceneOracleCircular(p & 15, SceneOracleFloorMod(hit.v, 16), 16) <= 1;
					(hit.kind == SceneOracleHit::Floor ? counts.floor : counts.ceiling)++;
				}
				if (!good && wrong++ < 5)
				{
					ADD_FAILURE() << what << ": pixel " << x << "," << y << " shows " << int(p) << " (column "
					              << (p & 31) << " band " << (p >> 5) << "; flat " << (p >> 4) << "," << (p & 15)
					              << "), the oracle gives " << (hit.kind == SceneOracleHit::Wall ? "wall" : "plane")
					              << " part " << hit.part << " u " << hit.u << " v " << hit.v;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << what;
		return counts;
	}

	SceneFrameSession Session{ScenePicturesWidth, ScenePicturesHeight};
	GridLevel *Room = nullptr;
	APlayerPawn *Camera = nullptr;
};

TEST_F(ScenePicturesFixture, RoomWallsFloorAndCeilingShowTheTexelsTheGeometryGives)
{
	GridLevelDesc desc;
	desc.columns = 1;
	desc.rows = 1;
	desc.cellsize = 256;
	Build(desc, 0, 0, 0);
	Camera->SetOrigin(Room->CenterX(0), Room->CenterY(0), 0., false);
	Camera->Prev = Camera->pos;
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("room");
	const ScenePicturesCounts counts = Check(frame, "room");
	// From 41 units up the walls fill the view to its top row: the
	// ceiling is out of sight.
	EXPECT_GT(counts.wall, 20000);
	EXPECT_GT(counts.floor, 1000);
	Keep(frame, "room");
}

TEST_F(ScenePicturesFixture, WindowAndDoorShowTheirPartsAndTallTexturesTileWithoutSeams)
{
	// The camera's room, a window into a room whose floor is 32 higher
	// and whose ceiling is 32 lower, and a closed door sector beside it.
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 2;
	desc.cellsize = 256;
	desc.heights = {{0, 128}, {32, 96}, {0, 0}, {0, 128}};
	Build(desc, 0, 0, 45);
	sector_t *room = Room->Cell(0, 0), *window = Room->Cell(1, 0), *door = Room->Cell(0, 1);
	const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	const FTextureID tall = TexMan.AddTexture(new FTestTexture("WALL96", TEXUSE_Wall, 64, 96, ScenePicturesWallPixels(64, 96)));
	for (line_t &line : level.lines)
	{
		for (side_t *side : line.sidedef)
		{
			if (side != nullptr && line.backsector != nullptr)
			{
				side->SetTexture(side_t::top, wall);
				side->SetTexture(side_t::bottom, wall);
			}
		}
	}
	line_t *windowline = Room->Between(room, window);
	line_t *doorline = Room->Between(room, door);
	ASSERT_NE(windowline, nullptr);
	ASSERT_NE(doorline, nullptr);
	doorline->sidedef[doorline->frontsector == room ? 0 : 1]->SetTexture(side_t::top, tall);
	// Near the window's corner, so that the window, the room behind it and
	// the 128 rows of the door all fill the view.
	Camera->SetOrigin(Room->CenterX(0) - 40, Room->CenterY(0) - 40, 0., false);
	Camera->Prev = Camera->pos;
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("window and door");
	const ScenePicturesCounts counts = Check(frame, "window and door");
	EXPECT_GT(counts.wall, 15000);
	EXPECT_GT(counts.floor, 1000);
	EXPECT_GT(counts.ceiling, 200);
	// The oracle met every part it is there to check.
	bool upper = false, lower = false, tallrows = false, behind = false;
	for (const SceneOracleHit &hit : SceneOracleFrame(room, ScenePicturesWidth, ScenePicturesHeight))
	{
		upper |= hit.line == windowline && hit.part == side_t::top;
		lower |= hit.line == windowline && hit.part == side_t::bottom;
		tallrows |= hit.line == doorline && hit.part == side_t::top && hit.v < 0;
		behind |= hit.kind == SceneOracleHit::Floor && hit.line == nullptr && hit.distance > 200;
	}
	EXPECT_TRUE(upper);
	EXPECT_TRUE(lower);
	EXPECT_TRUE(tallrows);
	EXPECT_TRUE(behind);
	Keep(frame, "window_and_door");
}

// An extra light beyond the limit, as a script or a savegame may write it,
// draws as the limit does, in the build that checks every product of the
// shades for overflow.
TEST_F(ScenePicturesFixture, ExtraLightBeyondItsLimitDrawsAsTheLimit)
{
	GridLevelDesc desc;
	desc.columns = 1;
	desc.rows = 1;
	desc.cellsize = 256;
	Build(desc, 0, 0, 0);
	Camera->SetOrigin(Room->CenterX(0), Room->CenterY(0), 0., false);
	Camera->Prev = Camera->pos;
	// Diminished light in a half-lit room, so that the extra light enters
	// every shade and shows.
	players[0].fixedlightlevel = -1;
	Room->Cell(0, 0)->lightlevel = 128;
	const auto frameAt = [&](int light) {
		players[0].extralight = light;
		return Session.ClearedFrame();
	};
	const std::vector<uint8_t> unlit = frameAt(0);
	const std::vector<uint8_t> brightest = frameAt(ExtraLightLimit);
	const std::vector<uint8_t> darkest = frameAt(-ExtraLightLimit);
	// Every table but the brightest scrambles the texels alike, so only the
	// brightest frame tells itself apart.
	EXPECT_NE(brightest, unlit);
	struct Case
	{
		int light;
		const std::vector<uint8_t> &same;
	};
	const Case cases[] = {
		{0x07FFFFFF, brightest},
		{INT_MAX, brightest},
		{-0x08000000, darkest},
		{INT_MIN + 1, darkest},
	};
	for (const Case &c : cases)
		EXPECT_EQ(frameAt(c.light), c.same) << c.light;
	players[0].extralight = 0;
}

} // namespace
