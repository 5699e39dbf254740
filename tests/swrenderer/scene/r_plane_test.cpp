// The visplane pool: which argument sets share a plane, the portal bucket,
// splitting and widening by column ranges, the clears and the span walk.

#include "swrenderer/scene/plane_testing.h"

#include <array>
#include <random>

#include "mapspecials/portal.h"
#include "video/v_colormaps.h"

namespace
{

// Guard is built before the constructor body runs, and the body then fixes every pass-wide value
// that plane matching reads: a 320 x 200 view, no colormap, portal pass 0, no mirror, no skybox,
// no 3D floor and an eye at height 41; texture 7 is the sky flat, so Find with pic 7 makes a sky
// plane.
class PlanePoolFixture : public testing::Test
{
protected:
	PlaneStateGuard Guard;

	PlanePoolFixture()
	{
		viewwidth = 320;
		viewheight = 200;
		basecolormap = nullptr;
		CurrentPortalUniq = 0;
		CurrentSkybox = 0;
		MirrorFlags = 0;
		fake3D = 0;
		ViewPos = DVector3(0, 0, 41);
		// Within a pass the stacked view is the view.
		stacked_viewpos = ViewPos;
		skyflatnum = FTextureID(7);
	}

	// Defaults are texture 3, light 160, an identity transform, no sky, no portal, opaque and not
	// additive; alpha and additive come last here, unlike in R_FindPlane.
	static visplane_s *Find(const secplane_t &height, int pic = 3, int light = 160, const FTransform &xf = {},
	                        int sky = 0, FSectorPortal *portal = nullptr, double alpha = 1, bool additive = false)
	{
		return R_FindPlane(height, FTextureID(pic), light, alpha, additive, xf, sky, portal);
	}

	// Walks every bucket chain; -1 means the plane is in no bucket, as for one on the free list.
	static int BucketOf(const visplane_s *pl)
	{
		for (int i = 0; i < MAXVISPLANEBUCKETS; i++)
			for (visplane_s *p = PlaneBuckets[i]; p != nullptr; p = p->next)
				if (p == pl)
					return i;
		return -1;
	}

