// Particles: projection of a pool record into a screen square with its
// culls, clips, planes and light, and the drawer that blends the square
// into the canvas after the drawer queue has landed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "combat/p_particles.h"
#include "gameflow/d_dmflags.h"
#include "playsim/playsim_testing.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_particle.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

namespace
{

// The view looks east from (-280, -100, 41) across a grid level (floor 0,
// ceiling 128) with a focal tangent of 1: depth is the distance east,
// screen x grows south, 320 x 200 with the centre at (160, 100).
class ParticleProjectionTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Load();
		ViewPos = DVector3(-280, -100, 41);
		ViewSin = 0;
		ViewCos = 1;
		ViewTanSin = 0;
		ViewTanCos = 1;
		CenterX = 160;
		CenterY = 100;
		centerx = 160;
		YaspectMul = 1;
		WindowLeft = 0;
		WindowRight = 320;
		MirrorFlags = 0;
		CurrentPortal = nullptr;
		CurrentPortalUniq = 3;
		r_SpriteVisibility = 0;
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		i_compatflags2 = 0;
		for (int x = 0; x < 320; x++)
		{
			ceilingclip[x] = 0;
			floorclip[x] = 200;
		}
		Light.LightMaps = Maps.data();
		FullNormalLight.LightMaps = FullMaps.data();
		Room = Grid->Cell(0, 0);
		Room->ColorMap = &Light;
		R_DeinitSprites();
		R_ClearSprites();
	}

	void TearDown() override
	{
		R_DeinitSprites();
		ViewPos = Pos;
		ViewSin = Sin;
		ViewCos = Cos;
		ViewTanSin = TanSin;
		ViewTanCos = TanCos;
		CenterX = SavedCenterX;
		CenterY = SavedCenterY;
		centerx = SavedCenterx;
		YaspectMul = Yaspect;
		WindowLeft = Left;
		WindowRight = Right;
		MirrorFlags = Mirror;
		CurrentPortal = SavedPortal;
		CurrentPortalUniq = SavedUniq;
		r_SpriteVisibility = Visibility;
		fixedcolormap = Fixed;
		fixedlightlev = FixedLev;
		i_compatflags2 = Compat2;
		skyflatnum = Sky;
		FullNormalLight.LightMaps = FullLightMaps;
		GridLevelTest::TearDown();
	}

	// A particle in the room: opaque, 8 units across, palette colour 77.
	particle_t Particle(double x, double y, double z, float opacity = 1, double size = 8)
	{
		particle_t p;
		p.Position = DVector3(x, y, z);
		p.DrawSize = size;
		p.Opacity = opacity;
		p.PaletteColor = 77u << 24 | 0x123456;
		return p;
	}

	// The one record projected for the particle, or null.
	vissprite_t *Project(particle_t p, int shade = 0, int fakeside = 0, sector_t *sector = nullptr)
	{
		R_ClearSprites();
		R_ProjectParticle(&p, sector != nullptr ? sector : Room, shade, fakeside);
		return vissprite_p - firstvissprite == 1 ? *firstvissprite : nullptr;
	}

	sector_t *Room = nullptr;
	std::vector<uint8_t> Maps = std::vector<uint8_t>(256 * 32);
	std::vector<uint8_t> FullMaps = std::vector<uint8_t>(256 * 32);
	FDynamicColormap Light;

	DVector3 Pos = ViewPos;
	double Sin = ViewSin, Cos = ViewCos, TanSin = ViewTanSin, TanCos = ViewTanCos;
	double SavedCenterX = CenterX, SavedCenterY = CenterY, Yaspect = YaspectMul;
	int SavedCenterx = centerx;
	int Left = WindowLeft, Right = WindowRight;
	int16_t Mirror = MirrorFlags;
	PortalDrawseg *SavedPortal = CurrentPortal;
	int SavedUniq = CurrentPortalUniq;
	double Visibility = r_SpriteVisibility;
	uint8_t *Fixed = fixedcolormap;
	int FixedLev = fixedlightlev;
	int Compat2 = i_compatflags2;
	FTextureID Sky = skyflatnum;
	uint8_t *FullLightMaps = FullNormalLight.LightMaps;
};

