// The masked pass without a level: the sort of the records, the column walk
// of pictures against hostile scales and clips, the clip window and the
// draw-segment scan of one sprite over hand-made segments, and the choice of
// the one 3D-floor side a slice shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "support/drawer_canvas.h"
#include "support/texture_builder.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_maskedseg.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// ---------------------------------------------------------------- the sort

struct SortCase
{
	// When true the pass sorts with sv_compare2d, otherwise with sv_compare.
	bool twoD;
	// When true i_compatflags holds COMPATF_SPRITESORT for the pass. The table expects this to put
	// record 2 before record 0, the pair whose keys are equal.
	bool compat;
	std::vector<int> expected; // projection indexes, nearest first
};

// Each case rebuilds the pool so the four records are handed out in projection order 0 to 3. The
// sorted array is then compared to them by pointer, so a sort that moves contents instead of
// records would fail.
TEST(MaskedSortTest, NearestFirstWithEqualKeysInProjectionOrderOrReversed)
{
	// Each case overwrites the global compatibility flags, so they are restored after the loop.
	const int savedFlags = i_compatflags;
	// Records 0 and 2 share a depth and a distance; 1 is nearest, 3 farthest.
	const float invDepth[4] = {0.5f, 1.f, 0.5f, 0.25f};
	// With deltaY this gives the 2D distances: record 0 is 50 away (30 and 40), record 1 is 10,
	// record 2 is 50 (0 and 50) and record 3 about 70.7. The order by distance therefore matches
	// the order by depth, with the same tie.
	const float deltaX[4] = {30, 10, 0, 50};
	const float deltaY[4] = {40, 0, 50, 50};
	// Both keys must give the same order: nearest 1, farthest 3, and the tied pair 0 then 2, or 2
	// then 0 under the compatibility flag.
	const SortCase cases[] = {
	    {false, false, {1, 0, 2, 3}},
	    {false, true, {1, 2, 0, 3}},
	    {true, false, {1, 0, 2, 3}},
	    {true, true, {1, 2, 0, 3}},
	};
	for (const SortCase &c : cases)
	{
		// Deinit before clear, so that no record from an earlier case or test stays in the pool
		// ahead of the four made here.
		R_DeinitSprites();
		R_ClearSprites();
		vissprite_t *made[4];
		for (int i = 0; i < 4; i++)
		{
			made[i] = R_NewVisSprite();
			made[i]->invDepth = invDepth[i];
			// The 2D key must not follow the depth by chance.
			made[i]->deltaX = deltaX[i];
			made[i]->deltaY = deltaY[i];
		}
		// The flag is set before the sort because the order of the tied pair is decided during it.
		i_compatflags = c.compat ? COMPATF_SPRITESORT : 0;
		// The second argument is the first record of the pass; 0 takes all four.
		R_SortVisSprites(c.twoD ? sv_compare2d : sv_compare, 0);
		ASSERT_EQ(SortedSpriteCount, 4);
		// The sorted array must be able to hold every record the pool can give out, not only the
		// four in use.
		EXPECT_GE(SortedSpritesSize, MaxVisSprites);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(SortedSprites[i], made[c.expected[size_t(i)]]) << "2D " << c.twoD << " compat " << c.compat << " at " << i;
	}
	// A pass that starts after them sorts nothing.
	R_SortVisSprites(sv_compare, 4);
	// Starting at 4 leaves no record in the pass, so the count drops to zero instead of keeping
	// the previous 4.
	EXPECT_EQ(SortedSpriteCount, 0);
	i_compatflags = savedFlags;
	// The pool is left empty for the tests that follow.
	R_DeinitSprites();
}

// 2000 records share 13 depth values, roughly 154 each, so the sort must keep projection order
// across many long runs of equal keys.
TEST(MaskedSortTest, TwoThousandRecordsSortStablyByDepth)
{
	R_DeinitSprites();
	R_ClearSprites();
	std::vector<vissprite_t *> made;
	for (int i = 0; i < 2000; i++)
	{
		made.push_back(R_NewVisSprite());
		// 7919 mod 13 is 2, so i = 0, 1, 2 give depths 0, 2, 4, and the depths cycle through all
		// 13 values in steps of 2.
		made.back()->invDepth = float((i * 7919) % 13);
	}
	const int savedFlags = i_compatflags;
	// Without the compatibility flag, equal keys must keep projection order, which the check below
	// expects.
	i_compatflags = 0;
	R_SortVisSprites(sv_compare, 0);
	i_compatflags = savedFlags;
	ASSERT_EQ(SortedSpriteCount, 2000);
	for (int i = 1; i < 2000; i++)
	{
		const vissprite_t *a = SortedSprites[i - 1], *b = SortedSprites[i];
		// invDepth is the inverse of depth, so it never rises along the array; larger values are
		// nearer.
		ASSERT_GE(a->invDepth, b->invDepth) << i;
		if (a->invDepth == b->invDepth)
		{
			// A record's position in made is its projection order, so the earlier of two tied
			// records must come first.
			ASSERT_LT(std::find(made.begin(), made.end(), a), std::find(made.begin(), made.end(), b)) << i;
		}
	}
	R_DeinitSprites();
}

