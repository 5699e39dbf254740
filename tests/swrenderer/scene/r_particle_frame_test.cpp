// Particles in whole frames: squares of the particles' colours blended over
// the scene where the projection puts them, nothing for particles the view
// cannot see, and the whole pool at once.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "combat/p_particles.h"
#include "scene_frame_session.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Two areas of 256 x 256 side by side, walled apart, at full light; the
// camera stands in the western one 100 units from the wall between them,
// looking east with its eye at 41.
class ParticleFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Session = std::make_unique<SceneFrameSession>(320, 200);
		Session->Begin();
		Session->Open("ParticleCamera");
		SavedAspect = vid_aspect;
		vid_aspect = 3;
		R_ExecuteSetViewSize();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.walledColumns = true;
		Session->Load(desc);
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 255;
		WallX = Session->Room->CenterX(0) + 128;
		MidY = Session->Room->CenterY(0);
		Camera = Session->PlaceCamera(WallX - 100, MidY, 0, 41);
		Camera->renderflags |= RF_INVISIBLE;
		SavedMax = *r_maxparticles;
		SavedOn = *r_particles;
		r_particles = true;
		P_InitParticles();
	}

	void TearDown() override
	{
		r_maxparticles = SavedMax;
		r_particles = SavedOn;
		P_DeinitParticles();
		Session->ClosePlay();
		Session->CloseRenderer();
		vid_aspect = SavedAspect;
		Session->End();
	}

	std::vector<uint8_t> Render() { return Session->ClearedFrame(); }

	std::vector<uint8_t> Frames(const std::string &what) { return Session->ClearedFrameOnEveryThreadSetting(what); }

	// A particle that stays: no movement, no fading, no growth.
	static void Spawn(double x, double y, double z, uint32_t rgb, double alpha, double size)
	{
		P_SpawnParticle(DVector3(x, y, z), DVector3(0, 0, 0), DVector3(0, 0, 0), rgb, alpha, 1000, size, 0, 0);
	}

	// The same view without particles.
	std::vector<uint8_t> SceneWithoutParticles()
	{
		r_particles = false;
		std::vector<uint8_t> scene = Frames("without particles");
		r_particles = true;
		return scene;
	}

	std::unique_ptr<SceneFrameSession> Session;
	APlayerPawn *Camera = nullptr;
	double WallX = 0, MidY = 0;
	int SavedAspect = 0;
	int SavedMax = 0;
	bool SavedOn = true;
};

// The screen square of a particle straight from the pinhole: columns
// [left, right) and rows [top, bottom], each to within one pixel.
struct ParticleSquare
{
	double left, right, top, bottom;
	uint8_t color;
};

TEST_F(ParticleFrameTest, SquaresOfTwoColoursBlendAtHalfWhereTheProjectionPutsThem)
{
	// 100 particles in a 10 x 10 grid 60 units ahead, 3 units across
	// (size 12), spaced 5 units apart, in two colours at alpha 0.5.
	const uint32_t colors[2] = {0xFF2000, 0x20FFFF};
	for (int i = 0; i < 10; i++)
		for (int j = 0; j < 10; j++)
			Spawn(WallX - 40, MidY + 25 - 5 * i, 41 + 25 - 5 * j, colors[(i + j) & 1], 0.5, 12);
	const std::vector<uint8_t> scene = SceneWithoutParticles();
	const std::vector<uint8_t> frame = Frames("particles");
	EXPECT_EQ(SortedSpriteCount, 100);

	// Looking straight along x, the depth is the distance ahead over the
	// focal tangent; centerx columns per unit at depth 1, rows alike times
	// the screen's aspect.
	std::vector<ParticleSquare> squares;
	const double depth = 60 * ViewTanCos, scale = centerx / depth, yscale = scale * YaspectMul;
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
	{
		const particle_t &p = Particles[i];
		const double half = p.DrawSize / 8;
		const double across = MidY - p.Position.Y, up = p.Position.Z - 41;
		squares.push_back({centerx + (across - half) * scale, centerx + (across + half) * scale,
		    CenterY - (up + half) * yscale, CenterY - (up - half) * yscale, uint8_t(p.PaletteColor >> 24)});
	}
	ASSERT_EQ(squares.size(), 100u);

	int blended = 0;
	for (int y = 0; y < 200; y++)
	{
		for (int x = 0; x < 320; x++)
		{
			const size_t at = size_t(y) * 320 + x;
			const ParticleSquare *inner = nullptr;
			bool near = false;
			for (const ParticleSquare &s : squares)
			{
				if (x >= s.left + 1 && x + 1 <= s.right - 1 && y >= s.top + 1 && y <= s.bottom - 1)
					inner = &s;
				if (x >= s.left - 1 && x + 1 <= s.right + 1 && y >= s.top - 1 && y <= s.bottom + 1)
					near = true;
			}
			if (inner != nullptr)
			{
				const uint32_t c = (Col2RGB8[32][inner->color] + Col2RGB8[32][scene[at]]) | 0x01F07C1F;
				ASSERT_EQ(frame[at], RGB32k.All[c & (c >> 15)]) << x << "," << y;
				blended++;
			}
			else if (!near)
			{
				ASSERT_EQ(frame[at], scene[at]) << x << "," << y;
			}
		}
	}
	EXPECT_GT(blended, 100 * 9);
	Session->Keep(frame, "particles_320x200");
}