	// Head first, in the order Find takes planes back.
	static std::vector<visplane_s *> FreeList()
	{
		std::vector<visplane_s *> list;
		for (visplane_s *p = FreePlaneList; p != nullptr; p = p->next)
			list.push_back(p);
		return list;
	}
};

// Only offsets and angles are set; the scales keep their defaults.
FTransform PlanePoolXform(double xoffs, double yoffs, double baseyoffs, double angle = 0, double baseangle = 0)
{
	FTransform xf;
	xf.xOffset = xoffs;
	xf.yOffset = yoffs;
	xf.baseyOffset = baseyoffs;
	xf.Angle = angle;
	xf.baseAngle = baseangle;
	return xf;
}

// The x offset must match exactly, but the y offset and the angle match on their sum with the base
// value, so 5 + -5 meets an identity transform; without a portal, alpha and additive never
// separate planes. Each case clears the pool first, so the first Find always makes a fresh plane.
TEST_F(PlanePoolFixture, ArgumentSetsShareAPlaneExactlyWhenTheyMatch)
{
	struct Case
	{
		const char *name;
		int pic, light;
		FTransform xf;
		double alpha;
		bool additive;
		double z;
		bool same;
	};
	const Case cases[] = {
	    {"identical", 3, 160, {}, 1, false, 0, true},
	    {"other x offset", 3, 160, PlanePoolXform(8, 0, 0), 1, false, 0, false},
	    {"y offset sums equal", 3, 160, PlanePoolXform(0, 5, -5), 1, false, 0, true},
	    {"other y offset sum", 3, 160, PlanePoolXform(0, 5, 0), 1, false, 0, false},
	    {"angle sums equal", 3, 160, PlanePoolXform(0, 0, 0, 30, -30), 1, false, 0, true},
	    {"other angle", 3, 160, PlanePoolXform(0, 0, 0, 30, 0), 1, false, 0, false},
	    {"alpha ignored", 3, 160, {}, 0.25, false, 0, true},
	    {"additive ignored", 3, 160, {}, 1, true, 0, true},
	    {"other light", 3, 144, {}, 1, false, 0, false},
	    {"other texture", 4, 160, {}, 1, false, 0, false},
	    {"other height", 3, 160, {}, 1, false, 8, false},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		visplane_s *first = Find(PlaneAt(0));
		visplane_s *second = Find(PlaneAt(c.z), c.pic, c.light, c.xf, 0, nullptr, c.alpha, c.additive);
		EXPECT_EQ(first == second, c.same) << c.name;
	}
}

// All pass values are put back before the first Find, so each case changes only one of them.
TEST_F(PlanePoolFixture, PassValuesSeparatePlanes)
{
	struct Case
	{
		const char *name;
		void (*change)();
	};
	const Case cases[] = {
	    {"portal pass", [] { CurrentPortalUniq = 1; }},
	    {"mirror", [] { MirrorFlags = 1; }},
	    {"skybox depth", [] { CurrentSkybox = 1; }},
	    {"view position", [] { ViewPos.X += 1; }},
	    {"colormap", [] { basecolormap = &NormalLight; }},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		CurrentPortalUniq = 0;
		MirrorFlags = 0;
		CurrentSkybox = 0;
		ViewPos = DVector3(0, 0, 41);
		basecolormap = nullptr;
		visplane_s *first = Find(PlaneAt(0));
		c.change();
		EXPECT_NE(first, Find(PlaneAt(0))) << c.name;
	}
}

// Left starts at the view width and right at 0, so any column range widens it; bottom lies
// MAXWIDTH + 2 entries after top; without a portal, the 0.5 alpha is stored as full 0x10000.
TEST_F(PlanePoolFixture, ANewPlaneIsEmptyAndKeepsItsValues)
{
	fake3D = 0;
	stacked_extralight = 2;
	stacked_visibility = 8;
	stacked_viewpos = DVector3(1, 2, 3);
	stacked_angle = DAngle(45);
	visplane_s *pl = Find(PlaneAt(16), 5, 128, PlanePoolXform(1, 2, 3), 0, nullptr, 0.5, true);
	EXPECT_EQ(pl->left, 320);
	EXPECT_EQ(pl->right, 0);
	EXPECT_EQ(pl->bottom, pl->top + MAXWIDTH + 2);
	for (int x = 0; x < 320; x++)
		ASSERT_EQ(pl->top[x], VISPLANE_UNUSED) << x;
	EXPECT_EQ(pl->alpha, 0x10000);
	EXPECT_TRUE(pl->additive);
	EXPECT_EQ(pl->sky, 0);
	EXPECT_EQ(pl->portal, nullptr);
	EXPECT_EQ(pl->light, 128);
	EXPECT_EQ(pl->xform.baseyOffset, 3);
	EXPECT_EQ(pl->extralight, 2);
	EXPECT_EQ(pl->visibility, 8);
	EXPECT_EQ(pl->viewpos, DVector3(1, 2, 3));
	EXPECT_EQ(pl->viewangle, 45);
	EXPECT_EQ(BucketOf(pl), int(R_PlaneHash(FTextureID(5), 128, PlaneAt(16))));
}

// With fake3D 1 the sky field holds 0x80000000 joined with fakeAlpha 0x8000, which is negative as
// an int; fake3D 4 leaves it at 0.
TEST_F(PlanePoolFixture, ThreeDFloorPlanesCarryTheirAlphaInSky)
{
	fake3D = 1;
	fakeAlpha = 0x8000;
	visplane_s *pl = Find(PlaneAt(0));
	EXPECT_EQ(pl->sky, int(0x80008000u));
	EXPECT_LT(pl->sky, 0);
	fake3D = 4;
	EXPECT_EQ(Find(PlaneAt(0))->sky, 0);
}

// A sky plane drops its light, additive flag and transform, and its height becomes a flat plane at
// 0 facing up, yet its bucket still comes from the real height of 64.
TEST_F(PlanePoolFixture, SkyPlanesStoreOneHeightPerFacing)
{
	visplane_s *pl = Find(PlaneAt(64), 7, 200, PlanePoolXform(5, 5, 5, 10), 0, nullptr, 0.5, true);
	EXPECT_EQ(pl->light, 0);
	EXPECT_FALSE(pl->additive);
	EXPECT_EQ(pl->xform.xOffset, 0);
	EXPECT_EQ(pl->xform.Angle, 0);
	EXPECT_EQ(pl->xform.xScale, 1);
	EXPECT_EQ(pl->height.normal, DVector3(0, 0, 1));
	EXPECT_EQ(pl->height.D, 0);
	EXPECT_EQ(pl->height.negiC, -1);
	EXPECT_EQ(BucketOf(pl), int(R_PlaneHash(FTextureID(7), 200, PlaneAt(64))));

	// A floor sky and a ceiling sky never share.
	EXPECT_NE(Find(PlaneAt(64), 7), Find(PlaneAt(64, true), 7));

	// Two floor skies share exactly when their real heights hash alike.
	// Whole units hash alike (their 16.16 D is a multiple of 128); a few
	// thousandths of a unit apart they do not, except by chance.
	const unsigned base = R_PlaneHash(FTextureID(7), 160, PlaneAt(0));
	// Stops as soon as one height in thousandths has been found that hashes like 0 and one that
	// does not.
	double sameBucket = -1, otherBucket = -1;
	for (int k = 1; k < 1000 && (sameBucket < 0 || otherBucket < 0); k++)
	{
		const double z = k * 0.001;
		const bool same = R_PlaneHash(FTextureID(7), 160, PlaneAt(z)) == base;
		(same ? sameBucket : otherBucket) = z;
	}
	ASSERT_GT(sameBucket, 0);
	ASSERT_GT(otherBucket, 0);
	EXPECT_EQ(Find(PlaneAt(0), 7), Find(PlaneAt(sameBucket), 7));
	EXPECT_NE(Find(PlaneAt(0), 7), Find(PlaneAt(otherBucket), 7));
}

// The hash is 3 x texture + light + 7 x D in 16.16, kept to 7 bits; for z = 1, D is -65536, a
// multiple of 128, so 27 + 100 = 127. From 4682 units on, 7 x 4682 x 65536 = 2,147,876,864 exceeds
// the int range, and the product wraps at 32 bits.
TEST_F(PlanePoolFixture, HashIsTakenModulo32BitsBeyondTheIntRange)
{
	// 7 x Dfix overflows an int from about 4,681 units on.
	for (double z : {-40000.0, -4682.0, -1.5, 0.0, 1.0, 4681.0, 4682.0, 30000.0})
	{
		const int64_t dfix = int64_t(std::nearbyint(-z * 65536.0));
		const int64_t expected = (3 * 9 + 100 + 7 * int64_t(int32_t(uint32_t(dfix)))) & 127;
		EXPECT_EQ(R_PlaneHash(FTextureID(9), 100, PlaneAt(z)), unsigned(expected)) << z;
	}
}

// A viewpoint-sky portal plane sits in PORTAL_BUCKET and keeps alpha 0.5 as 0x8000 in 16.16; the
// second Find differs in texture, light and stacked extra light and still returns it.
TEST_F(PlanePoolFixture, PortalPlanesGoToTheirBucketUnlessThePortalIsBusy)
{
	FSectorPortal sky;
	sky.mType = SectorPortalSkyViewpoint;
	visplane_s *pl = Find(PlaneAt(0), 3, 160, {}, 0, &sky, 0.5);
	EXPECT_EQ(BucketOf(pl), PORTAL_BUCKET);
	EXPECT_EQ(pl->portal, &sky);
	EXPECT_EQ(pl->alpha, 0x8000);
	// A skybox matches on the portal and the height alone.
	stacked_extralight = 5;
	EXPECT_EQ(Find(PlaneAt(0), 4, 10, {}, 0, &sky, 0.5), pl);

	// With bit 0x2 set in the portal's flags, Find makes an ordinary plane: no portal, full alpha
	// and a hash bucket.
	sky.mFlags |= 0x2;
	visplane_s *busy = Find(PlaneAt(0), 3, 160, {}, 0, &sky, 0.5);
	EXPECT_NE(BucketOf(busy), PORTAL_BUCKET);
	EXPECT_EQ(busy->portal, nullptr);
	EXPECT_EQ(busy->alpha, 0x10000);
}

// With alpha, a stacked portal plane also compares alpha, texture, stacked extra light and stacked
// angle; a linked one ignores the texture but still compares extra light.
TEST_F(PlanePoolFixture, StackedSectorPlanesMatchOnTheirSurface)
{
	FSectorPortal stacked;
	stacked.mType = SectorPortalStacked;
	FSectorPortal linked;
	linked.mType = SectorPortalLinked;
	struct Case
	{
		const char *name;
		FSectorPortal *portal;
		double alpha;
		int pic;
		int extralight;
		double angle;
		bool same;
	};
	const Case cases[] = {
	    {"stacked identical", &stacked, 0.5, 3, 0, 0, true},
	    {"stacked other alpha", &stacked, 0.25, 3, 0, 0, false},
	    {"stacked other texture", &stacked, 0.5, 4, 0, 0, false},
	    {"stacked other extra light", &stacked, 0.5, 3, 1, 0, false},
	    {"stacked other angle", &stacked, 0.5, 3, 0, 10, false},
	    {"linked other texture", &linked, 0.5, 4, 0, 0, true},
	    {"linked other extra light", &linked, 0.5, 3, 1, 0, false},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		stacked_extralight = 0;
		stacked_angle = DAngle(0);
		visplane_s *first = Find(PlaneAt(0), 3, 160, {}, 0, c.portal, 0.5);
		stacked_extralight = c.extralight;
		stacked_angle = DAngle(c.angle);
		EXPECT_EQ(Find(PlaneAt(0), c.pic, 160, {}, 0, c.portal, c.alpha) == first, c.same) << c.name;
	}
	// Without alpha the surface is not compared.
	R_ClearPlanes(true);
	stacked_extralight = 0;
	stacked_angle = DAngle(0);
	visplane_s *clear = Find(PlaneAt(0), 3, 160, {}, 0, &stacked, 0);
	EXPECT_EQ(Find(PlaneAt(0), 4, 100, {}, 0, &stacked, 0), clear);
}

// A range widens the plane to the union when no column of the plane is used there, even across the
// gap from 20 to 50.
TEST_F(PlanePoolFixture, CheckPlaneWidensOrSplits)
{
	visplane_s *pl = Find(PlaneAt(0));
	EXPECT_EQ(R_CheckPlane(pl, 10, 20), pl);
	EXPECT_EQ(pl->left, 10);
	EXPECT_EQ(pl->right, 20);
	// Unused columns in the overlap: the union, also across a gap.
	EXPECT_EQ(R_CheckPlane(pl, 15, 30), pl);
	EXPECT_EQ(R_CheckPlane(pl, 50, 60), pl);
	EXPECT_EQ(pl->left, 10);
	EXPECT_EQ(pl->right, 60);

	pl->top[25] = 40;
	pl->bottom[25] = 80;
	// Column 25 is in use, so 20 .. 40 gets a new plane with the same texture and height, all
	// columns unused and in the same bucket, and the original keeps 10 .. 60.
	visplane_s *copy = R_CheckPlane(pl, 20, 40);
	ASSERT_NE(copy, pl);
	EXPECT_EQ(copy->left, 20);
	EXPECT_EQ(copy->right, 40);
	EXPECT_EQ(copy->picnum, pl->picnum);
	EXPECT_EQ(copy->height.D, pl->height.D);
	EXPECT_EQ(copy->top[25], VISPLANE_UNUSED);
	EXPECT_EQ(BucketOf(copy), BucketOf(pl));
	EXPECT_EQ(pl->left, 10);
	EXPECT_EQ(pl->right, 60);

	// A used column outside the new range does not split.
	EXPECT_EQ(R_CheckPlane(pl, 30, 45), pl);
}

TEST_F(PlanePoolFixture, CheckPlaneCopiesOfPortalPlanesStayInThePortalBucket)
{
	FSectorPortal sky;
	viewactive = true;
	visplane_s *pl = Find(PlaneAt(0), 3, 160, {}, 0, &sky);
	R_CheckPlane(pl, 0, 10);
	pl->top[5] = 1;
	pl->bottom[5] = 2;
	visplane_s *copy = R_CheckPlane(pl, 0, 10);
	ASSERT_NE(copy, pl);
	EXPECT_EQ(BucketOf(copy), PORTAL_BUCKET);
	EXPECT_EQ(copy->portal, &sky);
}

// A full clear puts every plane in use on the free list, and the Finds below take them back in
// list order.
TEST_F(PlanePoolFixture, RecordsComeBackFromTheFreeList)
{
	visplane_s *a = Find(PlaneAt(0));
	visplane_s *b = Find(PlaneAt(8));
	R_ClearPlanes(true);
	const std::vector<visplane_s *> free = FreeList();
	ASSERT_GE(free.size(), 2u);
	EXPECT_NE(std::find(free.begin(), free.end(), a), free.end());
	EXPECT_NE(std::find(free.begin(), free.end(), b), free.end());
	// Taken from the head; the tail goes back to the head once empty.
	std::vector<visplane_s *> taken;
	for (size_t i = 0; i < free.size(); i++)
		taken.push_back(Find(PlaneAt(100 + double(i))));
	EXPECT_EQ(taken, free);
	// Once the list is empty, the tail pointer points back at the head, so the next freed plane
	// becomes the head.
	EXPECT_EQ(FreePlaneList, nullptr);
	EXPECT_EQ(FreePlaneListTail, &FreePlaneList);
	EXPECT_EQ(taken[0]->top[0], VISPLANE_UNUSED);
}

// The ceiling clip is the console's bottom less the window's top, never below 0, and 0 when
// rendering to a canvas: 60 - 10 = 50, while 40 - 50 gives 0; the floor clip is the view height
// and lastopening goes back to 0.
TEST_F(PlanePoolFixture, FullClearSetsTheClipsUnderTheConsole)
{
	struct Case
	{
		const char *name;
		int conBottom, windowY;
		bool canvas;
		int expected;
	};
	const Case cases[] = {
	    {"console over 40 rows", 40, 0, false, 40},
	    {"console in the border above", 40, 50, false, 0},
	    {"console below the window top", 60, 10, false, 50},
	    {"canvas render", 40, 0, true, 0},
	    {"console up", 0, 0, false, 0},
	};
	for (const Case &c : cases)
	{
		ConBottom = c.conBottom;
		viewwindowy = c.windowY;
		bRenderingToCanvas = c.canvas;
		lastopening = 99;
		R_ClearPlanes(true);
		for (int x = 0; x < 320; x++)
		{
			ASSERT_EQ(ceilingclip[x], c.expected) << c.name << " " << x;
			ASSERT_EQ(floorclip[x], 200) << c.name;
		}
		EXPECT_EQ(lastopening, 0) << c.name;
	}
}

// All three planes share one bucket, chained newest first: plain2, fake, plain1.
TEST_F(PlanePoolFixture, PartialClearKeepsThreeDFloorPlanesAndThePortalBucket)
{
	const unsigned bucket = R_PlaneHash(FTextureID(3), 160, PlaneAt(0));
	visplane_s *plain1 = Find(PlaneAt(0));
	fake3D = 1;
	fakeAlpha = 0x4000;
	visplane_s *fake = Find(PlaneAt(0));
	fake3D = 0;
	CurrentPortalUniq = 1;
	visplane_s *plain2 = Find(PlaneAt(0));
	ASSERT_EQ(BucketOf(plain1), int(bucket));
	ASSERT_EQ(BucketOf(fake), int(bucket));
	ASSERT_EQ(BucketOf(plain2), int(bucket));
	FSectorPortal sky;
	visplane_s *portal = Find(PlaneAt(0), 3, 160, {}, 0, &sky);
	ceilingclip[3] = 17;

	// A partial clear keeps only the 3D-floor plane in the bucket, keeps the portal bucket and the
	// clip arrays, and appends the other planes to the free list's tail in chain order.
	const std::vector<visplane_s *> freeBefore = FreeList();
	R_ClearPlanes(false);
	EXPECT_EQ(PlaneBuckets[bucket], fake);
	EXPECT_EQ(fake->next, nullptr);
	EXPECT_EQ(PlaneBuckets[PORTAL_BUCKET], portal);
	EXPECT_EQ(ceilingclip[3], 17);
	std::vector<visplane_s *> expected = freeBefore;
	expected.push_back(plain2); // chain order: the newest first
	expected.push_back(plain1);
	EXPECT_EQ(FreeList(), expected);
}

// Init data empties the hash buckets and the free list but keeps the portal bucket; Deinit also
// empties the portal bucket, resets the tail and clears fakeActive.
TEST_F(PlanePoolFixture, InitDataAndDeinitFreeThePool)
{
	Find(PlaneAt(0));
	FSectorPortal sky;
	visplane_s *portal = Find(PlaneAt(0), 3, 160, {}, 0, &sky);
	EXPECT_TRUE(R_PlaneInitData());
	for (int i = 0; i < PORTAL_BUCKET; i++)
		EXPECT_EQ(PlaneBuckets[i], nullptr);
	EXPECT_EQ(FreePlaneList, nullptr);
	EXPECT_EQ(PlaneBuckets[PORTAL_BUCKET], portal);

	fakeActive = 1;
	R_DeinitPlanes();
	EXPECT_EQ(fakeActive, 0);
	EXPECT_EQ(PlaneBuckets[PORTAL_BUCKET], nullptr);
	EXPECT_EQ(FreePlaneList, nullptr);
	EXPECT_EQ(FreePlaneListTail, &FreePlaneList);
}

// Random outlines: every covered pixel is handed over exactly once, each
// span from its first column to spanend, and the texture factors step once
// per column.
TEST_F(PlanePoolFixture, MapVisPlaneCoversEveryPixelOnce)
{
	// Static, so the captureless lambda passed to R_MapVisPlane can reach it.
	static std::vector<std::array<int, 3>> calls;
	std::mt19937 random(125);
	// Each round uses a new height and so gets a new plane; about one column in six is left
	// unused, and the others cover rows t up to but not including b, with none when b equals t.
	for (int round = 0; round < 200; round++)
	{
		visplane_s *pl = Find(PlaneAt(double(round)));
		const int left = int(random() % 300);
		const int right = left + 1 + int(random() % (320 - left));
		pl->left = left;
		pl->right = right;
		std::vector<std::vector<int>> expected(200, std::vector<int>(320, 0));
		for (int x = left; x < right; x++)
		{
			if (random() % 6 == 0)
			{
				pl->top[x] = VISPLANE_UNUSED;
				continue;
			}
			const int t = int(random() % 200);
			const int b = t + int(random() % (201 - t));
			pl->top[x] = uint16_t(t);
			pl->bottom[x] = uint16_t(b);
			for (int y = t; y < b; y++)
				expected[y][x] = 1;
		}
		calls.clear();
		std::vector<std::vector<int>> seen(200, std::vector<int>(320, 0));
		spanxbase = 0;
		spanxstep = 1;
		spanybase = 0;
		spanystep = 0.5;
		// Each call gives a row and its first column; spanend for that row is the last column,
		// inclusive.
		R_MapVisPlane(pl, [](int y, int x1) { calls.push_back({y, x1, swrenderer::spanend[y]}); });
		for (auto [y, x1, x2] : calls)
		{
			ASSERT_GE(x1, left);
			ASSERT_LE(x2, right - 1);
			ASSERT_LE(x1, x2);
			for (int x = x1; x <= x2; x++)
				seen[y][x]++;
		}
		ASSERT_EQ(seen, expected) << "round " << round;
		// From base 0, one step per column but the last: with left 10 and right 14, x ends at -3
		// and y, at step 0.5, at -1.5.
		EXPECT_EQ(spanxbase, -(right - left - 1)) << round;
		EXPECT_EQ(spanybase, -0.5 * (right - left - 1)) << round;
	}
}

} // namespace
