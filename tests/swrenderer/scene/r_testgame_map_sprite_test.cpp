// A thing on the test game's own first map, drawn by the software renderer.
// The engine archive and the test game are loaded as start-up loads them,
// the map is started from the console and loaded by the real level loader,
// and a thing showing the player's own sprite is spawned in front of the
// player. The frame is rendered from the player's eyes on every thread
// setting: every pixel well inside the thing's projection shows the texel
// of the game's sprite lump there, every pixel well outside it is the frame
// without the thing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "../../gameflow/testgame_session_testing.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_dispatch.h"
#include "playsim/actor.h"
#include "program/g_ticker.h"
#include "scene_driver_testing.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "video/v_palette.h"

#include <zlib.h>

namespace
{

constexpr int MapSpriteWidth = 320, MapSpriteHeight = 200;

double MapSpriteDot(const DVector2 &a, const DVector2 &b)
{
	return a.X * b.X + a.Y * b.Y;
}

// The patch lump as its bytes say: per texel the lump's byte, or -1 where
// no post covers it.
struct MapSpritePatch
{
	int width = 0, height = 0, offsetX = 0, offsetY = 0;
	std::vector<int> texels; // column-major

	int At(int u, int v) const
	{
		if (u < 0 || v < 0 || u >= width || v >= height)
			return -1;
		return texels[size_t(u) * height + v];
	}
};

MapSpritePatch ReadMapSpritePatch(const FString &bytes)
{
	const auto *lump = reinterpret_cast<const uint8_t *>(bytes.GetChars());
	const size_t size = bytes.Len();
	MapSpritePatch patch;
	auto at = [&](size_t i) { return i < size ? lump[i] : uint8_t(0xFF); };
	auto i16 = [&](size_t i) { return int(int16_t(at(i) | at(i + 1) << 8)); };
	auto u32 = [&](size_t i) { return size_t(at(i)) | size_t(at(i + 1)) << 8 | size_t(at(i + 2)) << 16 | size_t(at(i + 3)) << 24; };
	patch.width = i16(0);
	patch.height = i16(2);
	patch.offsetX = i16(4);
	patch.offsetY = i16(6);
	patch.texels.assign(size_t(patch.width) * patch.height, -1);
	for (int x = 0; x < patch.width; x++)
	{
		size_t post = u32(8 + 4 * size_t(x));
		while (post < size && at(post) != 0xFF)
		{
			const int top = at(post), length = at(post + 1);
			for (int y = 0; y < length && top + y < patch.height; y++)
				patch.texels[size_t(x) * patch.height + top + y] = at(post + 3 + y);
			post += size_t(length) + 4;
		}
	}
	return patch;
}

class TestGameMapSpriteTest : public TestGameSessionTest
{
protected:
	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		State = std::make_unique<SceneDriverState>();
		// The game's palette, as start-up sets it.
		const FString data = Wads.ReadLump(Wads.GetNumForName("PLAYPAL")).GetString();
		uint8_t rgb[768] = {};
		memcpy(rgb, data.GetChars(), std::min<size_t>(768, size_t(data.Len())));
		GPalette.SetPalette(rgb);
		GPalette.MakeGoodRemap();
		// The light tables from the game's own colormap, as start-up makes
		// them.
		R_InitColormaps();
		// The sprite frames from the game's sprite lumps, as start-up
		// installs them.
		SavedSprites = sprites;
		SavedFrames = SpriteFrames;
		R_InitSprites();
		Threaded = r_multithreaded;
		ThreadCount = DrawerCommandQueue::ThreadCount;
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(MapSpriteWidth, MapSpriteHeight);
		Screen->Lock(true);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
	}

	void TearDown() override
	{
		r_multithreaded = Threaded;
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = ThreadCount;
		Renderer = nullptr;
		Screen->Unlock();
		SceneDriverFreeCanvas(Screen);
		Screen = nullptr;
		State.reset();
		R_DeinitColormaps();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		TestGameSessionTest::TearDown();
	}