// ------------------------------------------------------- the column walk

struct ColumnCall
{
	// The drawer globals as they stood when R_DrawMaskedColumn handed one run of rows to colfunc.
	int yl, count, frac, iscale;
};
// A global, because colfunc is a plain function pointer and has no context to record into.
std::vector<ColumnCall> ColumnCalls;

// Stands in for the drawer: nothing is drawn, each call is only logged.
void RecordColumn()
{
	ColumnCalls.push_back({dc_yl, dc_count, dc_texturefrac, dc_iscale});
}

// A one-column picture whose posts are the runs of non-zero texels.
std::unique_ptr<FTestTexture> ColumnPicture(int height, const std::vector<std::pair<int, int>> &posts)
{
	// Zero texels are holes. Post texels are 1 + y % 200, which runs from 1 to 200, so they are
	// never zero and still fit in a byte.
	std::vector<uint8_t> pixels(size_t(height), 0);
	for (const auto &post : posts)
		for (int y = post.first; y < post.first + post.second; y++)
			pixels[size_t(y)] = uint8_t(1 + y % 200);
	return std::make_unique<FTestTexture>("POSTS", TEXUSE_Sprite, 1, height, pixels);
}

// Each test runs with colfunc swapped for RecordColumn and a clip window covering the whole canvas
// height in every column.
class MaskedColumnTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Kept so that TearDown can put the real drawer back.
		SavedColumn = colfunc;
		colfunc = RecordColumn;
		ColumnCalls.clear();
		std::fill(std::begin(Top), std::end(Top), int16_t(0));
		std::fill(std::begin(Bottom), std::end(Bottom), int16_t(Canvas.Height()));
		// The masked walk reads the clip arrays at dc_x, so only Top[2] and Bottom[2] matter here.
		mceilingclip = Top;
		mfloorclip = Bottom;
		dc_x = 2;
	}
	void TearDown() override
	{
		colfunc = SavedColumn;
		// Tests below flip the sprite, and the global would otherwise carry over to the next test.
		sprflipvert = false;
	}

	DrawerCanvas Canvas{8, 120, 8};
	int16_t Top[8], Bottom[8];
	void (*SavedColumn)() = nullptr;
};

// Swept over every combination of flip, scale, top and clip. Each logged run must lie inside the
// clip, be non-empty, and read texels from one post only.
TEST_F(MaskedColumnTest, PostsAtHostileScalesNeverReadPastThemAndStayInsideTheClip)
{
	const int height = 64;
	const std::vector<std::pair<int, int>> posts = {{2, 4}, {10, 30}, {50, 14}};
	std::unique_ptr<FTestTexture> pic = ColumnPicture(height, posts);
	// From about ten million rows per texel down to ten million texels per row.
	const double scales[] = {1e-7, 0.013, 0.25, 1, 1.7, 3.3, 250, 1e7};
	const double tops[] = {-1e12, -40.3, 0, 7.5, 119.9, 1e12};
	// {50, 40} has its top below its bottom, so no run may come back. The last two are one-row
	// windows at the canvas's top and bottom.
	const int16_t clips[][2] = {{0, 120}, {30, 31}, {50, 40}, {0, 1}, {119, 120}};
	for (bool flip : {false, true})
		for (double scale : scales)
			for (double top : tops)
				for (const auto &clip : clips)
				{
					ColumnCalls.clear();
					Top[dc_x] = clip[0];
					Bottom[dc_x] = clip[1];
					sprflipvert = flip;
					// A flipped sprite walks the picture upward, so its scale and its step are
					// negative.
					spryscale = flip ? -scale : scale;
					// Clamped, because 65536 / 1e-7 is about 6.6e11 and would overflow an int. At
					// 1e7 the step truncates to 0 and every row reads the same texel.
					dc_iscale = int(std::clamp(65536 / spryscale, -2e9, 2e9));
					// Flipped, row 0 of the picture is at the bottom.
					sprtopscreen = flip ? top + height * scale : top;
					R_DrawMaskedColumn(pic.get(), 0, false);
					for (const ColumnCall &call : ColumnCalls)
					{
						SCOPED_TRACE(testing::Message() << "flip " << flip << " scale " << scale << " top " << top
						                                << " clip " << clip[0] << ".." << clip[1]);
						ASSERT_GE(call.yl, clip[0]);
						// Bottom is exclusive, so the last row drawn must be at most clip[1] - 1.
						ASSERT_LT(call.yl + call.count - 1, clip[1]);
						ASSERT_GT(call.count, 0);
						// The first and last texel rows read lie in one post.
						const int64_t first = call.frac >> 16;
						// Computed in 64 bits, since count - 1 times the step can exceed an int at
						// the hostile scales.
						const int64_t last = (int64_t(call.frac) + int64_t(call.count - 1) * call.iscale) >> 16;
						bool inside = false;
						for (const auto &post : posts)
						{
							// One row before the post is allowed, which leaves room for the
							// rounding of the starting fraction.
							inside |= first >= post.first - 1 && first < post.first + post.second &&
							          last >= post.first - 1 && last < post.first + post.second;
						}
						ASSERT_TRUE(inside) << "rows " << first << " to " << last;
					}
				}
}

