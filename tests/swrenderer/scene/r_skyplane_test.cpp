// Sky planes drawn into an 8-bit canvas: each pixel column shows the texel
// column of its ray's yaw on the sky cylinder plus the scroll, in column mode
// (the sky column drawers) and segment mode (the wall scan); the two-layer
// composite, line skies, and skies whose band height would never reach the
// bottom of the view.

#include "swrenderer/scene/plane_testing.h"

#include <cmath>
#include <set>

#include "core/calltrace.h"
#include "support/drawer_canvas.h"
#include "support/texture_builder.h"
#include "video/v_colormaps.h"

namespace
{

constexpr int SkyTestWidth = 320;
constexpr int SkyTestHeight = 200;

// Column c of every row holds c + 1 (never 0); or, with holes, 0 in even
// columns.
std::vector<uint8_t> SkyTestPixels(int width, int height, bool holes = false, int value = -1)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int c = 0; c < width; c++)
		for (int r = 0; r < height; r++)
			pixels[size_t(c) * height + r] =
			    value >= 0 ? uint8_t(value) : (holes && c % 2 == 0) ? 0 : uint8_t(c % 255 + 1);
	return pixels;
}

class SkyPlaneFixture : public testing::Test
{
protected:
	PlaneStateGuard Guard;
	DrawerCanvas Canvas{SkyTestWidth, SkyTestHeight, SkyTestWidth};
	std::vector<line_t> SavedLines;
	std::vector<side_t *> Sides;
	// Identity light tables, so that a pixel is its texel.
	std::vector<uint8_t> LightTables = SkyPlaneIdentityTables();
	uint8_t *SavedLightMaps = NormalLight.LightMaps;
	// The sky set-up is the fixture's own: a mode change must not redo it
	// from the textures, whatever an earlier test left the callbacks at.
	bool SavedCallbacks = FBaseCVar::m_UseCallback;

	static std::vector<uint8_t> SkyPlaneIdentityTables()
	{
		std::vector<uint8_t> tables(32 * 256);
		for (size_t i = 0; i < tables.size(); i++)
			tables[i] = uint8_t(i & 255);
		return tables;
	}

	SkyPlaneFixture()
	{
		FBaseCVar::m_UseCallback = false;
		NormalLight.LightMaps = LightTables.data();
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		skyflatnum = TexMan.AddTexture(new FTestTexture("SKYFLAT", TEXUSE_Flat, 64, 64, SkyTestPixels(64, 64)));
		sky1texture = AddSky("SKY1", 128, 128);
		sky2texture = AddSky("SKY2", 128, 128, false, 200);
		PlaneSetView(SkyTestWidth, SkyTestHeight);
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		MirrorFlags = 0;
		level.flags = 0;
		sky1cyl = 512;
		sky2cyl = 512;
		sky1pos = 0;
		sky2pos = 0;
		skytexturemid = 0;
		skyscale = 1;
		skyiscale = 1;
		skystretch = false;
		r_drawflat = false;
		ViewPos = DVector3(0, 0, 41);
		ViewAngle = DAngle(23);
		Canvas.Fill(0);
		for (const line_t &line : level.lines)
			SavedLines.push_back(line);
	}

	~SkyPlaneFixture() override
	{
		FBaseCVar::m_UseCallback = SavedCallbacks;
		NormalLight.LightMaps = SavedLightMaps;
		level.lines.Clear();
		for (const line_t &line : SavedLines)
			level.lines.Push(line);
		for (side_t *side : Sides)
			delete side;
		TexMan.DeleteAll();
	}

	static FTextureID AddSky(const char *name, int width, int height, bool holes = false, int value = -1,
	                         double yscale = 1)
	{
		auto *tex = new FTestTexture(name, TEXUSE_Wall, width, height, SkyTestPixels(width, height, holes, value));
		tex->ScaleY = yscale;
		return TexMan.AddTexture(tex);
	}

