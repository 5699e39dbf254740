// Wall segments: the rows of wall edges, the per-column texture positions,
// the growing pools, the per-seg preparation and the stored draw segments
// with their clips, and the first textured wall drawn into a canvas.

#include "r_segs_testing.h"


#include <cmath>
#include <cstdio>

#include "support/developer_level.h"
#include "support/drawer_canvas.h"
#include "support/print_capture.h"
#include "swrenderer/drawers/r_draw.h"

namespace
{

// Google Test builds this fixture anew for each test, so Scene and World start over every time;
// the tests below still set renderer globals directly, and some of those carry over unless a test
// restores them.
class WallSegsTest : public testing::Test
{
protected:
	SegsSceneState Scene;
	SegsWorld World;

	// Registers a wall texture of the given size with TexMan, filled by SegsCodedPixels, and
	// returns its id so a seg can name it as a side texture.
	FTextureID AddCoded(const char *name, int width, int height)
	{
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, width, height, SegsCodedPixels(width, height)));
	}

	// The seg must be projected before SegsBegin reads WallC and WallT. An ASSERT inside a void
	// helper only leaves the helper, so the calling test goes on after a failed projection.
	void PrepareSeg(seg_t *seg)
	{
		ASSERT_TRUE(SegsProject(seg));
		SegsBegin(seg);
	}

	// R_CheckDrawSegs must run first so drawsegs exists before the pass pointers are taken. Both
	// pointers then sit at its start, so the next stored range becomes drawsegs[0].
	void StartPools()
	{
		R_CheckDrawSegs();
		firstdrawseg = ds_p = drawsegs;
	}
};

TEST_F(WallSegsTest, EdgeRowsInterpolateBetweenTheEndsAndClamp)
{
	// status is the value R_CreateWallSegmentY returns: 3 when the edge is wholly above the view,
	// 12 when wholly below, 0 otherwise, as the cases and the checks below use it.
	struct Case
	{
		double z1, z2;
		float depth1, depth2;
		int first, end;
		int status;
	};
	// Columns outside first..end must keep the -7 fill, which shows the routine writes only its
	// range.
	const Case cases[] = {
		{87, 87, 256, 256, 40, 280, 0},
		{87, -41, 64, 256, 0, 320, 0},
		// Entirely above and entirely below the view.
		{1000, 900, 10, 10, 10, 100, 3},
		{-1000, -900, 10, 10, 10, 100, 12},
		// One end far outside the view: clamped to 0 .. viewheight.
		{300, -41, 1, 300, 0, 320, 0},
		// A near wall whose rows exceed the range of an int.
		{65536, -65536, 0.0078125f, 0.0078125f, 0, 320, 0},
		{65536, -41, 0.0078125f, 512, 0, 320, 0},
	};
	for (const Case &c : cases)
	{
		FWallCoords wc{};
		wc.leftDepth = c.depth1;
		wc.rightDepth = c.depth2;
		wc.firstColumn = int16_t(c.first);
		wc.endColumn = int16_t(c.end);
		std::vector<int16_t> rows(MAXWIDTH, -7);
		ASSERT_EQ(R_CreateWallSegmentY(rows.data(), c.z1, c.z2, &wc), c.status) << c.z1;
		// Each end projects to the row CenterY - z * InvZtoScale / depth. Columns in between
		// interpolate linearly, then round and clamp to 0..viewheight.
		const double y1 = CenterY - c.z1 * InvZtoScale / c.depth1;
		const double y2 = CenterY - c.z2 * InvZtoScale / c.depth2;
		for (int x = 0; x < MAXWIDTH; x++)
		{
			if (x < c.first || x >= c.end)
			{
				ASSERT_EQ(rows[x], -7) << x;
				continue;
			}
			double expected;
			// A wholly-above edge is expected at row 0 in every column, and a wholly-below one at
			// viewheight.
			if (c.status == 3)
				expected = 0;
			else if (c.status == 12)
				expected = viewheight;
			else
			{
				// t runs from 0 at the first column toward 1 at the end. With first 40 and end
				// 280, column 160 gives t = 0.5, halfway between the two end rows.
				const double t = (x - c.first) * (1. / (c.end - c.first));
				expected = std::clamp(std::nearbyint(y1 * (1 - t) + y2 * t), 0., double(viewheight));
			}
			ASSERT_EQ(rows[x], expected) << "z " << c.z1 << " column " << x;
		}
	}

	// An empty range writes nothing but still reports where it lies.
	FWallCoords empty{};
	// A first column equal to the end column is an empty range. It still reports above (3) or
	// straddling (0), and the count of -7 proves no row was written.
	empty.leftDepth = empty.rightDepth = 10;
	empty.firstColumn = empty.endColumn = 50;
	std::vector<int16_t> rows(MAXWIDTH, -7);
	EXPECT_EQ(R_CreateWallSegmentY(rows.data(), 1000, 1000, &empty), 3);
	EXPECT_EQ(R_CreateWallSegmentY(rows.data(), 1, 1, &empty), 0);
	EXPECT_EQ(std::count(rows.begin(), rows.end(), -7), MAXWIDTH);
}

