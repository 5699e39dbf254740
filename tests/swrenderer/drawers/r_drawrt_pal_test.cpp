// Four-column buffer commands: the group start, the two commands that fill a
// thread's column buffer and the sixteen that empty it, each against the
// evaluator's table, for one and several threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swrenderer/drawers/drawer_kinds.h"
#include "swrenderer/drawers/drawer_reference.h"
#include "swrenderer/drawers/r_draw_pal.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// The byte a test puts into buffer row r, column j before emptying it.
uint8_t RtBufferPattern(int r, int j)
{
	return uint8_t(r * 7 + j * 31 + 3);
}

void RtFillBuffer(DrawerThread *thread)
{
	for (int r = 0; r < MAXHEIGHT; r++)
		for (int j = 0; j < 4; j++)
			thread->own_columns[r * 4 + j] = RtBufferPattern(r, j);
}

// What the emptying commands capture.
struct RtState
{
	const uint8_t *Colormap;
	const uint8_t *Translation;
	const uint32_t *SrcBlend, *DestBlend;
	int Color;
};

// A byte's rule: the new buffer byte and screen pixel from the old ones.
using RtRule = void (*)(const RtState &s, uint8_t &b, uint8_t &d);

struct RtKind
{
	const char *Name;
	bool Four;
	std::unique_ptr<DrawerCommand> (*Make)(int hx, int sx, int yl, int yh);
	RtRule Rule;
};

template<class T> std::unique_ptr<DrawerCommand> RtMake(int hx, int sx, int yl, int yh)
{
	return DrawerRef::Build<T>(hx, sx, yl, yh);
}

