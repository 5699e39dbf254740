// What all drawer commands share: their names in error messages, the first
// row they take from the destination, the blend arithmetic, running through
// the real queue and its workers, and a gallery of every command.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/drawer_kinds.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

template<class T, class... Args> std::function<FString()> PalInfoOf(Args... args)
{
	return [=] {
		T command(args...);
		return command.DebugInfo();
	};
}

TEST(DrawerPalCommands, EachClassNamesItselfInErrors)
{
	DrawerRef::StateGuard guard;
	static const uint8_t column[4] = {};
	static uint8_t screen[16];
	const struct
	{
		const char *Class;
		std::function<FString()> Info;
		const char *Text;
	} cases[] = {
	    {"DrawColumnPalCommand", PalInfoOf<DrawColumnPalCommand>(), "PalColumnCommand"},
	    {"DrawColumnRevSubClampTranslatedPalCommand", PalInfoOf<DrawColumnRevSubClampTranslatedPalCommand>(), "PalColumnCommand"},
	    {"FillColumnAddClampPalCommand", PalInfoOf<FillColumnAddClampPalCommand>(), "PalColumnCommand"},
	    {"DrawWall1PalCommand", PalInfoOf<DrawWall1PalCommand>(), "PalWallCommand"},
	    {"DrawWallAdd4PalCommand", PalInfoOf<DrawWallAdd4PalCommand>(), "PalWallCommand"},
	    {"DrawWallRevSubClamp1PalCommand", PalInfoOf<DrawWallRevSubClamp1PalCommand>(), "PalWallCommand"},
	    {"DrawSpanPalCommand", PalInfoOf<DrawSpanPalCommand>(), "PalSpanCommand"},
	    {"DrawSpanMaskedPalCommand", PalInfoOf<DrawSpanMaskedPalCommand>(), "PalSpanCommand"},
	    {"DrawSpanMaskedAddClampPalCommand", PalInfoOf<DrawSpanMaskedAddClampPalCommand>(), "PalSpanCommand"},
	    {"FillSpanPalCommand", PalInfoOf<FillSpanPalCommand>(), "PalSpanCommand"},
	    {"DrawSlabPalCommand", PalInfoOf<DrawSlabPalCommand>(1, 0, 1, 0, column, screen, column), "PalSpanCommand"},
	    {"DrawFogBoundaryLinePalCommand", PalInfoOf<DrawFogBoundaryLinePalCommand>(0, 0, 0), "PalSpanCommand"},
	    {"DrawColoredSpanPalCommand", PalInfoOf<DrawColoredSpanPalCommand>(0, 0, 0), "DrawColoredSpanPalCommand"},
	    {"DrawTiltedSpanPalCommand",
	     PalInfoOf<DrawTiltedSpanPalCommand>(0, 0, 0, TVector3<float>(), TVector3<float>(), TVector3<float>(), false, 0,
	                                         0.f, 0, 0),
	     "DrawTiltedSpanPalCommand"},
	    {"DrawFuzzColumnPalCommand", PalInfoOf<DrawFuzzColumnPalCommand>(), "DrawFuzzColumnPalCommand"},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(c.Info().GetChars(), c.Text) << c.Class;
}

// A command of the test's own that shows the first row the base takes.
class PalRowProbe : public DrawerCommand
{
public:
	void Execute(DrawerThread *) override {}
	FString DebugInfo() override { return "PalRowProbe"; }
	int Row() const { return _dest_y; }
};

TEST(DrawerPalCommands, TheBaseTakesTheRowOfTheDestination)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(10, 30, 13);
	for (auto [x, y] : {std::pair{0, 0}, std::pair{12, 0}, std::pair{0, 1}, std::pair{5, 29}})
	{
		dc_dest = canvas.Pixels() + y * 13 + x;
		EXPECT_EQ(PalRowProbe().Row(), y) << x << ", " << y;
	}
	// Before any target is set up (pitch 0) the row is 0 instead of a
	// division by zero.
	dc_pitch = 0;
	EXPECT_EQ(PalRowProbe().Row(), 0);
}