TEST_F(WallSegsTest, SlopedEdgesSampleThePlaneAtTheVisibleEnds)
{
	// A plane rising 0.25 per unit of x and 0.125 per unit of y.
	secplane_t slope;
	// Planes are set as (a, b, c, d) with z solving a*x + b*y + c*z + d = 0, so the flat plane
	// lies at height 24.
	slope.set(-0.25, -0.125, 1, -10);
	secplane_t flat;
	flat.set(0, 0, 1, -24);
	struct Case
	{
		double x1, y1, x2, y2;
		bool mirrored;
	};
	const Case cases[] = {
		{200, 60, 200, -60, false},  // both ends in view
		{100, 300, 100, -40, false}, // the left end beyond the view's edge
		{100, 40, 100, -300, false}, // the right end beyond it
		{50, 400, 50, -400, false},  // both
		{200, 60, 200, -60, true},
		{50, 400, 50, -400, true},
	};
	for (const Case &c : cases)
	{
		SegsWorld world;
		// A fresh world per case keeps one case's seg from affecting the next.
		seg_t *seg = world.AddSeg(c.x1, c.y1, c.x2, c.y2, 0, -1, FTextureID(0));
		// Mirrored views swap which end of the seg is on the left, so the expected ends are
		// swapped below as well.
		MirrorFlags = c.mirrored ? 1 : 0;
		ASSERT_TRUE(SegsProject(seg));
		curline = seg;

		// The frustum edges cross the line where x = |y| (in view space,
		// mirrored or not); the visible ends come from the geometry.
		DVector2 first(c.x1, c.y1), second(c.x2, c.y2);
		if (c.mirrored)
			std::swap(first, second);
		// An end with |Y| <= X is already inside the 90-degree frustum. Otherwise it moves along
		// the seg to where X = s*Y. For end (100, 300) and other (100, -40): s = 1, d = (0, -340),
		// t = (100 - 300) / (-340 - 0) = 0.588, giving (100, 100).
		auto clipToEdge = [](DVector2 end, DVector2 other) {
			if (std::fabs(end.Y) <= end.X)
				return end;
			const double s = end.Y < 0 ? -1 : 1;
			const DVector2 d = other - end;
			const double t = (end.X - s * end.Y) / (s * d.Y - d.X);
			return end + d * t;
		};
		const DVector2 left = clipToEdge(first, second);
		const DVector2 right = clipToEdge(second, first);
		// Heights are taken relative to the eye, which is what R_CreateWallSegmentY expects as z.
		const double z1 = slope.ZatPoint(left.X, left.Y) - ViewPos.Z;
		const double z2 = slope.ZatPoint(right.X, right.Y) - ViewPos.Z;

		std::vector<int16_t> expected(MAXWIDTH), rows(MAXWIDTH);
		R_CreateWallSegmentY(expected.data(), z1, z2, &WallC);
		R_CreateWallSegmentYSloped(rows.data(), slope, &WallC);
		// The sloped routine is only required to match the straight interpolation to within one
		// row.
		for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
			ASSERT_NEAR(rows[x], expected[x], 1) << c.x1 << "," << c.y1 << " mirrored " << c.mirrored << " x " << x;

		// A flat plane has the same height at both ends, so the sloped routine must match the flat
		// one exactly.
		R_CreateWallSegmentY(expected.data(), 24 - 41, 24 - 41, &WallC);
		R_CreateWallSegmentYSloped(rows.data(), flat, &WallC);
		for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
			ASSERT_EQ(rows[x], expected[x]) << "flat " << x;
	}

	// A one-column wall takes the height of its left point at both ends.
	FWallCoords one = WallC;
	one.firstColumn = 100;
	one.endColumn = 101;
	one.leftDepth = 50;
	one.rightDepth = 100;
	MirrorFlags = 0;
	std::vector<int16_t> rows(MAXWIDTH), expected(MAXWIDTH);
	// With a single column, the expected edge uses the height at v1 for both ends.
	const double z = slope.ZatPoint(curline->v1->x, curline->v1->y) - ViewPos.Z;
	R_CreateWallSegmentY(expected.data(), z, z, &one);
	R_CreateWallSegmentYSloped(rows.data(), slope, &one);
	EXPECT_EQ(rows[100], expected[100]);
}

TEST_F(WallSegsTest, OpeningsRoundUpToEvenAndKeepTheirIndexesAcrossGrowth)
{
	// Developer level 3 lets the growth messages print, and the capture collects them for the
	// final comparison.
	DeveloperLevel developer(3);
	FPrintCapture capture;
	// A request of 3 is rounded up to 4, so lastopening becomes 4. The first request allocates the
	// pool at 16384 entries.
	EXPECT_EQ(R_NewOpening(3), 0u);
	EXPECT_EQ(lastopening, 4u);
	EXPECT_EQ(maxopenings, 16384u);
	EXPECT_EQ(R_NewOpening(4), 4u);
	// A zero-length request returns the current end without moving it.
	EXPECT_EQ(R_NewOpening(0), 8u);
	EXPECT_EQ(lastopening, 8u);
	// These values are written just below the next index so that surviving the reallocation can be
	// checked.
	openings[5] = 1234;
	openings[6] = -99;

	// Growth doubles until the request fits and keeps the contents.
	const size_t big = R_NewOpening(40000);
	EXPECT_EQ(big, 8u);
	EXPECT_EQ(maxopenings, 65536u);
	EXPECT_EQ(openings[5], 1234);
	EXPECT_EQ(openings[6], -99);
	EXPECT_EQ(capture.Text(), "MaxOpenings increased to 16384\nMaxOpenings increased to 65536\n");
}

