// Sector portals: which portal planes render a view of their own, the view
// each one gets, the busy marks that keep a portal out of its own view, the
// clip arrays from the plane's outline, the masked passes in reverse order
// and the translucent surface of a stacked sector.

#include "swrenderer/scene/plane_testing.h"

#include <string>

#include "core/calltrace.h"
#include "core/m_alloc.h"
#include "core/stats.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "support/drawer_canvas.h"
#include "support/state_table_driver.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_things.h"

namespace
{

// One snapshot of the renderer globals, taken each time the call trace reports a BSP walk or a
// masked pass. Columns 10 and 20 are sampled because PortalPlane covers column 10 and leaves
// column 20 uncovered.
struct PortalsSeen
{
	// The traced name cut at its first space, so a walk logged with arguments still compares equal
	// to "R_RenderBSPNode".
	std::string call;
	DVector3 viewpos;
	double angle;
	int extralight;
	double visibility;
	sector_t *sector;
	bool busy, partnerBusy;
	int16_t ceilingclip10, floorclip10, ceilingclip20, floorclip20;
};

// Snapshots in the order the calls happened. The fixture constructor clears this list, as do tests
// that loop over several passes.
std::vector<PortalsSeen> PortalsCalls;
// The portal whose busy bit (mFlags & 2) is recorded. While it is null, busy is recorded as false.
FSectorPortal *PortalsWatched;

// The call-trace observer the fixture installs. It keeps only walks and masked passes; every other
// traced call is ignored.
void PortalsObserve(const char *call)
{
	const std::string name = call;
	// rfind with position 0 is a prefix test: any name starting with R_RenderBSPNode passes, while
	// R_DrawMasked must match exactly.
	if (name.rfind("R_RenderBSPNode", 0) != 0 && name != "R_DrawMasked")
		return;
	PortalsSeen seen;
	// When the name has no space, find returns npos and substr keeps the whole name.
	seen.call = name.substr(0, name.find(' '));
	seen.viewpos = ViewPos;
	seen.angle = ViewAngle.Degrees;
	seen.extralight = extralight;
	seen.visibility = R_GetVisibility();
	seen.sector = viewsector;
	seen.busy = PortalsWatched != nullptr && (PortalsWatched->mFlags & 2) != 0;
	// Index 1 is the partner the stacked-sector test sets through mPartner. Guarding on Size keeps
	// single-portal tests from reading past the list.
	seen.partnerBusy = level.sectorPortals.Size() > 1 && (level.sectorPortals[1].mFlags & 2) != 0;
	seen.ceilingclip10 = ceilingclip[10];
	seen.floorclip10 = floorclip[10];
	seen.ceilingclip20 = ceilingclip[20];
	seen.floorclip20 = floorclip[20];
	PortalsCalls.push_back(seen);
}

// Saves the level's sector portals and empties the list, then restores them in the destructor. The
// view is 64 by 48, drawn into a canvas with a pitch of 64.
class PlanePortalsFixture : public testing::Test
{
protected:
	PlaneStateGuard Guard;
	DrawerCanvas Canvas{64, 48, 64};
	std::vector<FSectorPortal> SavedPortals;
	// Every portal made by AddPortal points here, so tests can compare the walk's viewsector
	// against its address.
	sector_t Destination;
	FTextureID Flat;

	PlanePortalsFixture()
	{
		for (const FSectorPortal &p : level.sectorPortals)
			SavedPortals.push_back(p);
		level.sectorPortals.Clear();
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		// An opaque flat of index 40. With the identity colormap, a portal plane drawn plainly
		// shows 40, while the sky flat shows 41.
		auto *flat = new FTestTexture("PORTFLAT", TEXUSE_Flat, 8, 8, std::vector<uint8_t>(64, 40));
		flat->Masked = false;
		Flat = TexMan.AddTexture(flat);
		skyflatnum = TexMan.AddTexture(new FTestTexture("SKYFLAT", TEXUSE_Flat, 8, 8, std::vector<uint8_t>(64, 41)));
		PlaneSetView(64, 48);
		fixedcolormap = swrenderer::identitymap;
		fixedlightlev = -1;
		// Portal views are on by default. The "portals off" case clears this flag to force plain
		// drawing.
		r_skyboxes = true;
		fakeActive = 0;
		ViewPos = DVector3(1, 2, 3);
		ViewAngle = DAngle(10);
		extralight = 1;
		viewsector = nullptr;
		swrenderer::spanfunc = swrenderer::R_DrawSpan;
		PortalsCalls.clear();
		PortalsWatched = nullptr;
		// The main view's draw segments: none yet.
		ds_p = firstdrawseg = drawsegs;
		InterestingDrawsegs.Clear();
		FirstInterestingDrawseg = 0;
		// Tracing starts after setup, so CallTrace.Calls holds only the test's own calls. The
		// empty-bucket test relies on that.
		CallTrace.Start();
		CallTrace.Observer = PortalsObserve;
	}

