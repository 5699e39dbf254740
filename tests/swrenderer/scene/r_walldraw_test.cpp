// Wall column texturing: the sampler's positions and steps, and whole
// textured walls drawn into a canvas and checked pixel by pixel against the
// geometry (a ray per column, the height hit per row).

#include "r_segs_testing.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

#include <cstdio>

#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_walldraw.h"

namespace
{

const uint8_t *WallDrawTestColumn(FTexture *tex, int col)
{
	return swrenderer::R_GetColumn(tex, col);
}

class WallDrawTest : public testing::Test
{
protected:
	SegsSceneState Scene;
	SegsWorld World;
	bool IgnoreSectorColor = r_fullbrightignoresectorcolor;
	double TextureMid = swrenderer::drawerargs::dc_texturemid;

	~WallDrawTest() override
	{
		r_fullbrightignoresectorcolor = IgnoreSectorColor;
		swrenderer::drawerargs::dc_texturemid = TextureMid;
	}

	FTextureID AddCoded(const char *name, int width, int height)
	{
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, width, height, SegsCodedPixels(width, height)));
	}

	// Stores the seg's whole range as the walk would, drawing with the
	// player's fixed light level 0 through identity light tables.
	void DrawWall(seg_t *seg)
	{
		ASSERT_TRUE(SegsProject(seg));
		SegsBegin(seg);
		R_CheckDrawSegs();
		firstdrawseg = ds_p = drawsegs;
		ceilingplane = &Ceiling;
		floorplane = &Floor;
		fixedlightlev = 0;
		r_fullbrightignoresectorcolor = false;
		R_StoreWallRange(WallC.firstColumn, WallC.endColumn);
	}

	SegsTestPlane Ceiling, Floor;
};

TEST_F(WallDrawTest, SamplerPositionsStepsAndLimits)
{
	struct Case
	{
		int height;
		int y1;
		float swal;
		double yrepeat;
		double texturemid;
	};
	const Case cases[] = {
		{64, 10, 0.5f, 1, 87},
		{64, 150, 2.f, 1, -3.25},
		{96, 0, 0.75f, 1, 200},
		{96, 120, 1.25f, 2, 12},
		{128, 7, 0.001f, 1, 0},
		{1, 30, 1.f, 1, 55},
	};
	for (const Case &c : cases)
	{
		FTestTexture tex("SAMPLE", TEXUSE_Wall, 8, c.height, std::vector<uint8_t>(size_t(8) * c.height, 1));
		swrenderer::drawerargs::dc_texturemid = c.texturemid;
		WallSampler s(c.y1, c.swal, c.yrepeat, 3 << 16 | 0x8000, &tex, WallDrawTestColumn);
		EXPECT_EQ(s.height, c.height);
		EXPECT_EQ(s.source, tex.Pixels.data() + 3 * c.height) << c.height;
		int e = 0;
		while ((1 << e) < c.height)
			e++;
		if (e == 0)
		{
			EXPECT_EQ(s.texturefrac, 0u);
			EXPECT_EQ(s.iscale, 0u);
			EXPECT_EQ(s.fracLimit, 1u);
			continue;
		}
		const int fb = 32 - e;
		EXPECT_EQ(s.fracLimit, uint32_t(uint64_t(c.height) << fb)) << c.height;
		const double step = c.yrepeat * c.swal;
		const double v = ((c.y1 - CenterY + 0.5) * step + c.texturemid) / c.height;
		EXPECT_EQ(s.texturefrac, uint32_t(uint64_t((v - std::floor(v)) * c.height * std::ldexp(1., fb)))) << c.height;
		EXPECT_EQ(s.iscale, std::max<uint32_t>(1, uint32_t(std::nearbyint(step * std::ldexp(1., fb))))) << c.height;
		// The texel of the first row is the one the geometry gives.
		const int texel = int(s.texturefrac >> fb);
		EXPECT_NEAR(texel, std::floor((v - std::floor(v)) * c.height), 0.5) << c.height;
	}
}