TEST_F(MaskedColumnTest, APostCoversTheRowsItsScaleGivesAndASolidColumnIgnoresTheHoles)
{
	std::unique_ptr<FTestTexture> pic = ColumnPicture(64, {{10, 30}});
	sprflipvert = false;
	// Scale 2 draws each texel on two rows, and a step of 32768 is half a texel per row in 16.16.
	spryscale = 2;
	dc_iscale = 32768;
	sprtopscreen = 4;
	R_DrawMaskedColumn(pic.get(), 0, false);
	ASSERT_EQ(ColumnCalls.size(), 1u);
	// Rows 4 + 2 x 10 = 24 to 4 + 2 x 40 - 1 = 83, from texel row 10.
	EXPECT_EQ(ColumnCalls[0].yl, 24);
	EXPECT_EQ(ColumnCalls[0].count, 60);
	EXPECT_EQ(ColumnCalls[0].frac >> 16, 10);

	ColumnCalls.clear();
	// The fourth argument draws the column solid: holes are ignored, so the run starts at
	// sprtopscreen and goes on to the clip.
	R_DrawMaskedColumn(pic.get(), 0, false, true);
	ASSERT_EQ(ColumnCalls.size(), 1u);
	EXPECT_EQ(ColumnCalls[0].yl, 4);
	EXPECT_EQ(ColumnCalls[0].count, 116); // the clip's bottom, 120
	EXPECT_EQ(ColumnCalls[0].frac, 16384); // row 4.5 - 4 = half a texel, 16.16

	// Turned over, the same post fills the mirrored rows.
	ColumnCalls.clear();
	sprflipvert = true;
	spryscale = -2;
	dc_iscale = -32768;
	// 128 is the 64-row picture times scale 2, so texel row 0 is at screen row 132 and the picture
	// spans rows 4 to 132 as before.
	sprtopscreen = 4 + 128;
	R_DrawMaskedColumn(pic.get(), 0, false);
	ASSERT_EQ(ColumnCalls.size(), 1u);
	// The post's bottom edge, texel row 40, is 80 rows above 132, so the flipped run starts at row
	// 52.
	EXPECT_EQ(ColumnCalls[0].yl, 132 - 80);
	EXPECT_EQ(ColumnCalls[0].count, 60);
	EXPECT_EQ(ColumnCalls[0].frac >> 16, 39);
	// The first row reads texel 39. Stepping back half a texel for 59 rows ends at texel 10, the
	// post's first row.
	EXPECT_EQ((ColumnCalls[0].frac - 59 * 32768) >> 16, 10);
}

TEST_F(MaskedColumnTest, PicturesOfNoSizeDrawNothing)
{
	// One picture with no columns and one with columns but no rows.
	FTestTexture empty("EMPTY", TEXUSE_Sprite, 0, 0, {});
	FTestTexture flat("NOROWS", TEXUSE_Sprite, 4, 0, {});
	spryscale = 1;
	dc_iscale = 65536;
	sprtopscreen = 0;
	R_DrawMaskedColumn(&empty, 0, false);
	// Neither the holed path nor the solid path may call the drawer.
	R_DrawMaskedColumn(&flat, 0, false, true);
	EXPECT_TRUE(ColumnCalls.empty());
}