TEST_F(ParticleProjectionTest, AParticleAheadBecomesASquareOfItsSizeAtItsDepth)
{
	vissprite_t *vis = Project(Particle(-180, -100, 41, 0.5f));
	ASSERT_NE(vis, nullptr);
	// 100 deep: 1.6 columns per unit, a half size of 1 unit either way.
	EXPECT_EQ(vis->x1, 158);
	EXPECT_EQ(vis->x2, 162);
	EXPECT_EQ(vis->topRow, 98);
	EXPECT_EQ(vis->bottomRow, 102);
	EXPECT_EQ(vis->depth, 100.f);
	EXPECT_FLOAT_EQ(vis->invDepth, 0.01f);
	EXPECT_FLOAT_EQ(vis->yScale, 1.6f);
	EXPECT_NEAR(vis->xScale, 1.6 * 65536, 1);
	EXPECT_EQ(vis->startFrac, 77);
	// 127.5 to the nearest even.
	EXPECT_EQ(vis->renderFlags, 128);
	EXPECT_EQ(vis->picture, nullptr);
	EXPECT_FALSE(vis->isVoxel);
	EXPECT_EQ(vis->translation, 0u);
	EXPECT_EQ(vis->floorClip, 0.);
	EXPECT_EQ(vis->portalUniq, 3);
	EXPECT_EQ(vis->heightSector, nullptr);
	EXPECT_EQ(vis->worldPos[0], -180.f);

	// Off to the south and lower down: right of and below the centre.
	vis = Project(Particle(-180, -110, 31, 1, 16));
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->x1, 160 + 16 - 3);
	EXPECT_EQ(vis->x2, 160 + 16 + 3);
	EXPECT_EQ(vis->topRow, 100 + 16 - 3);
	EXPECT_EQ(vis->bottomRow, 100 + 16 + 3);
	EXPECT_EQ(vis->renderFlags, 255);

	// The window cuts the columns.
	WindowRight = 160;
	vis = Project(Particle(-180, -100, 41));
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->x1, 158);
	EXPECT_EQ(vis->x2, 160);
}

TEST_F(ParticleProjectionTest, NothingIsMadeForParticlesTheViewCannotSee)
{
	struct Case
	{
		const char *what;
		double x, y, z, size;
	} cases[] = {
	    {"behind the view", -380, -100, 41, 8},
	    {"in the eye", -280, -100, 41, 8},
	    {"nearer than 1/128", -280 + 1 / 256., -100, 41, 8},
	    {"beside the view cone", -180, -210, 41, 8},
	    {"on the cone's edge", -180, -200, 41, 8},
	    {"too small for a column", -180, -100, 41, 0.1},
	    {"no size", -180, -100, 41, 0},
	    {"below the floor", -180, -100, -0.5, 8},
	    {"at the ceiling", 0, -100, 128, 8},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Project(Particle(c.x, c.y, c.z, 1, c.size)), nullptr) << c.what;

	// At the floor and just under the ceiling: seen.
	EXPECT_NE(Project(Particle(-180, -100, 0)), nullptr);
	EXPECT_NE(Project(Particle(0, -100, 127.5)), nullptr);
}

TEST_F(ParticleProjectionTest, SizesAndPositionsThatAreNotNumbersOrHugeStayOnTheScreen)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	struct Case
	{
		const char *what;
		double x, y, z, size;
	} none[] = {
	    {"size not a number", -180, -100, 41, nan},
	    {"position not a number", nan, -100, 41, 8},
	    {"height not a number", -180, -100, nan, 8},
	    {"infinitely far", inf, -100, 41, 8},
	    {"negative size", -180, -100, 41, -8},
	};
	for (const Case &c : none)
		EXPECT_EQ(Project(Particle(c.x, c.y, c.z, 1, c.size)), nullptr) << c.what;

	// A size beyond any screen covers the window and the clip rows.
	for (double size : {1e300, inf})
	{
		vissprite_t *vis = Project(Particle(-180, -100, 41, 1, size));
		ASSERT_NE(vis, nullptr) << size;
		EXPECT_EQ(vis->x1, 0) << size;
		EXPECT_EQ(vis->x2, 320) << size;
		EXPECT_EQ(vis->topRow, 0) << size;
		EXPECT_EQ(vis->bottomRow, 199) << size;
	}
}