	// The whole view above the horizon (or the whole view).
	visplane_s *SkyPlane(int sky = 0, int bottomRow = -1)
	{
		secplane_t ceiling = PlaneAt(128, true);
		visplane_s *pl = R_FindPlane(ceiling, skyflatnum, 160, 1, false, {}, sky, nullptr);
		pl = R_CheckPlane(pl, 0, viewwidth);
		for (int x = 0; x < viewwidth; x++)
		{
			pl->top[x] = 0;
			pl->bottom[x] = uint16_t(bottomRow < 0 ? centery : bottomRow);
		}
		return pl;
	}

	// The texel column the ray of screen column x meets on a cylinder of
	// cyl columns scrolled by pos (16.16).
	static double OracleColumn(int x, int cyl, double pos, bool flipped = false, double extraDegrees = 0)
	{
		const double yaw = ViewAngle.Degrees + extraDegrees +
		                   std::atan((CenterX - x - 0.5) / FocalLengthX) * (180 / M_PI);
		const double turn = (flipped ? -yaw : yaw) / 360;
		return turn * cyl + pos / 65536;
	}

	// The column each pixel column shows near the horizon matches the
	// oracle within one texel (modulo the texture width).
	void CheckColumns(const char *what, int width, int cyl, double pos, bool flipped = false, double extra = 0)
	{
		int wrong = 0;
		for (int x = 0; x < viewwidth; x++)
		{
			const int y = centery - 2;
			const int shown = Canvas.At(x, y) - 1;
			const double expected = OracleColumn(x, cyl, pos, flipped, extra);
			const int want = ((int(std::floor(expected)) % width) + width) % width;
			int d = std::abs(shown - want) % width;
			d = std::min(d, width - d);
			if (d > 1 && wrong++ < 5)
				ADD_FAILURE() << what << " column " << x << " shows " << shown << " expected " << expected;
		}
		EXPECT_EQ(wrong, 0) << what;
	}

	line_t &AddLineSky(FTextureID top, double xoffset, int arg2)
	{
		auto *side = new side_t;
		side->SetTexture(side_t::top, top);
		side->SetTextureXOffset(side_t::top, xoffset);
		Sides.push_back(side);
		line_t line;
		line.sidedef[0] = side;
		line.args[2] = arg2;
		level.lines.Push(line);
		return level.lines.Last();
	}
};

TEST_F(SkyPlaneFixture, EachColumnShowsItsYawOnTheCylinder)
{
	struct Case
	{
		const char *name;
		int mode;
		double scroll;
	};
	const Case cases[] = {
	    {"column mode", 2, 0},
	    {"column mode scrolled", 2, 40.5 * 65536},
	    {"segment mode", 1, 0},
	    {"segment mode scrolled", 1, 40.5 * 65536},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		Canvas.Fill(0);
		r_skymode = c.mode;
		sky1pos = c.scroll;
		R_DrawSkyPlane(SkyPlane());
		Canvas.SavePng(c.name);
		CheckColumns(c.name, 128, 512, c.scroll);
		EXPECT_EQ(fixedcolormap, nullptr) << c.name;
	}
}

TEST_F(SkyPlaneFixture, SegmentModeScansWithTheSkyScaleAndMirroredColumns)
{
	r_skymode = 1;
	skyiscale = 0.75f;
	for (int mirror : {0, 1})
	{
		R_ClearPlanes(true);
		MirrorFlags = int16_t(mirror);
		R_DrawSkyPlane(SkyPlane());
		for (int x : {0, 1, 159, 319})
		{
			EXPECT_EQ(swall[x], 0.75f) << x;
			EXPECT_EQ(lwall[x], (mirror ? SkyTestWidth - x : x) << 16) << x;
		}
		EXPECT_EQ(rw_offset, 0);
		EXPECT_EQ(rw_pic, TexMan(sky1texture));
	}
}

TEST_F(SkyPlaneFixture, ForcedNoStretchDrawsSegmentsInColumnMode)
{
	r_skymode = 2;
	level.flags = LEVEL_FORCENOSKYSTRETCH;
	sky1pos = 3 * 65536;
	R_DrawSkyPlane(SkyPlane());
	CheckColumns("forced segments", 128, 512, sky1pos);
}