// With the real drawer under the sanitizers: the picture's column is the
// last bytes of its block, so a read past the post's end is caught.
TEST(MaskedColumnDrawTest, ATallFlippedPostDrawnByTheRealDrawerStaysInItsBlock)
{
	// A canvas 4 columns wide and 200 rows tall; the post is drawn in column 1.
	DrawerCanvas canvas(4, 200, 4);
	canvas.Fill(0);
	const bool threaded = r_multithreaded;
	r_multithreaded = false;
	// One 300-row post with no holes, taller than the canvas at every scale from 0.999 up.
	std::unique_ptr<FTestTexture> pic = ColumnPicture(300, {{0, 300}});
	int16_t top[4] = {0, 0, 0, 0}, bottom[4] = {200, 200, 200, 200};
	mceilingclip = top;
	mfloorclip = bottom;
	// The identity colour map and the normal style prepare the real drawer. R_FinishSetPatchStyle
	// below closes this set-up.
	R_SetColorMapLight(identitymap, 0, 0);
	R_SetPatchStyle(LegacyRenderStyles[STYLE_Normal], 1.f, 0, 0);
	for (double scale : {0.37, 0.5, 0.999, 1.0, 2.3})
		for (bool flip : {false, true})
		{
			canvas.Fill(0);
			dc_x = 1;
			sprflipvert = flip;
			spryscale = flip ? -scale : scale;
			dc_iscale = int(std::lround(65536 / spryscale));
			// The same shift as in the mock tests, so flipped and unflipped put the post on the
			// same rows.
			sprtopscreen = flip ? -7.25 + 300 * scale : -7.25;
			DrawerCommandQueue::Begin();
			R_DrawMaskedColumn(pic.get(), 0, false);
			DrawerCommandQueue::End();
			// The post's rows from the top of the view down to its end, or
			// to the view's bottom; texels of the post only.
			const int end = std::min(int(-7.25 + 0.5 + 300 * scale), 200);
			for (int y = 0; y < 200; y++)
				ASSERT_EQ(canvas.At(1, y) != 0, y < end) << scale << " " << flip << " row " << y;
		}
	R_FinishSetPatchStyle();
	sprflipvert = false;
	r_multithreaded = threaded;
}

// ------------------------------------------- the clip window and the scan

class MaskedSpriteClipTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Every global the fixture changes is saved here and restored in TearDown.
		Saved = {viewwidth, viewheight, CenterY, fake3D, CurrentPortalUniq, ds_p, firstdrawseg, r_multithreaded};
		viewwidth = 16;
		viewheight = 64;
		CenterY = 32;
		fake3D = 0;
		CurrentPortalUniq = 0;
		r_multithreaded = false;
		PortalClipSegs.Clear();
		// The draw-segment list starts empty in the fixture's own array; AddSeg appends to it.
		firstdrawseg = ds_p = Segs;
		std::vector<uint8_t> pixels(16 * 64);
		for (int x = 0; x < 16; x++)
			for (int y = 0; y < 64; y++)
				pixels[size_t(x) * 64 + y] = uint8_t(y + 1);
		Picture = std::make_unique<FTestTexture>("CLIPPED", TEXUSE_Sprite, 16, 64, pixels);
		// Set up so that texel row y lands on screen row y in every column: one texel per column
		// across, and textureMid 32 at CenterY 32.
		Spr = vissprite_t();
		Spr.x1 = 0;
		Spr.x2 = 16;
		Spr.picture = Picture.get();
		Spr.sector = &Sector;
		Spr.xScale = 65536;
		Spr.yScale = 1;
		Spr.textureMid = 32;
		Spr.startFrac = 0;
		Spr.xStep = 65536;
		Spr.depth = 100;
		Spr.invDepth = 0.01f;
		Spr.worldPos[0] = Spr.worldPos[1] = 0;
		Spr.renderStyle = LegacyRenderStyles[STYLE_Normal];
		Spr.style.alpha = 1;
		Spr.colormap = identitymap;
		Canvas.Fill(0);
	}
	void TearDown() override
	{
		viewwidth = Saved.width;
		viewheight = Saved.height;
		CenterY = Saved.centerY;
		fake3D = Saved.fake3D;
		CurrentPortalUniq = Saved.uniq;
		ds_p = Saved.dsp;
		firstdrawseg = Saved.first;
		r_multithreaded = Saved.threaded;
	}

	// A segment over [x1, x2) at the depths, clipping as the bits say with
	// the rows given for its whole range.
	drawseg_t &AddSeg(int x1, int x2, float depth1, float depth2, uint8_t clip, int16_t top, int16_t bottom)
	{
		// Takes the next free entry; the fixture holds room for 8.
		drawseg_t &ds = *ds_p++;
		ds = drawseg_t{};
		ds.x1 = int16_t(x1);
		ds.x2 = int16_t(x2);
		ds.depth1 = depth1;
		ds.depth2 = depth2;
		ds.spriteClip = clip;
		// -1 marks each of these as absent: no masked columns, no masked scales, no backup of the
		// top clip.
		ds.maskedColumns = ds.maskedScales = ds.topClipBackup = -1;
		// Each clip is a run of openings for the segment's columns, all set to one row.
		ds.spriteTopClip = int32_t(R_NewOpening(x2 - x1));
		std::fill(openings + ds.spriteTopClip, openings + ds.spriteTopClip + (x2 - x1), top);
		ds.spriteBottomClip = int32_t(R_NewOpening(x2 - x1));
		std::fill(openings + ds.spriteBottomClip, openings + ds.spriteBottomClip + (x2 - x1), bottom);
		return ds;
	}

	void Draw()
	{
		DrawerCommandQueue::Begin();
		R_DrawSprite(&Spr);
		DrawerCommandQueue::End();
	}

	// Each column shows texel rows top .. bottom - 1 and nothing else.
	void ExpectColumns(const std::vector<std::pair<int, int>> &rows)
	{
		for (int x = 0; x < 16; x++)
			for (int y = 0; y < 64; y++)
			{
				// The second value is exclusive, so {0, 0} expects an empty column.
				const bool shown = y >= rows[size_t(x)].first && y < rows[size_t(x)].second;
				ASSERT_EQ(Canvas.At(x, y), shown ? y + 1 : 0) << "column " << x << " row " << y;
			}
	}

	struct
	{
		int width, height;
		double centerY;
		int fake3D, uniq;
		drawseg_t *dsp, *first;
		bool threaded;
	} Saved;
	DrawerCanvas Canvas{16, 64, 16};
	drawseg_t Segs[8];
	sector_t Sector;
	std::unique_ptr<FTestTexture> Picture;
	vissprite_t Spr;
};