	// Stops the trace before resetting the draw segments, so the observers see none of the
	// teardown.
	~PlanePortalsFixture() override
	{
		CallTrace.Stop();
		CallTrace.Observer = nullptr;
		ds_p = firstdrawseg = drawsegs;
		InterestingDrawsegs.Clear();
		FirstInterestingDrawseg = 0;
		level.sectorPortals.Clear();
		for (const FSectorPortal &p : SavedPortals)
			level.sectorPortals.Push(p);
		TexMan.DeleteAll();
	}

	// A later Push can move the array and leave an earlier returned pointer dangling. For that
	// reason, tests that add two portals re-take both addresses by index.
	FSectorPortal *AddPortal(int type)
	{
		FSectorPortal p;
		p.mType = type;
		p.mDestination = &Destination;
		level.sectorPortals.Push(p);
		return &level.sectorPortals.Last();
	}

	// A portal plane over columns 8 .. 23, rows 5 .. 29, with column 20
	// not covered.
	visplane_s *PortalPlane(FSectorPortal *portal, double alpha = 1, FTextureID pic = FTextureID())
	{
		// Light level 160, with the given alpha and portal. The alpha decides whether a
		// translucent surface is drawn over the portal's view; 0 draws none.
		visplane_s *pl = R_FindPlane(PlaneAt(0), pic.Exists() ? pic : Flat, 160, alpha, false, {}, 0, portal);
		// Claims columns 8 up to, but not including, 24, matching the loop below.
		pl = R_CheckPlane(pl, 8, 24);
		for (int x = 8; x < 24; x++)
		{
			pl->top[x] = 5;
			pl->bottom[x] = 30;
		}
		// Column 20 is marked uncovered. The portal view then gets ceilingclip 48 (the view
		// height) and floorclip -1 there, which shuts the column.
		pl->top[20] = VISPLANE_UNUSED;
		return pl;
	}

	// Compares against the trimmed call name, so one walk counts once whatever its arguments.
	static int Count(const char *call)
	{
		int n = 0;
		for (const PortalsSeen &s : PortalsCalls)
			n += s.call == call;
		return n;
	}

