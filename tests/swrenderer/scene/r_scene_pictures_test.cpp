// Whole frames of small levels through the real software renderer: walls,
// floors and ceilings of coded textures, every pixel checked against a
// geometric oracle that casts the pixel's ray through the level in double.
// The walls' texels name their column (low five bits) and their band of
// eight rows (high three bits); the flats' name (u mod 16, v mod 16). The
// player's fixed light level 0 shows every texel through the brightest
// light table, the only identity one here.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "scene_driver_testing.h"
#include "playstate_digest.h"
#include "scene_oracle.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_things.h"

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
		State = std::make_unique<SceneDriverState>();
		EnsureActorClasses();
		ResetWorldStandIns();
		CameraClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "ScenePicturesCamera");
		R_FreePastViewers();
		r_NoInterpolate = false;
		NoInterpolateView = false;
		IgnoreSectorColor = r_fullbrightignoresectorcolor;
		r_fullbrightignoresectorcolor = false;
		Threaded = r_multithreaded;
		ThreadCount = DrawerCommandQueue::ThreadCount;
		I_SetMSTime(7000000);
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(ScenePicturesWidth, ScenePicturesHeight);
		Screen->Lock(true);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
		SavedPlayer = players[0];
	}

	void TearDown() override
	{
		if (Camera != nullptr)
			Camera->player = nullptr;
		players[0] = SavedPlayer;
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		Walls.reset();
		Room.reset();
		R_FreePastViewers();
		I_ReleaseMSTime();
		r_fullbrightignoresectorcolor = IgnoreSectorColor;
		r_multithreaded = Threaded;
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = ThreadCount;
		Renderer = nullptr;
		Screen->Unlock();
		SceneDriverFreeCanvas(Screen);
		State.reset();
		ResetWorldStandIns();
	}

	// Loads the level, codes its textures and puts the camera's eye at
	// (x, y, 41) looking along the angle.
	void Build(const GridLevelDesc &desc, double x, double y, double angle)
	{
		Room = std::make_unique<GridLevel>(desc);
		Walls = std::make_unique<SceneDriverDrawableWalls>();
		// The lines between cells are seen through, as a map's two-sided
		// lines are.
		for (int i = 0; i < numsegs; i++)
		{
			line_t *line = segs[i].linedef;
			if (line == nullptr || line->backsector == nullptr)
				continue;
			line->flags |= ML_TWOSIDED;
			segs[i].backsector = segs[i].frontsector == line->frontsector ? line->backsector : line->frontsector;
		}
		// Only the brightest table is the identity: a frame shaded through
		// any other shows scrambled texels.
		for (unsigned i = 256; i < realcolormaps.Size(); i++)
			realcolormaps[i] = uint8_t((i & 255) ^ 0x5a);
		ScenePicturesCode("WALL", TEXUSE_Wall, 64, 64, ScenePicturesWallPixels(64, 64));
		ScenePicturesCode("FLOOR", TEXUSE_Flat, 64, 64, ScenePicturesFlatPixels());
		ScenePicturesCode("CEILING", TEXUSE_Flat, 64, 64, ScenePicturesFlatPixels());
		Camera = static_cast<APlayerPawn *>(MakeActor(CameraClass, "camera"));
		Camera->radius = 16;
		Camera->Height = 56;
		Camera->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Camera->SetOrigin(x, y, 0., false);
		Camera->SetAngle(DAngle(angle), false);
		Camera->Prev = Camera->pos;
		Camera->PrevAngles = DRotator(Camera->pitch, Camera->angle, Camera->roll);
		player_t &player = players[0];
		player.mo = Camera;
		player.camera = Camera;
		player.viewz = 41;
		player.fixedlightlevel = 0;
		player.fixedcolormap = -1;
		Camera->player = &player;
	}

	// Renders a frame into the screen and returns its pixels. The frame
	// leaves the play state as it was.
	std::vector<uint8_t> Frame()
	{
		const uint64_t before = PlayStateOf();
		Software.RenderView(&players[0]);
		EXPECT_EQ(PlayStateOf(), before) << "the frame changed the play state";
		std::vector<uint8_t> pixels(size_t(ScenePicturesWidth) * ScenePicturesHeight);
		const uint8_t *buffer = Screen->GetBuffer();
		for (int y = 0; y < ScenePicturesHeight; y++)
			std::copy(buffer + size_t(y) * Screen->GetPitch(), buffer + size_t(y) * Screen->GetPitch() + ScenePicturesWidth,
			          pixels.begin() + size_t(y) * ScenePicturesWidth);
		return pixels;
	}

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

	// The same frame with the drawers run at once, on one thread and on
	// four; the bytes are the same.
	std::vector<uint8_t> FrameOnEveryThreadSetting(const char *what)
	{
		struct Setting
		{
			bool threaded;
			int threads;
		};
		const Setting settings[] = {{false, 0}, {true, 1}, {true, 4}};
		std::vector<std::vector<uint8_t>> frames;
		for (const Setting &setting : settings)
		{
			r_multithreaded = setting.threaded;
			DrawerCommandQueue::Instance()->StopThreads();
			DrawerCommandQueue::ThreadCount = setting.threads;
			frames.push_back(Frame());
		}
		EXPECT_EQ(frames[0], frames[1]) << what << ": one drawing thread";
		EXPECT_EQ(frames[0], frames[2]) << what << ": four drawing threads";
		return frames[0];
	}

	static void Keep(const std::vector<uint8_t> &pixels, const char *name)
	{
		const uLong crc = crc32(0, pixels.data(), uInt(pixels.size()));
		std::printf("%s frame CRC-32 %08lx\n", name, crc);
		DrawerCanvas canvas(ScenePicturesWidth, ScenePicturesHeight, ScenePicturesWidth);
		std::copy(pixels.begin(), pixels.end(), canvas.Pixels());
		canvas.SavePng(name);
	}

	std::unique_ptr<SceneDriverState> State;
	std::unique_ptr<GridLevel> Room;
	std::unique_ptr<SceneDriverDrawableWalls> Walls;
	PClassActor *CameraClass = nullptr;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	APlayerPawn *Camera = nullptr;
	player_t SavedPlayer;
	bool IgnoreSectorColor = false, Threaded = false;
	int ThreadCount = 0;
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

} // namespace