TEST_F(MaskedSpriteClipTest, FloorClipAndSegmentsInFrontCutTheSpriteThoseBehindDoNot)
{
	// Sunk 16 rows: the picture's rows from 48 down are below the floor.
	Spr.floorClip = 16;
	AddSeg(4, 8, 50, 50, 1, 0, 40);     // in front, a lower wall up to row 40
	AddSeg(10, 12, 50, 50, 2, 20, 64);  // in front, an upper wall down to row 20
	AddSeg(0, 16, 200, 200, 3, 60, 2);  // behind: clips nothing
	AddSeg(12, 14, 10, 10, 0, 0, 0);    // no clip bits and nothing masked: ignored
	Draw();
	// Columns no segment cuts show rows 0 to 47. The segment behind (rows 60 to 2) and the bare
	// one at 12 and 13 (rows 0 to 0) would have blanked their columns if applied.
	std::vector<std::pair<int, int>> rows(16, {0, 48});
	for (int x = 4; x < 8; x++)
		rows[size_t(x)].second = 40;
	// x2 is exclusive, so the segment over 10 to 12 covers columns 10 and 11.
	rows[10].first = rows[11].first = 20;
	ExpectColumns(rows);
}

// The segment's depth runs from 50 to 200 around the sprite's 100, so depth alone cannot settle
// it. Which side of the line the sprite is on must decide.
TEST_F(MaskedSpriteClipTest, AStraddlingSegmentClipsOnlyWhenTheSpriteIsOnItsBackSide)
{
	vertex_t a, b;
	seg_t seg;
	seg.v1 = &a;
	seg.v2 = &b;
	for (bool spriteInFront : {true, false})
	{
		// Restarted for each case, so that the openings and segment list from the first case do
		// not carry over.
		TearDown();
		SetUp();
		// A segment along the y axis at x = 10; the sprite at the origin.
		a.x = 10, a.y = spriteInFront ? 100 : -100;
		b.x = 10, b.y = spriteInFront ? -100 : 100;
		// Clip bit 2 with top 30 over columns 2 to 5. When applied, rows above 30 vanish there.
		drawseg_t &ds = AddSeg(2, 6, 50, 200, 2, 30, 64);
		ds.curline = &seg;
		Draw();
		std::vector<std::pair<int, int>> rows(16, {0, 64});
		if (!spriteInFront)
			for (int x = 2; x < 6; x++)
				rows[size_t(x)].first = 30;
		SCOPED_TRACE(spriteInFront ? "the sprite on the front side" : "the sprite behind");
		ExpectColumns(rows);
	}
}

