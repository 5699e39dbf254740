// Wall decals drawn with their walls: where their texels land (checked
// against the geometry, a ray per column and a height per row), the wall
// part that clips them, mirroring, light, and the decals that must draw
// nothing.

#include "r_segs_testing.h"

#include <cmath>
#include <zlib.h>

#include <cstdio>
#include <functional>

#include "combat/a_decals.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_decal.h"
#include "swrenderer/scene/r_things.h"
#include "video/r_renderstyle.h"

namespace
{

// Decal texels: bit 7 set, the column in the low five bits and the band of
// eight rows in bits 5 and 6; never 0, which is a hole.
uint8_t DecalTestTexel(int column, int row)
{
	return uint8_t(0x80 | (column & 31) | (((row / 8) & 3) << 5));
}

std::vector<uint8_t> DecalTestPixels(int width, int height)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int x = 0; x < width; x++)
		for (int y = 0; y < height; y++)
			pixels[size_t(x) * height + y] = DecalTestTexel(x, y);
	return pixels;
}

// The walls of these tests lie across the view at x = 128 from y = 128 to
// y = -128; one screen column or row is 0.8 units there.
constexpr double DecalTestWallX = 128;

// Where the ray through the centre of a screen column meets the wall.
double DecalTestHitY(int x)
{
	return -(x + 0.5 - CenterX) / CenterX * DecalTestWallX;
}

// The height the centre of a screen row shows on the wall.
double DecalTestHitZ(int y)
{
	return ViewPos.Z - (y + 0.5 - CenterY) * DecalTestWallX / InvZtoScale;
}

class DecalDrawTest : public testing::Test
{
protected:
	SegsSceneState Scene;
	SegsWorld World;
	bool IgnoreSectorColor = r_fullbrightignoresectorcolor;
	double TextureMid = swrenderer::drawerargs::dc_texturemid;
	std::vector<DBaseDecal *> Made;
	DBaseDecal *Tail = nullptr;

	~DecalDrawTest() override
	{
		for (auto it = Made.rbegin(); it != Made.rend(); ++it)
			(*it)->Destroy();
		r_fullbrightignoresectorcolor = IgnoreSectorColor;
		swrenderer::drawerargs::dc_texturemid = TextureMid;
	}

	FTextureID AddSolid(const char *name, int width, int height, uint8_t value)
	{
		return TexMan.AddTexture(
		    new FTestTexture(name, TEXUSE_Wall, width, height, std::vector<uint8_t>(size_t(width) * height, value)));
	}
	FTextureID AddDecalPicture(const char *name, int width, int height)
	{
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Decal, width, height, DecalTestPixels(width, height)));
	}

	// A decal at the fraction of the side from its left end, its top at
	// height z, appended to the side's list.
	DBaseDecal *AddDecal(side_t *side, FTextureID pic, double fraction, double z, uint32_t flags = 0,
	    double scalex = 1, double scaley = 1)
	{
		auto *decal = new DBaseDecal(z);
		decal->PicNum = pic;
		decal->LeftDistance = fraction;
		decal->RenderFlags = flags;
		decal->ScaleX = scalex;
		decal->ScaleY = scaley;
		decal->Alpha = 1;
		decal->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		decal->Side = side;
		if (side->FirstDecal == nullptr)
		{
			side->FirstDecal = decal;
			Tail = nullptr;
		}
		else
		{
			if (Tail == nullptr || Tail->Side != side)
				for (Tail = side->FirstDecal; Tail->WallNext != nullptr; Tail = Tail->WallNext)
				{
				}
			Tail->WallNext = decal;
			decal->WallPrev = Tail;
		}
		Tail = decal;
		Made.push_back(decal);
		return decal;
	}

	// Stores the seg's whole range into a cleared canvas as the walk would.
	// With fixed set, the light is the player's fixed level 0 through the
	// identity tables, so a pixel is its texel.
	// Then runs then, with the canvas still the drawers' destination.
	std::vector<uint8_t> DrawWall(seg_t *seg, bool fixed = true, const std::function<void()> &then = {})
	{
		DrawerCanvas canvas(320, 200, 320);
		canvas.Fill(0);
		for (int x = 0; x < MAXWIDTH; x++)
		{
			ceilingclip[x] = 0;
			floorclip[x] = int16_t(viewheight);
		}
		M_Free(drawsegs);
		M_Free(openings);
		Scene.ResetPools();
		Ceiling.Reset();
		Floor.Reset();
		EXPECT_TRUE(SegsProject(seg));
		SegsBegin(seg);
		R_CheckDrawSegs();
		firstdrawseg = ds_p = drawsegs;
		ceilingplane = &Ceiling;
		floorplane = &Floor;
		fixedlightlev = fixed ? 0 : -1;
		r_fullbrightignoresectorcolor = false;
		R_StoreWallRange(WallC.firstColumn, WallC.endColumn);
		if (then)
			then();
		return std::vector<uint8_t>(canvas.Pixels(), canvas.Pixels() + 320 * 200);
	}

	static void Save(const std::vector<uint8_t> &pixels, const char *name)
	{
		DrawerCanvas canvas(320, 200, 320);
		std::copy(pixels.begin(), pixels.end(), canvas.Pixels());
		canvas.SavePng(name);
		std::printf("%s frame CRC-32 %08lx\n", name, crc32(0, pixels.data(), uInt(pixels.size())));
	}

	SegsTestPlane Ceiling, Floor;
};