TEST_F(ParticleFrameTest, ParticlesTheViewCannotSeeDrawNothing)
{
	const std::vector<uint8_t> scene = SceneWithoutParticles();
	// No particle at all.
	EXPECT_EQ(Render(), scene);
	// Behind the camera, beyond the wall in the other area, under the floor
	// and off to the side.
	Spawn(WallX - 150, MidY, 41, 0xFFFFFF, 1, 24);
	Spawn(WallX + 40, MidY, 41, 0xFFFFFF, 1, 24);
	Spawn(WallX - 40, MidY, -10, 0xFFFFFF, 1, 24);
	Spawn(WallX - 40, MidY + 120, 41, 0xFFFFFF, 1, 24);
	EXPECT_EQ(Frames("hidden particles"), scene);
	EXPECT_EQ(SortedSpriteCount, 0);

	// Only the one in view is drawn.
	Spawn(WallX - 40, MidY, 41, 0xFFFFFF, 1, 24);
	EXPECT_NE(Render(), scene);
	EXPECT_EQ(SortedSpriteCount, 1);
}

TEST_F(ParticleFrameTest, AnOpacityAboveOneDrawsAsOneAndANaNOpacityDrawsNothing)
{
	const std::vector<uint8_t> scene = SceneWithoutParticles();
	struct Case
	{
		const char *what;
		double alpha;
	};
	const Case cases[] = {{"opacity 1", 1}, {"opacity 1.5", 1.5}, {"infinite opacity", HUGE_VAL}};
	std::vector<uint8_t> opaque;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		P_InitParticles();
		Spawn(WallX - 40, MidY, 41, 0xFF2000, c.alpha, 24);
		const std::vector<uint8_t> frame = Frames(c.what);
		EXPECT_EQ(SortedSpriteCount, 1);
		EXPECT_NE(frame, scene);
		if (opaque.empty())
			opaque = frame;
		EXPECT_EQ(frame, opaque);
	}
	P_InitParticles();
	Spawn(WallX - 40, MidY, 41, 0xFF2000, std::nan(""), 24);
	EXPECT_EQ(Frames("NaN opacity"), scene);
	EXPECT_EQ(SortedSpriteCount, 0);
}

TEST_F(ParticleFrameTest, AFullPoolOfTheLargestSizeIsDrawnWhole)
{
	r_maxparticles = 65535;
	P_InitParticles();
	ASSERT_EQ(NumParticles, 65535);
	const std::vector<uint8_t> scene = SceneWithoutParticles();
	// Opaque particles of two colours across the view, until the pool runs
	// out.
	int spawned = 0;
	for (int i = 0; InactiveParticles != NO_PARTICLE; i++, spawned++)
		Spawn(WallX - 10 - (i % 40), MidY + 20 - (i % 41), 26 + (i % 31), (i & 1) ? 0xFF0000 : 0x0000FF, 1, 8);
	EXPECT_EQ(spawned, 65535);
	const std::vector<uint8_t> frame = Frames("full pool");
	EXPECT_EQ(SortedSpriteCount, 65535);
	EXPECT_NE(frame, scene);
	Session->Keep(frame, "particles_full_pool");
}

} // namespace
