// Column commands against the per-pixel evaluator: the sixteen column
// commands, the fuzz column and the voxel slab, for one thread and many.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/drawer_kinds.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

using namespace DrawerRef;

class ColumnPalFixture : public testing::Test
{
protected:
	DrawerRef::StateGuard Guard;
	DrawerCanvas Canvas{40, 64, 43};
	DrawerRef::Textures Tex;
	DrawerRef::Colormaps Maps;

	// A column over rows 3 to 42 of a texture 128 high, at 1.5 and 2.5 texels
	// per row; a negative start reads a texture through a pointer into its
	// middle with an arithmetic shift.
	ColumnSetup Setup(int x, bool negative = false) const
	{
		ColumnSetup s{};
		s.X = x;
		s.First = 3;
		s.Count = 40;
		s.Frac = negative ? uint32_t(-20 * 65536 + 0x4000) : 0x18000;
		s.Step = negative ? 0x1C000 : 0x28000;
		s.Source = negative ? Tex.Column.data() + 64 : Tex.Column.data();
		s.Colormap = Maps.PlusOne.data();
		s.Translation = Maps.Reverse.data();
		s.Color = 0x1F7;
		s.SrcBlend = Col2RGB8_LessPrecision[24];
		s.DestBlend = Col2RGB8_LessPrecision[50];
		s.SrcColor = Col2RGB8_LessPrecision[40][0xC9];
		return s;
	}

	void SetGlobals(const ColumnSetup &s, const ColumnKind &kind)
	{
		dc_dest = Canvas.Pixels() + ptrdiff_t(s.First) * Canvas.Pitch() + s.X;
		dc_count = s.Count;
		dc_pitch = Canvas.Pitch();
		dc_iscale = int(s.Step);
		dc_texturefrac = int(s.Frac);
		dc_source = s.Source;
		dc_colormap = const_cast<uint8_t *>(kind.Rule == ColumnKinds[2].Rule ? Maps.Shades.data() : s.Colormap);
		dc_translation = const_cast<uint8_t *>(s.Translation);
		dc_color = s.Color;
		dc_srcblend = s.SrcBlend;
		dc_destblend = s.DestBlend;
		dc_srccolor = s.SrcColor;
	}

	// The shaded command reads shade levels through its colormap.
	void Reference(std::vector<uint8_t> &picture, ColumnSetup s, const ColumnKind &kind, int c = 0, int n = 1,
	               int ps = 0, int pe = MAXHEIGHT)
	{
		if (kind.Rule == ColumnKinds[2].Rule)
			s.Colormap = Maps.Shades.data();
		ColumnReference(picture, Canvas.Pitch(), s, kind, c, n, ps, pe);
	}
};

TEST_F(ColumnPalFixture, EveryCommandGivesTheEvaluatorsPictureForOneToEightThreads)
{
	for (const ColumnKind &kind : ColumnKinds)
	{
		for (bool negative : {false, true})
		{
			for (int n = 1; n <= 8; n++)
			{
				DrawerRef::Gradient(Canvas);
				std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
				ColumnSetup s = Setup(5 + n, negative);
				FitBlend(kind.Name, s.SrcBlend, s.DestBlend, &s.SrcColor);
				SetGlobals(s, kind);
				auto command = kind.Make();
				DrawerRef::RunAllCores(*command, n);
				Reference(expected, s, kind);
				EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " n " << n << " " << negative;
			}
		}
	}
}