TEST_F(ParticleProjectionTest, TheWallClipsAtTheTwoEdgeColumnsOnly)
{
	// A square of columns 152 .. 167 and rows 92 .. 108 (40 deep, 4 units
	// wide): clip values between the edges do not cut it.
	const particle_t p = Particle(-240, -100, 41, 1, 16);
	vissprite_t *vis = Project(p);
	ASSERT_NE(vis, nullptr);
	ASSERT_EQ(vis->x1, 152);
	ASSERT_EQ(vis->x2, 168);
	for (int x = 153; x < 167; x++)
	{
		ceilingclip[x] = 120;
		floorclip[x] = 80;
	}
	vis = Project(p);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->topRow, 92);
	EXPECT_EQ(vis->bottomRow, 108);

	ceilingclip[152] = 95;
	floorclip[167] = 105;
	vis = Project(p);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->topRow, 95);
	EXPECT_EQ(vis->bottomRow, 104);
	ceilingclip[167] = 99;
	floorclip[152] = 102;
	vis = Project(p);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->topRow, 99);
	EXPECT_EQ(vis->bottomRow, 101);

	// Wholly behind a wall's edge: nothing.
	floorclip[152] = 60;
	EXPECT_EQ(Project(p), nullptr);
}

TEST_F(ParticleProjectionTest, UnderASkyCeilingAParticleRisesAboveThePlane)
{
	// 280 deep, 4/7 of a row per unit.
	const particle_t high = Particle(0, -100, 140);
	EXPECT_EQ(Project(high), nullptr);
	skyflatnum = FTextureID(12345);
	Room->SetTexture(sector_t::ceiling, skyflatnum);
	vissprite_t *vis = Project(high);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->topRow, int(std::nearbyint(100 - (140 - 41 + 1) * 160 / 280.)));
	EXPECT_EQ(vis->bottomRow, int(std::nearbyint(100 - (140 - 41 - 1) * 160 / 280.)));
	// The sky is only the ceiling's: below the floor is still hidden.
	EXPECT_EQ(Project(Particle(-180, -100, -1)), nullptr);
}

TEST_F(ParticleProjectionTest, AHeightSectorsPlanesBoundTheParticleOnTheViewsSide)
{
	// Fake floor at 40 and fake ceiling at 80, with their own light.
	sector_t *control = Grid->Cell(2, 1);
	control->floorplane.set(0, 0, 1, -40);
	control->ceilingplane.set(0, 0, -1, 80);
	FDynamicColormap controlLight;
	std::vector<uint8_t> controlMaps(256 * 32, 5);
	controlLight.LightMaps = controlMaps.data();
	control->ColorMap = &controlLight;
	Room->heightsec = control;
	ASSERT_EQ(Room->GetHeightSec(), control);

	struct Case
	{
		int fakeside;
		double z;
		bool seen;
		bool controlLight;
	} cases[] = {
	    // Between the fake planes.
	    {0, 60, true, false},
	    {0, 30, false, false},
	    {0, 80, false, false},
	    // Seen from above the fake ceiling: from it up to the real ceiling.
	    {2, 100, true, true},
	    {2, 70, false, true},
	    // Seen from below the fake floor: from the real floor up to it.
	    {1, 20, true, true},
	    {1, 50, false, true},
	};
	for (const Case &c : cases)
	{
		vissprite_t *vis = Project(Particle(-180, -100, c.z), 0, c.fakeside);
		ASSERT_EQ(vis != nullptr, c.seen) << c.fakeside << " " << c.z;
		if (vis == nullptr)
			continue;
		EXPECT_EQ(vis->heightSector, control);
		EXPECT_EQ(vis->fakeSide, c.fakeside);
		EXPECT_EQ(vis->colormap[77], c.controlLight ? 5 : Maps[77]);
	}
}