const RtKind RtKinds[] = {
    {"Rt1Copy", false, RtMake<DrawColumnRt1CopyPalCommand>, [](const RtState &, uint8_t &b, uint8_t &d) { d = b; }},
    {"Rt4Copy", true, RtMake<DrawColumnRt4CopyPalCommand>, [](const RtState &, uint8_t &b, uint8_t &d) { d = b; }},
    {"Rt1", false, RtMake<DrawColumnRt1PalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = s.Colormap[b]; }},
    {"Rt4", true, RtMake<DrawColumnRt4PalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = s.Colormap[b]; }},
    {"Rt1Translated", false, RtMake<DrawColumnRt1TranslatedPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &) { b = s.Translation[b]; }},
    {"Rt4Translated", true, RtMake<DrawColumnRt4TranslatedPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &) { b = s.Translation[b]; }},
    {"Rt1Shaded", false, RtMake<DrawColumnRt1ShadedPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = DrawerRef::Shaded(s.Colormap[b], d, s.Color); }},
    {"Rt4Shaded", true, RtMake<DrawColumnRt4ShadedPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = DrawerRef::Shaded(s.Colormap[b], d, s.Color); }},
    {"Rt1Add", false, RtMake<DrawColumnRt1AddPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = DrawerRef::Add(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]); }},
    {"Rt4Add", true, RtMake<DrawColumnRt4AddPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) { d = DrawerRef::Add(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]); }},
    {"Rt1AddClamp", false, RtMake<DrawColumnRt1AddClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::AddClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
    {"Rt4AddClamp", true, RtMake<DrawColumnRt4AddClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::AddClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
    {"Rt1SubClamp", false, RtMake<DrawColumnRt1SubClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::SubClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
    {"Rt4SubClamp", true, RtMake<DrawColumnRt4SubClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::SubClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
    {"Rt1RevSubClamp", false, RtMake<DrawColumnRt1RevSubClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::RevSubClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
    {"Rt4RevSubClamp", true, RtMake<DrawColumnRt4RevSubClampPalCommand>,
     [](const RtState &s, uint8_t &b, uint8_t &d) {
	     d = DrawerRef::RevSubClamp(s.SrcBlend[s.Colormap[b]], s.DestBlend[d]);
     }},
};

// The shaded commands read shade levels (0 to 64) through the colormap.
// The blend rows are those the style selection gives the kind.
RtState RtUseState(DrawerRef::Colormaps &maps, int pitch, const char *name)
{
	dc_pitch = pitch;
	const bool shaded = std::string(name).find("Shaded") != std::string::npos;
	RtState s{shaded ? maps.Shades.data() : maps.PlusOne.data(), maps.Reverse.data(), nullptr, nullptr, 0x93};
	DrawerRef::FitBlend(name, s.SrcBlend, s.DestBlend);
	dc_colormap = const_cast<uint8_t *>(s.Colormap);
	dc_translation = const_cast<uint8_t *>(s.Translation);
	dc_srcblend = s.SrcBlend;
	dc_destblend = s.DestBlend;
	dc_color = s.Color;
	return s;
}

} // namespace

// Every emptying command over rows 3 to 40 for one to four threads, each
// thread with its own buffer: the screen and the buffers are the evaluator's.
TEST(RtCommands, EveryCommandMatchesTheEvaluator)
{
	DrawerRef::StateGuard guard;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(24, 48, 26);
	for (const RtKind &kind : RtKinds)
	{
		for (int n = 1; n <= 4; n++)
		{
			for (int hx : {0, 1, 2, 3})
			{
				if (kind.Four && hx != 0)
					continue;
				DrawerRef::Gradient(canvas);
				std::vector<uint8_t> expected = DrawerRef::Copy(canvas);
				const RtState state = RtUseState(maps, canvas.Pitch(), kind.Name);
				const int sx = 8 + hx * 3, yl = 3, yh = 40;
				auto command = kind.Make(hx, sx, yl, yh);
				for (int c = 0; c < n; c++)
				{
					auto thread = DrawerRef::Thread(c, n);
					RtFillBuffer(thread.get());
					DrawerRef::RunCore(*command, c, n, 0, MAXHEIGHT, thread.get());
					for (int y = yl; y <= yh; y++)
					{
						if (!DrawerRef::Owns(y, c, n, 0, MAXHEIGHT))
							continue;
						for (int j = kind.Four ? 0 : hx; j <= (kind.Four ? 3 : hx); j++)
						{
							uint8_t b = RtBufferPattern(y, j);
							uint8_t &d = expected[size_t(y) * canvas.Pitch() + sx + (kind.Four ? j : 0)];
							kind.Rule(state, b, d);
							ASSERT_EQ(thread->own_columns[y * 4 + j], b)
							    << kind.Name << " buffer, row " << y << ", " << n << " threads";
						}
					}
				}
				EXPECT_TRUE(DrawerRef::SamePicture(canvas, expected)) << kind.Name << " hx " << hx << ", " << n;
			}
		}
	}
}

// A command whose last row lies above its first paints nothing.
TEST(RtCommands, NoRowsPaintNothing)
{
	DrawerRef::StateGuard guard;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(16, 16, 16);
	for (const RtKind &kind : RtKinds)
	{
		DrawerRef::Gradient(canvas);
		const std::vector<uint8_t> before = DrawerRef::Copy(canvas);
		RtUseState(maps, canvas.Pitch(), kind.Name);
		auto thread = DrawerRef::Thread(0, 1);
		RtFillBuffer(thread.get());
		kind.Make(0, 4, 9, 8)->Execute(thread.get());
		EXPECT_EQ(DrawerRef::Copy(canvas), before) << kind.Name;
		EXPECT_EQ(thread->own_columns[9 * 4], RtBufferPattern(9, 0)) << kind.Name;
	}
}

// The translated command rewrites the buffer only; the copy that follows
// puts the translated bytes on the screen.
TEST(RtCommands, TranslatedThenCopyShowsTheTranslation)
{
	DrawerRef::StateGuard guard;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(16, 16, 16);
	DrawerRef::Gradient(canvas);
	const std::vector<uint8_t> before = DrawerRef::Copy(canvas);
	RtUseState(maps, canvas.Pitch(), "Rt4Translated");
	auto thread = DrawerRef::Thread(0, 1);
	RtFillBuffer(thread.get());
	DrawerRef::Build<DrawColumnRt4TranslatedPalCommand>(0, 4, 2, 10)->Execute(thread.get());
	EXPECT_EQ(DrawerRef::Copy(canvas), before);
	RtUseState(maps, canvas.Pitch(), "Rt4Translated");
	DrawerRef::Build<DrawColumnRt4CopyPalCommand>(0, 4, 2, 10)->Execute(thread.get());
	for (int y = 2; y <= 10; y++)
		for (int j = 0; j < 4; j++)
			ASSERT_EQ(canvas.At(4 + j, y), maps.Reverse[RtBufferPattern(y, j)]) << y << ", " << j;
	EXPECT_EQ(canvas.At(4, 11), before[11 * 16 + 4]);
}

// The group start selects the buffer the following commands use: a given
// one, or the thread's own for null. It paints nothing.
TEST(RtCommands, InitColsSelectsTheBuffer)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(8, 8, 8);
	DrawerRef::Gradient(canvas);
	const std::vector<uint8_t> before = DrawerRef::Copy(canvas);
	std::vector<uint8_t> mine(4 * 64);
	auto thread = DrawerRef::Thread(1, 4);
	DrawerRef::Build<RtInitColsPalCommand>(mine.data())->Execute(thread.get());
	EXPECT_EQ(thread->columns, mine.data());
	DrawerRef::Build<RtInitColsPalCommand>(nullptr)->Execute(thread.get());
	EXPECT_EQ(thread->columns, thread->own_columns);
	EXPECT_EQ(DrawerRef::Copy(canvas), before);
	EXPECT_EQ(RtInitColsPalCommand(nullptr).DebugInfo(), "RtInitColsPalCommand");
}

// The filling commands write each owned row's byte at y * 4 + (x & 3):
// texels at the 16.16 position, or the fill colour's low byte. Every
// buffer, the thread's own or one the caller gives, keeps screen row y in
// buffer row y; threads own disjoint bands of rows, so none shares a row.
TEST(RtCommands, HorizontalColumnsFillTheThreadsRows)
{
	DrawerRef::StateGuard guard;
	DrawerRef::Textures tex;
	for (int n = 1; n <= 4; n++)
	{
		for (bool fill : {false, true})
		{
			for (bool given : {false, true})
			{
				for (int c = 0; c < n; c++)
				{
					std::vector<uint8_t> callers(4 * 64, 0xEE);
					auto thread = DrawerRef::Thread(c, n);
					std::fill(thread->own_columns, thread->own_columns + 4 * 64, 0xEE);
					if (given)
						thread->columns = callers.data();
					dc_x = 6;
					dc_yl = 5;
					dc_count = 30;
					dc_source = tex.Column.data();
					dc_iscale = 0x14000;
					dc_texturefrac = 0x28000;
					dc_color = 0x1F7;
					std::unique_ptr<DrawerCommand> command =
					    fill ? std::unique_ptr<DrawerCommand>(DrawerRef::Build<FillColumnHorizPalCommand>())
					         : std::unique_ptr<DrawerCommand>(DrawerRef::Build<DrawColumnHorizPalCommand>());
					DrawerRef::RunCore(*command, c, n, 0, MAXHEIGHT, thread.get());
					const uint8_t *buffer = given ? callers.data() : thread->own_columns;
					int painted = 0;
					for (int y = 5; y < 35; y++)
					{
						if (!DrawerRef::Owns(y, c, n, 0, MAXHEIGHT))
							continue;
						painted++;
						const int row = y;
						const uint8_t want = fill ? 0xF7 : tex.Column[(0x28000 + (y - 5) * 0x14000) >> 16];
						ASSERT_EQ(buffer[row * 4 + 2], want)
						    << "row " << y << ", core " << c << " of " << n << (fill ? " fill" : "")
						    << (given ? " given buffer" : "");
					}
					// Nothing else of the buffer changed.
					EXPECT_EQ(std::count_if(buffer, buffer + 4 * 64, [](uint8_t b) { return b != 0xEE; }), painted);
				}
			}
		}
	}

	// Row 9 in the band of rows 9 to 11: buffer row 9, read back from there.
	DrawerCanvas canvas(8, 16, 8);
	canvas.Fill(0);
	auto thread = DrawerRef::Thread(3, 4, 9, 12);
	dc_x = 1;
	dc_yl = 9;
	dc_count = 1;
	dc_color = 0x42;
	DrawerRef::Build<FillColumnHorizPalCommand>()->Execute(thread.get());
	EXPECT_EQ(thread->own_columns[9 * 4 + 1], 0x42);
	dc_pitch = canvas.Pitch();
	DrawerRef::Build<DrawColumnRt1CopyPalCommand>(1, 5, 9, 9)->Execute(thread.get());
	EXPECT_EQ(canvas.At(5, 9), 0x42);
}

// A canvas 1,366 pixels wide with a pitch of 1,422: each row of the
// four-column copy lands at its own row's address, for one and four
// threads.
TEST(RtCommands, FourColumnCopyOnAPitchThatIsNoMultipleOfFour)
{
	DrawerRef::StateGuard guard;
	DrawerCanvas canvas(1366, 60, 1422);
	for (int n : {1, 4})
	{
		canvas.Fill(0);
		std::vector<uint8_t> expected = DrawerRef::Copy(canvas);
		dc_pitch = canvas.Pitch();
		auto command = DrawerRef::Build<DrawColumnRt4CopyPalCommand>(0, 1001, 2, 57);
		for (int c = 0; c < n; c++)
		{
			auto thread = DrawerRef::Thread(c, n);
			RtFillBuffer(thread.get());
			DrawerRef::RunCore(*command, c, n, 0, MAXHEIGHT, thread.get());
			for (int y = 2; y <= 57; y++)
				if (DrawerRef::Owns(y, c, n, 0, MAXHEIGHT))
					for (int j = 0; j < 4; j++)
						expected[size_t(y) * 1422 + 1001 + j] = RtBufferPattern(y, j);
		}
		EXPECT_TRUE(DrawerRef::SamePicture(canvas, expected)) << n << " threads";
	}
}