TEST_F(WallSegsTest, DrawSegmentsDoubleWhenFullAndMoveThePassPointers)
{
	DeveloperLevel developer(3);
	FPrintCapture capture;
	// The first check allocates 32 records. A second check with ds_p at the start finds room and
	// does not grow.
	R_CheckDrawSegs();
	ASSERT_EQ(MaxDrawSegs, 32u);
	firstdrawseg = ds_p = drawsegs;
	R_CheckDrawSegs();
	EXPECT_EQ(MaxDrawSegs, 32u);
	// ds_p one past the last record means the pool is full. Growth must move ds_p and firstdrawseg
	// into the new block at the same offsets and copy the records.
	ds_p = drawsegs + 32;
	firstdrawseg = drawsegs + 5;
	drawsegs[5].x1 = 77;
	R_CheckDrawSegs();
	EXPECT_EQ(MaxDrawSegs, 64u);
	EXPECT_EQ(ds_p, drawsegs + 32);
	EXPECT_EQ(firstdrawseg, drawsegs + 5);
	EXPECT_EQ(firstdrawseg->x1, 77);
	EXPECT_EQ(capture.Text(), "MaxDrawSegs increased to 32\nMaxDrawSegs increased to 64\n");
}

TEST_F(WallSegsTest, PreparedColumnsFollowTheMapping)
{
	seg_t *seg = World.AddSeg(100, 150, 160, -90, 0, -1, FTextureID(0));
	ASSERT_TRUE(SegsProject(seg));
	// Both signs and fractional repeats are tried. A negative repeat mirrors the texture across
	// the wall.
	for (double repeat : {256.0, 64.5, -256.0, -37.25})
	{
		std::vector<float> scales(MAXWIDTH);
		std::vector<int32_t> columns(MAXWIDTH), lcolumns(MAXWIDTH);
		PrepWall(scales.data(), columns.data(), repeat, WallC.firstColumn, WallC.endColumn);
		PrepLWall(lcolumns.data(), repeat, WallC.firstColumn, WallC.endColumn);
		for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
		{
			// u is the wall's texture fraction at the column centre, x + 0.5, found as u/z divided
			// by 1/z.
			const double c = x + 0.5 - CenterX;
			const double u = (WallT.UOverZOrigin + WallT.UOverZStep * c) / (WallT.InvZOrigin + WallT.InvZStep * c);
			// Columns are 16.16 fixed point: |repeat| * 65536 * u. For repeat 64.5 and u = 0.5
			// this gives 2113536. For repeat -37.25 and u = 0.25, PrepWall gives 2441216 * 0.75 =
			// 1830912 and PrepLWall gives -1830912.
			const double a = std::fabs(repeat) * 65536;
			ASSERT_EQ(columns[x], int32_t(a * (repeat >= 0 ? u : 1 - u))) << repeat << " " << x;
			ASSERT_EQ(lcolumns[x], int32_t(a * (repeat >= 0 ? u : u - 1))) << repeat << " " << x;
			ASSERT_FLOAT_EQ(scales[x], float(WallTMapScale2 * (WallT.InvZStep * u - WallT.UOverZStep))) << x;
			// PrepLWall uses u - 1 for negative repeats, so with u <= 1 its columns are never
			// positive.
			if (repeat < 0)
			{
				ASSERT_LE(lcolumns[x], 0);
			}
		}
		// u grows from the left end to the right end of the wall.
		double last = -1;
		// Checks that the perspective mapping runs monotonically from 0 at the left end to 1 at
		// the right.
		for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
		{
			const double c = x + 0.5 - CenterX;
			const double u = (WallT.UOverZOrigin + WallT.UOverZStep * c) / (WallT.InvZOrigin + WallT.InvZStep * c);
			ASSERT_GT(u, last) << x;
			ASSERT_GE(u, 0) << x;
			ASSERT_LE(u, 1) << x;
			last = u;
		}
	}

	// A side longer than 32,767 units wraps in 32 bits and keeps its
	// column modulo a power-of-two width.
	std::vector<float> scales(MAXWIDTH);
	std::vector<int32_t> columns(MAXWIDTH);
	// 60000 * 65536 * u can exceed the int32 range. Only the integer texel modulo 64 is compared,
	// which is what a 64-wide texture uses.
	PrepWall(scales.data(), columns.data(), 60000, WallC.firstColumn, WallC.endColumn);
	for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
	{
		const double c = x + 0.5 - CenterX;
		const double u = (WallT.UOverZOrigin + WallT.UOverZStep * c) / (WallT.InvZOrigin + WallT.InvZStep * c);
		const int64_t full = int64_t(60000. * 65536 * u);
		ASSERT_EQ((columns[x] >> 16) & 63, (full >> 16) & 63) << x;
	}
}

TEST_F(WallSegsTest, BadRangesEndTheProgram)
{
	// The cases are a range beyond the view's columns, an empty range and a reversed range.
	const struct
	{
		int start, stop;
	} cases[] = {{320, 330}, {10, 10}, {20, 5}};
	// Drawer threads may be running: the dying child is a fresh run of the
	// program.
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (auto c : cases)
	{
		char message[64];
		// Each case must exit with code 255 and print this message with its own start and stop.
		std::snprintf(message, sizeof(message), "Bad R_StoreWallRange: %d to %d", c.start, c.stop);
		EXPECT_EXIT(R_StoreWallRange(c.start, c.stop), testing::ExitedWithCode(255), message);
	}
	GTEST_FLAG_SET(death_test_style, style.c_str());
}

