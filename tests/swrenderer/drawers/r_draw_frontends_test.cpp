// The column, span, wall and sky front ends: one submission of the right
// command each, the fuzz column's clamping and pattern advance, and drawing
// at once outside a threaded pass against drawing at its end inside one.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <vector>

#include "swrenderer/drawers/drawer_reference.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// Threaded passes on with two drawing threads; light table 6 of
// NormalLight (the fuzz column's) is the "reverse" map. Puts everything back
// at the end.
class FrontEndFixture : public testing::Test
{
protected:
	// Stops the queue's threads before the thread count and minimum band size change, and saves
	// the 51 fuzz offsets because SetState calls R_InitFuzzTable with each canvas's pitch;
	// TearDown puts all of these back.
	void SetUp() override
	{
		SavedSetting = *r_multithreaded;
		SavedCount = DrawerCommandQueue::ThreadCount;
		SavedLights = NormalLight.LightMaps;
		std::copy(fuzzoffset, fuzzoffset + 51, SavedOffsets);
		// Levels other than 6 stay identity, so a fuzz pixel of value v comes out as 255 - v and a
		// wrong level leaves it unchanged.
		for (int level = 0; level < 32; level++)
			for (int i = 0; i < 256; i++)
				Lights[level * 256 + i] = uint8_t(level == 6 ? 255 - i : i);
		NormalLight.LightMaps = Lights.data();
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = 2;
		// Bands of one row at least: the small test frames are split too.
		SavedBandRows = DrawerCommandQueue::MinBandRows;
		DrawerCommandQueue::MinBandRows = 1;
		r_multithreaded = true;
	}

	// A failed ASSERT_EQ returns from a test with its pass still open, so every open pass is ended
	// here before the threads stop. Guard is a member and is destroyed after TearDown, so the
	// drawer globals are restored only once the queue has drained.
	void TearDown() override
	{
		while (DrawerCommandQueue::Instance()->PassDepth() > 0)
			DrawerCommandQueue::End();
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = SavedCount;
		DrawerCommandQueue::MinBandRows = SavedBandRows;
		r_multithreaded = SavedSetting;
		NormalLight.LightMaps = SavedLights;
		std::copy(SavedOffsets, SavedOffsets + 51, fuzzoffset);
	}

	// Valid state for every front end: a column of 8 rows at (4, 8), a span
	// on row 3, four wall and sky columns.
	void SetState(DrawerCanvas &canvas)
	{
		// dc_count matches rows 8 to 15 inclusive, and dc_dest points at row 8, column 4, of the
		// given canvas.
		dc_x = 4;
		dc_yl = 8;
		dc_yh = 15;
		dc_count = 8;
		dc_dest = canvas.Pixels() + 8 * canvas.Pitch() + 4;
		dc_pitch = canvas.Pitch();
		dc_iscale = 0x10000;
		dc_texturefrac = 0;
		dc_source = Tex.Column.data();
		dc_colormap = Maps.PlusOne.data();
		dc_translation = Maps.Reverse.data();
		dc_color = 0x37;
		// The source colour is taken from the same table as dc_srcblend, for dc_color 0x37, so all
		// three agree.
		dc_srccolor = Col2RGB8_LessPrecision[20][0x37];
		dc_srcblend = Col2RGB8_LessPrecision[20];
		dc_destblend = Col2RGB8_LessPrecision[40];
		dc_wall_fracbits = 25;
		for (int k = 0; k < 4; k++)
		{
			dc_wall_source[k] = dc_wall_source2[k] = Tex.Column.data();
			dc_wall_colormap[k] = Maps.PlusOne.data();
			dc_wall_iscale[k] = 1 << 22;
			dc_wall_texturefrac[k] = 0x800000;
			dc_wall_sourceheight[k] = 128;
		}
		// By the evaluator's SpanTexel with 6 bits each way, a step of 0x1000000 is a quarter
		// texel, so the 19 pixels from x 2 to 20 cover under five texels of Flat64.
		ds_y = 3;
		ds_x1 = 2;
		ds_x2 = 20;
		ds_source = Tex.Flat64.data();
		ds_colormap = Maps.Reverse.data();
		ds_xfrac = ds_yfrac = 0;
		ds_xstep = ds_ystep = 0x1000000;
		ds_xbits = ds_ybits = 6;
		ds_color = 0x21;
		fuzzviewheight = 40;
		fuzzpos = 0;
		R_InitFuzzTable(canvas.Pitch());
		R_SetupDrawSlab(Maps.PlusOne.data());
	}

	DrawerRef::StateGuard Guard;
	DrawerRef::Textures Tex;
	DrawerRef::Colormaps Maps;
	std::vector<uint8_t> Lights = std::vector<uint8_t>(32 * 256);
	uint8_t *SavedLights = nullptr;
	int SavedOffsets[51] = {};
	bool SavedSetting = true;
	int SavedCount = 0;
	int SavedBandRows = 0;
};