TEST_F(DecalDrawTest, TexelsLandWhereTheGeometryPutsThemMirroredByTheirFlags)
{
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	const FTextureID pic = AddDecalPicture("MARK", 32, 32);
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	const std::vector<uint8_t> plain = DrawWall(seg);

	struct Case
	{
		const char *what;
		uint32_t flags;
		double fraction, z, scalex, scaley;
	};
	const Case cases[] = {
	    {"plain", 0, 0.25, 100, 1, 1},
	    {"mirrored horizontally", RF_DECAL_XFLIP, 0.25, 100, 1, 1},
	    {"mirrored vertically", RF_DECAL_YFLIP, 0.25, 100, 1, 1},
	    {"mirrored both ways", RF_DECAL_XFLIP | RF_DECAL_YFLIP, 0.25, 100, 1, 1},
	    {"scaled", 0, 0.5, 90, 1.5, 0.75},
	    {"cut by the left screen edge", RF_DECAL_XFLIP, 0.05, 60, 2, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DBaseDecal *decal = AddDecal(seg->sidedef, pic, c.fraction, c.z, c.flags, c.scalex, c.scaley);
		const std::vector<uint8_t> frame = DrawWall(seg);
		Save(frame, (std::string("decal_") + std::to_string(&c - cases)).c_str());
		const double left = 128 - 256 * c.fraction;
		const bool xflip = c.flags & RF_DECAL_XFLIP, yflip = c.flags & RF_DECAL_YFLIP;
		// Texel position of a column and row, before mirroring.
		auto column = [&](int x) { return (left - DecalTestHitY(x)) / c.scalex; };
		auto row = [&](int y) { return (c.z - DecalTestHitZ(y)) / c.scaley; };
		int seen = 0, failures = 0;
		for (int y = 0; y < 200 && failures < 5; y++)
		{
			for (int x = 0; x < 320 && failures < 5; x++)
			{
				const uint8_t pixel = frame[size_t(y) * 320 + x];
				// A pixel's neighbours decide whether it is surely inside or
				// surely outside the decal.
				const double c0 = column(x - 1), c1 = column(x + 1), r0 = row(y - 1), r1 = row(y + 1);
				const bool inside = c0 > 0 && c1 < 32 && r0 > 0 && r1 < 32;
				const bool outside = c1 < 0 || c0 > 32 || r1 < 0 || r0 > 32;
				if (outside && pixel != plain[size_t(y) * 320 + x])
				{
					ADD_FAILURE() << "column " << x << " row " << y << " outside the decal holds " << int(pixel);
					failures++;
				}
				if (!inside)
					continue;
				seen++;
				int wantColumn = int(std::floor(column(x)));
				int wantRow = int(std::floor(row(y)));
				if (xflip)
					wantColumn = 31 - wantColumn;
				if (yflip)
					wantRow = 31 - wantRow;
				const int gotColumn = pixel & 31, gotBand = (pixel >> 5) & 3;
				if (!(pixel & 0x80) || std::abs(gotColumn - wantColumn) > 1 || gotBand != ((wantRow / 8) & 3))
				{
					// A band edge may round to the neighbouring band.
					const int rowLow = int(std::floor(yflip ? 31 - row(y + 1) : row(y - 1)));
					const int rowHigh = int(std::floor(yflip ? 31 - row(y - 1) : row(y + 1)));
					if ((pixel & 0x80) && std::abs(gotColumn - wantColumn) <= 1 &&
					    (gotBand == ((rowLow / 8) & 3) || gotBand == ((rowHigh / 8) & 3)))
						continue;
					ADD_FAILURE() << "column " << x << " row " << y << ": pixel " << int(pixel) << ", geometry gives column "
					              << wantColumn << " row " << wantRow;
					failures++;
				}
			}
		}
		EXPECT_GT(seen, 100);
		decal->Destroy();
		Made.pop_back();
	}
}

TEST_F(DecalDrawTest, EachClipModeKeepsToItsWallPart)
{
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	const FTextureID pic = AddDecalPicture("TALL", 32, 128);
	// Two-sided: upper part from 96 to 128, opening from 32 to 96, lower
	// part from 0 to 32. One-sided: a middle part from 0 to 128.
	World.SetSector(1, 32, 96, 160);
	seg_t *twoSided = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, 1, FTextureID(0), wall, wall);
	seg_t *oneSided = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	enum Part
	{
		Upper = 1,
		Opening = 2,
		Lower = 4,
		Middle = 8,
	};
	struct Case
	{
		const char *what;
		seg_t *seg;
		uint32_t flags;
		int parts;
	};
	const Case cases[] = {
	    {"whole wall, two-sided: upper and lower, never the opening", twoSided, 0, Upper | Lower},
	    {"upper part", twoSided, RF_DECAL_CLIPUPPER, Upper},
	    {"lower part", twoSided, RF_DECAL_CLIPLOWER, Lower},
	    {"middle part of a two-sided wall", twoSided, RF_DECAL_CLIPMID, 0},
	    {"whole wall, one-sided", oneSided, 0, Middle},
	    {"middle part of a one-sided wall", oneSided, RF_DECAL_CLIPMID, 0},
	    {"upper part of a one-sided wall", oneSided, RF_DECAL_CLIPUPPER, 0},
	    {"lower part of a one-sided wall", oneSided, RF_DECAL_CLIPLOWER, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DBaseDecal *decal = AddDecal(c.seg->sidedef, pic, 0.25, 128, c.flags);
		const std::vector<uint8_t> frame = DrawWall(c.seg);
		const bool oneSidedSeg = c.seg == oneSided;
		auto partOf = [&](double z) -> int {
			if (oneSidedSeg)
				return z > 0 && z < 128 ? Middle : 0;
			if (z > 96 && z < 128)
				return Upper;
			if (z > 32 && z < 96)
				return Opening;
			return z > 0 && z < 32 ? Lower : 0;
		};
		int shown = 0;
		// Columns well inside the decal: y from 64 to 32.
		for (int x = 0; x < 320; x++)
		{
			const double hit = DecalTestHitY(x);
			if (hit > 62 || hit < 34)
				continue;
			for (int y = 0; y < 200; y++)
			{
				const double z = DecalTestHitZ(y);
				// Rows near a part's edge may go either way.
				const int part = partOf(z);
				if (part == 0 || partOf(z - 1.5) != part || partOf(z + 1.5) != part)
					continue;
				const bool decalPixel = (frame[size_t(y) * 320 + x] & 0x80) != 0;
				const bool wanted = (c.parts & part) != 0;
				ASSERT_EQ(decalPixel, wanted) << "column " << x << " row " << y << " at height " << z;
				shown += decalPixel;
			}
		}
		if (c.parts != 0)
		{
			EXPECT_GT(shown, 100);
		}
		decal->Destroy();
		Made.pop_back();
	}
}

TEST_F(DecalDrawTest, DecalsAreLitLikeTheirWallUnlessFullBright)
{
	// Light table L maps a texel t to t + 8 L, so a pixel tells its level.
	for (size_t i = 0; i < Scene.LightTables.size(); i++)
		Scene.LightTables[i] = uint8_t((i & 7) | ((i / 256) << 3));
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	auto *solid = new FTestTexture("SPOT", TEXUSE_Decal, 32, 16, std::vector<uint8_t>(32 * 16, 5));
	const FTextureID pic = TexMan.AddTexture(solid);
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	DBaseDecal *decal = AddDecal(seg->sidedef, pic, 0.1, 64, 0, 4, 1);

	std::vector<int> levelsAt[2];
	for (int light : {160, 64})
	{
		World.SetSector(0, 0, 128, light);
		for (bool fullbright : {false, true})
		{
			SCOPED_TRACE(testing::Message() << "light " << light << (fullbright ? ", full bright" : ""));
			decal->RenderFlags = fullbright ? uint32_t(RF_DECAL_FULLBRIGHT) : 0u;
			const std::vector<uint8_t> frame = DrawWall(seg, false);
			int columns = 0;
			for (int x = 0; x < 320; x++)
			{
				// The wall's own pixel above the decal (height 88.6), the
				// decal's in it (height 56.6).
				const uint8_t wallPixel = frame[size_t(40) * 320 + x];
				const uint8_t decalPixel = frame[size_t(80) * 320 + x];
				if ((decalPixel & 7) != 5)
					continue;
				ASSERT_EQ(wallPixel & 7, 1) << "column " << x;
				columns++;
				const int wallLevel = wallPixel >> 3, decalLevel = decalPixel >> 3;
				if (fullbright)
				{
					EXPECT_EQ(decalLevel, 0) << "column " << x;
					continue;
				}
				// Groups of four columns share the light of their first.
				EXPECT_LE(std::abs(decalLevel - wallLevel), 1) << "column " << x;
				if (!fullbright)
					levelsAt[light == 64].push_back(decalLevel);
			}
			EXPECT_GT(columns, 100);
		}
	}
	ASSERT_FALSE(levelsAt[0].empty());
	ASSERT_FALSE(levelsAt[1].empty());
	// A darker sector gives darker decals.
	EXPECT_GT(levelsAt[1].front(), levelsAt[0].front() + 10);
}

TEST_F(DecalDrawTest, AdditiveDecalInFogIsNotDarkenedByTheFogColour)
{
	// Two colormaps that light the wall's texel alike and the decal's texel
	// differently: the fog one dark, the black-fade one of the same light
	// colour bright. A decal drawn through the fog colormap differs from one
	// drawn through the clear colormap over the same wall.
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	auto *solid = new FTestTexture("SPOT", TEXUSE_Decal, 32, 16, std::vector<uint8_t>(32 * 16, 5));
	const FTextureID pic = TexMan.AddTexture(solid);
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	DBaseDecal *decal = AddDecal(seg->sidedef, pic, 0.1, 64, 0, 4, 1);

	const PalEntry white{255, 255, 255, 0}, black{0, 0, 0, 0};
	FDynamicColormap *clear = GetSpecialLights(white, black, 0);
	ASSERT_NE(clear, nullptr);
	uint8_t *const clearMaps = clear->LightMaps;
	std::vector<uint8_t> fogTables(32 * 256), clearTables(32 * 256);
	for (size_t i = 0; i < fogTables.size(); i++)
	{
		fogTables[i] = clearTables[i] = uint8_t(i & 255);
		if ((i & 255) == 1)
			fogTables[i] = clearTables[i] = 40;
		if ((i & 255) == 5)
		{
			fogTables[i] = 10;
			clearTables[i] = 200;
		}
	}
	clear->LightMaps = clearTables.data();
	FDynamicColormap fog;
	fog.LightMaps = fogTables.data();
	fog.LightColor = white;
	fog.FadeColor = PalEntry{96, 96, 96, 0};

	struct Case
	{
		const char *what;
		int style;
		FDynamicColormap *sector;
	};
	const Case cases[] = {
	    {"normal decal in fog", STYLE_Normal, &fog},
	    {"normal decal in clear light", STYLE_Normal, clear},
	    {"additive decal in fog", STYLE_Add, &fog},
	    {"additive decal in clear light", STYLE_Add, clear},
	};
	std::vector<uint8_t> frames[4];
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		decal->RenderStyle = LegacyRenderStyles[c.style];
		decal->Alpha = 0.5;
		basecolormap = c.sector;
		frames[&c - cases] = DrawWall(seg);
		// The wall is lit alike in both.
		EXPECT_EQ(frames[&c - cases][size_t(40) * 320 + 100], 40);
	}
	basecolormap = &Scene.Colormap;
	clear->LightMaps = clearMaps;

	int columns = 0;
	for (int x = 0; x < 320; x++)
	{
		const size_t at = size_t(80) * 320 + x;
		if (frames[1][at] != 200)
			continue;
		columns++;
		ASSERT_EQ(frames[0][at], 10) << "column " << x;
		// The additive decal adds the same colour in fog as in clear light,
		// and it is not the wall's own colour.
		ASSERT_EQ(frames[2][at], frames[3][at]) << "column " << x;
		ASSERT_NE(frames[2][at], 40) << "column " << x;
	}
	EXPECT_GT(columns, 100);
}