// A geometric oracle for a wall across the view at x = W from y = 128 to
// y = -128, floor 0 and ceiling 128, the texture pegged to the ceiling.
struct WallDrawOracle
{
	double W;
	int texWidth, texHeight;
	// A negative y scale: the texture upside down, its last row at the
	// ceiling.
	bool flipped = false;

	double Top() const { return CenterY - (128 - ViewPos.Z) * InvZtoScale / W; }
	double Bottom() const { return CenterY + ViewPos.Z * InvZtoScale / W; }
	// The texture column the ray through the column's centre meets.
	double Column(int x) const
	{
		const double lateral = (x + 0.5 - CenterX) / CenterX;
		const double yhit = -lateral * W;
		return (128 - yhit);
	}
	double Row(int y) const
	{
		const double z = ViewPos.Z - (y + 0.5 - CenterY) * W / InvZtoScale;
		return flipped ? texHeight - (128 - z) : 128 - z;
	}
};

int WallDrawCircular(int a, int b, int period)
{
	const int d = ((a - b) % period + period) % period;
	return std::min(d, period - d);
}

void WallDrawCheckPicture(DrawerCanvas &canvas, const WallDrawOracle &oracle, uint8_t fill)
{
	int failures = 0;
	for (int x = WallC.firstColumn; x < WallC.endColumn && failures < 5; x++)
	{
		const double top = oracle.Top(), bottom = oracle.Bottom();
		// The run of wall rows: first and last within one row of the
		// projection; every row outside keeps the fill.
		for (int y = 0; y < canvas.Height(); y++)
		{
			const bool inside = y + 0.5 > top + 1 && y + 0.5 < bottom - 1;
			const bool outside = y + 0.5 < top - 1 || y + 0.5 > bottom + 1;
			const uint8_t pixel = canvas.At(x, y);
			if (outside && pixel != fill)
			{
				ADD_FAILURE() << "column " << x << " row " << y << " outside the wall holds " << int(pixel);
				failures++;
				break;
			}
			if (!inside)
				continue;
			const int column = int(std::floor(oracle.Column(x))) % oracle.texWidth;
			const int row = (int(std::floor(oracle.Row(y))) % oracle.texHeight + oracle.texHeight) % oracle.texHeight;
			const int gotColumn = pixel & 31, gotBand = pixel >> 5;
			const int wantBand = (row / 8) & 7;
			if (WallDrawCircular(gotColumn, column & 31, 32) > 1 ||
			    (WallDrawCircular(gotBand, wantBand, 8) > 1))
			{
				ADD_FAILURE() << "column " << x << " row " << y << ": texel column " << gotColumn << " band " << gotBand
				              << ", geometry gives column " << (column & 31) << " band " << wantBand << " (row " << row
				              << ")";
				failures++;
				break;
			}
		}
	}
}

void WallDrawPrintCrc(DrawerCanvas &canvas, const char *name)
{
	const uLong crc = crc32(0, canvas.Pixels(), uInt(size_t(canvas.Pitch()) * canvas.Height()));
	std::printf("%s frame CRC-32 %08lx\n", name, crc);
}

TEST_F(WallDrawTest, PowerOfTwoWallShowsItsTexelsWhereTheGeometryPutsThem)
{
	DrawerCanvas canvas(320, 200, 320);
	canvas.Fill(0);
	const FTextureID wall = AddCoded("CODED", 64, 64);
	DrawWall(World.AddSeg(256, 128, 256, -128, 0, -1, wall));
	canvas.SavePng("coded64");
	WallDrawPrintCrc(canvas, "coded64");
	WallDrawCheckPicture(canvas, {256, 64, 64}, 0);

	// Some wall pixels differ from the fill at all.
	int drawn = 0;
	for (int x = 80; x < 240; x++)
		drawn += canvas.At(x, 80) != 0;
	EXPECT_GT(drawn, 100);
}

