// Sky commands: the texture row of a position, the double sky's fallback, the
// two fades of the one-column form and the five bands of the four-column
// form, each against the evaluator; and the limits of the band arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "swrenderer/drawers/drawer_reference_sky.h"
#include "swrenderer/drawers/r_draw_pal.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// A 128-texel front column with texel i = i + 1 except a band of zeros
// (rows 90 to 109), and a 64-texel back column with texel i = 200 + i / 2;
// a second pair shifted so that four columns differ.
struct SkyColumns
{
	std::array<uint8_t, 128> Front[4];
	std::array<uint8_t, 64> Back[4];

	SkyColumns()
	{
		for (int k = 0; k < 4; k++)
		{
			for (int i = 0; i < 128; i++)
				Front[k][i] = i >= 90 && i < 110 ? 0 : uint8_t(i + 1 + k * 3);
			for (int i = 0; i < 64; i++)
				Back[k][i] = uint8_t(200 + i / 2 + k);
		}
	}
};

constexpr uint32_t SkyTopColor = 0x3060C0;
constexpr uint32_t SkyBottomColor = 0xE0A020;

// Sets the drawer state of a strip and gives the evaluator's view of it.
DrawerRef::SkyRefStrip SkySetStrip(DrawerCanvas &canvas, SkyColumns &cols, int x, int first, int count, bool twoLayers,
                                   bool four, const std::array<uint32_t, 4> &frac, const std::array<uint32_t, 4> &step)
{
	DrawerRef::SkyRefStrip s{};
	s.X = x;
	s.First = first;
	s.Count = count;
	s.TwoLayers = twoLayers;
	s.FourColumns = four;
	s.FrontHeight = 128;
	s.BackHeight = 64;
	s.Top = SkyTopColor;
	s.Bottom = SkyBottomColor;
	dc_dest = canvas.Pixels() + size_t(first) * canvas.Pitch() + x;
	dc_count = count;
	dc_pitch = canvas.Pitch();
	dc_wall_sourceheight[0] = 128;
	dc_wall_sourceheight[1] = 64;
	for (int k = 0; k < 4; k++)
	{
		s.Columns[k] = {cols.Front[k].data(), cols.Back[k].data()};
		s.Frac[k] = frac[k];
		s.Step[k] = step[k];
		dc_wall_source[k] = cols.Front[k].data();
		dc_wall_source2[k] = cols.Back[k].data();
		dc_wall_texturefrac[k] = frac[k];
		dc_wall_iscale[k] = step[k];
	}
	return s;
}

struct SkyKind
{
	const char *Name;
	bool TwoLayers;
	bool Four;
	std::unique_ptr<DrawerCommand> (*Make)();
};

const SkyKind SkyKinds[] = {
    {"single 1", false, false,
     [] { return std::unique_ptr<DrawerCommand>(DrawerRef::Build<DrawSingleSky1PalCommand>(SkyTopColor, SkyBottomColor)); }},
    {"double 1", true, false,
     [] { return std::unique_ptr<DrawerCommand>(DrawerRef::Build<DrawDoubleSky1PalCommand>(SkyTopColor, SkyBottomColor)); }},
    {"single 4", false, true,
     [] { return std::unique_ptr<DrawerCommand>(DrawerRef::Build<DrawSingleSky4PalCommand>(SkyTopColor, SkyBottomColor)); }},
    {"double 4", true, true,
     [] { return std::unique_ptr<DrawerCommand>(DrawerRef::Build<DrawDoubleSky4PalCommand>(SkyTopColor, SkyBottomColor)); }},
};

// A step that crosses the whole sky and some of what lies beyond in the
// strip's rows.
constexpr uint32_t SkyStep = 0x2400000 / 150;

} // namespace

// Every form over a strip from above the sky to below it, for one to four
// threads: the evaluator's picture, with the solid colours, both fades and
// the texture all present.
TEST(SkyCommands, EveryFormMatchesTheEvaluator)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(40, 170, 44);
	SkyColumns cols;
	for (const SkyKind &kind : SkyKinds)
	{
		for (int n : {1, 2, 3, 4})
		{
			DrawerRef::Gradient(canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(canvas);
			// Columns 1 to 3 start at other positions and step differently.
			const std::array<uint32_t, 4> frac = {uint32_t(-0x200000), uint32_t(-0x150000), uint32_t(0x40000),
			                                      uint32_t(-0x400000)};
			const std::array<uint32_t, 4> step = {SkyStep, SkyStep + 0x1000, SkyStep - 0x2000, SkyStep};
			DrawerRef::SkyRefStrip s = SkySetStrip(canvas, cols, 8, 5, 160, kind.TwoLayers, kind.Four, frac, step);
			auto command = kind.Make();
			DrawerRef::RunAllCores(*command, n);
			for (int c = 0; c < n; c++)
				DrawerRef::SkyReference(expected, canvas.Pitch(), s, c, n);
			EXPECT_TRUE(DrawerRef::SamePicture(canvas, expected)) << kind.Name << ", " << n << " threads";
		}
		// Both solid colours and several other values down column 8.
		std::vector<uint8_t> seen;
		for (int y = 5; y < 165; y++)
			seen.push_back(canvas.At(8, y));
		EXPECT_NE(std::find(seen.begin(), seen.end(), DrawerRef::SkyRefSolid(SkyTopColor)), seen.end()) << kind.Name;
		EXPECT_NE(std::find(seen.begin(), seen.end(), DrawerRef::SkyRefSolid(SkyBottomColor)), seen.end())
		    << kind.Name;
		std::sort(seen.begin(), seen.end());
		EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 40) << kind.Name;
	}
}