TEST_F(WallSegsTest, OneSidedWallStoresItsRecordAndClosesTheColumns)
{
	const FTextureID wall = AddCoded("CODED", 64, 64);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, -1, wall);
	PrepareSeg(seg);
	StartPools();
	SegsTestPlane ceiling, floor;
	// Both planes start with left at viewwidth. Reading 80 afterwards shows that the stored range
	// moved it.
	ceiling.left = floor.left = viewwidth;
	ceilingplane = &ceiling;
	floorplane = &floor;
	// Copied into the record's portalUniq, as the check below shows.
	CurrentPortalUniq = 4;
	viewactive = false;

	// A wall 256 deep running from y = 128 to y = -128 covers columns 80 to 240, with the same
	// depth at both ends.
	R_StoreWallRange(WallC.firstColumn, WallC.endColumn);
	ASSERT_EQ(ds_p, drawsegs + 1);
	const drawseg_t &ds = drawsegs[0];
	EXPECT_EQ(ds.curline, seg);
	EXPECT_EQ(ds.x1, WallC.firstColumn);
	EXPECT_EQ(ds.x2, WallC.endColumn);
	EXPECT_EQ(ds.wallX1, WallC.firstColumn);
	EXPECT_EQ(ds.wallX2, WallC.endColumn);
	EXPECT_EQ(ds.x1, 80);
	EXPECT_EQ(ds.x2, 240);
	EXPECT_FLOAT_EQ(ds.depth1, 256);
	EXPECT_FLOAT_EQ(ds.invDepth2, 1.f / 256);
	EXPECT_FLOAT_EQ(ds.viewX, -128);
	EXPECT_FLOAT_EQ(ds.viewDX, 256);
	EXPECT_EQ(ds.portalUniq, 4);
	EXPECT_EQ(ds.spriteClip, 3);
	EXPECT_EQ(ds.isFake, 0);
	EXPECT_EQ(ds.maskedColumns, -1);
	EXPECT_EQ(ds.topClipBackup, -1);
	EXPECT_EQ(InterestingDrawsegs.Size(), 0u);
	// A one-sided wall closes every column to sprites: top clip viewheight, bottom clip -1, stored
	// in openings at the record's indexes.
	for (int i = 0; i < ds.x2 - ds.x1; i++)
	{
		ASSERT_EQ(openings[ds.spriteTopClip + i], viewheight);
		ASSERT_EQ(openings[ds.spriteBottomClip + i], -1);
	}
	// The line is marked seen, the columns are closed and both planes hold
	// the rows above and below the wall.
	EXPECT_TRUE(seg->linedef->flags & 0x100);
	// 87 and -41 are the front ceiling 128 and floor 0 relative to the eye at 41, the same heights
	// used in the texture-row cases, projected at depth 256.
	const int top = int(std::nearbyint(CenterY - 87 * InvZtoScale / 256));
	const int bottom = int(std::nearbyint(CenterY + 41 * InvZtoScale / 256));
	for (int x = ds.x1; x < ds.x2; x++)
	{
		ASSERT_EQ(ceilingclip[x], viewheight) << x;
		ASSERT_EQ(floorclip[x], -1) << x;
		ASSERT_EQ(ceiling.top[x], 0) << x;
		ASSERT_EQ(ceiling.bottom[x], top) << x;
		ASSERT_EQ(floor.top[x], bottom) << x;
		ASSERT_EQ(floor.bottom[x], viewheight) << x;
	}
	EXPECT_EQ(ceiling.left, 80);
	EXPECT_EQ(ceiling.right, 240);

	// Light: the side's level through the wall visibility.
	EXPECT_EQ(wallshade, (244 - 160) * 16384);
	// Both ends are at depth 256, so the light does not change across the wall and the step is 0.
	EXPECT_FLOAT_EQ(rw_lightleft, float(100. / 256));
	EXPECT_FLOAT_EQ(rw_lightstep, 0);
}

TEST_F(WallSegsTest, PiecesOfOneSegPrepareItOnceAndStoreOneRecordEach)
{
	const FTextureID wall = AddCoded("CODED", 64, 64);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, -1, wall);
	PrepareSeg(seg);
	StartPools();
	SegsTestPlane ceiling, floor;
	ceilingplane = &ceiling;
	floorplane = &floor;
	viewactive = false;
	// The first piece prepares the seg. The later pieces of the same curline must reuse that
	// preparation.
	R_StoreWallRange(80, 120);
	// A second preparation would prepare the columns again: spoil them to
	// see that it does not happen.
	lwall[150] = 0x7777;
	seg->linedef->flags = 0;
	R_StoreWallRange(140, 200);
	R_StoreWallRange(210, 240);
	ASSERT_EQ(ds_p - drawsegs, 3);
	EXPECT_EQ(lwall[150], 0x7777);
	EXPECT_EQ(seg->linedef->flags, 0u);
	EXPECT_EQ(drawsegs[1].x1, 140);
	EXPECT_EQ(drawsegs[1].x2, 200);
	// Light is stepped from the seg's first column, 80, not from the piece's start. The third
	// piece begins 130 columns in.
	EXPECT_FLOAT_EQ(rw_light, rw_lightleft + (210 - 80) * rw_lightstep);
	for (int x : {100, 150, 220})
		EXPECT_EQ(ceilingclip[x], viewheight) << x;
	// Columns 120..140 and 200..210 lie between the pieces and keep their starting clip of 0.
	for (int x : {130, 205})
		EXPECT_EQ(ceilingclip[x], 0) << x;
}