TEST_F(WallDrawTest, NinetySixTexelWallTilesWithoutSeams)
{
	DrawerCanvas canvas(320, 200, 320);
	canvas.Fill(0);
	const FTextureID wall = AddCoded("CODED96", 64, 96);
	// Near enough that the wall covers more than one repetition on screen.
	DrawWall(World.AddSeg(128, 128, 128, -128, 0, -1, wall));
	canvas.SavePng("coded96");
	WallDrawPrintCrc(canvas, "coded96");
	WallDrawCheckPicture(canvas, {128, 64, 96}, 0);

	// The repetition starts again at texel row 0 where the geometry says:
	// 96 units below the ceiling.
	const int x = 160;
	const double seam = CenterY - (128 - 96 - ViewPos.Z) * InvZtoScale / 128;
	const int below = int(std::ceil(seam + 1));
	ASSERT_LT(below, 200);
	EXPECT_EQ(canvas.At(x, below) >> 5, 0) << "row " << below;
}

TEST_F(WallDrawTest, NegativeScaleTilesFromTheBottomUp)
{
	DrawerCanvas canvas(320, 200, 320);
	canvas.Fill(0);
	const FTextureID wall = AddCoded("CODED96", 64, 96);
	seg_t *seg = World.AddSeg(128, 128, 128, -128, 0, -1, wall);
	seg->sidedef->textures[side_t::mid].yScale = -1;
	DrawWall(seg);
	canvas.SavePng("coded96flipped");
	WallDrawPrintCrc(canvas, "coded96flipped");
	WallDrawOracle oracle{128, 64, 96};
	oracle.flipped = true;
	WallDrawCheckPicture(canvas, oracle, 0);
}

TEST_F(WallDrawTest, InactiveViewDrawsNothingButKeepsRecordsAndMarks)
{
	const FTextureID wall = AddCoded("CODED", 64, 64);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, -1, wall);
	std::vector<int16_t> clipsDrawn, clipsHidden;
	std::vector<uint16_t> marksDrawn, marksHidden;
	for (bool active : {true, false})
	{
		DrawerCanvas canvas(320, 200, 320);
		canvas.Fill(7);
		for (int x = 0; x < MAXWIDTH; x++)
		{
			ceilingclip[x] = 0;
			floorclip[x] = int16_t(viewheight);
		}
		Scene.ResetPools();
		viewactive = active;
		Floor.Reset();
		DrawWall(seg);
		auto &clips = active ? clipsDrawn : clipsHidden;
		auto &marks = active ? marksDrawn : marksHidden;
		clips.assign(openings + drawsegs[0].spriteTopClip, openings + drawsegs[0].spriteTopClip + 160);
		marks.assign(Floor.top, Floor.top + 320);
		int changed = 0;
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++)
				changed += canvas.At(x, y) != 7;
		if (active)
			EXPECT_GT(changed, 1000);
		else
			EXPECT_EQ(changed, 0);
		M_Free(drawsegs);
		M_Free(openings);
	}
	Scene.ResetPools();
	EXPECT_EQ(clipsDrawn, clipsHidden);
	EXPECT_EQ(marksDrawn, marksHidden);
}

// Which rows of which columns the scan hands to the drawers, and with which
// light table, recorded instead of drawn.
struct WallDrawCoverage
{
	static WallDrawCoverage *Current;
	DrawerCanvas *Canvas = nullptr;
	std::vector<int> Hits;
	std::vector<const uint8_t *> Maps;

	void Record(uint8_t *dest, int count, int columns, const uint8_t *const *maps)
	{
		const ptrdiff_t offset = dest - Canvas->Pixels();
		const int x = int(offset % Canvas->Pitch()), y = int(offset / Canvas->Pitch());
		for (int c = 0; c < columns; c++)
		{
			for (int r = 0; r < count; r++)
				Hits[size_t(y + r) * Canvas->Width() + x + c]++;
			Maps[size_t(x + c)] = maps[c];
		}
	}
	static void One()
	{
		using namespace swrenderer::drawerargs;
		const uint8_t *map = dc_colormap;
		Current->Record(dc_dest, dc_count, 1, &map);
	}
	static void Four()
	{
		using namespace swrenderer::drawerargs;
		const uint8_t *maps[4] = {dc_wall_colormap[0], dc_wall_colormap[1], dc_wall_colormap[2], dc_wall_colormap[3]};
		Current->Record(dc_dest, dc_count, 4, maps);
	}
};
WallDrawCoverage *WallDrawCoverage::Current;