// Command holds a reference to a typeid result, which lives for the whole program.
struct FrontEndCase
{
	const char *Name;
	std::function<void()> Call;
	const std::type_info &Command;
};

} // namespace

// In a threaded pass every front end adds exactly one command of its class
// to the queue.
TEST_F(FrontEndFixture, EachFrontEndSubmitsItsCommand)
{
	DrawerCanvas canvas(64, 64, 64);
	const uint8_t slab[4] = {9, 10, 11, 12};
	const TVector3<float> sz(0.f, 0.f, 1.f), su(1.f, 0.f, 0.f), sv(0.f, 1.f, 0.f);
	// The slab is drawn straight to row 40, column 9, of the 64-pitch canvas, away from the column
	// and span state SetState gives the others.
	const FrontEndCase cases[] = {
	    {"R_DrawColumn", R_DrawColumn, typeid(DrawColumnPalCommand)},
	    {"R_DrawTranslatedColumn", R_DrawTranslatedColumn, typeid(DrawColumnTranslatedPalCommand)},
	    {"R_DrawShadedColumn", R_DrawShadedColumn, typeid(DrawColumnShadedPalCommand)},
	    {"R_DrawAddColumn", R_DrawAddColumn, typeid(DrawColumnAddPalCommand)},
	    {"R_DrawTlatedAddColumn", R_DrawTlatedAddColumn, typeid(DrawColumnTlatedAddPalCommand)},
	    {"R_DrawAddClampColumn", R_DrawAddClampColumn, typeid(DrawColumnAddClampPalCommand)},
	    {"R_DrawAddClampTranslatedColumn", R_DrawAddClampTranslatedColumn,
	     typeid(DrawColumnAddClampTranslatedPalCommand)},
	    {"R_DrawSubClampColumn", R_DrawSubClampColumn, typeid(DrawColumnSubClampPalCommand)},
	    {"R_DrawSubClampTranslatedColumn", R_DrawSubClampTranslatedColumn,
	     typeid(DrawColumnSubClampTranslatedPalCommand)},
	    {"R_DrawRevSubClampColumn", R_DrawRevSubClampColumn, typeid(DrawColumnRevSubClampPalCommand)},
	    {"R_DrawRevSubClampTranslatedColumn", R_DrawRevSubClampTranslatedColumn,
	     typeid(DrawColumnRevSubClampTranslatedPalCommand)},
	    {"R_FillColumn", R_FillColumn, typeid(FillColumnPalCommand)},
	    {"R_FillAddColumn", R_FillAddColumn, typeid(FillColumnAddPalCommand)},
	    {"R_FillAddClampColumn", R_FillAddClampColumn, typeid(FillColumnAddClampPalCommand)},
	    {"R_FillSubClampColumn", R_FillSubClampColumn, typeid(FillColumnSubClampPalCommand)},
	    {"R_FillRevSubClampColumn", R_FillRevSubClampColumn, typeid(FillColumnRevSubClampPalCommand)},
	    {"R_DrawFuzzColumn", R_DrawFuzzColumn, typeid(DrawFuzzColumnPalCommand)},
	    {"R_DrawSpan", R_DrawSpan, typeid(DrawSpanPalCommand)},
	    {"R_DrawSpanMasked", R_DrawSpanMasked, typeid(DrawSpanMaskedPalCommand)},
	    {"R_DrawSpanTranslucent", R_DrawSpanTranslucent, typeid(DrawSpanTranslucentPalCommand)},
	    {"R_DrawSpanMaskedTranslucent", R_DrawSpanMaskedTranslucent, typeid(DrawSpanMaskedTranslucentPalCommand)},
	    {"R_DrawSpanAddClamp", R_DrawSpanAddClamp, typeid(DrawSpanAddClampPalCommand)},
	    {"R_DrawSpanMaskedAddClamp", R_DrawSpanMaskedAddClamp, typeid(DrawSpanMaskedAddClampPalCommand)},
	    {"R_FillSpan", R_FillSpan, typeid(FillSpanPalCommand)},
	    {"R_DrawColoredSpan", [] { R_DrawColoredSpan(5, 1, 30); }, typeid(DrawColoredSpanPalCommand)},
	    {"R_DrawTiltedSpan", [&] { R_DrawTiltedSpan(6, 0, 10, sz, su, sv, false, 0, 0.f, 0, 0); },
	     typeid(DrawTiltedSpanPalCommand)},
	    {"R_DrawSlab", [&] { R_DrawSlab(3, 0, 4, 0x10000, slab, canvas.Pixels() + 40 * 64 + 9); },
	     typeid(DrawSlabPalCommand)},
	    {"R_DrawWallCol1", R_DrawWallCol1, typeid(DrawWall1PalCommand)},
	    {"R_DrawWallCol4", R_DrawWallCol4, typeid(DrawWall4PalCommand)},
	    {"R_DrawWallMaskedCol1", R_DrawWallMaskedCol1, typeid(DrawWallMasked1PalCommand)},
	    {"R_DrawWallMaskedCol4", R_DrawWallMaskedCol4, typeid(DrawWallMasked4PalCommand)},
	    {"R_DrawWallAddCol1", R_DrawWallAddCol1, typeid(DrawWallAdd1PalCommand)},
	    {"R_DrawWallAddCol4", R_DrawWallAddCol4, typeid(DrawWallAdd4PalCommand)},
	    {"R_DrawWallAddClampCol1", R_DrawWallAddClampCol1, typeid(DrawWallAddClamp1PalCommand)},
	    {"R_DrawWallAddClampCol4", R_DrawWallAddClampCol4, typeid(DrawWallAddClamp4PalCommand)},
	    {"R_DrawWallSubClampCol1", R_DrawWallSubClampCol1, typeid(DrawWallSubClamp1PalCommand)},
	    {"R_DrawWallSubClampCol4", R_DrawWallSubClampCol4, typeid(DrawWallSubClamp4PalCommand)},
	    {"R_DrawWallRevSubClampCol1", R_DrawWallRevSubClampCol1, typeid(DrawWallRevSubClamp1PalCommand)},
	    {"R_DrawWallRevSubClampCol4", R_DrawWallRevSubClampCol4, typeid(DrawWallRevSubClamp4PalCommand)},
	    {"R_DrawSingleSkyCol1", [] { R_DrawSingleSkyCol1(0x102030, 0x405060); }, typeid(DrawSingleSky1PalCommand)},
	    {"R_DrawSingleSkyCol4", [] { R_DrawSingleSkyCol4(0x102030, 0x405060); }, typeid(DrawSingleSky4PalCommand)},
	    {"R_DrawDoubleSkyCol1", [] { R_DrawDoubleSkyCol1(0x102030, 0x405060); }, typeid(DrawDoubleSky1PalCommand)},
	    {"R_DrawDoubleSkyCol4", [] { R_DrawDoubleSkyCol4(0x102030, 0x405060); }, typeid(DrawDoubleSky4PalCommand)},
	};
	DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
	// Inside the pass the front ends queue their commands instead of drawing them.
	DrawerCommandQueue::Begin();
	for (const FrontEndCase &c : cases)
	{
		// State is reset before each call, since a front end may change globals, as the fuzz
		// column does with dc_yl, dc_yh and fuzzpos.
		SetState(canvas);
		const unsigned int before = queue->NumQueued();
		c.Call();
		ASSERT_EQ(queue->NumQueued(), before + 1) << c.Name;
		// The command just added sits at index before, the old queue length.
		DrawerCommand *last = queue->Queued(before);
		EXPECT_EQ(typeid(*last), c.Command) << c.Name;
	}
	DrawerCommandQueue::End();
	// Ending the pass runs and empties the queue.
	EXPECT_EQ(queue->NumQueued(), 0u);
}