	// The frame drawn with the drawers at that setting: threads 0 draws
	// them at once, else that many drawing threads share the frame in bands
	// of at least that many rows.
	std::vector<uint8_t> FrameOn(int threads, int bandRows = DrawerCommandQueue::MinBandRows)
	{
		const int savedRows = DrawerCommandQueue::MinBandRows;
		r_multithreaded = threads != 0;
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = threads;
		DrawerCommandQueue::MinBandRows = bandRows;
		Software.RenderView(&players[0]);
		DrawerCommandQueue::MinBandRows = savedRows;
		std::vector<uint8_t> pixels(size_t(MapSpriteWidth) * MapSpriteHeight);
		const uint8_t *buffer = Screen->GetBuffer();
		for (int y = 0; y < MapSpriteHeight; y++)
			std::copy(buffer + size_t(y) * Screen->GetPitch(), buffer + size_t(y) * Screen->GetPitch() + MapSpriteWidth,
			          pixels.begin() + size_t(y) * MapSpriteWidth);
		return pixels;
	}

	// The frame with the drawers run at once, on one thread and on four
	// drawing threads (three workers drawing a band each while the scene is
	// queued): the same bytes each time.
	std::vector<uint8_t> Frame(const char *what)
	{
		const std::vector<uint8_t> atOnce = FrameOn(0);
		EXPECT_EQ(FrameOn(1), atOnce) << what << ": one drawing thread";
		EXPECT_EQ(FrameOn(4, MapSpriteHeight / 4), atOnce) << what << ": four drawing threads";
		EXPECT_EQ(DrawerCommandQueue::Instance()->LastRunBands(), 3) << what;
		EXPECT_GT(DrawerCommandQueue::Instance()->StreamedRuns(), 0u) << what;
		return atOnce;
	}

	// The drawing threads split the frame into bands of rows: the frame is
	// byte for byte the one drawn at once, whether the bands are even, odd
	// or a handful of rows each, and a frame below the size where threads
	// gain is drawn by the flushing thread alone, with the same bytes. The
	// workers draw the bands while the scene is queued, so a frame has as
	// many bands as workers at most.
	void ExpectTheSameOnEveryNumberOfThreads(const std::vector<uint8_t> &atOnce)
	{
		DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
		struct Case
		{
			int Threads;
			int BandRows;
			int Bands;
			// Drawn by the renderer's thread alone, no worker started.
			bool Alone;
		};
		const Case cases[] = {
			{1, 8, 1, true}, {2, 8, 1, false}, {3, 8, 2, false}, {5, 8, 4, false}, {7, 8, 6, false},
			{8, 8, 7, false}, {8, 1, 7, false},
			// Bands of at least 40 rows: 200 rows make five.
			{8, 40, 5, false},
			// The frame's rows are below the sole-thread bands' worth: one
			// thread draws it.
			{8, 150, 1, true},
			{3, MapSpriteHeight / 2 + 1, 1, true},
		};
		for (const Case &c : cases)
		{
			EXPECT_EQ(FrameOn(c.Threads, c.BandRows), atOnce) << c.Threads << " threads, bands of " << c.BandRows;
			EXPECT_EQ(queue->LastRunBands(), c.Bands) << c.Threads << " threads, bands of " << c.BandRows;
			if (c.Alone)
			{
				EXPECT_EQ(queue->NumWorkers(), 0) << c.Threads << " threads, bands of " << c.BandRows;
			}
		}
	}

	void Keep(const std::vector<uint8_t> &pixels, const char *name) const
	{
		const uLong crc = crc32(0, pixels.data(), uInt(pixels.size()));
		std::printf("%s frame CRC-32 %08lx\n", name, crc);
		DrawerCanvas canvas(MapSpriteWidth, MapSpriteHeight, MapSpriteWidth);
		std::copy(pixels.begin(), pixels.end(), canvas.Pixels());
		canvas.SavePng(name);
	}

	std::unique_ptr<SceneDriverState> State;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	bool Threaded = false;
	int ThreadCount = 0;
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
};