TEST_F(MaskedSpriteClipTest, SlicesClipAtTheirHeightsAndSkipSpritesOutsideThem)
{
	// The picture spans world heights 0 to 64 with the eye at 32; a slice
	// from 16 up shows rows above the screen row of height 16.
	Spr.bottomZ = 0;
	Spr.topZ = 64;
	const double savedZ = ViewPos.Z;
	ViewPos.Z = 32;
	const double savedScale = InvZtoScale;
	// InvZtoScale 100 times invDepth 0.01 gives one row per unit. Height 16 lies 16 below the
	// eye's 32, on row 32 + 16 = 48.
	InvZtoScale = 100;
	Spr.invDepth = 0.01f; // one screen row per world unit
	const double savedBottom = sclipBottom, savedTop = sclipTop;
	fake3D = 1;
	sclipBottom = 16;
	Draw();
	ExpectColumns(std::vector<std::pair<int, int>>(16, {0, 48}));

	Canvas.Fill(0);
	// Mode 2 cuts at sclipTop only. Height 40 is 8 above the eye, on row 24, so rows 24 to 63
	// show, although sclipBottom is still 16.
	fake3D = 2;
	sclipTop = 40;
	Draw();
	ExpectColumns(std::vector<std::pair<int, int>>(16, {24, 64}));

	// Wholly below the slice: nothing.
	Canvas.Fill(0);
	fake3D = 1;
	// The slice starts at 64, the sprite's top, so nothing of it lies inside.
	sclipBottom = 64;
	Draw();
	ExpectColumns(std::vector<std::pair<int, int>>(16, {0, 0}));
	// Every view global changed by this test is put back here.
	sclipBottom = savedBottom;
	sclipTop = savedTop;
	ViewPos.Z = savedZ;
	InvZtoScale = savedScale;
}

TEST_F(MaskedSpriteClipTest, HostileRecordsDrawNothingAndDoNotOverrun)
{
	struct Hostile
	{
		const char *what;
		void (*spoil)(vissprite_t &);
	};
	// Each spoils one field of an otherwise drawable sprite. Drawing it must leave every byte of
	// the canvas zero.
	const Hostile cases[] = {
	    {"no columns", [](vissprite_t &v) { v.x2 = v.x1; }},
	    {"no sector", [](vissprite_t &v) { v.sector = nullptr; }},
	    {"zero x scale", [](vissprite_t &v) { v.xScale = 0; }},
	    {"tiny y scale", [](vissprite_t &v) { v.yScale = 1e-9f; }},
	    {"past the view's right edge", [](vissprite_t &v) { v.x2 = 5000; }},
	    {"before the view's left edge", [](vissprite_t &v) { v.x1 = -3; }},
	    {"sunk below its own bottom", [](vissprite_t &v) { v.floorClip = 1e9; }},
	};
	for (const Hostile &c : cases)
	{
		// A fresh fixture each time; tearing down first keeps the saved
		// globals those of the run, not of the previous case.
		TearDown();
		SetUp();
		c.spoil(Spr);
		Draw();
		SCOPED_TRACE(c.what);
		ExpectColumns(std::vector<std::pair<int, int>>(16, {0, 0}));
	}
	// A huge scale fills the clip window and no more.
	TearDown();
	SetUp();
	// At this scale one texel covers far more than the view. Every row of every column must be
	// drawn, and the clip window stops it at the canvas edges.
	Spr.yScale = 1e7f;
	Spr.textureMid = 32;
	Draw();
	for (int x = 0; x < 16; x++)
		for (int y = 0; y < 64; y++)
			ASSERT_NE(Canvas.At(x, y), 0) << x << "," << y;
}

// ------------------------------------------------- the 3D-floor side choice

constexpr unsigned E = F3D_EXISTS, S = F3D_SOLID, SD = F3D_DRAWSIDES, SW = F3D_LIQUID, IN = 0x200, IN2 = 0x2000,
                   UP = 0x20000;

struct FloorSpec
{
	// Left false, that side of the line has no 3D floor at all.
	bool present = false;
	double bottom = 0, top = 0;
	unsigned flags = 0;
	int alpha = 255;
	bool sameModel = false; // the front floor takes the back floor's model
	// Sloped planes get an x coefficient of 0.25.
	bool sloped = false;
	// Left false, the master side's mid texture is left empty.
	bool textured = true;
};

