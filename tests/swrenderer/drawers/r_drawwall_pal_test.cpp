// Wall commands against the per-pixel evaluator: one- and four-column
// strips, opaque, masked and translucent, for one thread and many.

#include <gtest/gtest.h>

#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/drawer_kinds.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

using namespace DrawerRef;

class WallPalFixture : public testing::Test
{
protected:
	DrawerRef::StateGuard Guard;
	DrawerCanvas Canvas{30, 80, 33};
	DrawerRef::Textures Tex;
	DrawerRef::Colormaps Maps;
	// Src and Dst are two rows of Col2RGB8_LessPrecision; the same pair goes to SetStrip for the
	// commands, to FitBlend and to the evaluator, so both sides blend with the same tables.
	const uint32_t *Src = Col2RGB8_LessPrecision[28];
	const uint32_t *Dst = Col2RGB8_LessPrecision[44];

	// Four columns over the 128-texel column (7 fraction bits less than 32:
	// the texel is the top 7 bits), with holes, four colormaps, steps that
	// wrap and a start near the top of the range.
	std::array<WallColumn, 4> Columns()
	{
		// Each entry is source, colormap, start position and step per row. Column 1 wraps on its
		// first step: 0xFF000000 + 0x02100000 is 0x01100000 mod 2^32. Column 2's step 0xFE000000
		// is -0x02000000 mod 2^32, so it walks up the texture. Column 3 starts at 0x7FFFFFFF,
		// where adding steps crosses the signed limit.
		return {{{Tex.Column.data(), Maps.PlusOne.data(), 0x10000000, 0x01800000},
		         {Tex.Holes.data(), Maps.Reverse.data(), 0xFF000000, 0x02100000},
		         {Tex.Holes.data(), Maps.Identity.data(), 0, 0xFE000000},
		         {Tex.Column.data(), Maps.Shades.data(), 0x7FFFFFFF, 0x00400000}}};
	}

	// Fraction bits of 25 are 32 minus 7, so the texel index is the position shifted right by 25,
	// from 0 to 127.
	void SetStrip(int x, int first, int count)
	{
		dc_dest = Canvas.Pixels() + ptrdiff_t(first) * Canvas.Pitch() + x;
		dc_count = count;
		dc_pitch = Canvas.Pitch();
		dc_wall_fracbits = 25;
		dc_srcblend = Src;
		dc_destblend = Dst;
	}

	// The defaults stand for a single thread, core 0 of 1, over the whole pass.
	void Reference(std::vector<uint8_t> &picture, const WallKind &kind, int x, int first, int count,
	               const WallColumn *columns, int width, int c = 0, int n = 1, int ps = 0, int pe = MAXHEIGHT)
	{
		// The evaluator paints the same rows and columns the command should, with the same blend
		// tables, into the copy made before drawing.
		WallReference(picture, Canvas.Pitch(), kind, x, first, count, columns, width, Src, Dst, c, n, ps, pe);
	}
};

// For each wall kind and 1 to 8 threads, a one-column strip at column 2 and a four-column strip at
// columns 8 to 11 must match the evaluator.
TEST_F(WallPalFixture, OneAndFourColumnStripsGiveTheEvaluatorsPicture)
{
	for (const WallKind &kind : WallKinds)
	{
		FitBlend(kind.Name, Src, Dst);
		for (int n = 1; n <= 8; n++)
		{
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			auto columns = Columns();

			SetStrip(2, 5, 70);
			dc_source = columns[1].Source;
			dc_colormap = columns[1].Colormap;
			// The globals are ints, so 0xFF000000 is stored as a negative value; the command sees
			// the same bits.
			dc_texturefrac = int(columns[1].Frac);
			dc_iscale = int(columns[1].Step);
			auto one = kind.Make1();

			// The globals are rewritten here before either command runs. The expected picture
			// still has the first strip at column 2, rows 5 to 74, so each command must keep the
			// values it had when it was built.
			SetStrip(8, 1, 77);
			for (int col = 0; col < 4; col++)
			{
				dc_wall_source[col] = columns[col].Source;
				dc_wall_colormap[col] = columns[col].Colormap;
				dc_wall_texturefrac[col] = columns[col].Frac;
				dc_wall_iscale[col] = columns[col].Step;
			}
			auto four = kind.Make4();

			DrawerRef::RunAllCores(*one, n);
			DrawerRef::RunAllCores(*four, n);
			// Both references go into one picture. The strips cover columns 2 and 8 to 11, so they
			// do not overlap.
			Reference(expected, kind, 2, 5, 70, &columns[1], 1);
			Reference(expected, kind, 8, 1, 77, columns.data(), 4);
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " n " << n;
		}
	}
}