// The fuzz column clamps its rows to 1 .. fuzzviewheight and moves the
// pattern on by the rows it covers, after submitting the unclamped column.
TEST_F(FrontEndFixture, FuzzColumnClampsAndAdvancesThePattern)
{
	DrawerCanvas canvas(16, 64, 16);
	struct Case
	{
		const char *Name;
		int Yl, Yh, ViewHeight, Pos;
		int WantYl, WantYh, WantPos;
	};
	// The pattern position wraps at 50. From row 0 it is clamped to row 1, so a view of 40 covers
	// 40 rows (7 + 40 = 47) and a view of 60 covers 60 rows (7 + 60 = 67, giving 17). Case 4 gives
	// 48 + 5 = 53, so 3; case 5 gives 49 + 1 = 50, so 0. Starting at row 50 below a view of 40
	// leaves yh below yl, so there are no rows and the position stays at 7.
	const Case cases[] = {
	    {"from row 0 past the view", 0, 100, 40, 7, 1, 40, 47},
	    {"from row 0 past a taller view", 0, 100, 60, 7, 1, 60, 17},
	    {"starts below the view", 50, 70, 40, 7, 50, 40, 7},
	    {"inside, wrapping", 5, 9, 40, 48, 5, 9, 3},
	    {"one row", 12, 12, 40, 49, 12, 12, 0},
	};
	for (const Case &c : cases)
	{
		// Whatever pixel of this fill the fuzz reads, light level 6 maps it to 255 - 0x40 = 0xBF,
		// so every painted row differs from 0x40.
		canvas.Fill(0x40);
		SetState(canvas);
		dc_yl = c.Yl;
		dc_yh = c.Yh;
		fuzzviewheight = c.ViewHeight;
		fuzzpos = c.Pos;
		R_DrawFuzzColumn();
		EXPECT_EQ(dc_yl, c.WantYl) << c.Name;
		EXPECT_EQ(dc_yh, c.WantYh) << c.Name;
		EXPECT_EQ(fuzzpos, c.WantPos) << c.Name;
		// Drawn at once (no pass open), over the clamped rows only.
		int changed = 0;
		for (int y = 0; y < 64; y++)
		{
			if (canvas.At(4, y) == 0x40)
				continue;
			changed++;
			EXPECT_TRUE(y >= c.WantYl && y <= c.WantYh) << c.Name << " row " << y;
		}
		// Only the case with no rows left may leave the column untouched.
		EXPECT_EQ(changed > 0, c.WantYh >= c.WantYl) << c.Name;
	}
}

