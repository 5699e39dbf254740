// Line portal records: what Line_SetPortal lines make of themselves at
// level start, how finishing settles their flags and turns, how they are
// re-targeted, and the renderer's clip test against a portal line.

#include <cmath>
#include <gtest/gtest.h>

#include <climits>

#include "mapspecials/portal_testing.h"
#include "support/print_capture.h"

namespace
{

// Four walled-off rooms in a row: room 0's east wall (going down) faces
// room 1's west wall (going up) across the same boundary; room 2's south
// wall goes west.
class LinePortalTest : public ::testing::Test
{
protected:
	// The portal tables are cleared when the fixture is made and again when it goes, so records
	// from one test never reach the next.
	LinePortalTest() : Grid(WalledRow(4)) { P_ClearPortals(); }
	~LinePortalTest() override { P_ClearPortals(); }

	// The boundary line on the given side of the room in that column, in row 0.
	line_t *Wall(int column, Side side) { return WallOf(Grid, column, 0, side); }

	GridLevel Grid;
};

TEST_F(LinePortalTest, SpawningMakesOneRecordForKindsZeroToThree)
{
	line_t *src = Wall(0, Side::East);
	line_t *dst = Wall(2, Side::West);
	line_t *only = Wall(3, Side::West);
	GiveLineIDs({{dst, 5}, {only, 9}});
	struct Case
	{
		const char *what;
		int destid, kind, align;
		bool record;
		line_t *dest;
		int type, kindflags, heightalign;
		const char *message;
	};
	// From the table: kinds 0 to 3 give visual, teleport, interactive and linked, with kind flags
	// 1, 7, 15 and 15, or 0 without a destination. Alignments 0 to 2 are kept, and 7 or -1 become
	// 0. Interactive with an alignment turns into a teleport with a warning. Linked drops its
	// alignment. Kinds below 0 or above 3, and kind 4 with a destination ID, make no record.
	const Case cases[] = {
	    {"visual", 5, 0, 1, true, dst, LinePortalVisual, 1, 1, ""},
	    {"teleport on the ceilings", 5, 1, 2, true, dst, LinePortalTeleport, 7, 2, ""},
	    {"alignment out of range", 5, 1, 7, true, dst, LinePortalTeleport, 7, 0, ""},
	    {"negative alignment", 5, 0, -1, true, dst, LinePortalVisual, 1, 0, ""},
	    {"interactive", 5, 2, 0, true, dst, LinePortalInteractive, 15, 0, ""},
	    {"interactive with alignment", 5, 2, 1, true, dst, LinePortalTeleport, 7, 1,
	        "\034GWarning: z-offsetting not allowed for interactive portals. Changing line %d to teleport-portal!\n"},
	    {"interactive with alignment, no destination", 8, 2, 2, true, nullptr, LinePortalTeleport, 0, 2,
	        "\034GWarning: z-offsetting not allowed for interactive portals. Changing line %d to teleport-portal!\n"},
	    {"linked ignores alignment", 5, 3, 1, true, dst, LinePortalLinked, 15, 0, ""},
	    {"linked without destination", 0, 3, 0, true, nullptr, LinePortalLinked, 0, 0, ""},
	    {"an ID no other line has", 9, 1, 0, true, nullptr, LinePortalTeleport, 0, 0, ""},
	    {"negative kind", 5, -1, 0, false, nullptr, 0, 0, 0, ""},
	    {"kind out of range", 5, 5, 0, false, nullptr, 0, 0, 0, ""},
	    {"pairing kind with a destination ID", 5, 4, 0, false, nullptr, 0, 0, 0, ""},
	};
	for (const Case &c : cases)
	{
		// Each case starts from empty tables. UINT_MAX on a line means it has no record.
		P_ClearPortals();
		src->portalindex = UINT_MAX;
		// The line that names only itself has no destination either.
		line_t *line = c.destid == 9 ? only : src;
		line->portalindex = UINT_MAX;
		SetPortalSpecial(line, c.destid, c.kind, c.align);
		// The capture starts just before the spawn, so it holds only the warning that the spawn
		// prints.
		FPrintCapture print;
		P_SpawnLinePortal(line);
		// Cases without a warning have an empty format, so the expected text stays empty.
		char expected[200] = "";
		snprintf(expected, sizeof(expected), c.message, LineIndex(line));
		EXPECT_EQ(print.Text(), expected) << c.what;
		if (!c.record)
		{
			EXPECT_EQ(linePortals.Size(), 0u) << c.what;
			EXPECT_EQ(line->portalindex, UINT_MAX) << c.what;
			continue;
		}
		// ASSERT stops the case before linePortals[0] is read from an empty table.
		ASSERT_EQ(linePortals.Size(), 1u) << c.what;
		EXPECT_EQ(line->portalindex, 0u) << c.what;
		const FLinePortal &port = linePortals[0];
		EXPECT_EQ(port.mOrigin, line) << c.what;
		EXPECT_EQ(port.mDestination, c.dest) << c.what;
		EXPECT_EQ(port.mType, c.type) << c.what;
		EXPECT_EQ(port.mKindFlags, c.kindflags) << c.what;
		EXPECT_EQ(port.mHeightAlign, c.heightalign) << c.what;
		// Spawning leaves mFlags at 0; P_UpdatePortal, tested below, settles them.
		EXPECT_EQ(port.mFlags, 0) << c.what;
	}
}

TEST_F(LinePortalTest, APairingLineLinksWithEveryPartnerOfItsID)
{
	line_t *pairing = Wall(0, Side::East);
	line_t *first = Wall(1, Side::West);
	line_t *second = Wall(2, Side::West);
	line_t *notPortal = Wall(3, Side::West);
	line_t *otherId = Wall(3, Side::East);
	GiveLineIDs({{pairing, 7}, {first, 7}, {second, 7}, {notPortal, 7}, {otherId, 8}});
	// Kind 4 with destination ID 0: the line pairs through its own ID 7. It pairs with first and
	// second, which carry a portal special. notPortal shares the ID but has no special, and
	// otherId has ID 8.
	SetPortalSpecial(pairing, 0, 4);
	SetPortalSpecial(first, 1, 0);
	SetPortalSpecial(second, 1, 0);
	SetPortalSpecial(otherId, 1, 0);
	notPortal->args[0] = 1;
	P_SpawnLinePortal(pairing);

	struct Expect
	{
		line_t *origin, *dest;
	};
	// Records are appended in pairs, the pairing line's record and then its partner's, once per
	// partner. That is why pairing's portalindex ends on its last record, 2.
	const Expect expected[] = {{pairing, first}, {first, pairing}, {pairing, second}, {second, pairing}};
	ASSERT_EQ(linePortals.Size(), 4u);
	for (unsigned i = 0; i < 4; i++)
	{
		EXPECT_EQ(linePortals[i].mOrigin, expected[i].origin) << i;
		EXPECT_EQ(linePortals[i].mDestination, expected[i].dest) << i;
		EXPECT_EQ(linePortals[i].mType, LinePortalLinked) << i;
		EXPECT_EQ(linePortals[i].mKindFlags, 15) << i;
	}
	EXPECT_EQ(pairing->portalindex, 2u);
	EXPECT_EQ(first->portalindex, 1u);
	EXPECT_EQ(second->portalindex, 3u);
	EXPECT_EQ(otherId->portalindex, UINT_MAX);
}

// Room 0's east wall and room 2's west wall lie 128 units apart along x. After finishing, the two
// displacements are opposite and neither record is turned.
TEST_F(LinePortalTest, APairMadeByIDFinishesWithOppositeDisplacements)
{
	line_t *a = Wall(0, Side::East);
	line_t *b = Wall(2, Side::West);
	GiveLineIDs({{a, 3}, {b, 3}});
	SetPortalSpecial(a, 0, 4);
	SetPortalSpecial(b, 1, 0);
	P_SpawnLinePortal(a);
	for (FLinePortal &port : linePortals)
		P_UpdatePortal(&port);
	const FLinePortal &pa = *PortalOf(a), &pb = *PortalOf(b);
	EXPECT_EQ(pa.mFlags, 15);
	EXPECT_EQ(pb.mFlags, 15);
	EXPECT_EQ(pa.mDisplacement, DVector2(128., 0.));
	EXPECT_EQ(pb.mDisplacement, -pa.mDisplacement);
	EXPECT_EQ(pa.mRotationCos, 1.);
	EXPECT_EQ(pa.mRotationSin, 0.);
}

// Two records made by hand, each on its line, for the finishing rules.
class UpdatePortalTest : public LinePortalTest
{
protected:
	// Reserves a record, points the line at it and fills in the origin, destination and type. The
	// default kind flags are indexed by type, so type must be 0 to 3. A record without a
	// destination gets 0, matching what spawning gives.
	FLinePortal &Make(line_t *line, line_t *dest, uint8_t type)
	{
		line->portalindex = linePortals.Reserve(1);
		FLinePortal &port = linePortals[line->portalindex];
		port.mOrigin = line;
		port.mDestination = dest;
		port.mType = type;
		const uint8_t defaults[] = {1, 7, 15, 15};
		port.mKindFlags = dest != nullptr ? defaults[type] : 0;
		return port;
	}
};

TEST_F(UpdatePortalTest, FinishingSettlesFlagsKindAndTurn)
{
	line_t *a = Wall(0, Side::East);
	line_t *b = Wall(2, Side::West);
	line_t *c = Wall(3, Side::West);
	struct Case
	{
		const char *what;
		int type;
		bool dest;
		int partnerType; // -1 no partner record
		bool partnerPointsBack;
		int flags, finalType, kindflags;
	};
	// From the table: a teleport to a plain line gets flags 7. An interactive record gets 15 only
	// when its partner points back, and otherwise 7 while keeping its type. A linked record
	// without a partner pointing back becomes a teleport with 7. Linked with an interactive
	// partner becomes interactive.
	const Case cases[] = {
	    {"no destination", LinePortalTeleport, false, -1, false, 0, LinePortalTeleport, 0},
	    {"teleport to a plain line", LinePortalTeleport, true, -1, false, 7, LinePortalTeleport, 7},
	    {"interactive pair", LinePortalInteractive, true, LinePortalInteractive, true, 15, LinePortalInteractive, 15},
	    {"interactive, partner elsewhere", LinePortalInteractive, true, LinePortalInteractive, false, 7,
	        LinePortalInteractive, 15},
	    {"linked, partner elsewhere", LinePortalLinked, true, LinePortalLinked, false, 7, LinePortalTeleport, 7},
	    {"linked to a plain line", LinePortalLinked, true, -1, false, 7, LinePortalTeleport, 7},
	    {"linked with an interactive partner", LinePortalLinked, true, LinePortalInteractive, true, 15,
	        LinePortalInteractive, 15},
	};
	for (const Case &cs : cases)
	{
		linePortals.Clear();
		a->portalindex = b->portalindex = UINT_MAX;
		Make(a, cs.dest ? b : nullptr, uint8_t(cs.type));
		if (cs.partnerType >= 0)
			Make(b, cs.partnerPointsBack ? a : c, uint8_t(cs.partnerType));
		FLinePortal &port = linePortals[0];
		P_UpdatePortal(&port);
		EXPECT_EQ(port.mFlags, cs.flags) << cs.what;
		EXPECT_EQ(port.mType, cs.finalType) << cs.what;
		EXPECT_EQ(port.mKindFlags, cs.kindflags) << cs.what;
		if (cs.dest)
		{
			// Room 0's east wall goes down, room 2's west wall up: a full
			// turn, which carries a point straight across.
			EXPECT_NEAR(port.mRotation, 360., 1e-9) << cs.what;
			// A full turn of 360 degrees leaves a cosine of 1.
			EXPECT_NEAR(port.mRotationCos, 1., 1e-12) << cs.what;
		}
	}
}

TEST_F(UpdatePortalTest, TurnsFollowTheLinesAndPolyobjectSidesAreMarked)
{
	line_t *a = Wall(0, Side::East);
	struct Case
	{
		line_t *dest;
		double rotation;
	};
	// East walls go down, south walls west.
	for (const Case &c : {Case{Wall(2, Side::South), 450.}, Case{Wall(2, Side::East), 180.}})
	{
		linePortals.Clear();
		FLinePortal &port = Make(a, c.dest, LinePortalTeleport);
		P_UpdatePortal(&port);
		EXPECT_NEAR(port.mRotation, c.rotation, 1e-9);
		EXPECT_NEAR(port.mRotationSin, std::sin(c.rotation * M_PI / 180), 1e-12);
		EXPECT_NEAR(port.mRotationCos, std::cos(c.rotation * M_PI / 180), 1e-12);
		EXPECT_EQ(port.mFlags & PortalFlagPolyobj, 0);
		// Marking the destination's front side as a polyobject side makes the next update add
		// PortalFlagPolyobj to the 7.
		c.dest->sidedef[0]->Flags |= WALLF_POLYOBJ;
		P_UpdatePortal(&port);
		EXPECT_EQ(port.mFlags, 7 | PortalFlagPolyobj);
		c.dest->sidedef[0]->Flags &= ~WALLF_POLYOBJ;
		// RefreshPortalRotation derives the flags again, so once the side flag is cleared
		// PortalFlagPolyobj drops.
		RefreshPortalRotation(&port);
		EXPECT_EQ(port.mFlags, 7);
	}
}

TEST_F(UpdatePortalTest, ChangingTargetsFollowsTheKindRules)
{
	line_t *a = Wall(0, Side::East);
	line_t *b = Wall(2, Side::West);
	line_t *c = Wall(3, Side::West);
	GiveLineIDs({{a, 1}, {b, 2}, {c, 3}});
	struct Case
	{
		const char *what;
		int type;
		bool startDest;
		int partnerType; // of b's record; -1 none
		line_t *partnerDest;
		int thisid, destid;
		bool result;
		line_t *dest;
		int flags, partnerFlags;
	};
	// From the table: thisid 0 or the line's own ID selects a. An ID a lacks (42) returns false
	// and changes nothing, and so does a linked record. destid 0 or an unknown ID still returns
	// true with no destination. A meeting interactive pair gets 15 on both sides. A partner
	// looking elsewhere gives 7 here and 0 there.
	const Case cases[] = {
	    {"interactive pair meets", LinePortalInteractive, false, LinePortalInteractive, a, 0, 2, true, b, 15, 15},
	    {"by this ID", LinePortalInteractive, false, LinePortalInteractive, a, 1, 2, true, b, 15, 15},
	    {"partner looks elsewhere", LinePortalInteractive, false, LinePortalInteractive, c, 0, 2, true, b, 7, 0},
	    {"target without portal", LinePortalInteractive, true, -1, nullptr, 0, 3, true, c, 7, 0},
	    {"teleport keeps no flags", LinePortalTeleport, false, -1, nullptr, 0, 2, true, b, 0, 0},
	    {"visual keeps no flags", LinePortalVisual, false, -1, nullptr, 0, 2, true, b, 0, 0},
	    {"to nothing", LinePortalTeleport, true, -1, nullptr, 0, 0, true, nullptr, 0, 0},
	    {"to an ID nobody has", LinePortalTeleport, true, -1, nullptr, 0, 99, true, nullptr, 0, 0},
	    {"linked stays", LinePortalLinked, true, -1, nullptr, 0, 3, false, b, 15, 0},
	    {"unknown ID changes nothing", LinePortalTeleport, true, -1, nullptr, 42, 3, false, b, 7, 0},
	};
	for (const Case &cs : cases)
	{
		linePortals.Clear();
		a->portalindex = b->portalindex = c->portalindex = UINT_MAX;
		FLinePortal &port = Make(a, b, uint8_t(cs.type));
		if (!cs.startDest)
			port.mDestination = nullptr;
		// The record starts with its kind flags as flags when it has a destination, and with 0
		// when it has none.
		port.mFlags = cs.startDest ? port.mKindFlags : 0;
		if (cs.partnerType >= 0)
			Make(b, cs.partnerDest, uint8_t(cs.partnerType));
		EXPECT_EQ(P_ChangePortal(a, cs.thisid, cs.destid), cs.result) << cs.what;
		EXPECT_EQ(PortalOf(a)->mDestination, cs.dest) << cs.what;
		EXPECT_EQ(PortalOf(a)->mFlags, cs.flags) << cs.what;
		if (cs.partnerType >= 0)
		{
			EXPECT_EQ(PortalOf(b)->mFlags, cs.partnerFlags) << cs.what;
		}
	}
	// A line without a portal is not changed.
	linePortals.Clear();
	// With the table empty and a pointing at no record, the change is refused.
	a->portalindex = UINT_MAX;
	EXPECT_FALSE(P_ChangePortal(a, 0, 2));
}

TEST(PortalClipTest, TheSideTestsDecideWhatIsHidden)
{
	// The portal line runs from (0, 0) up to (0, 100): its left (+1) is x < 0.
	vertex_t p1{0, 0}, p2{0, 100};
	line_t portal;
	portal.v1 = &p1;
	portal.v2 = &p2;
	portal.dx = 0;
	portal.dy = 100;
	struct Case
	{
		const char *what;
		double x1, y1, x2, y2;
		DVector2 view;
		bool clipped;
	};
	// A true result means the line is hidden. Lines on the portal's straight or wholly on its x <
	// 0 side are hidden, and lines wholly behind it are not. Ends within 1e-7 of the straight
	// count as on it.
	const Case cases[] = {
	    {"on the portal's straight", 0, 200, 0, 300, {-50, 50}, true},
	    {"both ends in front", -10, 0, -20, 50, {-50, 50}, true},
	    {"one end on the straight, one in front", 0, 10, -20, 50, {-50, 50}, true},
	    {"both ends behind", 10, 0, 20, 50, {-50, 50}, false},
	    {"within the slack counts as on it", 1e-7, 200, -1e-7, 300, {-50, 50}, true},
	    // Crossing lines: hidden when the portal lies on one side of the
	    // line and the view on the other.
	    {"crossing, portal beyond it", -10, 150, 10, 120, {-50, 300}, true},
	    {"crossing, portal on the view's side", -10, 150, 10, 120, {-50, 0}, false},
	    {"crossing the portal itself", -10, 50, 10, 50, {-50, 0}, false},
	};
	for (const Case &c : cases)
	{
		vertex_t v1{c.x1, c.y1}, v2{c.x2, c.y2};
		line_t line;
		line.v1 = &v1;
		line.v2 = &v2;
		// dx and dy are filled in from the vertices by hand, because these lines are built outside
		// any level.
		line.dx = c.x2 - c.x1;
		line.dy = c.y2 - c.y1;
		EXPECT_EQ(P_ClipLineToPortal(&line, &portal, c.view), c.clipped) << c.what;
		// For every case, the call with both extra arguments false must give the same answer as
		// the call without them.
		EXPECT_EQ(P_ClipLineToPortal(&line, &portal, c.view, false, false), c.clipped) << c.what;
	}
}

} // namespace