TEST_F(WallDrawTest, EveryColumnIsScannedOnceWithItsOwnLight)
{
	DrawerCanvas canvas(32, 64, 32);
	const FTextureID id = AddCoded("CODED96", 8, 96);
	rw_pic = TexMan[id];
	rw_offset = 0;
	wallshade = 31 * 65536;
	std::vector<int16_t> uwal(MAXWIDTH), dwal(MAXWIDTH);
	std::vector<float> swal(MAXWIDTH, 0.75f);
	std::vector<int32_t> lwal(MAXWIDTH, 0);
	struct Case
	{
		int x1, x2;
	};
	// Ranges inside one group of four, across groups, head and tail.
	const Case cases[] = {{5, 6}, {5, 7}, {4, 7}, {4, 8}, {1, 3}, {3, 13}, {0, 32}, {9, 30}};
	for (bool fixed : {false, true})
	{
		for (const Case &c : cases)
		{
			WallDrawCoverage coverage;
			coverage.Canvas = &canvas;
			coverage.Hits.assign(size_t(32) * 64, 0);
			coverage.Maps.assign(32, nullptr);
			WallDrawCoverage::Current = &coverage;
			for (int x = 0; x < 32; x++)
			{
				// Uneven tops and bottoms, and an empty column.
				uwal[x] = int16_t((x * 7) % 13);
				dwal[x] = int16_t(x == 10 ? uwal[x] : 40 + (x * 5) % 17);
			}
			rw_light = 2.0f;
			rw_lightstep = 0.5f;
			fixedlightlev = fixed ? 5 * 256 : -1;
			if (fixed)
				swrenderer::drawerargs::dc_colormap = Scene.LightTables.data() + 5 * 256;
			R_WallScanWith(c.x1, c.x2, uwal.data(), dwal.data(), swal.data(), lwal.data(), 1, WallDrawTestColumn,
			    WallDrawCoverage::One, WallDrawCoverage::Four);
			for (int x = 0; x < 32; x++)
			{
				for (int y = 0; y < 64; y++)
				{
					const bool wanted = x >= c.x1 && x < c.x2 && y >= uwal[x] && y < dwal[x];
					ASSERT_EQ(coverage.Hits[size_t(y) * 32 + x], wanted ? 1 : 0)
					    << c.x1 << ".." << c.x2 << " column " << x << " row " << y;
				}
				if (x < c.x1 || x >= c.x2 || uwal[x] >= dwal[x])
					continue;
				// Each column's light table follows its own light, also past
				// the empty column; under a fixed light all use one table.
				const float light = 2.0f + (x - c.x1) * 0.5f;
				const int64_t shaded = int64_t(wallshade) - std::lround(std::min(light, 24.f) * 65536);
				const int level = fixed ? 5 : int(std::clamp<int64_t>(shaded >> 16, 0, 31));
				ASSERT_EQ(coverage.Maps[size_t(x)], Scene.LightTables.data() + level * 256)
				    << "fixed " << fixed << " column " << x;
			}
		}
	}
	EXPECT_GT(SegsSceneState::NetUpdates(), 0);
}