TEST_F(SkyPlaneFixture, ColumnModeDrawsEveryCoveredPixelAndNothingElse)
{
	r_skymode = 2;
	visplane_s *pl = SkyPlane();
	// Ragged outlines so that single columns, groups and partial groups all
	// occur; the plane starts and ends off the four-column grid.
	pl->left = 3;
	pl->right = 317;
	for (int x = 0; x < SkyTestWidth; x++)
	{
		pl->top[x] = uint16_t((x * 7) % 23);
		pl->bottom[x] = uint16_t(60 + (x * 5) % 31);
		if (x % 37 == 0)
			pl->top[x] = VISPLANE_UNUSED;
	}
	R_DrawSkyPlane(pl);
	for (int x = 0; x < SkyTestWidth; x++)
	{
		for (int y = 0; y < SkyTestHeight; y++)
		{
			const bool inside = x >= pl->left && x < pl->right && y >= pl->top[x] && y < pl->bottom[x];
			ASSERT_EQ(Canvas.At(x, y) != 0, inside) << x << "," << y;
		}
	}
}

TEST_F(SkyPlaneFixture, DoubleSkyShowsTheBackWhereTheFrontIsZero)
{
	sky1texture = AddSky("HOLES", 128, 128, true);
	sky2texture = AddSky("BACK", 128, 128, false, 200);
	level.flags = LEVEL_DOUBLESKY;
	for (int mode : {2, 1})
	{
		R_ClearPlanes(true);
		Canvas.Fill(0);
		r_skymode = mode;
		R_DrawSkyPlane(SkyPlane());
		int back = 0, front = 0;
		for (int x = 0; x < viewwidth; x++)
		{
			const uint8_t p = Canvas.At(x, centery - 2);
			ASSERT_NE(p, 0) << mode;
			(p == 200 ? back : front)++;
		}
		EXPECT_GT(back, 50) << mode;
		EXPECT_GT(front, 50) << mode;
	}
}

TEST_F(SkyPlaneFixture, TheSecondSkySelectorDrawsTheSecondSkyAlone)
{
	sky2texture = AddSky("SECOND", 64, 64, false, 77);
	r_skymode = 2;
	R_DrawSkyPlane(SkyPlane(0x40000000));
	EXPECT_EQ(Canvas.At(100, centery - 2), 77);
}

TEST_F(SkyPlaneFixture, ASwappedSkyDrawsTheSecondUnlessDoubled)
{
	sky2texture = AddSky("SECOND", 64, 64, false, 77);
	level.flags = LEVEL_LIGHTNINGFLASH;
	r_skymode = 2;
	R_DrawSkyPlane(SkyPlane());
	EXPECT_EQ(Canvas.At(100, centery - 2), 77);
}

TEST_F(SkyPlaneFixture, LineSkiesAreMirroredUnlessTheThirdArgumentIsSet)
{
	const FTextureID linesky = AddSky("LINESKY", 128, 128);
	r_skymode = 2;
	for (int arg : {0, 1})
	{
		R_ClearPlanes(true);
		Canvas.Fill(0);
		level.lines.Clear();
		AddLineSky(linesky, 32, arg);
		R_DrawSkyPlane(SkyPlane(0x40000000 | 1));
		// The line sky's own cylinder: max(1024 x scale, width); the offset
		// turns the view by 32 / 65536 of a turn... in texels: 32 x 65536
		// binary-angle units.
		const double extra = 32.0 * 65536 * 360 / 4294967296.0;
		if (arg != 0)
			CheckColumns("line sky", 128, 1024, 0, false, extra);
		else
			CheckColumns("mirrored line sky", 128, 1024, 0, true, extra);
	}
}

TEST_F(SkyPlaneFixture, AMissingLineSkyFallsBackToTheFirstSky)
{
	r_skymode = 2;
	AddLineSky(FTextureID(0), 0, 1);
	const int lineNumber = int(level.lines.Size());
	R_DrawSkyPlane(SkyPlane(0x40000000 | lineNumber));
	CheckColumns("null texture", 128, 512, 0);
	// A line number beyond the level: the first sky too.
	Canvas.Fill(0);
	R_DrawSkyPlane(SkyPlane(0x40000000 | 60000));
	CheckColumns("no such line", 128, 512, 0);
}