// The blends by what they mean, channel by channel: the palette index of
// the five top bits of each 10-bit channel (red at 20, blue at 10, green
// at 0).
TEST(DrawerPalCommands, BlendsWorkChannelByChannel)
{
	DrawerCanvas canvas(4, 4, 4);
	auto value = [](uint32_t r, uint32_t g, uint32_t b) { return r << 20 | b << 10 | g; };
	auto index = [](uint32_t r, uint32_t g, uint32_t b) { return RGB32k.RGB[r >> 5][g >> 5][b >> 5]; };
	const struct
	{
		const char *Name;
		uint8_t (*Blend)(uint32_t, uint32_t);
		uint32_t Fg, Bg;
		uint8_t Expected;
	} cases[] = {
	    {"add", BlendAdd, value(0x100, 0x040, 0x020), value(0x0A0, 0x200, 0x1E0), index(0x1A0, 0x240, 0x200)},
	    {"add-clamp below the top", BlendAddClamp, value(0x100, 0x040, 0x020), value(0x0A0, 0x200, 0x1E0),
	     index(0x1A0, 0x240, 0x200)},
	    // White on white stays white instead of wrapping to black.
	    {"add-clamp of white", BlendAddClamp, value(0x3FF, 0x3FF, 0x3FF), value(0x3FF, 0x3FF, 0x3FF),
	     index(0x3FF, 0x3FF, 0x3FF)},
	    // A channel that exactly reaches the carry is full, the others are
	    // untouched by it.
	    {"add-clamp at the carry", BlendAddClamp, value(0x200, 0x010, 0x200), value(0x200, 0x020, 0x100),
	     index(0x3FF, 0x030, 0x300)},
	    {"add at the carry wraps", BlendAdd, value(0x000, 0x200, 0x000), value(0x000, 0x200, 0x000), index(0, 0, 0)},
	    // A darker source from a brighter screen: the channels that went
	    // below zero are 0.
	    {"sub-clamp", BlendSubClamp, value(0x100, 0x010, 0x300), value(0x200, 0x020, 0x100), index(0, 0, 0x200)},
	    {"sub-clamp of black", BlendSubClamp, value(0, 0, 0), value(0x3FF, 0x3FF, 0x3FF), index(0, 0, 0)},
	    {"rev-sub-clamp", BlendRevSubClamp, value(0x100, 0x010, 0x300), value(0x200, 0x020, 0x100),
	     index(0x100, 0x010, 0)},
	};
	for (const auto &c : cases)
	{
		EXPECT_EQ(c.Blend(c.Fg, c.Bg), c.Expected) << c.Name;
		EXPECT_EQ(c.Blend == BlendAdd           ? DrawerRef::Add(c.Fg, c.Bg)
		          : c.Blend == BlendAddClamp    ? DrawerRef::AddClamp(c.Fg, c.Bg)
		          : c.Blend == BlendSubClamp    ? DrawerRef::SubClamp(c.Fg, c.Bg)
		                                        : DrawerRef::RevSubClamp(c.Fg, c.Bg),
		          c.Expected)
		    << c.Name << " (evaluator)";
	}

	// Shaded: the colour's share is the shade level in 64ths; level 0 keeps
	// the screen's colour.
	const struct
	{
		uint8_t Shade, Screen;
		int Color;
	} shades[] = {{0, 37, 200}, {0, 200, 0}, {64, 37, 200}, {64, 255, 0}, {20, 37, 200}, {33, 255, 255}, {1, 0, 91}};
	for (const auto &c : shades)
		EXPECT_EQ(BlendShaded(c.Shade, c.Screen, c.Color), DrawerRef::Shaded(c.Shade, c.Screen, c.Color))
		    << int(c.Shade) << " " << int(c.Screen) << " " << c.Color;
	EXPECT_EQ(BlendShaded(0, 37, 200), BlendShaded(0, 37, 91));
	EXPECT_NE(BlendShaded(64, 37, 200), BlendShaded(64, 37, 91));
}

// A few commands through the real queue with four drawing threads: the
// picture is that of one thread drawing at once.
TEST(DrawerPalCommands, TheQueueWithFourThreadsDrawsTheSamePicture)
{
	DrawerRef::StateGuard guard;
	DrawerRef::Textures tex;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(64, 90, 67);
	const bool savedSetting = r_multithreaded;
	const int savedCount = DrawerCommandQueue::ThreadCount;

	auto draw = [&] {
		DrawerRef::Gradient(canvas);
		R_BeginDrawerCommands();
		for (int x = 0; x < 60; x++)
		{
			dc_dest = canvas.Pixels() + (x % 7) * canvas.Pitch() + x;
			dc_count = 80;
			dc_pitch = canvas.Pitch();
			dc_iscale = 0x18000;
			dc_texturefrac = x << 12;
			dc_source = tex.Column.data();
			dc_colormap = maps.PlusOne.data();
			dc_srcblend = Col2RGB8[20 + x % 10];
			dc_destblend = Col2RGB8[44 - x % 10];
			DrawerCommandQueue::QueueCommand<DrawColumnAddPalCommand>();
		}
		for (int y = 0; y < 90; y += 3)
		{
			ds_y = y;
			ds_x1 = y % 11;
			ds_x2 = 63 - y % 5;
			ds_xfrac = uint32_t(y) << 24;
			ds_yfrac = 0;
			ds_xstep = 0x03000000;
			ds_ystep = 0x00800000;
			ds_xbits = ds_ybits = 6;
			ds_source = tex.Flat64.data();
			ds_colormap = maps.Reverse.data();
			DrawerCommandQueue::QueueCommand<DrawSpanMaskedPalCommand>();
		}
		R_EndDrawerCommands();
		return DrawerRef::Copy(canvas);
	};

	r_multithreaded = false;
	const std::vector<uint8_t> immediate = draw();

	r_multithreaded = true;
	DrawerCommandQueue::Instance()->StopThreads();
	DrawerCommandQueue::ThreadCount = 4;
	// Bands of one row at least: the 90 rows are split among the four.
	const int savedRows = DrawerCommandQueue::MinBandRows;
	DrawerCommandQueue::MinBandRows = 1;
	const std::vector<uint8_t> threaded = draw();
	DrawerCommandQueue::MinBandRows = savedRows;
	EXPECT_EQ(DrawerCommandQueue::Instance()->NumWorkers(), 3);
	EXPECT_EQ(DrawerCommandQueue::Instance()->LastRunBands(), 4);
	DrawerCommandQueue::Instance()->StopThreads();
	DrawerCommandQueue::ThreadCount = savedCount;
	r_multithreaded = savedSetting;

	EXPECT_EQ(threaded, immediate);
	EXPECT_NE(immediate, std::vector<uint8_t>(immediate.size(), immediate[0]));
}