TEST_F(DecalDrawTest, DecalsThatCannotShowDrawNothingAndKeepTheWallCoordinates)
{
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	const FTextureID pic = AddDecalPicture("MARK", 32, 32);
	const FTextureID nullPic = TexMan.AddTexture(new FTestTexture("NOTHING", TEXUSE_Null, 32, 32, DecalTestPixels(32, 32)));
	const FTextureID emptyPic = TexMan.AddTexture(new FTestTexture("EMPTY", TEXUSE_Decal, 0, 0));
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	const std::vector<uint8_t> plain = DrawWall(seg);
	viewactive = false;
	const std::vector<uint8_t> plainInactive = DrawWall(seg);
	viewactive = true;

	struct Case
	{
		const char *what;
		FTextureID pic;
		double fraction, z;
		uint32_t flags;
		double scalex, scaley;
		bool active;
	};
	const Case cases[] = {
	    {"invisible", pic, 0.25, 100, RF_DECAL_INVISIBLE, 1, 1, true},
	    {"texture id 0", FTextureID(0), 0.25, 100, 0, 1, 1, true},
	    {"texture id out of the table", FTextureID(99999), 0.25, 100, 0, 1, 1, true},
	    {"texture of the null use", nullPic, 0.25, 100, 0, 1, 1, true},
	    {"texture of no size", emptyPic, 0.25, 100, 0, 1, 1, true},
	    {"view not active", pic, 0.25, 100, 0, 1, 1, false},
	    {"beyond the end of the wall, off the screen", pic, 1.6, 100, 0, 1, 1, true},
	    {"before the start of the wall, off the screen", pic, -0.9, 100, 0, 1, 1, true},
	    {"far above the view", pic, 0.25, 5000, 0, 1, 1, true},
	    {"below the floor", pic, 0.25, -100, 0, 1, 1, true},
	    {"zero width", pic, 0.25, 100, 0, 0, 1, true},
	    {"zero height", pic, 0.25, 100, 0, 1, 0, true},
	    {"not a number wide", pic, 0.25, 100, 0, std::nan(""), 1, true},
	    {"not a number high", pic, 0.25, 100, 0, 1, std::nan(""), true},
	    {"not a number along the wall", pic, std::nan(""), 100, 0, 1, 1, true},
	    {"a height no map has", pic, 0.25, 1e300, 0, 1, 1, true},
	    {"a width no map has", pic, 0.25, 100, 0, 1e300, 1, true},
	    {"infinitely high", pic, 0.25, 100, 0, 1, HUGE_VAL, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DBaseDecal *decal = AddDecal(seg->sidedef, pic, c.fraction, c.z, c.flags, c.scalex, c.scaley);
		decal->PicNum = c.pic;
		viewactive = c.active;
		// Drawn again over the stored range: the wall's coordinates are the
		// same after as before.
		bool keptCoords = false;
		const std::vector<uint8_t> frame = DrawWall(seg, true, [&] {
			const FWallCoords before = WallC;
			const FWallTmapVals tmapBefore = WallT;
			R_RenderWallDecals(seg->sidedef, &drawsegs[0]);
			keptCoords = std::memcmp(&before, &WallC, sizeof(WallC)) == 0 &&
			             std::memcmp(&tmapBefore, &WallT, sizeof(WallT)) == 0;
		});
		viewactive = true;
		const std::vector<uint8_t> &want = c.active ? plain : plainInactive;
		int differ = 0;
		for (size_t i = 0; i < frame.size(); i++)
			differ += frame[i] != want[i];
		EXPECT_EQ(differ, 0);
		EXPECT_TRUE(keptCoords);
		decal->Destroy();
		Made.pop_back();
	}

	// A decal that does draw leaves the coordinates as they were too.
	AddDecal(seg->sidedef, pic, 0.25, 100);
	bool keptCoords = false;
	const std::vector<uint8_t> frame = DrawWall(seg, true, [&] {
		const FWallCoords before = WallC;
		const FWallTmapVals tmapBefore = WallT;
		R_RenderWallDecals(seg->sidedef, &drawsegs[0]);
		keptCoords = std::memcmp(&before, &WallC, sizeof(WallC)) == 0 &&
		             std::memcmp(&tmapBefore, &WallT, sizeof(WallT)) == 0;
	});
	EXPECT_NE(frame, plain);
	EXPECT_TRUE(keptCoords);
}

TEST_F(DecalDrawTest, ZeroLengthSegDrawsNoDecal)
{
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	const FTextureID pic = AddDecalPicture("MARK", 32, 32);
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	const std::vector<uint8_t> plain = DrawWall(seg);
	AddDecal(seg->sidedef, pic, 0.25, 100);
	// The draw segment names a seg whose ends meet: no direction to lay the
	// decal along.
	seg_t point = *seg;
	vertex_t same = *seg->v1;
	point.v1 = point.v2 = &same;
	const std::vector<uint8_t> frame = DrawWall(seg, true, [&] {
		drawseg_t ds = drawsegs[0];
		ds.curline = &point;
		R_RenderWallDecals(seg->sidedef, &ds);
	});
	// The wall's own drawing put the decal on; the second drawing along the
	// seg of no length added nothing to it.
	const std::vector<uint8_t> once = DrawWall(seg);
	EXPECT_EQ(frame, once);
	EXPECT_NE(frame, plain);
}

TEST_F(DecalDrawTest, TenThousandDecalsOnOneWallDrawInListOrder)
{
	const FTextureID wall = AddSolid("PLAIN", 64, 64, 1);
	const FTextureID pic = AddDecalPicture("MARK", 32, 32);
	const FTextureID last = TexMan.AddTexture(
	    new FTestTexture("LAST", TEXUSE_Decal, 8, 8, std::vector<uint8_t>(64, 0x7F)));
	seg_t *seg = World.AddSeg(DecalTestWallX, 128, DecalTestWallX, -128, 0, -1, wall);
	for (int i = 0; i < 10000; i++)
		AddDecal(seg->sidedef, pic, (i % 97) / 97., 20 + (i % 89), uint32_t(i & 3), 0.25 + (i % 7) * 0.5, 0.5 + (i % 5) * 0.4);
	// The last of the list is drawn last, over all the others.
	AddDecal(seg->sidedef, last, 0.45, 80, 0, 2, 2);
	const std::vector<uint8_t> frame = DrawWall(seg);
	Save(frame, "decal_10000");
	int decalPixels = 0;
	for (uint8_t pixel : frame)
		decalPixels += (pixel & 0x80) != 0;
	EXPECT_GT(decalPixels, 5000);
	// The last decal covers y from 12.8 to -3.2 and z from 80 to 64: the
	// pixel looks at y 5.2, z 71.8.
	const int x = int(CenterX - 5 * CenterX / DecalTestWallX);
	const int y = int(CenterY + (ViewPos.Z - 72) * InvZtoScale / DecalTestWallX);
	EXPECT_EQ(frame[size_t(y) * 320 + x], 0x7F);
}

} // namespace