TEST_F(ParticleProjectionTest, AMirroredSceneShowsTheParticleMirroredAtTheSameSize)
{
	const particle_t p = Particle(-180, -120, 41, 1, 16);
	vissprite_t *plain = Project(p);
	ASSERT_NE(plain, nullptr);
	const int x1 = plain->x1, x2 = plain->x2, y1 = plain->topRow, y2 = plain->bottomRow;
	MirrorFlags = RF_XFLIP;
	vissprite_t *mirrored = Project(p);
	ASSERT_NE(mirrored, nullptr);
	EXPECT_EQ(mirrored->x2 - mirrored->x1, x2 - x1);
	EXPECT_EQ(mirrored->x1, 320 - x2);
	EXPECT_EQ(mirrored->x2, 320 - x1);
	EXPECT_EQ(mirrored->topRow, y1);
	EXPECT_EQ(mirrored->bottomRow, y2);
	EXPECT_TRUE(mirrored->inMirror);
}

TEST_F(ParticleProjectionTest, ParticlesBehindThePortalsDestinationLineAreCulled)
{
	// The destination line runs north along x = -200.
	vertex_t a, b;
	a.x = -200;
	a.y = -300;
	b.x = -200;
	b.y = 100;
	line_t line;
	line.v1 = &a;
	line.v2 = &b;
	line.dx = 0;
	line.dy = 400;
	PortalDrawseg portal;
	portal.destLine = &line;
	CurrentPortal = &portal;
	for (int compat : {0, int(COMPATF2_POINTONLINE)})
	{
		i_compatflags2 = compat;
		// East of a line running north is its front, west lies behind it.
		EXPECT_NE(Project(Particle(-180, -100, 41)), nullptr) << compat;
		EXPECT_EQ(Project(Particle(-220, -100, 41)), nullptr) << compat;
	}
}

TEST_F(ParticleProjectionTest, OpacityIsKeptWithinTheBlendTables)
{
	struct Case
	{
		float opacity;
		int alpha; // -1: no record
	} cases[] = {
	    {0, 0},
	    {0.25f, 64},
	    {1, 255},
	    {1.5f, 255},
	    {1e30f, 255},
	    {-0.5f, 0},
	    {std::numeric_limits<float>::quiet_NaN(), -1},
	    {std::numeric_limits<float>::infinity(), 255},
	};
	for (const Case &c : cases)
	{
		vissprite_t *vis = Project(Particle(-180, -100, 41, c.opacity));
		if (c.alpha < 0)
		{
			EXPECT_EQ(vis, nullptr) << c.opacity;
			continue;
		}
		ASSERT_NE(vis, nullptr) << c.opacity;
		EXPECT_EQ(vis->renderFlags, c.alpha) << c.opacity;
	}
}

TEST_F(ParticleProjectionTest, TheLightTableFollowsFixedLightBrightnessAndDistance)
{
	const int shade = 20 << 16;
	// Distance 100 with visibility 400: 400 x 0.5 / 100 = 2 levels darker.
	r_SpriteVisibility = 400;
	vissprite_t *vis = Project(Particle(-180, -100, 41), shade);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormapNum, 18);
	EXPECT_EQ(vis->colormap, Maps.data() + 256 * 18);

	// Far beyond the limit of 24 levels, and a shade brighter than the
	// table: clamped to 0 and 31.
	r_SpriteVisibility = 1e9;
	vis = Project(Particle(-180, -100, 41), 40 << 16);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormapNum, 16);
	vis = Project(Particle(-180, -100, 41), -(5 << 16));
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormapNum, 0);
	r_SpriteVisibility = 0;
	vis = Project(Particle(-180, -100, 41), 50 << 16);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormapNum, 31);

	particle_t bright = Particle(-180, -100, 41);
	bright.FullBright = 1;
	vis = Project(bright, shade);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormap, FullMaps.data());
	EXPECT_EQ(vis->colormapNum, 0);

	uint8_t fixedTable[256] = {};
	fixedcolormap = fixedTable;
	vis = Project(Particle(-180, -100, 41), shade);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormap, fixedTable);
	fixedlightlev = 256 * 7;
	vis = Project(Particle(-180, -100, 41), shade);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->colormap, Maps.data() + 256 * 7);
}