struct SideCase
{
	const char *what;
	// Adds 8 to fake3D, the walk from the bottom up.
	bool bottomUp;
	// Copied to sclipBottom and sclipTop for the call.
	double sliceBottom, sliceTop;
	FloorSpec back, front;
	char expected; // R back floor's side, F front floor's, U the seg's upper texture, W no wall, N nothing
};

FloorSpec Floor(double bottom, double top, unsigned flags, int alpha = 255)
{
	FloorSpec f;
	f.present = true;
	f.bottom = bottom;
	f.top = top;
	f.flags = flags;
	f.alpha = alpha;
	return f;
}

FloorSpec Same(FloorSpec f)
{
	f.sameModel = true;
	return f;
}

FloorSpec Sloped(FloorSpec f)
{
	f.sloped = true;
	return f;
}

FloorSpec Untextured(FloorSpec f)
{
	f.textured = false;
	return f;
}

const SideCase SideCases[] = {
    {"alone", false, 96, 256, Floor(64, 128, E | S | SD), {}, 'R'},
    {"same model on both sides", false, 96, 256, Floor(64, 128, E | S | SD), Same(Floor(64, 128, E | S | SD)), 'N'},
    {"both solid", false, 96, 256, Floor(64, 128, E | S | SD), Floor(32, 160, E | S | SD), 'N'},
    {"two touching swimmable volumes", false, 96, 256, Floor(64, 128, E | SW | SD), Floor(64, 128, E | SW | SD), 'W'},
    {"both see-through", false, 96, 256, Floor(64, 128, E | SD, 128), Floor(32, 160, E | SD, 100), 'N'},
    {"front floor below the slice", false, 96, 256, Floor(64, 128, E | S | SD), Floor(0, 32, E | S | SD), 'R'},
    {"front floor without sides", false, 96, 256, Floor(64, 128, E | S | SD), Floor(32, 160, E | S), 'R'},
    {"solid behind see-through", false, 96, 256, Floor(64, 128, E | S | SD), Floor(32, 160, E | SD, 128), 'R'},
    {"inside, front seen from inside", false, 96, 256, Floor(64, 128, E | S), Floor(32, 160, E | SD | IN, 128), 'F'},
    {"inside, front not seen from inside", false, 96, 256, Floor(64, 128, E | S), Floor(32, 160, E | SD), 'N'},
    {"inside, both swimmable", false, 96, 256, Floor(64, 128, E | SW), Floor(32, 160, E | SD | SW | IN), 'W'},
    {"slice above the back floor", false, 128, 256, Floor(64, 128, E | S | SD), Floor(32, 160, E | SD | IN2), 'F'},
    {"upper texture", false, 96, 256, Floor(64, 128, E | S | SD | UP), {}, 'U'},
    {"sloped back floor", false, 96, 256, Sloped(Floor(64, 128, E | S | SD)), {}, 'N'},
    {"front texture missing", false, 96, 256, Floor(64, 128, E | S), Untextured(Floor(32, 160, E | SD | IN)), 'R'},
    {"not existing", false, 96, 256, Floor(64, 128, S | SD), {}, 'N'},
    {"slice above the front ceiling", false, 300, 400, Floor(64, 128, E | S | SD), {}, 'N'},
    {"bottom-up alone", true, 96, 256, Floor(64, 128, E | S | SD), {}, 'R'},
    {"bottom-up same model", true, 96, 256, Floor(64, 128, E | S | SD), Same(Floor(64, 128, E | S | SD)), 'N'},
    {"bottom-up both solid", true, 96, 256, Floor(64, 128, E | S | SD), Floor(32, 160, E | S | SD), 'N'},
    {"bottom-up inside", true, 0, 64, Floor(64, 128, E | S | SD), Floor(32, 160, E | SD | IN), 'F'},
    {"bottom-up inside, not from inside", true, 0, 64, Floor(64, 128, E | S | SD), Floor(32, 160, E | SD), 'N'},
    {"bottom-up swimmable", true, 96, 256, Floor(64, 128, E | SW | SD), Floor(64, 128, E | SW | SD), 'W'},
    {"bottom-up front below the slice", true, 96, 256, Floor(64, 128, E | S | SD), Floor(0, 32, E | S | SD), 'R'},
};

// One run per row of SideCases.
class FakeWallChoiceTest : public testing::TestWithParam<SideCase>
{
};