// A sky 200 texels high is tiled in segment mode; a tiny or a huge y scale
// would make a band of no rows (or a negative one) and never finish.
TEST_F(SkyPlaneFixture, TiledSkiesOfAnyScaleFinishAndCoverEveryColumn)
{
	r_skymode = 1;
	for (double yscale : {1.0, 0.001, 1000.0, 1e-300})
	{
		R_ClearPlanes(true);
		Canvas.Fill(0);
		sky1texture = AddSky("TALL", 128, 200, false, -1, yscale);
		visplane_s *pl = SkyPlane(0, SkyTestHeight);
		R_DrawSkyPlane(pl);
		for (int x = 0; x < SkyTestWidth; x++)
			for (int y = 0; y < SkyTestHeight; y++)
				ASSERT_NE(Canvas.At(x, y), 0) << "scale " << yscale << " at " << x << "," << y;
	}
}

// Two layers 1,024 texels high in segment mode: the composite holds the
// whole front column, so the lower half shows the back layer through the
// front's holes too.
TEST_F(SkyPlaneFixture, TallDoubleSkiesCompositeTheirWholeHeight)
{
	auto *front = new FTestTexture("TALLFRONT", TEXUSE_Wall, 16, 1024, std::vector<uint8_t>(16 * 1024, 0));
	for (int c = 0; c < 16; c++)
		for (int r = 0; r < 512; r++)
			front->Pixels[size_t(c) * 1024 + r] = 9;
	sky1texture = TexMan.AddTexture(front);
	sky2texture = AddSky("TALLBACK", 16, 1024, false, 200);
	level.flags = LEVEL_DOUBLESKY;
	r_skymode = 1;
	R_DrawSkyPlane(SkyPlane());
	const uint8_t *column = R_LayeredSkyColumn(front, 100);
	EXPECT_EQ(column[0], 9);
	EXPECT_EQ(column[511], 9);
	EXPECT_EQ(column[512], 200);
	EXPECT_EQ(column[1023], 200);
}

TEST_F(SkyPlaneFixture, TheCompositeCacheReusesItsFourSlotsInTurn)
{
	sky1texture = AddSky("HOLES", 128, 128, true);
	sky2texture = AddSky("BACK", 128, 128, false, 200);
	level.flags = LEVEL_DOUBLESKY;
	r_skymode = 1;
	R_DrawSkyPlane(SkyPlane());
	FTexture *front = TexMan(sky1texture);
	// Columns 1 screen column apart map to texel columns a few apart.
	std::vector<const uint8_t *> buffers;
	std::vector<int> xs;
	int lastTexel = -1;
	for (int x = 0; x < viewwidth && xs.size() < 5; x++)
	{
		const int texel = int((uint64_t((uint32_t(ViewAngle.BAMs()) + xtoviewangle[x])) * 512) >> 32);
		if (texel != lastTexel)
		{
			xs.push_back(x);
			lastTexel = texel;
		}
	}
	ASSERT_EQ(xs.size(), 5u);
	for (int x : xs)
		buffers.push_back(R_LayeredSkyColumn(front, x));
	EXPECT_EQ(buffers[4], buffers[0]);
	std::set<const uint8_t *> distinct(buffers.begin(), buffers.begin() + 4);
	EXPECT_EQ(distinct.size(), 4u);
	// The newest key is still cached.
	EXPECT_EQ(R_LayeredSkyColumn(front, xs[4]), buffers[4]);
}

TEST_F(SkyPlaneFixture, ZeroSizeSkiesDrawNothing)
{
	sky1texture = TexMan.AddTexture(new FTestTexture("EMPTYSKY", TEXUSE_Wall, 0, 0));
	for (int mode : {1, 2})
	{
		r_skymode = mode;
		R_DrawSkyPlane(SkyPlane());
	}
	for (int x = 0; x < SkyTestWidth; x++)
		ASSERT_EQ(Canvas.At(x, 10), 0);
}

} // namespace