// The drawer on a 48 x 32 canvas of the formula palette; the record's light
// table is the identity.
class ParticleDrawerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		for (int i = 0; i < 256; i++)
			Identity[i] = uint8_t(i);
		viewheight = 32;
		CurrentPortalUniq = 0;
		CurrentPortalInSkybox = false;
		PortalClipSegs.Clear();
		FirstInterestingDrawseg = InterestingDrawsegs.Size();
	}

	void TearDown() override
	{
		while (DrawerCommandQueue::Instance()->PassDepth() > 0)
			DrawerCommandQueue::End();
		viewheight = SavedHeight;
		CurrentPortalUniq = SavedUniq;
	}

	vissprite_t Record(int x1, int x2, int y1, int y2, int color, int alpha)
	{
		vissprite_t vis;
		vis.x1 = int16_t(x1);
		vis.x2 = int16_t(x2);
		vis.topRow = y1;
		vis.bottomRow = y2;
		vis.startFrac = color;
		vis.renderFlags = int16_t(alpha);
		vis.colormap = Identity;
		vis.picture = nullptr;
		vis.voxel = nullptr;
		vis.isVoxel = false;
		vis.sector = nullptr;
		vis.portalUniq = 0;
		vis.invDepth = 0.01f;
		return vis;
	}

	uint8_t Identity[256];
	int SavedHeight = viewheight;
	int SavedUniq = CurrentPortalUniq;
};

// The palette colour a blend of the two colours at 64ths gives.
uint8_t ParticleBlendOf(uint8_t color, uint8_t under, int alpha)
{
	const int level = (alpha + 1) >> 2;
	const PalEntry fg = DrawerCanvas::FormulaColor(color), bg = DrawerCanvas::FormulaColor(under);
	const auto mix = [level](int a, int b) { return (a * level + b * (64 - level)) / 64; };
	return DrawerCanvas::FormulaIndex(mix(fg.r, bg.r), mix(fg.g, bg.g), mix(fg.b, bg.b));
}

TEST_F(ParticleDrawerTest, TheSquareIsBlendedIntoItsRowsAndColumnsOnly)
{
	DrawerCanvas canvas(48, 32, 48);
	for (int y = 0; y < 32; y++)
		for (int x = 0; x < 48; x++)
			canvas.At(x, y) = uint8_t((x * 7 + y * 3) & 0xff);
	const std::vector<uint8_t> before(canvas.Pixels(), canvas.Pixels() + 48 * 32);
	// Red over the background, at a half, at full and at an alpha beyond
	// the tables.
	const uint8_t red = DrawerCanvas::FormulaIndex(255, 0, 0);
	struct Case
	{
		int alpha;
	} cases[] = {{128}, {255}, {0}, {64}};
	for (const Case &c : cases)
	{
		std::copy(before.begin(), before.end(), canvas.Pixels());
		vissprite_t vis = Record(10, 16, 4, 9, red, c.alpha);
		R_DrawParticle_C(&vis);
		for (int y = 0; y < 32; y++)
		{
			for (int x = 0; x < 48; x++)
			{
				const uint8_t under = before[size_t(y) * 48 + x];
				if (x >= 10 && x < 16 && y >= 4 && y <= 9)
				{
					const uint8_t expected = ParticleBlendOf(red, under, c.alpha);
					const PalEntry got = DrawerCanvas::FormulaColor(canvas.At(x, y));
					const PalEntry want = DrawerCanvas::FormulaColor(expected);
					// The 5-bit blend may land one palette step off the exact mix.
					EXPECT_NEAR(got.r, want.r, 37) << c.alpha << " " << x << "," << y;
					EXPECT_NEAR(got.g, want.g, 37) << c.alpha << " " << x << "," << y;
					EXPECT_NEAR(got.b, want.b, 86) << c.alpha << " " << x << "," << y;
					if (c.alpha == 255)
					{
						EXPECT_EQ(canvas.At(x, y), red) << x << "," << y;
					}
				}
				else
				{
					ASSERT_EQ(canvas.At(x, y), under) << c.alpha << " " << x << "," << y;
				}
			}
		}
	}
}