TEST_P(FakeWallChoiceTest, TheSliceShowsTheSideTheTableGives)
{
	const SideCase &c = GetParam();
	DrawerCanvas canvas(4, 4, 4);
	// Everything one floor points to, kept together so every pointer stays valid through the call.
	struct Made
	{
		secplane_t top, bottom;
		sector_t model;
		line_t master;
		side_t side;
		F3DFloor floor;
	};
	// Each run adds three textures to TexMan, so the counter keeps names unique across runs, such
	// as BACK0, FRONT1 and UPPER2 in the first run.
	static int serial = 0;
	const auto texture = [](const char *what) {
		char name[16];
		std::snprintf(name, sizeof(name), "%s%d", what, serial++);
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, 8, 8, std::vector<uint8_t>(64, 1)));
	};
	const FTextureID backTex = texture("BACK"), frontTex = texture("FRONT"), upperTex = texture("UPPER");
	auto make = [&](Made &m, const FloorSpec &spec, FTextureID tex) {
		// With c = 1 and d = -height, this is a plane level at that height unless sloped.
		m.top.set(spec.sloped ? 0.25 : 0, 0, 1, -spec.top);
		m.bottom.set(spec.sloped ? 0.25 : 0, 0, 1, -spec.bottom);
		m.floor.top.plane = &m.top;
		m.floor.bottom.plane = &m.bottom;
		m.floor.flags = spec.flags;
		m.floor.alpha = spec.alpha;
		m.floor.model = &m.model;
		// The master side's mid texture is what a floor's side shows. The table's R and F are
		// these textures.
		m.side.SetTexture(side_t::mid, spec.textured ? tex : FTextureID());
		m.master.sidedef[0] = &m.side;
		m.floor.master = &m.master;
	};
	Made backFloor, frontFloor;
	sector_t front, back;
	extsector_t frontE, backE;
	for (sector_t *sec : {&front, &back})
	{
		sec->floorplane.set(0, 0, 1, 0);
		// Both sectors span 0 to 256, so the slice from 300 to 400 lies above the front ceiling.
		sec->ceilingplane.set(0, 0, -1, 256);
	}
	front.e = &frontE;
	back.e = &backE;
	// basecolormap starts at sentinel. If the call picks a wall to draw, it switches to frontMap.
	FDynamicColormap frontMap, sentinel;
	front.ColorMap = &frontMap;
	if (c.back.present)
	{
		make(backFloor, c.back, backTex);
		backE.XFloor.ffloors.Push(&backFloor.floor);
	}
	if (c.front.present)
	{
		make(frontFloor, c.front, frontTex);
		if (c.front.sameModel)
			frontFloor.floor.model = &backFloor.model;
		frontE.XFloor.ffloors.Push(&frontFloor.floor);
	}
	side_t segside;
	segside.SetTexture(side_t::top, upperTex);
	seg_t seg;
	seg.frontsector = &front;
	seg.backsector = &back;
	seg.sidedef = &segside;
	drawseg_t ds{};
	ds.curline = &seg;
	ds.fakeBoundary = 1;
	// -1 marks every clip and masked array as absent.
	ds.spriteTopClip = ds.spriteBottomClip = ds.maskedColumns = ds.maskedScales = -1;

	const int savedFake = fake3D, savedLevel = fixedlightlev;
	const double savedBottom = sclipBottom, savedTop = sclipTop;
	// Mode 3, with 8 added for a bottom-up walk.
	fake3D = 3 | (c.bottomUp ? 8 : 0);
	fixedlightlev = -1;
	sclipBottom = c.sliceBottom;
	sclipTop = c.sliceTop;
	basecolormap = &sentinel;
	// rw_pic starts at an address that is no texture, so a result other than '?' means the call
	// wrote it.
	rw_pic = reinterpret_cast<FTexture *>(&sentinel);
	R_RenderFakeWallRange(&ds, 0, 0);

	char got = 'N';
	// A switched colour map means a wall was chosen: rw_pic then names its texture, and null means
	// 'W'. 'N' needs the map left alone and rw_pic set to null.
	if (basecolormap == &frontMap)
		got = rw_pic == nullptr ? 'W' : rw_pic == TexMan(backTex) ? 'R' : rw_pic == TexMan(frontTex) ? 'F'
		    : rw_pic == TexMan(upperTex) ? 'U' : '?';
	else if (rw_pic != nullptr)
		got = '?';
	EXPECT_EQ(got, c.expected) << c.what;
	// Restored, because the other rows and tests share these globals.
	fake3D = savedFake;
	fixedlightlev = savedLevel;
	sclipBottom = savedBottom;
	sclipTop = savedTop;
}

INSTANTIATE_TEST_SUITE_P(Table, FakeWallChoiceTest, testing::ValuesIn(SideCases));

} // namespace