// One strip of every column, span and wall command over a gradient, saved
// as a picture for developers to look at every blend. Only the evaluator
// comparison is asserted.
TEST(DrawerPalCommands, GalleryOfEveryCommand)
{
	using namespace DrawerRef;
	StateGuard guard;
	Textures tex;
	Colormaps maps;
	DrawerCanvas canvas(320, 200, 320);
	Gradient(canvas);
	std::vector<uint8_t> expected = Copy(canvas);
	auto thread = Thread(0, 1);
	const uint32_t *src, *dst;
	uint32_t fill;

	int x = 4;
	for (const ColumnKind &kind : ColumnKinds)
	{
		const bool shaded = std::string(kind.Name) == "Shaded";
		FitBlend(kind.Name, src, dst, &fill);
		ColumnSetup s{x, 10, 140, 0, (127 << 16) / 140, tex.Column.data(),
		              shaded ? maps.Shades.data() : maps.PlusOne.data(), maps.Reverse.data(), 0xE3, src, dst, fill};
		for (int strip = 0; strip < 4; strip++, s.X++)
		{
			dc_dest = canvas.Pixels() + s.First * canvas.Pitch() + s.X;
			dc_count = s.Count;
			dc_pitch = canvas.Pitch();
			dc_iscale = int(s.Step);
			dc_texturefrac = int(s.Frac);
			dc_source = s.Source;
			dc_colormap = const_cast<uint8_t *>(s.Colormap);
			dc_translation = const_cast<uint8_t *>(s.Translation);
			dc_color = s.Color;
			dc_srcblend = s.SrcBlend;
			dc_destblend = s.DestBlend;
			dc_srccolor = s.SrcColor;
			kind.Make()->Execute(thread.get());
			ColumnReference(expected, canvas.Pitch(), s, kind);
		}
		x += 6;
	}

	for (const WallKind &kind : WallKinds)
	{
		FitBlend(kind.Name, src, dst);
		WallColumn columns[4] = {{tex.Holes.data(), maps.PlusOne.data(), 0, 0x01000000},
		                         {tex.Holes.data(), maps.Identity.data(), 0x100000, 0x01100000},
		                         {tex.Column.data(), maps.Reverse.data(), 0x200000, 0x01200000},
		                         {tex.Holes.data(), maps.PlusOne.data(), 0x300000, 0x01300000}};
		dc_dest = canvas.Pixels() + 10 * canvas.Pitch() + x;
		dc_count = 140;
		dc_pitch = canvas.Pitch();
		dc_wall_fracbits = 25;
		dc_srcblend = src;
		dc_destblend = dst;
		dc_source = columns[0].Source;
		dc_colormap = columns[0].Colormap;
		dc_texturefrac = int(columns[0].Frac);
		dc_iscale = int(columns[0].Step);
		kind.Make1()->Execute(thread.get());
		WallReference(expected, canvas.Pitch(), kind, x, 10, 140, columns, 1, src, dst);

		// Building the first command scrambled the globals.
		dc_dest = canvas.Pixels() + 10 * canvas.Pitch() + x + 2;
		dc_count = 140;
		dc_pitch = canvas.Pitch();
		dc_wall_fracbits = 25;
		dc_srcblend = src;
		dc_destblend = dst;
		for (int col = 0; col < 4; col++)
		{
			dc_wall_source[col] = columns[col].Source;
			dc_wall_colormap[col] = columns[col].Colormap;
			dc_wall_texturefrac[col] = columns[col].Frac;
			dc_wall_iscale[col] = columns[col].Step;
		}
		kind.Make4()->Execute(thread.get());
		WallReference(expected, canvas.Pitch(), kind, x + 2, 10, 140, columns, 4, src, dst);
		x += 10;
	}

	int y = 156;
	for (const SpanKind &kind : SpanKinds)
	{
		FitBlend(kind.Name, src, dst);
		const SpanSetup s{y, 4, 315, 0, uint32_t(y) << 24, 0x00800000, 0x00300000, 6, 6, tex.Flat64.data(),
		                  maps.Reverse.data(), src, dst, 0x1A};
		for (int row = 0; row < 5; row++)
		{
			SpanSetup r = s;
			r.Y = y + row;
			r.YFrac += uint32_t(row) << 26;
			SetSpanGlobals(r);
			kind.Make()->Execute(thread.get());
			SpanReference(expected, canvas.Pitch(), r, kind);
		}
		y += 6;
	}

	canvas.SavePng("drawer_gallery");
	EXPECT_TRUE(SamePicture(canvas, expected));
}

} // namespace