TEST_F(WallDrawTest, ThreadSettingsDrawTheSameBytes)
{
	const bool threaded = r_multithreaded;
	const int threadCount = DrawerCommandQueue::ThreadCount;
	const int bandRows = DrawerCommandQueue::MinBandRows;
	// Bands of a single row at least: the threads split even a small frame.
	DrawerCommandQueue::MinBandRows = 1;
	const FTextureID wall64 = AddCoded("CODED", 64, 64);
	const FTextureID wall96 = AddCoded("CODED96", 64, 96);
	struct Setting
	{
		bool threaded;
		int threads;
	};
	const Setting settings[] = {{false, 0}, {true, 1}, {true, 4}};
	for (FTextureID wall : {wall64, wall96})
	{
		std::vector<std::vector<uint8_t>> frames;
		for (const Setting &setting : settings)
		{
			r_multithreaded = setting.threaded;
			DrawerCommandQueue::Instance()->StopThreads();
			DrawerCommandQueue::ThreadCount = setting.threads;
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
			SegsWorld world;
			R_BeginDrawerCommands();
			DrawWall(world.AddSeg(128, 128, 128, -128, 0, -1, wall));
			R_EndDrawerCommands();
			if (setting.threaded)
			{
				// With workers, they draw while the scene is queued, one band
				// each, and the renderer's thread walks the scene.
				EXPECT_EQ(DrawerCommandQueue::Instance()->LastRunBands(), std::max(setting.threads - 1, 1));
			}
			frames.emplace_back(canvas.Pixels(), canvas.Pixels() + 320 * 200);
		}
		EXPECT_EQ(frames[0], frames[1]) << "one drawing thread";
		EXPECT_EQ(frames[0], frames[2]) << "four drawing threads";
		EXPECT_GT(std::count_if(frames[0].begin(), frames[0].end(), [](uint8_t p) { return p != 0; }), 20000);
	}
	r_multithreaded = threaded;
	DrawerCommandQueue::Instance()->StopThreads();
	DrawerCommandQueue::ThreadCount = threadCount;
	DrawerCommandQueue::MinBandRows = bandRows;
}

TEST_F(WallDrawTest, LightListBandsUseTheirOwnColormaps)
{
	DrawerCanvas canvas(320, 200, 320);
	canvas.Fill(0);
	const FTextureID wall = AddCoded("CODED", 64, 64);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, -1, wall);
	ASSERT_TRUE(SegsProject(seg));
	SegsBegin(seg);
	sidedef = seg->sidedef;

	// Below the band's plane at 64 every light table maps to one colour.
	std::vector<uint8_t> bandTables(32 * 256, 0xEE);
	FDynamicColormap band;
	band.LightMaps = bandTables.data();
	int16_t bandLight = 100;
	lightentry_t entry;
	entry.plane.set(0, 0, 1, -64);
	entry.lightLevel = &bandLight;
	entry.colormap = &band;
	World.Ext[0].XFloor.lightlist.Push(entry);

	rw_pic = TexMan[wall];
	rw_offset = 0;
	rw_light = 0;
	rw_lightstep = 0;
	wallshade = 0;
	PrepWall(swall, lwall, 256, WallC.firstColumn, WallC.endColumn);
	swrenderer::drawerargs::dc_texturemid = 128 - ViewPos.Z;
	FDynamicColormap *const base = basecolormap;
	R_CallWallScan(WallC.firstColumn, WallC.endColumn, walltop, wallbottom, swall, lwall, 1, false);
	EXPECT_EQ(basecolormap, base);
	EXPECT_EQ(wallshade, 0);
	canvas.SavePng("lightbands");

	const double planeRow = CenterY - (64 - ViewPos.Z) * InvZtoScale / 256;
	int aboveBand = 0, aboveTotal = 0;
	for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
	{
		for (int y = walltop[x]; y < wallbottom[x]; y++)
		{
			if (y + 0.5 > planeRow + 1)
				ASSERT_EQ(canvas.At(x, y), 0xEE) << x << "," << y;
			else if (y + 0.5 < planeRow - 1)
			{
				aboveTotal++;
				aboveBand += canvas.At(x, y) == 0xEE;
			}
		}
	}
	ASSERT_GT(aboveTotal, 1000);
	EXPECT_LT(aboveBand * 20, aboveTotal);
	World.Ext[0].XFloor.lightlist.Clear();
}

} // namespace