TEST_F(ColumnPalFixture, EachThreadPaintsOnlyItsRowsOfThePass)
{
	const struct
	{
		int Core, Cores, PassStart, PassEnd;
	} cases[] = {{0, 1, 0, MAXHEIGHT}, {1, 3, 0, MAXHEIGHT}, {2, 4, 10, 30}, {0, 5, 0, 20}, {6, 7, 30, MAXHEIGHT}};
	for (const ColumnKind &kind : ColumnKinds)
	{
		for (const auto &c : cases)
		{
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			ColumnSetup s = Setup(9);
			FitBlend(kind.Name, s.SrcBlend, s.DestBlend, &s.SrcColor);
			SetGlobals(s, kind);
			auto command = kind.Make();
			DrawerRef::RunCore(*command, c.Core, c.Cores, c.PassStart, c.PassEnd);
			Reference(expected, s, kind, c.Core, c.Cores, c.PassStart, c.PassEnd);
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " core " << c.Core << "/" << c.Cores;
		}
	}
}

// The worked example: 4 threads with bands of three rows, 7 rows from row 2.
TEST_F(ColumnPalFixture, SevenRowsFromRowTwoSplitOverFourThreads)
{
	Canvas.Fill(0);
	for (int core = 0; core < 4; core++)
	{
		dc_dest = Canvas.Pixels() + 2 * Canvas.Pitch();
		dc_count = 7;
		dc_pitch = Canvas.Pitch();
		dc_color = 10 + core;
		auto command = DrawerRef::Build<FillColumnPalCommand>();
		DrawerRef::RunCore(*command, core, 4);
	}
	const int owner[] = {-1, -1, 0, 1, 1, 1, 2, 2, 2, -1};
	for (int y = 0; y < 10; y++)
		EXPECT_EQ(Canvas.At(0, y), owner[y] < 0 ? 0 : 10 + owner[y]) << y;
}

TEST_F(ColumnPalFixture, EveryRowIsPaintedOnceByOneThread)
{
	for (int n = 1; n <= 8; n++)
	{
		std::vector<int> painted(Canvas.Height(), 0);
		for (int core = 0; core < n; core++)
		{
			Canvas.Fill(0);
			dc_dest = Canvas.Pixels() + 5 * Canvas.Pitch() + 1;
			dc_count = 33;
			dc_pitch = Canvas.Pitch();
			dc_color = 1;
			auto command = DrawerRef::Build<FillColumnPalCommand>();
			DrawerRef::RunCore(*command, core, n);
			for (int y = 0; y < Canvas.Height(); y++)
			{
				if (Canvas.At(1, y) != 0)
				{
					painted[y]++;
					EXPECT_EQ((y / DrawerRef::BandRows) % n, core) << y;
				}
			}
		}
		for (int y = 0; y < Canvas.Height(); y++)
			EXPECT_EQ(painted[y], y >= 5 && y < 38 ? 1 : 0) << "n " << n << " row " << y;
	}
}

// Rows wholly outside the pass: no read or write at all, shown by null
// texture and colormap pointers and a guard-filled target.
TEST_F(ColumnPalFixture, RowsOutsideThePassTouchNothing)
{
	for (const ColumnKind &kind : ColumnKinds)
	{
		Canvas.Fill(0xEE);
		dc_dest = Canvas.Pixels() + 40 * Canvas.Pitch() + 2;
		dc_count = 10;
		dc_pitch = Canvas.Pitch();
		dc_source = nullptr;
		dc_colormap = dc_translation = nullptr;
		dc_srcblend = dc_destblend = nullptr;
		auto command = kind.Make();
		for (int core = 0; core < 3; core++)
			DrawerRef::RunCore(*command, core, 3, 0, 40);
		DrawerRef::RunCore(*command, 0, 1, 50, MAXHEIGHT);
		for (int y = 0; y < Canvas.Height(); y++)
			ASSERT_EQ(Canvas.At(2, y), 0xEE) << kind.Name << " row " << y;
	}
}