TEST_F(WallSegsTest, LinesStayUnmappedForCameraRenders)
{
	seg_t *seg = World.AddSeg(128, 128, 128, -128, 0, -1, FTextureID(0));
	PrepareSeg(seg);
	// With r_dontmaplines set, R_NewWall must leave the seen flag clear.
	r_dontmaplines = true;
	R_NewWall(false);
	EXPECT_EQ(seg->linedef->flags & 0x100, 0u);
}

// The rows of the table of texture rows, for each part, peg flag and
// sign of the y scale, with positive and negative offsets.
TEST_F(WallSegsTest, TextureRowsFollowThePegRules)
{
	const FTextureID tex = AddCoded("CODED", 64, 64);
	FTexture *t = TexMan[tex];
	World.SetSector(1, 16, 100, 160);
	struct Case
	{
		int part;
		uint32_t lineFlags;
		double yscale;
		double yoffset;
		bool worldPanning;
		double expected;
	};
	// Z is the eye height and H the texture height. fc/ff are the front ceiling and floor, bc/bf
	// the back ones, which the loop's world sets.
	const double Z = 41, H = 64;
	const double fc = 128, ff = 0, bc = 100, bf = 16;
	// Examples: mid lower-unpegged is (0 - 41) + 64 = 23. A negative offset adds H, so mid offset
	// -5 gives 87 + 64 - 5 = 146. With world panning the offset is scaled too: 2 * 87 + 3 * 2 =
	// 180. A pegged top is (100 - 41) + 64 + 2 = 125.
	const Case cases[] = {
		{side_t::mid, 0x10, 1, 0, false, 1 * (ff - Z) + H},
		{side_t::mid, 0, 1, 5, false, (fc - Z) + 5},
		{side_t::mid, 0, 1, -5, false, (fc - Z) + H - 5},
		{side_t::mid, 0x10, -1, 5, false, -1 * (ff - Z) - 5},
		{side_t::mid, 0, -2, 3, false, -2 * (fc - Z) + H - 3},
		{side_t::mid, 0, 2, 3, true, 2 * (fc - Z) + 3 * 2},
		{side_t::top, 0x8, 1, 0, false, (fc - Z)},
		{side_t::top, 0x8, 1, -4, false, (fc - Z) + H - 4},
		{side_t::top, 0, 1, 2, false, (bc - Z) + H + 2},
		{side_t::top, 0x8, -1, 2, false, -(fc - Z) + H - 2},
		{side_t::top, 0, -1, 0, false, -(bc - Z)},
		{side_t::bottom, 0x10, 1, 0, false, (fc - Z)},
		{side_t::bottom, 0x10, -1, 0, false, -(fc - Z)},
		{side_t::bottom, 0, 1, -1, false, (bf - Z) + H - 1},
		{side_t::bottom, 0, 1, 1, false, (bf - Z) + 1},
		{side_t::bottom, 0, -1, 1, false, -(bf - Z) + H - 1},
	};
	for (const Case &c : cases)
	{
		SegsWorld world;
		world.SetSector(1, bf, bc, 160);
		// The middle texture is set only for the mid cases. The top and bottom textures are always
		// set.
		seg_t *seg = world.AddSeg(128, 128, 128, -128, 0, 1, c.part == side_t::mid ? tex : FTextureID(0), tex, tex);
		seg->linedef->flags = c.lineFlags;
		seg->sidedef->textures[c.part].yScale = c.yscale;
		seg->sidedef->textures[c.part].yOffset = c.yoffset;
		// WorldPanning is stored on the shared texture, so it is reset after the loop for later
		// tests.
		t->WorldPanning = c.worldPanning;
		ASSERT_TRUE(SegsProject(seg));
		SegsBegin(seg);
		R_NewWall(false);
		double row = 0;
		if (c.part == side_t::mid)
		{
			// The middle part of a two-sided line is the masked pass's; the
			// one-sided rows use the same table.
			seg->backsector = nullptr;
			SegsBegin(seg);
			R_NewWall(false);
			row = rw_texturemid_mid;
		}
		else
			row = c.part == side_t::top ? rw_texturemid_top : rw_texturemid_bottom;
		EXPECT_DOUBLE_EQ(row, c.expected) << "part " << c.part << " flags " << c.lineFlags << " scale " << c.yscale
		                                  << " offset " << c.yoffset;
	}
	t->WorldPanning = false;
}

// The two-sided rules: doors, skies, mirrors, portals and masked middle
// textures, each stored over one range.
class WallSegsTwoSidedTest : public WallSegsTest
{
protected:
	// Both planes are shared by every Store call in a test. SetUp starts each one's left at
	// viewwidth.
	SegsTestPlane Ceiling, Floor;
	FTextureID Wall;

	void SetUp() override
	{
		Wall = AddCoded("CODED", 64, 64);
		Ceiling.left = Floor.left = viewwidth;
		viewactive = false;
	}

