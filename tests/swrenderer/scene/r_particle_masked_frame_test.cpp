// A particle in front of a masked wall in whole frames: the particle drawer
// draws the masked wall behind it first, waits for the drawer threads, and
// blends its square over the wall's texels and through the wall's holes
// alike, with the same bytes at every thread setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "combat/p_particles.h"
#include "scene_frame_session.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// The masked wall's one colour; its holes are blocks of 8 x 8 texels in a
// checkerboard.
constexpr uint8_t MaskedParticleTexel = 200;

// Two areas of 256 x 256 side by side, open to each other, at full light;
// the line between them has a masked middle texture from the floor to the
// ceiling on the camera's side. The camera stands in the western area 100
// units from that line, looking east with its eye at 41.
class ParticleMaskedFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Session = std::make_unique<SceneFrameSession>(320, 200);
		Session->Begin();
		Session->Open("MaskedParticleCamera");
		SavedAspect = vid_aspect;
		vid_aspect = 3;
		R_ExecuteSetViewSize();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		Session->Load(desc);
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 255;
		std::vector<uint8_t> pixels(64 * 128);
		for (int x = 0; x < 64; x++)
			for (int y = 0; y < 128; y++)
				pixels[size_t(x) * 128 + y] = ((x / 8 + y / 8) & 1) ? MaskedParticleTexel : 0;
		const FTextureID masked = TexMan.AddTexture(new FTestTexture("PMASKED", TEXUSE_Wall, 64, 128, pixels));
		sector_t *west = Session->Room->Cell(0, 0), *east = Session->Room->Cell(1, 0);
		line_t *between = Session->Room->Between(east, west);
		ASSERT_NE(between, nullptr);
		between->sidedef[between->frontsector == west ? 0 : 1]->SetTexture(side_t::mid, masked);
		WallX = Session->Room->CenterX(0) + 128;
		MidY = Session->Room->CenterY(0);
		Session->PlaceCamera(WallX - 100, MidY, 0, 41)->renderflags |= RF_INVISIBLE;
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

	std::vector<uint8_t> Frames(const std::string &what) { return Session->ClearedFrameOnEveryThreadSetting(what); }

	std::unique_ptr<SceneFrameSession> Session;
	double WallX = 0, MidY = 0;
	int SavedAspect = 0;
	int SavedMax = 0;
	bool SavedOn = true;
};

TEST_F(ParticleMaskedFrameTest, AParticleBlendsOverTheMaskedWallBehindItAndThroughItsHoles)
{
	r_particles = false;
	const std::vector<uint8_t> scene = Frames("without particles");
	r_particles = true;
	// The masked wall shows: its texels, and the far area through its holes.
	const long wallTexels = std::count(scene.begin(), scene.end(), MaskedParticleTexel);
	EXPECT_GT(wallTexels, 320 * 200 / 4);

	// Five by five particles of 6 units across, 60 units ahead of the camera
	// and 40 in front of the masked wall, at alpha 0.5.
	const uint32_t colors[2] = {0xFF2000, 0x20FFFF};
	for (int i = 0; i < 5; i++)
		for (int j = 0; j < 5; j++)
			P_SpawnParticle(DVector3(WallX - 40, MidY + 24 - 12 * i, 41 + 24 - 12 * j), DVector3(0, 0, 0),
			    DVector3(0, 0, 0), colors[(i + j) & 1], 0.5, 1000, 24, 0, 0, 0);
	const std::vector<uint8_t> frame = Frames("particles");
	EXPECT_EQ(SortedSpriteCount, 25);

	// Each square from the pinhole: the depth is the distance ahead over the
	// focal tangent.
	const double depth = 60 * ViewTanCos, scale = centerx / depth, yscale = scale * YaspectMul;
	int overTexels = 0, throughHoles = 0;
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
	{
		const particle_t &p = Particles[i];
		const double half = p.DrawSize / 8;
		const double across = MidY - p.Position.Y, up = p.Position.Z - 41;
		const double left = centerx + (across - half) * scale, right = centerx + (across + half) * scale;
		const double top = CenterY - (up + half) * yscale, bottom = CenterY - (up - half) * yscale;
		const uint8_t color = uint8_t(p.PaletteColor >> 24);
		for (int y = int(top) + 2; y <= int(bottom) - 2; y++)
		{
			for (int x = int(left) + 2; x + 2 <= int(right); x++)
			{
				const size_t at = size_t(y) * 320 + size_t(x);
				// Over what the frame without particles shows there,
				// masked wall included.
				const uint32_t c = (Col2RGB8[32][color] + Col2RGB8[32][scene[at]]) | 0x01F07C1F;
				ASSERT_EQ(frame[at], RGB32k.All[c & (c >> 15)]) << x << "," << y;
				(scene[at] == MaskedParticleTexel ? overTexels : throughHoles)++;
			}
		}
	}
	// Both the wall's texels and its holes lie under the squares.
	EXPECT_GT(overTexels, 25 * 20);
	EXPECT_GT(throughHoles, 25 * 20);
	Session->Keep(frame, "particles_over_masked_wall");
}

TEST_F(ParticleMaskedFrameTest, AParticleBeyondTheMaskedWallShowsOnlyThroughItsHoles)
{
	r_particles = false;
	const std::vector<uint8_t> scene = Frames("without particles");
	r_particles = true;
	// One opaque particle 40 units beyond the masked wall, 24 units across,
	// straight ahead.
	P_SpawnParticle(DVector3(WallX + 40, MidY, 41), DVector3(0, 0, 0), DVector3(0, 0, 0), 0x20FFFF, 1, 1000, 96, 0,
	    0, 0);
	const std::vector<uint8_t> frame = Frames("particle beyond the wall");
	ASSERT_EQ(SortedSpriteCount, 1);
	const uint8_t color = uint8_t(Particles[ActiveParticles].PaletteColor >> 24);

	const double depth = 140 * ViewTanCos, scale = centerx / depth, yscale = scale * YaspectMul;
	const double half = 12;
	int shown = 0, covered = 0;
	for (int y = int(CenterY - half * yscale) + 2; y <= int(CenterY + half * yscale) - 2; y++)
	{
		for (int x = int(centerx - half * scale) + 2; x + 2 <= int(centerx + half * scale); x++)
		{
			const size_t at = size_t(y) * 320 + size_t(x);
			// The wall's texels stay in front of it; its holes show it.
			if (scene[at] == MaskedParticleTexel)
			{
				ASSERT_EQ(frame[at], MaskedParticleTexel) << x << "," << y;
				covered++;
			}
			else
			{
				const uint32_t c = (Col2RGB8[64][color] + Col2RGB8[0][scene[at]]) | 0x01F07C1F;
				ASSERT_EQ(frame[at], RGB32k.All[c & (c >> 15)]) << x << "," << y;
				shown++;
			}
		}
	}
	EXPECT_GT(shown, 100);
	EXPECT_GT(covered, 100);
}

} // namespace