TEST_F(ColumnPalFixture, ZeroRowsWriteNothingAndTheFillWritesTheLowByte)
{
	for (const ColumnKind &kind : ColumnKinds)
	{
		Canvas.Fill(0x33);
		dc_dest = Canvas.Pixels() + 4;
		dc_count = 0;
		dc_pitch = Canvas.Pitch();
		dc_source = nullptr;
		auto command = kind.Make();
		command->Execute(DrawerRef::Thread(0, 1).get());
		EXPECT_EQ(std::count(Canvas.Pixels(), Canvas.Pixels() + Canvas.Pitch() * Canvas.Height(), 0x33),
		          Canvas.Pitch() * Canvas.Height())
		    << kind.Name;
	}

	dc_dest = Canvas.Pixels();
	dc_count = 3;
	dc_pitch = Canvas.Pitch();
	dc_color = 0x1F7;
	auto fill = DrawerRef::Build<FillColumnPalCommand>();
	fill->Execute(DrawerRef::Thread(0, 1).get());
	EXPECT_EQ(Canvas.At(0, 0), 0xF7);
	EXPECT_EQ(Canvas.At(0, 2), 0xF7);
}

// Texel 0 is drawn like any other: holes are the caller's business.
TEST_F(ColumnPalFixture, NoTexelIsTransparent)
{
	Canvas.Fill(0x80);
	dc_dest = Canvas.Pixels() + 3;
	dc_count = 20;
	dc_pitch = Canvas.Pitch();
	dc_iscale = 0x10000;
	dc_texturefrac = 0;
	dc_source = Tex.Zeros.data();
	dc_colormap = Maps.PlusOne.data();
	auto command = DrawerRef::Build<DrawColumnPalCommand>();
	command->Execute(DrawerRef::Thread(0, 1).get());
	for (int y = 0; y < 20; y++)
		EXPECT_EQ(Canvas.At(3, y), 1) << y;
}

// The fuzz column: light table 6 of NormalLight is the "reverse" map, and
// the samples follow the steps of the fuzz rule per thread.
class FuzzPalFixture : public ColumnPalFixture
{
protected:
	void SetUp() override
	{
		SavedLights = NormalLight.LightMaps;
		std::copy(fuzzoffset, fuzzoffset + 51, SavedOffsets);
		for (int level = 0; level < 32; level++)
			for (int i = 0; i < 256; i++)
				Lights[level * 256 + i] = level == 6 ? uint8_t(255 - i) : uint8_t(level);
		NormalLight.LightMaps = Lights.data();
		R_InitFuzzTable(Canvas.Pitch());
	}
	void TearDown() override
	{
		NormalLight.LightMaps = SavedLights;
		std::copy(SavedOffsets, SavedOffsets + 51, fuzzoffset);
	}

	struct FuzzSetup
	{
		int X, Yl, Yh, Pos, ViewHeight;
	};

	std::unique_ptr<DrawFuzzColumnPalCommand> Make(const FuzzSetup &s)
	{
		dc_x = s.X;
		dc_yl = s.Yl;
		dc_yh = s.Yh;
		fuzzpos = s.Pos;
		fuzzviewheight = s.ViewHeight;
		dc_pitch = Canvas.Pitch();
		return DrawerRef::Build<DrawFuzzColumnPalCommand>();
	}

	// The sample row of each painted row of core c of n, in painting order:
	// the row above or below by the pattern, the view's last row one row
	// higher, and a sample outside the core's band of rows or outside rows 0
	// to the view's bottom + 1 replaced by the pixel's own row.
	static std::vector<std::pair<int, int>> Samples(const FuzzSetup &s, int c, int n)
	{
		const int top = std::max(s.Yl, 1), bottom = std::min(s.Yh, s.ViewHeight);
		std::vector<std::pair<int, int>> samples;
		for (int y = top; y <= bottom; y++)
		{
			const int band = y / DrawerRef::BandRows;
			if (band % n != c)
				continue;
			int from = y + (fuzzoffset[(s.Pos + y - top) % 50] > 0 ? 1 : -1);
			if (y == s.ViewHeight)
				from--;
			const int low = std::max(band * DrawerRef::BandRows, 0);
			const int high = std::min(s.ViewHeight + 1, (band + 1) * DrawerRef::BandRows - 1);
			if (from < low || from > high)
				from = y;
			samples.push_back({y, from});
		}
		return samples;
	}