TEST_F(TestGameMapSpriteTest, AThingOnTheFirstMapShowsTheGamesSpriteTexelsAtItsProjection)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	ASSERT_EQ(level.MapName, "MAP01");
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);

	// A thing of the player's class 96 ahead of the player, fully bright so
	// that the sector's light does not change its colours.
	const DVector3 eye = pawn->pos;
	const DAngle facing = pawn->angle;
	const DVector2 forward(facing.Cos(), facing.Sin());
	AActor *thing = AActor::StaticSpawn(static_cast<PClassActor *>(pawn->GetClass()), DVector3(eye.XY() + forward * 96, 0.), NO_REPLACE);
	ASSERT_NE(thing, nullptr);
	thing->flags5 |= MF5_BRIGHT;
	thing->Prev = thing->pos;
	ASSERT_EQ(thing->sprite, pawn->sprite);
	const int lump = Wads.CheckNumForName("WAYFA0", NAMESPACE_SPRITES);
	ASSERT_GE(lump, 0);
	const MapSpritePatch patch = ReadMapSpritePatch(Wads.ReadLump(lump).GetString());

	thing->renderflags |= RF_INVISIBLE;
	const std::vector<uint8_t> without = Frame("without the thing");
	thing->renderflags &= ~RF_INVISIBLE;
	const std::vector<uint8_t> with = Frame("with the thing");
	Keep(with, "testgame_map01_sprite");

	// Per pixel centre, where its ray meets the thing's plane: u across
	// from the picture's left (the viewer's left), v down from its top,
	// which stands offsetY above the thing's feet.
	const DVector2 right(facing.Sin(), -facing.Cos());
	const double depth = MapSpriteDot(thing->pos.XY() - ViewPos.XY(), forward);
	// A bright thing is drawn through the first full-bright table.
	const uint8_t *bright = FullNormalLight.LightMaps;
	int inside = 0, outside = 0, wrong = 0;
	for (int y = 0; y < MapSpriteHeight && wrong <= 20; y++)
	{
		for (int x = 0; x < MapSpriteWidth && wrong <= 20; x++)
		{
			const double rx = (x + 0.5 - CenterX) / FocalLengthX;
			const double dz = -(y + 0.5 - CenterY) / FocalLengthY;
			const DVector2 at = ViewPos.XY() + (forward + right * rx) * depth;
			const double u = patch.offsetX + MapSpriteDot(at - thing->pos.XY(), right);
			const double v = patch.offsetY - (ViewPos.Z + dz * depth - thing->pos.Z);
			bool allClear = true, allOpaque = true, nearColour = false;
			const uint8_t got = with[size_t(y) * MapSpriteWidth + x];
			for (double du : {-0.75, 0., 0.75})
				for (double dv : {-0.75, 0., 0.75})
				{
					const int texel = patch.At(int(std::floor(u + du)), int(std::floor(v + dv)));
					const int colour = texel < 0 ? 0 : GPalette.DrawRemap[texel];
					allClear = allClear && colour == 0;
					allOpaque = allOpaque && colour != 0;
					nearColour = nearColour || (colour != 0 && got == bright[colour]);
				}
			if (allClear)
			{
				outside++;
				if (got != without[size_t(y) * MapSpriteWidth + x] && wrong++ < 5)
					ADD_FAILURE() << "outside the sprite at " << x << "," << y;
			}
			else if (allOpaque)
			{
				inside++;
				if (!nearColour && wrong++ < 5)
					ADD_FAILURE() << "texel " << u << "," << v << " at " << x << "," << y << " shows " << int(got);
			}
		}
	}
	EXPECT_EQ(wrong, 0);
	// Most of the picture's projected area, less its holes and rims.
	const double area = patch.width * FocalLengthX / depth * (patch.height * FocalLengthY / depth);
	EXPECT_GT(inside, 0.75 * area);
	EXPECT_GT(outside, MapSpriteWidth * MapSpriteHeight / 2);
	// The frame without the thing shows the map: walls, floor and sky in
	// more than a handful of colours.
	EXPECT_GT(std::set<uint8_t>(without.begin(), without.end()).size(), 8u);

	// Any number of drawing threads and any split of the rows among them
	// gives the same frame.
	ExpectTheSameOnEveryNumberOfThreads(with);
	thing->Destroy();
}

} // namespace