TEST_F(WallPalFixture, EachThreadPaintsItsRowsOfThePass)
{
	for (const WallKind &kind : WallKinds)
	{
		FitBlend(kind.Name, Src, Dst);
		// Each case is core, cores, pass start and pass end. Only the rows that core owns inside
		// the pass may change. For example, core 0 of 2 with pass rows 20 to 40 touches nothing
		// outside rows 20 to 39.
		for (auto [core, cores, ps, pe] : {std::array{1, 3, 0, MAXHEIGHT}, std::array{0, 2, 20, 40},
		                                   std::array{3, 4, 0, 10}, std::array{0, 1, 90, MAXHEIGHT}})
		{
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			auto columns = Columns();
			SetStrip(8, 1, 77);
			for (int col = 0; col < 4; col++)
			{
				dc_wall_source[col] = columns[col].Source;
				dc_wall_colormap[col] = columns[col].Colormap;
				dc_wall_texturefrac[col] = columns[col].Frac;
				dc_wall_iscale[col] = columns[col].Step;
			}
			auto four = kind.Make4();
			DrawerRef::RunCore(*four, core, cores, ps, pe);
			Reference(expected, kind, 8, 1, 77, columns.data(), 4, core, cores, ps, pe);
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " " << core << "/" << cores;
		}
	}
}

// Texel 0: the opaque strip paints colormap[0], the others leave the screen.
TEST_F(WallPalFixture, TexelZeroIsAHoleOnlyForMaskedAndTranslucentStrips)
{
	for (const WallKind &kind : WallKinds)
	{
		FitBlend(kind.Name, Src, Dst);
		DrawerRef::Gradient(Canvas);
		std::vector<uint8_t> before = DrawerRef::Copy(Canvas);
		SetStrip(3, 0, 80);
		dc_source = Tex.Zeros.data();
		dc_colormap = Maps.PlusOne.data();
		dc_texturefrac = 0;
		// The step moves the position through the column, but every texel of the zero texture is
		// 0, so each row reads texel 0.
		dc_iscale = 0x12345678;
		auto one = kind.Make1();
		one->Execute(DrawerRef::Thread(0, 1).get());
		const bool opaque = std::string(kind.Name) == "Wall";
		for (int y = 0; y < 80; y++)
		{
			// The opaque strip paints 1, which is PlusOne's entry for texel 0. The masked and
			// translucent strips leave the gradient as it was.
			EXPECT_EQ(Canvas.At(3, y), opaque ? 1 : before[size_t(y) * Canvas.Pitch() + 3]) << kind.Name << " " << y;
		}
	}
}

// A one-texel-high texture: every position has texel 0 of the column
// (a shift by all 32 bits).
TEST_F(WallPalFixture, AllThirtyTwoFractionBitsSelectTheOnlyTexel)
{
	Canvas.Fill(0);
	SetStrip(4, 2, 10);
	// With 32 fraction bits the texel index is the position shifted by all 32 bits, so it is 0
	// even for 0xFFFFFFFF.
	dc_wall_fracbits = 32;
	dc_source = Tex.Column.data();
	dc_colormap = Maps.Identity.data();
	dc_texturefrac = int(0xFFFFFFFF);
	dc_iscale = int(0x9ABCDEF0);
	auto one = DrawerRef::Build<DrawWall1PalCommand>();
	one->Execute(DrawerRef::Thread(0, 1).get());
	for (int y = 2; y < 12; y++)
		EXPECT_EQ(Canvas.At(4, y), Tex.Column[0]) << y;
}

// The translucent wall front ends that R_GetTransMaskDrawers hands out
// submit their commands: outside a pass they have drawn when they return.
TEST_F(WallPalFixture, TheTranslucentWallFrontEndsDrawTheirCommands)
{
	const struct
	{
		void (*Column)();
		const char *Kind;
	} cases[] = {{R_DrawAddColumn, "Add"},
	             {R_DrawAddClampColumn, "AddClamp"},
	             {R_DrawSubClampColumn, "SubClamp"},
	             {R_DrawRevSubClampColumn, "RevSubClamp"}};
	// colfunc is a global that R_GetTransMaskDrawers reads; it is restored after the loop so later
	// tests find it unchanged.
	void (*savedColumn)() = colfunc;
	for (const auto &c : cases)
	{
		const WallKind *kind = nullptr;
		for (const WallKind &k : WallKinds)
			if (std::string(k.Name) == c.Kind)
				kind = &k;
		ASSERT_NE(kind, nullptr);
		FitBlend(kind->Name, Src, Dst);
		colfunc = c.Column;
		void (*drawCol1)() = nullptr;
		void (*drawCol4)() = nullptr;
		// R_GetTransMaskDrawers must return true for each of the four translucent column functions
		// and fill in both front ends.
		ASSERT_TRUE(R_GetTransMaskDrawers(&drawCol1, &drawCol4)) << c.Kind;

		DrawerRef::Gradient(Canvas);
		std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
		auto columns = Columns();
		SetStrip(2, 5, 70);
		dc_source = columns[1].Source;
		dc_colormap = columns[1].Colormap;
		dc_texturefrac = int(columns[1].Frac);
		dc_iscale = int(columns[1].Step);
		// No pass is open, so the strip is drawn before the call returns, and the SetStrip that
		// follows cannot change it.
		drawCol1();
		SetStrip(8, 1, 77);
		for (int col = 0; col < 4; col++)
		{
			dc_wall_source[col] = columns[col].Source;
			dc_wall_colormap[col] = columns[col].Colormap;
			dc_wall_texturefrac[col] = columns[col].Frac;
			dc_wall_iscale[col] = columns[col].Step;
		}
		drawCol4();
		Reference(expected, *kind, 2, 5, 70, &columns[1], 1);
		Reference(expected, *kind, 8, 1, 77, columns.data(), 4);
		EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << c.Kind;
	}
	colfunc = savedColumn;
}

} // namespace