	// The returned reference points into drawsegs and stays valid only until that pool is regrown
	// or freed.
	drawseg_t &Store(seg_t *seg)
	{
		PrepareSeg(seg);
		StartPools();
		ceilingplane = &Ceiling;
		floorplane = &Floor;
		R_StoreWallRange(WallC.firstColumn, WallC.endColumn);
		return drawsegs[0];
	}
};

TEST_F(WallSegsTwoSidedTest, ClosedDoorClipsSpritesBothWaysAndMarksBothPlanes)
{
	// A back sector with floor and ceiling both at 0 is a closed door.
	World.SetSector(1, 0, 0, 160);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
	drawseg_t &ds = Store(seg);
	EXPECT_EQ(doorclosed, 1);
	EXPECT_TRUE(markceiling);
	EXPECT_TRUE(markfloor);
	EXPECT_EQ(ds.spriteClip, 3);
	ASSERT_NE(ds.spriteTopClip, -1);
	ASSERT_NE(ds.spriteBottomClip, -1);
	for (int i = 0; i < ds.x2 - ds.x1; i++)
	{
		ASSERT_EQ(openings[ds.spriteTopClip + i], viewheight) << i;
		ASSERT_EQ(openings[ds.spriteBottomClip + i], -1) << i;
	}
	// The upper part closes the columns from the ceiling down to the door.
	for (int x = ds.x1; x < ds.x2; x++)
	{
		// A column whose ceiling clip is at or below its floor clip is closed to anything behind
		// the wall.
		ASSERT_GE(ceilingclip[x], floorclip[x]) << x;
		ASSERT_LT(Ceiling.bottom[x], 200) << x;
		ASSERT_GT(Ceiling.bottom[x], 0) << x;
	}
}

TEST_F(WallSegsTwoSidedTest, BothCeilingsSkyShowNoUpperPartAndMarkNoCeiling)
{
	const FTextureID sky(9999);
	// Both ceilings get the same texture, which the test treats as sky. This drops the upper part
	// even though rw_havehigh was set by the preparation.
	World.Sectors[0].SetTexture(sector_t::ceiling, sky);
	World.Sectors[1].SetTexture(sector_t::ceiling, sky);
	World.SetSector(1, 0, 100, 160);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
	PrepareSeg(seg);
	ASSERT_TRUE(rw_havehigh);
	StartPools();
	ceilingplane = &Ceiling;
	floorplane = &Floor;
	R_StoreWallRange(WallC.firstColumn, WallC.endColumn);
	EXPECT_EQ(toptexture, nullptr);
	EXPECT_FALSE(rw_havehigh);
	EXPECT_FALSE(markceiling);
	EXPECT_EQ(Ceiling.left, viewwidth);
	// The sky shows down to the back ceiling's line.
	for (int x = WallC.firstColumn; x < WallC.endColumn; x++)
		ASSERT_EQ(walltop[x], wallupper[x]) << x;
}

TEST_F(WallSegsTwoSidedTest, WindowMarksOnlyWhatDiffers)
{
	struct Case
	{
		double backFloor;
		int backLight;
		bool markFloor, markCeiling;
	};
	// Matching floors and light mark nothing. A raised back floor marks the floor and gives a
	// lower texture. A different light level marks both planes.
	const Case cases[] = {
		{0, 160, false, false},
		{32, 160, true, false},
		{0, 120, true, true},
	};
	for (const Case &c : cases)
	{
		SegsWorld world;
		world.SetSector(1, c.backFloor, 128, c.backLight);
		seg_t *seg = world.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
		PrepareSeg(seg);
		R_NewWall(false);
		EXPECT_EQ(markfloor, c.markFloor) << c.backFloor << " " << c.backLight;
		EXPECT_EQ(markceiling, c.markCeiling) << c.backFloor << " " << c.backLight;
		EXPECT_EQ(bottomtexture != nullptr, c.backFloor > 0);
	}

	// The eye below a floor never marks it.
	SegsWorld world;
	// Both floors here are above the eye, so the floor is not marked.
	world.SetSector(0, 50, 128, 160);
	world.SetSector(1, 60, 128, 160);
	seg_t *seg = world.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
	PrepareSeg(seg);
	R_NewWall(false);
	EXPECT_FALSE(markfloor);
}