TEST_F(ParticleDrawerTest, EmptyAndClippedRecordsStayInsideTheView)
{
	DrawerCanvas canvas(48, 32, 48);
	canvas.Fill(9);
	const uint8_t white = DrawerCanvas::FormulaIndex(255, 255, 255);
	// Columns meeting, rows reversed: nothing.
	vissprite_t none = Record(10, 10, 4, 9, white, 255);
	R_DrawParticle_C(&none);
	vissprite_t reversed = Record(10, 12, 9, 4, white, 255);
	R_DrawParticle_C(&reversed);
	for (int i = 0; i < 48 * 32; i++)
		ASSERT_EQ(canvas.Pixels()[i], 9) << i;
	// Rows past the view's bottom are not written (the sanitizer sees any
	// write past the canvas); the rows within are.
	vissprite_t low = Record(0, 2, 30, 40, white, 255);
	R_DrawParticle_C(&low);
	const uint8_t drawn = canvas.At(0, 30);
	EXPECT_NE(drawn, 9);
	EXPECT_EQ(canvas.At(1, 31), drawn);
	EXPECT_EQ(canvas.At(0, 29), 9);
	EXPECT_EQ(canvas.At(2, 31), 9);
}

// A portal's clip: a particle on the far side of the portal line the view
// came through is not drawn in the columns that line covers, in the same
// portal only; at a skybox's root no line clips.
TEST_F(ParticleDrawerTest, ColumnsBehindThePortalLineAreNotDrawn)
{
	// The line runs along +y at x = 0 over columns 12 and 13; points with
	// x < 0 lie behind it.
	vertex_t v1{0, 0}, v2{0, 100};
	line_t line{};
	line.v1 = &v1;
	line.v2 = &v2;
	line.dx = 0;
	line.dy = 100;
	seg_t seg{};
	seg.linedef = &line;
	drawseg_t clip{};
	clip.curline = &seg;
	clip.x1 = 12;
	clip.x2 = 14;
	clip.portalUniq = 5;
	sector_t sector{};
	const uint8_t white = DrawerCanvas::FormulaIndex(255, 255, 255);
	struct Case
	{
		const char *what;
		double x;
		int uniq;
		bool skybox;
		bool clipped;
	};
	const Case cases[] = {
	    {"behind the line", -5, 5, false, true},
	    {"in front of the line", 5, 5, false, false},
	    {"behind the line of another portal", -5, 6, false, false},
	    {"behind the line at a skybox's root", -5, 5, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DrawerCanvas canvas(48, 32, 48);
		canvas.Fill(9);
		PortalClipSegs.Clear();
		PortalClipSegs.Push(&clip);
		CurrentPortalUniq = c.uniq;
		CurrentPortalInSkybox = c.skybox;
		vissprite_t vis = Record(10, 16, 4, 9, white, 255);
		vis.sector = &sector;
		vis.portalUniq = c.uniq;
		vis.worldPos[0] = float(c.x);
		vis.worldPos[1] = 50;
		vis.worldPos[2] = 0;
		R_DrawParticle_C(&vis);
		// The first column is never behind the line.
		const uint8_t drawn = canvas.At(10, 4);
		ASSERT_NE(drawn, 9);
		for (int x = 10; x < 16; x++)
		{
			const bool hidden = c.clipped && x >= 12 && x < 14;
			for (int y = 4; y <= 9; y++)
				ASSERT_EQ(canvas.At(x, y), hidden ? 9 : drawn) << x << "," << y;
		}
	}
	PortalClipSegs.Clear();
	CurrentPortalInSkybox = false;
}

} // namespace