// Outside a threaded pass a front end has drawn when it returns; inside one
// it has not, and the pass's end draws the same picture.
TEST_F(FrontEndFixture, ImmediateOutsideAPassQueuedInside)
{
	DrawerCanvas canvas(32, 32, 32);
	// Eight columns of 20 rows each start one row lower and three columns further right than the
	// last, ending at row 28. The span on row 3 and the four sky columns at column 26 cross
	// several of the two threads' one-row bands.
	auto draw = [&] {
		for (int x = 0; x < 8; x++)
		{
			SetState(canvas);
			// dc_dest is set after SetState, which would otherwise point every column at (4, 8).
			dc_dest = canvas.Pixels() + (2 + x) * canvas.Pitch() + x * 3;
			dc_count = 20;
			R_DrawColumn();
		}
		SetState(canvas);
		R_DrawSpanMasked();
		SetState(canvas);
		dc_dest = canvas.Pixels() + 4 * canvas.Pitch() + 26;
		R_DrawSingleSkyCol4(0x808080, 0x202020);
	};

	// Gradient is used so that a pixel drawn in the wrong place differs from the background.
	DrawerRef::Gradient(canvas);
	const std::vector<uint8_t> background = DrawerRef::Copy(canvas);
	draw();
	const std::vector<uint8_t> immediate = DrawerRef::Copy(canvas);
	EXPECT_NE(immediate, background);

	DrawerRef::Gradient(canvas);
	DrawerCommandQueue::Begin();
	draw();
	// Nothing may reach the canvas until the pass ends.
	EXPECT_EQ(DrawerRef::Copy(canvas), background);
	DrawerCommandQueue::End();
	// Split across two threads, the queued commands must give the same picture as drawing one by
	// one.
	EXPECT_EQ(DrawerRef::Copy(canvas), immediate);
}

// The particle front end writes its pixels itself, only after the queue is
// flushed: what was queued lies under the particle, not over it.
TEST_F(FrontEndFixture, ParticleFlushesTheQueue)
{
	DrawerCanvas canvas(16, 32, 16);
	DrawerRef::Gradient(canvas);
	const std::vector<uint8_t> background = DrawerRef::Copy(canvas);
	DrawerCommandQueue::Begin();
	SetState(canvas);
	// Queued only: this column fills rows 8 to 15 of column 4 with dc_color 0x37.
	R_FillColumn();
	EXPECT_EQ(DrawerRef::Copy(canvas), background);
	// An opaque one-pixel particle on the filled column's first row.
	uint8_t identity[256];
	for (int i = 0; i < 256; i++)
		identity[i] = uint8_t(i);
	const uint8_t green = DrawerCanvas::FormulaIndex(0, 255, 0);
	vissprite_t particle;
	particle.x1 = 4;
	particle.x2 = 5;
	particle.topRow = 8;
	particle.bottomRow = 8;
	particle.startFrac = green;
	particle.renderFlags = 255;
	particle.colormap = identity;
	particle.picture = nullptr;
	particle.isVoxel = false;
	particle.sector = nullptr;
	// The particle is given the current portal number and a view height that covers row 8;
	// viewheight is restored straight after the call.
	particle.portalUniq = CurrentPortalUniq;
	const int savedHeight = viewheight;
	viewheight = 32;
	// Setting the first interesting drawseg to the list's size leaves no drawsegs to clip the
	// particle against.
	FirstInterestingDrawseg = InterestingDrawsegs.Size();
	R_DrawParticle(&particle);
	viewheight = savedHeight;
	// The pass is still open, yet the queue is empty, so the particle flushed it before writing.
	EXPECT_EQ(DrawerCommandQueue::Instance()->NumQueued(), 0u);
	EXPECT_EQ(canvas.At(4, 8), green);
	// Row 9 holds the fill's 0x37, so the queued column was drawn, and row 8 shows the particle's
	// green on top of it.
	EXPECT_EQ(canvas.At(4, 9), 0x37);
	DrawerCommandQueue::End();
}