TEST_F(WallSegsTwoSidedTest, WindowNarrowsTheColumnsAndClipsSpritesOnlyAtSteps)
{
	// A raised back floor and a lowered back ceiling: the upper and lower
	// parts narrow the columns; sprites are not clipped by this range.
	World.SetSector(1, 32, 100, 160);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
	drawseg_t &window = Store(seg);
	// A plain window stores no sprite clips: a spriteClip of 0 and -1 for both indexes.
	EXPECT_EQ(window.spriteClip, 0);
	EXPECT_EQ(window.spriteTopClip, -1);
	EXPECT_EQ(window.spriteBottomClip, -1);
	for (int x = window.x1; x < window.x2; x++)
	{
		// The clips narrow to the edges of the upper and lower parts and stay open between them.
		ASSERT_EQ(ceilingclip[x], wallupper[x]) << x;
		ASSERT_EQ(floorclip[x], walllower[x]) << x;
		ASSERT_LT(ceilingclip[x], floorclip[x]) << x;
	}

	// Seen from a sector with a higher floor and a lower ceiling, the
	// back's planes show: both silhouettes, clips copied from the columns.
	for (int x = 0; x < MAXWIDTH; x++)
	{
		// The clips are reopened and the pools freed and reset, so the next Store starts at
		// drawsegs[0] with fresh openings.
		ceilingclip[x] = 0;
		floorclip[x] = int16_t(viewheight);
	}
	M_Free(drawsegs);
	M_Free(openings);
	Scene.ResetPools();
	SegsWorld step;
	// The front has the higher floor and lower ceiling, so the back's planes show and the range's
	// sprite clips copy the wall's top and bottom rows.
	step.SetSector(0, 16, 100, 160);
	step.SetSector(1, 0, 128, 160);
	seg_t *stepSeg = step.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0), Wall, Wall);
	drawseg_t &ds = Store(stepSeg);
	EXPECT_EQ(ds.spriteClip, 3);
	ASSERT_NE(ds.spriteTopClip, -1);
	ASSERT_NE(ds.spriteBottomClip, -1);
	for (int x = ds.x1; x < ds.x2; x++)
	{
		const int i = x - ds.x1;
		ASSERT_EQ(openings[ds.spriteTopClip + i], walltop[x]) << x;
		ASSERT_EQ(openings[ds.spriteBottomClip + i], wallbottom[x]) << x;
	}
}

TEST_F(WallSegsTwoSidedTest, MirrorsArePortalsOnlyWhenDrawn)
{
	for (bool drawMirrors : {true, false})
	{
		SegsWorld world;
		seg_t *seg = world.AddSeg(256, 128, 256, -128, 0, -1, Wall);
		// The test treats this line special as a mirror. Whether it becomes a portal depends only
		// on r_drawmirrors.
		seg->linedef->special = 182;
		r_drawmirrors = drawMirrors;
		WallPortals.Clear();
		drawseg_t &ds = Store(seg);
		if (drawMirrors)
		{
			EXPECT_TRUE(rw_markportal);
			EXPECT_EQ(midtexture, nullptr);
			ASSERT_EQ(WallPortals.Size(), 1u);
			const PortalDrawseg &pds = WallPortals[0];
			EXPECT_TRUE(pds.isMirror);
			EXPECT_EQ(pds.sourceLine, seg->linedef);
			EXPECT_EQ(pds.destLine, seg->linedef);
			EXPECT_EQ(pds.x1, ds.x1);
			EXPECT_EQ(pds.len, ds.x2 - ds.x1);
			ASSERT_EQ(pds.topClip.Size(), unsigned(pds.len));
			EXPECT_EQ(ds.spriteClip, 3);
			for (int i = 0; i < pds.len; i++)
			{
				// The window is the wall's own opening, clamped to the
				// view's rows: the mirror's pass is drawn through it.
				const int x = pds.x1 + i;
				// Portal window rows are clamped to 0..viewheight-1, and each column must stay
				// open, with top above bottom.
				const int16_t last = int16_t(viewheight - 1);
				ASSERT_EQ(pds.topClip[i], std::clamp<int16_t>(walltop[x], 0, last)) << i;
				ASSERT_EQ(pds.bottomClip[i], std::clamp<int16_t>(wallbottom[x], 0, last)) << i;
				ASSERT_LT(pds.topClip[i], pds.bottomClip[i]) << i;
			}
		}
		else
		{
			EXPECT_FALSE(rw_markportal);
			EXPECT_NE(midtexture, nullptr);
			EXPECT_EQ(WallPortals.Size(), 0u);
		}
	}
	// Restores the default so later tests draw mirrors.
	r_drawmirrors = true;
	WallPortals.Clear();
}

TEST_F(WallSegsTwoSidedTest, MaskedMiddleTexturesKeepTheirColumnsAndScales)
{
	World.SetSector(1, 0, 128, 160);
	seg_t *seg = World.AddSeg(256, 128, 256, -128, 0, 1, Wall);
	// A horizontal offset of 3 texels shifts every stored column by 3 * 65536 in 16.16.
	seg->sidedef->textures[side_t::mid].xOffset = 3;
	drawseg_t &ds = Store(seg);
	ASSERT_NE(ds.maskedColumns, -1);
	ASSERT_NE(ds.maskedScales, -1);
	ASSERT_NE(ds.topClipBackup, -1);
	EXPECT_EQ(ds.fakeBoundary, 4);
	EXPECT_EQ(ds.spriteClip, 3);
	EXPECT_FLOAT_EQ(ds.maskedScaleY, 1);
	ASSERT_EQ(InterestingDrawsegs.Size(), 1u);
	EXPECT_EQ(InterestingDrawsegs[0], 0);
	const int n = ds.x2 - ds.x1;
	// Masked columns and scales are 4-byte values stored in the int16 openings pool, two slots
	// each, so they are read back with memcpy.
	for (int i = 0; i < n; i++)
	{
		int32_t column;
		float scale;
		std::memcpy(&column, openings + ds.maskedColumns + 2 * i, sizeof(column));
		std::memcpy(&scale, openings + ds.maskedScales + 2 * i, sizeof(scale));
		ASSERT_EQ(column, lwall[ds.x1 + i] + 3 * 65536) << i;
		ASSERT_EQ(scale, swall[ds.x1 + i]) << i;
		// The backup copies ceilingclip, which starts at 0 in every column.
		ASSERT_EQ(openings[ds.topClipBackup + i], 0) << i;
	}
	EXPECT_FLOAT_EQ(ds.iScale, 1 / swall[ds.x1]);
	// The inverse scale is interpolated linearly from the first to the last column over n steps.
	EXPECT_FLOAT_EQ(ds.iScaleStep, (1 / swall[ds.x2 - 1] - ds.iScale) / n);
	EXPECT_EQ(ds.shade, (244 - 160) * 16384);

	// Nearer than 0.75 at either end: no masked data.
	SegsWorld near;
	near.SetSector(1, 0, 128, 160);
	// Ends at depth 0.5 fall under the 0.75 limit, so no masked data is kept.
	seg_t *close = near.AddSeg(0.5, 0.4, 0.5, -0.4, 0, 1, Wall);
	drawseg_t &closeDs = Store(close);
	EXPECT_EQ(closeDs.maskedColumns, -1);
	EXPECT_EQ(closeDs.topClipBackup, -1);
}