// A strip with both fades of each form side by side, for developers to look
// at.
TEST(SkyCommands, StripPicture)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(40, 170, 40);
	SkyColumns cols;
	canvas.Fill(0);
	int x = 2;
	for (const SkyKind &kind : SkyKinds)
	{
		for (int repeat = 0; repeat < 2; repeat++, x += kind.Four ? 4 : 1)
		{
			const uint32_t start = uint32_t(-0x100000 + repeat * 0x80000);
			SkySetStrip(canvas, cols, x, 4, 160, kind.TwoLayers, kind.Four, {start, start, start, start},
			            {SkyStep, SkyStep, SkyStep, SkyStep});
			kind.Make()->Execute(DrawerRef::Thread(0, 1).get());
		}
		x += 2;
	}
	canvas.SavePng("sky");
	EXPECT_NE(canvas.At(2, 4), 0);
}

// Between a quarter and seven quarters of the sky every form shows the
// texture's texels as they are.
TEST(SkyCommands, TheMiddleShowsRawTexels)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 100, 8);
	SkyColumns cols;
	for (const SkyKind &kind : SkyKinds)
	{
		canvas.Fill(0);
		const uint32_t start = 0x400000, step = (0x1C00000 - 0x400000) / 100;
		SkySetStrip(canvas, cols, 0, 0, 100, kind.TwoLayers, kind.Four, {start, start, start, start},
		            {step, step, step, step});
		kind.Make()->Execute(DrawerRef::Thread(0, 1).get());
		for (int y = 0; y < 100; y++)
		{
			const uint32_t p = start + uint32_t(y) * step;
			const int row = int(((p >> 8) & 0xFFFF) * 128 >> 16);
			uint8_t texel = cols.Front[0][row];
			if (texel == 0 && kind.TwoLayers)
				texel = cols.Back[0][std::min(row, 63)];
			ASSERT_EQ(canvas.At(0, y), texel) << kind.Name << " row " << y;
		}
	}
}

// A strip that starts above the sky: the four-column form shows the top
// colour's fill index until the position reaches 0, the one-column form
// until the top weight leaves 0 at 0x4000.
TEST(SkyCommands, AboveTheSkyIsTheTopColour)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 64, 8);
	SkyColumns cols;
	const uint8_t fill = DrawerRef::SkyRefSolid(SkyTopColor);
	for (const SkyKind &kind : SkyKinds)
	{
		canvas.Fill(0);
		// 0x1000 per row from -0x10000: row 16 is position 0, row 20 0x4000.
		const uint32_t start = uint32_t(-0x10000), step = 0x1000;
		SkySetStrip(canvas, cols, 0, 0, 64, kind.TwoLayers, kind.Four, {start, start, start, start},
		            {step, step, step, step});
		kind.Make()->Execute(DrawerRef::Thread(0, 1).get());
		const int solidRows = kind.Four ? 16 : 20;
		for (int y = 0; y < solidRows; y++)
			EXPECT_EQ(canvas.At(0, y), fill) << kind.Name << " row " << y;
		EXPECT_NE(canvas.At(0, solidRows + 20), 0) << kind.Name;
	}
}

// A front texel 0 at a row past the back texture's height shows the back
// texture's last row.
TEST(SkyCommands, DoubleSkyBelowTheBackTextureShowsItsLastRow)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 8, 8);
	SkyColumns cols;
	for (bool four : {false, true})
	{
		canvas.Fill(0);
		// Front row 100 (a zero, past the back texture's 64 rows), in the
		// texture band.
		const uint32_t start = (100u << 17) + 0x100;
		SkySetStrip(canvas, cols, 0, 0, 1, true, four, {start, start, start, start}, {0, 0, 0, 0});
		const int row = int(((start >> 8) & 0xFFFF) * 128 >> 16);
		ASSERT_EQ(row, 100);
		ASSERT_EQ(cols.Front[0][row], 0);
		std::unique_ptr<DrawerCommand> command =
		    four ? std::unique_ptr<DrawerCommand>(std::make_unique<DrawDoubleSky4PalCommand>(SkyTopColor, SkyBottomColor))
		         : std::unique_ptr<DrawerCommand>(std::make_unique<DrawDoubleSky1PalCommand>(SkyTopColor, SkyBottomColor));
		command->Execute(DrawerRef::Thread(0, 1).get());
		EXPECT_EQ(canvas.At(0, 0), cols.Back[0][63]) << (four ? "four" : "one");
	}
}