	// Follows the next links of the free list. Tests use this to show that R_DrawPortals hands
	// each portal plane back.
	static bool InFreeList(const visplane_s *pl)
	{
		for (visplane_s *p = FreePlaneList; p != nullptr; p = p->next)
			if (p == pl)
				return true;
		return false;
	}
};

TEST_F(PlanePortalsFixture, AnEmptyPortalBucketDoesNothing)
{
	// A stale count must be reset to 0 even when the portal bucket holds no plane.
	PortalPlaneCount = 7;
	const int depth = CurrentSkybox;
	R_DrawPortals();
	EXPECT_EQ(PortalPlaneCount, 0);
	EXPECT_EQ(CurrentSkybox, depth);
	std::vector<std::string> calls;
	for (const FString &c : CallTrace.Calls)
		calls.push_back(c.GetChars());
	EXPECT_EQ(calls, std::vector<std::string>{"R_DrawPortals"});
}

TEST_F(PlanePortalsFixture, StackedSectorsRenderFromTheStoredViewPlusTheDisplacement)
{
	AddPortal(SectorPortalStacked);
	AddPortal(SectorPortalStacked);
	FSectorPortal *portal = &level.sectorPortals[0];
	portal->mDisplacement = DVector2(100, -50);
	portal->mPartner = 1;
	PortalsWatched = portal;
	stacked_viewpos = DVector3(5, 6, 7);
	stacked_angle = DAngle(33);
	stacked_extralight = 4;
	stacked_visibility = 12;
	visplane_s *pl = PortalPlane(portal, 0);
	const int depth = CurrentSkybox;

	// Alpha 0: only the portal's view is rendered, with no surface drawn over it.
	R_DrawPortals();
	ASSERT_EQ(Count("R_RenderBSPNode"), 1);
	const PortalsSeen &walk = PortalsCalls[0];
	// The stored view (5, 6, 7) plus the displacement (100, -50) gives (105, -44, 7). The height
	// is unchanged.
	EXPECT_EQ(walk.viewpos, DVector3(105, -44, 7));
	EXPECT_EQ(walk.angle, 33);
	EXPECT_EQ(walk.extralight, 4);
	EXPECT_NEAR(walk.visibility, 12, 1e-9);
	EXPECT_EQ(walk.sector, &Destination);
	// Both the portal and its partner are marked busy during the walk, which keeps either from
	// rendering inside its own view.
	EXPECT_TRUE(walk.busy);
	EXPECT_TRUE(walk.partnerBusy);
	EXPECT_EQ(walk.ceilingclip10, 5);
	EXPECT_EQ(walk.floorclip10, 30);
	// Column 20 is the uncovered one, so the clips cross and nothing of the view shows there.
	EXPECT_EQ(walk.ceilingclip20, 48);
	EXPECT_EQ(walk.floorclip20, -1);
	EXPECT_EQ(PortalPlaneCount, 1);

	// Everything is back, the marks are gone and the plane is free.
	EXPECT_EQ(ViewPos, DVector3(1, 2, 3));
	EXPECT_EQ(ViewAngle.Degrees, 10);
	EXPECT_EQ(extralight, 1);
	EXPECT_EQ(viewsector, nullptr);
	EXPECT_EQ(CurrentSkybox, depth);
	EXPECT_FALSE(CurrentPortalInSkybox);
	EXPECT_EQ(level.sectorPortals[0].mFlags & 2, 0);
	EXPECT_EQ(level.sectorPortals[1].mFlags & 2, 0);
	EXPECT_EQ(PlaneBuckets[PORTAL_BUCKET], nullptr);
	EXPECT_TRUE(InFreeList(pl));
}

TEST_F(PlanePortalsFixture, SkyboxViewpointsRenderFromTheirActor)
{
	EnsureActorClasses();
	AActor &viewpoint = *static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	viewpoint.pos = DVector3(400, 300, 20);
	viewpoint.Prev = DVector3(300, 300, 20);
	viewpoint.angle = DAngle(90);
	viewpoint.PrevAngles.Yaw = DAngle(80);
	viewpoint.args[0] = 40;
	// Half-way through the tic: the interpolated position is half-way from Prev (300) to pos
	// (400), which gives 350.
	r_TicFracF = 0.5;
	FSectorPortal *portal = AddPortal(SectorPortalSkyViewpoint);
	portal->mSkybox = &viewpoint;

	for (bool interpolate : {true, false})
	{
		PortalsCalls.clear();
		// From the second pass on, the position is taken as it stands. The expected angle, 95, is
		// the same in both passes.
		if (!interpolate)
			viewpoint.renderflags |= RF_DONTINTERPOLATE;
		PortalPlane(portal);
		R_DrawPortals();
		ASSERT_EQ(Count("R_RenderBSPNode"), 1);
		const PortalsSeen &walk = PortalsCalls[0];
		EXPECT_EQ(walk.viewpos, interpolate ? DVector3(350, 300, 20) : DVector3(400, 300, 20));
		EXPECT_NEAR(walk.angle, 10 + 80 + 5, 1e-6);
		EXPECT_EQ(walk.extralight, 0);
		EXPECT_NEAR(walk.visibility, 10, 1e-9);
	}
	// Cleared before Destroy so the portal never points at a destroyed actor.
	portal->mSkybox = nullptr;
	viewpoint.Destroy();
}

TEST_F(PlanePortalsFixture, PortalsWithoutAViewAreDrawnAsPlanes)
{
	struct Case
	{
		const char *name;
		int type;
		bool skyboxes;
	};
	// Each case ends as a plain plane: a viewpoint portal with no actor, a type with no view of
	// its own here, or portal views switched off.
	const Case cases[] = {
	    {"skybox without its actor", SectorPortalSkyViewpoint, true},
	    {"unknown type", SectorPortalHorizon, true},
	    {"portals off", SectorPortalStacked, false},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		level.sectorPortals.Clear();
		PortalsCalls.clear();
		Canvas.Fill(0);
		r_skyboxes = c.skyboxes;
		visplane_s *pl = PortalPlane(AddPortal(c.type));
		R_DrawPortals();
		EXPECT_EQ(Count("R_RenderBSPNode"), 0) << c.name;
		EXPECT_EQ(PortalPlaneCount, 0) << c.name;
		// Column 10 shows the flat's 40. Column 20, left uncovered by PortalPlane, stays at the
		// fill value 0.
		EXPECT_EQ(Canvas.At(10, 10), 40) << c.name;
		EXPECT_EQ(Canvas.At(20, 10), 0) << c.name;
		EXPECT_TRUE(InFreeList(pl)) << c.name;
	}
}

TEST_F(PlanePortalsFixture, TheThousandAndFirstPortalPlaneIsDrawnAsAPlane)
{
	// One portal more than the limit, each with its own plane.
	for (int i = 0; i <= MAX_PORTAL_PLANES; i++)
	{
		FSectorPortal p;
		p.mType = SectorPortalStacked;
		p.mDestination = &Destination;
		level.sectorPortals.Push(p);
	}
	// Without alpha nothing is drawn over a portal's view: the one plane
	// drawn is the one past the limit.
	for (int i = 0; i <= MAX_PORTAL_PLANES; i++)
		PortalPlane(&level.sectorPortals[i], 0);
	R_DrawPortals();
	// The count stops at the limit. The extra plane is drawn as a plain flat, which is where the
	// 40 at (10, 10) comes from.
	EXPECT_EQ(PortalPlaneCount, MAX_PORTAL_PLANES);
	EXPECT_EQ(Count("R_RenderBSPNode"), MAX_PORTAL_PLANES);
	EXPECT_EQ(Canvas.At(10, 10), 40);
}

TEST_F(PlanePortalsFixture, MaskedPassesRunInReverseOrderOfRendering)
{
	FSectorPortal *a = AddPortal(SectorPortalLinked);
	FSectorPortal *b = AddPortal(SectorPortalLinked);
	a = &level.sectorPortals[0];
	b = &level.sectorPortals[1];
	// With stacked_viewpos at the origin, the X of each walk's view equals its portal's
	// displacement, so the trace shows which portal ran.
	a->mDisplacement = DVector2(1000, 0);
	b->mDisplacement = DVector2(2000, 0);
	stacked_viewpos = DVector3(0, 0, 0);
	PortalPlane(a);
	PortalPlane(b);
	R_DrawPortals();
	std::vector<std::pair<std::string, double>> order;
	for (const PortalsSeen &s : PortalsCalls)
		order.emplace_back(s.call, s.viewpos.X);
	// The newest plane heads the bucket: b renders first, its masked pass
	// runs last.
	const std::vector<std::pair<std::string, double>> expected = {
	    {"R_RenderBSPNode", 2000}, {"R_RenderBSPNode", 1000}, {"R_DrawMasked", 1000}, {"R_DrawMasked", 2000}};
	EXPECT_EQ(order, expected);
}

TEST_F(PlanePortalsFixture, ATranslucentStackedSurfaceIsDrawnOverItsView)
{
	// Alpha 0 leaves the portal's view bare. Alpha 0.5 draws the flat over it with the translucent
	// span drawer.
	for (double alpha : {0.0, 0.5})
	{
		R_ClearPlanes(true);
		level.sectorPortals.Clear();
		Canvas.Fill(0);
		swrenderer::spanfunc = swrenderer::R_DrawSpan;
		PortalPlane(AddPortal(SectorPortalStacked), alpha);
		R_DrawPortals();
		if (alpha == 0)
		{
			EXPECT_EQ(Canvas.At(10, 10), 0);
		}
		else
		{
			EXPECT_NE(Canvas.At(10, 10), 0);
			EXPECT_EQ(swrenderer::spanfunc, swrenderer::R_DrawSpanTranslucent);
		}
	}
}

TEST_F(PlanePortalsFixture, TheStatisticCountsSkyboxPlanes)
{
	FStat *stat = FStat::FindStat("skyboxes");
	ASSERT_NE(stat, nullptr);
	PortalPlaneCount = 3;
	// The "skyboxes" statistic reports PortalPlaneCount as it stands, with no rendering needed.
	EXPECT_STREQ(stat->GetStats().GetChars(), "3 skybox planes");
}

// What the draw-segment bookkeeping looks like at each walk and masked pass
// of a portal view.
struct PortalsBook
{
	std::string call;
	ptrdiff_t first, next; // firstdrawseg and ds_p as indexes
	size_t firstInteresting, interesting;
	bool spritesFromHere;
	drawseg_t record; // the record at firstdrawseg
	int16_t top10, bottom10, top20, bottom20; // its sprite clips
};

// Bookkeeping snapshots in call order; each test that installs PortalsBookObserve clears this list
// first.
std::vector<PortalsBook> PortalsBooks;

// Each walk stores two records of its own, one of them interesting.
void PortalsBookObserve(const char *call)
{
	const std::string name = call;
	const bool walk = name.rfind("R_RenderBSPNode", 0) == 0;
	if (!walk && name != "R_DrawMasked")
		return;
	PortalsBook book;
	book.call = walk ? "walk" : "masked";
	// Indexes rather than pointers, because the drawsegs array can move while a walk stores
	// records.
	book.first = firstdrawseg - drawsegs;
	book.next = ds_p - drawsegs;
	book.firstInteresting = FirstInterestingDrawseg;
	book.interesting = InterestingDrawsegs.Size();
	book.spritesFromHere = firstvissprite == vissprite_p;
	// The caller must have set firstdrawseg to a real record. At a portal walk or masked pass,
	// that record is the view's closing record.
	book.record = *firstdrawseg;
	const drawseg_t &ds = *firstdrawseg;
	// The openings for a record start at its own x1, so column 10 is found at offset 10 - x1. -999
	// marks a record with no sprite clip.
	book.top10 = ds.spriteTopClip >= 0 ? openings[ds.spriteTopClip + 10 - ds.x1] : int16_t(-999);
	book.bottom10 = ds.spriteBottomClip >= 0 ? openings[ds.spriteBottomClip + 10 - ds.x1] : int16_t(-999);
	book.top20 = ds.spriteTopClip >= 0 ? openings[ds.spriteTopClip + 20 - ds.x1] : int16_t(-999);
	book.bottom20 = ds.spriteBottomClip >= 0 ? openings[ds.spriteBottomClip + 20 - ds.x1] : int16_t(-999);
	PortalsBooks.push_back(book);
	if (walk)
	{
		for (int i = 0; i < 2; i++)
		{
			// Called before each write to ds_p, because it may grow, and so move, the array.
			R_CheckDrawSegs();
			ds_p->curline = nullptr;
			ds_p->spriteTopClip = ds_p->spriteBottomClip = -1;
			if (i == 0)
				InterestingDrawsegs.Push(int(ds_p - drawsegs));
			ds_p++;
		}
	}
}

TEST_F(PlanePortalsFixture, EachPortalViewStartsItsOwnDrawSegmentsAndGivesThemBack)
{
	// The main view has three records, one of them interesting, and
	// openings in use.
	for (int i = 0; i < 3; i++)
	{
		R_CheckDrawSegs();
		ds_p->curline = nullptr;
		ds_p++;
	}
	InterestingDrawsegs.Push(1);
	R_NewOpening(100);
	// Taken after a real opening is claimed; the portal views must give back every opening they
	// use, so lastopening returns to this value.
	const size_t openingsInUse = lastopening;
	FSectorPortal *a = AddPortal(SectorPortalLinked);
	FSectorPortal *b = AddPortal(SectorPortalLinked);
	a = &level.sectorPortals[0];
	b = &level.sectorPortals[1];
	PortalPlane(a);
	PortalPlane(b);
	PortalsBooks.clear();
	CallTrace.Observer = PortalsBookObserve;
	R_DrawPortals();
	CallTrace.Observer = PortalsObserve;

	ASSERT_EQ(PortalsBooks.size(), 4u);
	const PortalsBook &first = PortalsBooks[0], &second = PortalsBooks[1];
	EXPECT_EQ(first.call, "walk");
	EXPECT_EQ(second.call, "walk");
	// Each view opens with its closing record right after what came
	// before, and the walk stores after it.
	EXPECT_EQ(first.first, 3);
	EXPECT_EQ(first.next, 4);
	EXPECT_EQ(second.first, 6);
	EXPECT_EQ(second.next, 7);
	EXPECT_EQ(first.firstInteresting, 1u);
	EXPECT_EQ(first.interesting, 1u);
	// The first walk pushed one interesting record on top of the main view's one, so the second
	// view's interesting records begin at index 2.
	EXPECT_EQ(second.firstInteresting, 2u);
	EXPECT_EQ(second.interesting, 2u);
	for (const PortalsBook &book : {first, second})
	{
		EXPECT_TRUE(book.spritesFromHere);
		EXPECT_EQ(book.record.curline, nullptr);
		EXPECT_EQ(book.record.x1, 8);
		EXPECT_EQ(book.record.x2, 24);
		EXPECT_EQ(book.record.spriteClip, 3);
		// 2147483648 is 2 to the 31st.
		EXPECT_EQ(book.record.invDepth1, 2147483648.f);
		EXPECT_EQ(book.record.invDepth2, 2147483648.f);
		EXPECT_EQ(book.record.depth1, 0.f);
		EXPECT_EQ(book.record.maskedColumns, -1);
		EXPECT_EQ(book.record.maskedScales, -1);
		EXPECT_FALSE(book.record.fogBoundary);
		EXPECT_EQ(book.record.portalUniq, CurrentPortalUniq);
		// Sprites are clipped to the plane's outline; the column it does
		// not cover hides them whole.
		EXPECT_EQ(book.top10, 5);
		EXPECT_EQ(book.bottom10, 30);
		EXPECT_EQ(book.top20, 48);
		EXPECT_EQ(book.bottom20, -1);
	}
	// The masked passes run over their own views' records, newest first,
	// each seeing what its walk stored.
	const PortalsBook &later = PortalsBooks[2], &earlier = PortalsBooks[3];
	EXPECT_EQ(later.call, "masked");
	// The later view's records run from its closing record at 6 through 7 and 8, so next is 9.
	EXPECT_EQ(later.first, 6);
	EXPECT_EQ(later.next, 9);
	EXPECT_EQ(later.firstInteresting, 2u);
	EXPECT_EQ(later.interesting, 3u);
	EXPECT_EQ(earlier.first, 3);
	EXPECT_EQ(earlier.next, 6);
	EXPECT_EQ(earlier.firstInteresting, 1u);

	// The main view gets its own records back for its masked pass.
	EXPECT_EQ(ds_p - drawsegs, 3);
	EXPECT_EQ(firstdrawseg, drawsegs);
	EXPECT_EQ(InterestingDrawsegs.Size(), 1u);
	EXPECT_EQ(FirstInterestingDrawseg, 0u);
	EXPECT_EQ(lastopening, openingsInUse);
}

TEST_F(PlanePortalsFixture, PortalsDrawnAsPlanesKeepThePassesInterestingRecords)
{
	// A pass whose portal planes are all drawn plainly still has its own
	// masked walls to draw afterwards.
	for (int i = 0; i < 2; i++)
	{
		// Both main-view records are marked interesting. R_DrawPortals must leave them, and ds_p,
		// as they were.
		R_CheckDrawSegs();
		ds_p->curline = nullptr;
		InterestingDrawsegs.Push(int(ds_p - drawsegs));
		ds_p++;
	}
	r_skyboxes = false;
	PortalPlane(AddPortal(SectorPortalStacked));
	R_DrawPortals();
	EXPECT_EQ(InterestingDrawsegs.Size(), 2u);
	EXPECT_EQ(ds_p - drawsegs, 2);
	EXPECT_EQ(Count("R_RenderBSPNode"), 0);
}

TEST_F(PlanePortalsFixture, DrawSegmentsThatGrowDuringAPortalViewAreFoundByIndex)
{
	// A walk that stores many records moves the array; the masked pass
	// still starts at the view's own closing record.
	M_Free(drawsegs);
	drawsegs = ds_p = firstdrawseg = nullptr;
	MaxDrawSegs = 0;
	FSectorPortal *portal = AddPortal(SectorPortalStacked);
	PortalPlane(portal);
	PortalsBooks.clear();
	CallTrace.Observer = [](const char *call) {
		PortalsBookObserve(call);
		if (std::string(call).rfind("R_RenderBSPNode", 0) == 0)
		{
			for (int i = 0; i < 200; i++)
			{
				R_CheckDrawSegs();
				ds_p->curline = nullptr;
				ds_p++;
			}
		}
	};
	R_DrawPortals();
	CallTrace.Observer = PortalsObserve;
	ASSERT_EQ(PortalsBooks.size(), 2u);
	EXPECT_EQ(PortalsBooks[1].call, "masked");
	EXPECT_EQ(PortalsBooks[1].first, 0);
	EXPECT_EQ(PortalsBooks[1].record.x1, 8);
	EXPECT_EQ(PortalsBooks[1].record.spriteClip, 3);
	// One closing record, plus two from PortalsBookObserve and 200 from the lambda, gives 203.
	EXPECT_EQ(PortalsBooks[1].next, 203);
	// The main view stored no records, so ds_p returns to the start of the new array.
	EXPECT_EQ(ds_p, drawsegs);
}

} // namespace