TEST_F(WallSegsTwoSidedTest, LinePortalsAndHorizonsDrawNoTexture)
{
	// A visible line portal: a portal record towards its destination line.
	SegsWorld world;
	seg_t *seg = world.AddSeg(256, 128, 256, -128, 0, -1, Wall);
	seg_t *dest = world.AddSeg(-256, -128, -256, 128, 0, -1, Wall);
	// The global portal list is moved aside and restored at the end, so other tests see it
	// unchanged.
	TArray<FLinePortal> savedPortals = std::move(linePortals);
	linePortals.Clear();
	FLinePortal portal;
	portal.mOrigin = seg->linedef;
	portal.mDestination = dest->linedef;
	portal.mFlags = PortalFlagVisible;
	linePortals.Push(portal);
	seg->linedef->portalindex = 0;
	WallPortals.Clear();
	drawseg_t &ds = Store(seg);
	EXPECT_TRUE(rw_markportal);
	EXPECT_EQ(midtexture, nullptr);
	EXPECT_EQ(ds.spriteClip, 3);
	ASSERT_EQ(WallPortals.Size(), 1u);
	EXPECT_FALSE(WallPortals[0].isMirror);
	EXPECT_EQ(WallPortals[0].destLine, dest->linedef);
	EXPECT_EQ(WallPortals[0].sourceLine, seg->linedef);

	// A portal that is not drawn leaves an ordinary wall.
	linePortals[0].mFlags = 0;
	WallPortals.Clear();
	SegsWorld plain;
	seg_t *plainSeg = plain.AddSeg(256, 128, 256, -128, 0, -1, Wall);
	plainSeg->linedef->portalindex = 0;
	Store(plainSeg);
	EXPECT_FALSE(rw_markportal);
	EXPECT_NE(midtexture, nullptr);
	EXPECT_EQ(WallPortals.Size(), 0u);
	linePortals = std::move(savedPortals);

	// A horizon line shows no texture and marks both planes.
	SegsWorld horizon;
	seg_t *horizonSeg = horizon.AddSeg(256, 128, 256, -128, 0, -1, Wall);
	// The test treats this line special as a horizon. It draws no texture and marks both planes.
	horizonSeg->linedef->special = 9;
	Store(horizonSeg);
	EXPECT_EQ(midtexture, nullptr);
	EXPECT_FALSE(rw_markportal);
	EXPECT_TRUE(markceiling);
	EXPECT_TRUE(markfloor);
}

TEST_F(WallSegsTwoSidedTest, FogBoundariesNeedDifferentFadesAndNoSkyAbove)
{
	FDynamicColormap foggyMap, clearMap;
	// Only the front map gets a nonzero fade colour, so the two fades differ exactly when the
	// front is foggy.
	foggyMap.LightMaps = clearMap.LightMaps = Scene.LightTables.data();
	foggyMap.FadeColor = PalEntry{40, 40, 40, 0};
	struct Case
	{
		bool fogboundary;
		bool frontFoggy;
		bool sky;
		bool expected;
	};
	// A boundary needs r_fogboundary on, a front fade that differs from the back's, and not both
	// ceilings sky. When one is found, the record is also added to InterestingDrawsegs.
	const Case cases[] = {
		{true, true, false, true},
		{false, true, false, false},
		{true, false, false, false},
		{true, true, true, false},
	};
	for (const Case &c : cases)
	{
		SegsWorld world;
		world.SetSector(1, 0, 128, 160);
		world.Sectors[0].ColorMap = c.frontFoggy ? &foggyMap : &clearMap;
		world.Sectors[1].ColorMap = &clearMap;
		if (c.sky)
		{
			world.Sectors[0].SetTexture(sector_t::ceiling, skyflatnum);
			world.Sectors[1].SetTexture(sector_t::ceiling, skyflatnum);
		}
		r_fogboundary = c.fogboundary;
		InterestingDrawsegs.Clear();
		seg_t *seg = world.AddSeg(256, 128, 256, -128, 0, 1, FTextureID(0));
		drawseg_t &ds = Store(seg);
		EXPECT_EQ(ds.fogBoundary, c.expected) << c.fogboundary << c.frontFoggy << c.sky;
		EXPECT_EQ(InterestingDrawsegs.Size(), c.expected ? 1u : 0u);
		EXPECT_EQ(ds.maskedColumns, -1);
	}
	// Restores the default for later tests.
	r_fogboundary = true;
}

} // namespace