// The bands follow column 0 even where another column's own position lies in
// a different band.
TEST(SkyCommands, FourColumnBandsFollowColumnZero)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 40, 8);
	SkyColumns cols;
	canvas.Fill(0);
	// Column 0 is in the texture band from its first row; column 1 is still
	// above the sky, column 2 in the top fade.
	const uint32_t step = 0x10000;
	SkySetStrip(canvas, cols, 0, 0, 40, false, true, {0x800000, uint32_t(-0x200000), 0x100000, 0x800000},
	            {step, step, step, step});
	DrawerRef::Build<DrawSingleSky4PalCommand>(SkyTopColor, SkyBottomColor)->Execute(DrawerRef::Thread(0, 1).get());
	for (int y = 0; y < 40; y++)
	{
		for (int k = 0; k < 4; k++)
		{
			const uint32_t p = (k == 0 || k == 3 ? 0x800000u : k == 1 ? uint32_t(-0x200000) : 0x100000u) + y * step;
			const int row = int(((p >> 8) & 0xFFFF) * 128 >> 16);
			ASSERT_EQ(canvas.At(k, y), cols.Front[k][row]) << "column " << k << " row " << y;
		}
	}
}

// A step of 0 (a very tall sky at a high resolution) and the quotient that
// overflows (the lowest position over a step of -1) trap nothing: with step
// 0 every row takes the band of the start position.
TEST(SkyCommands, BandLimitsWithoutTraps)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 16, 8);
	SkyColumns cols;
	struct Case
	{
		const char *Name;
		uint32_t Start;
		uint32_t Step;
		int Band;
	};
	const Case cases[] = {
	    {"step 0 above", uint32_t(-5), 0, 0},
	    {"step 0 top fade", 0x200000, 0, 1},
	    {"step 0 texture", 0x1000000, 0, 2},
	    {"step 0 bottom fade", 0x1E00000, 0, 3},
	    {"step 0 below", 0x3000000, 0, 4},
	    // Every quotient is negative, so every limit is 0: the whole strip
	    // takes the last band.
	    {"lowest start, step -1", 0x80000000u, uint32_t(-1), 4},
	};
	for (const Case &c : cases)
	{
		canvas.Fill(0);
		DrawerRef::SkyRefStrip s =
		    SkySetStrip(canvas, cols, 0, 0, 16, false, true, {c.Start, c.Start, c.Start, c.Start},
		                {c.Step, c.Step, c.Step, c.Step});
		std::vector<uint8_t> expected = DrawerRef::Copy(canvas);
		DrawerRef::Build<DrawSingleSky4PalCommand>(SkyTopColor, SkyBottomColor)->Execute(DrawerRef::Thread(0, 1).get());
		DrawerRef::SkyReference(expected, canvas.Pitch(), s);
		EXPECT_TRUE(DrawerRef::SamePicture(canvas, expected)) << c.Name;
		for (int y = 0; y < 16; y++)
			ASSERT_EQ(DrawerRef::SkyRefBand(y, int32_t(c.Start), int32_t(c.Step), 16), c.Band) << c.Name;
	}
}

// A sky texture taller than 32,767 rows: the row of a position near the
// texture's bottom is its true row, not a product that overflowed.
TEST(SkyCommands, TallTexturesFindTheirRows)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 4, 8);
	std::vector<uint8_t> tall(40000);
	for (size_t i = 0; i < tall.size(); i++)
		tall[i] = uint8_t(i % 251 + 1);
	canvas.Fill(0);
	const uint32_t p = 0x0FFFF00;
	dc_dest = canvas.Pixels();
	dc_count = 1;
	dc_pitch = canvas.Pitch();
	dc_wall_sourceheight[0] = 40000;
	dc_wall_sourceheight[1] = 40000;
	for (int k = 0; k < 4; k++)
	{
		dc_wall_source[k] = dc_wall_source2[k] = tall.data();
		dc_wall_texturefrac[k] = p;
		dc_wall_iscale[k] = 0;
	}
	DrawerRef::Build<DrawSingleSky1PalCommand>(SkyTopColor, SkyBottomColor)->Execute(DrawerRef::Thread(0, 1).get());
	EXPECT_EQ(canvas.At(0, 0), tall[39999]);
}