	void Reference(std::vector<uint8_t> &picture, const FuzzSetup &s, int c, int n)
	{
		for (auto [y, from] : Samples(s, c, n))
			picture[size_t(y) * Canvas.Pitch() + s.X] = uint8_t(255 - picture[size_t(from) * Canvas.Pitch() + s.X]);
	}

	uint8_t *SavedLights = nullptr;
	int SavedOffsets[51];
	std::array<uint8_t, 32 * 256> Lights;
};

TEST_F(FuzzPalFixture, SamplesFollowTheRuleForEveryCoreCount)
{
	const FuzzSetup cases[] = {
	    {3, 0, 70, 0, 60},   // top raised to 1, bottom limited to the view
	    {4, 1, 17, 49, 60},  // the pattern wraps at once
	    {5, 10, 59, 7, 59},  // the last row is the view's bottom
	    {6, 2, 3, 30, 60},   // two rows only
	    {7, 20, 20, 3, 60},  // one row
	    {8, 45, 40, 3, 60},  // nothing
	    {9, 1, 10, 0, 10},   // the view's last row is 10
	};
	for (const FuzzSetup &s : cases)
	{
		for (int n = 1; n <= 8; n++)
		{
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			auto command = Make(s);
			for (int c = 0; c < n; c++)
			{
				DrawerRef::RunCore(*command, c, n);
				Reference(expected, s, c, n);
			}
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << "rows " << s.Yl << "-" << s.Yh << " n " << n;
			EXPECT_EQ(fuzzpos, 17) << "the command leaves fuzzpos to the front end";
		}
	}
}

// One core: the view's last row samples itself or two rows above, never
// the row below; row 0 is never painted.
TEST_F(FuzzPalFixture, OneCoreNeverSamplesBelowTheViewOrPaintsRowZero)
{
	const FuzzSetup s{2, 0, 40, 5, 40};
	for (auto [y, from] : Samples(s, 0, 1))
	{
		if (y == 40)
		{
			EXPECT_TRUE(from == 40 || from == 38) << from;
		}
		EXPECT_LE(from, 40);
		EXPECT_GE(y, 1);
	}
	DrawerRef::Gradient(Canvas);
	const uint8_t row0 = Canvas.At(2, 0);
	auto command = Make(s);
	command->Execute(DrawerRef::Thread(0, 1).get());
	EXPECT_EQ(Canvas.At(2, 0), row0);
}

// A thread reads only rows of its own bands: every row of other threads
// holds a marker whose light-table colour (255) must never appear.
TEST_F(FuzzPalFixture, AThreadSamplesOnlyItsOwnRows)
{
	for (int n = 2; n <= 8; n++)
	{
		for (int c = 0; c < n; c++)
		{
			for (int y = 0; y < Canvas.Height(); y++)
				for (int x = 0; x < Canvas.Pitch(); x++)
					Canvas.At(x, y) = (y / DrawerRef::BandRows) % n == c ? uint8_t(1 + (x + y) % 200) : 0;
			auto command = Make({6, 1, 62, 11, 62});
			DrawerRef::RunCore(*command, c, n);
			for (int y = 0; y < Canvas.Height(); y++)
				ASSERT_NE(Canvas.At(6, y), 255) << "core " << c << "/" << n << " row " << y;
		}
	}
}

// Sixteen threads on a 20-row view at the canvas's top, in bands of three
// rows: no sample leaves the view or the thread's band, and the sanitizers
// see no read outside.
TEST_F(FuzzPalFixture, ManyThreadsNeverSampleOutsideTheView)
{
	DrawerCanvas small(8, 20, 8);
	// A new palette rebuilds the light tables: take the test's again.
	NormalLight.LightMaps = Lights.data();
	R_InitFuzzTable(8);
	DrawerRef::Gradient(small);
	std::vector<uint8_t> before = DrawerRef::Copy(small);
	for (int pos = 0; pos < 50; pos++)
	{
		dc_x = 3;
		dc_yl = 1;
		dc_yh = 17;
		fuzzviewheight = 18;
		fuzzpos = pos;
		dc_pitch = 8;
		auto command = DrawerRef::Build<DrawFuzzColumnPalCommand>();
		for (int c = 0; c < 16; c++)
		{
			std::copy(before.begin(), before.end(), small.Pixels());
			DrawerRef::RunCore(*command, c, 16);
			const FuzzSetup s{3, 1, 17, pos, 18};
			// A row above in the same band is read after it was painted.
			std::vector<uint8_t> column(20);
			for (int y = 0; y < 20; y++)
				column[size_t(y)] = before[size_t(y) * 8 + 3];
			for (auto [y, from] : Samples(s, c, 16))
			{
				EXPECT_GE(from, 0);
				EXPECT_LE(from, 19);
				column[size_t(y)] = uint8_t(255 - column[size_t(from)]);
				EXPECT_EQ(small.At(3, y), column[size_t(y)]) << "core " << c << " row " << y;
			}
		}
	}
	// Core 1's band is rows 3 to 5: row 3 looking up and row 5 looking down
	// take their own rows.
	for (int pos = 0; pos < 50; pos++)
	{
		const FuzzSetup s{3, 1, 17, pos, 18};
		const auto samples = Samples(s, 1, 16);
		ASSERT_EQ(samples.size(), 3u);
		const bool up3 = fuzzoffset[(pos + 2) % 50] < 0, down5 = fuzzoffset[(pos + 4) % 50] > 0;
		EXPECT_EQ(samples[0].second, up3 ? 3 : 4) << pos;
		EXPECT_EQ(samples[2].second, down5 ? 5 : 4) << pos;
	}
}

TEST_F(ColumnPalFixture, SlabsFillTheirWidthOnEveryRow)
{
	const uint8_t voxels[] = {5, 9, 13, 17, 21, 25, 29, 33};
	const struct
	{
		int Width, Rows, V, Step;
	} cases[] = {{3, 2, 0, 0x10000}, {0, 4, 0, 0x10000}, {5, 20, 0x8000, 0x6000}, {1, 1, 0x70000, 0}};
	for (const auto &c : cases)
	{
		for (int n = 1; n <= 8; n++)
		{
			Canvas.Fill(0x44);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			uint8_t *p = Canvas.Pixels() + 6 * Canvas.Pitch() + 10;
			dc_pitch = Canvas.Pitch();
			auto command = DrawerRef::Build<DrawSlabPalCommand>(c.Width, c.V, c.Rows, c.Step, voxels, p, Maps.Reverse.data());
			DrawerRef::RunAllCores(*command, n);
			for (int k = 0; k < c.Rows; k++)
			{
				const uint8_t color = Maps.Reverse[voxels[int32_t(uint32_t(c.V) + uint32_t(k * c.Step)) >> 16]];
				for (int x = 0; x < c.Width; x++)
					expected[size_t(6 + k) * Canvas.Pitch() + 10 + x] = color;
			}
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << c.Width << "x" << c.Rows << " n " << n;
		}
	}
	// Width 3 over 2 rows: six bytes change.
	Canvas.Fill(0x44);
	dc_pitch = Canvas.Pitch();
	auto six = DrawerRef::Build<DrawSlabPalCommand>(3, 0, 2, 0x10000, voxels, Canvas.Pixels() + 10, Maps.Reverse.data());
	six->Execute(DrawerRef::Thread(0, 1).get());
	EXPECT_EQ(std::count_if(Canvas.Pixels(), Canvas.Pixels() + Canvas.Pitch() * Canvas.Height(),
	                        [](uint8_t b) { return b != 0x44; }),
	          6);
}

} // namespace
