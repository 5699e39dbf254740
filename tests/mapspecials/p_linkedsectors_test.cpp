// Sectors linked to a control sector's planes: how links are made, merged
// and removed, and how the linked planes follow a move.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/g_level.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "sector_level_testing.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// Every test starts from this grid: control is cell (0,0), and linked, cell (1,0), has its planes
// only 4 apart, so a move of 8 can make them cross.
class LinkedSectorsTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		GridLevelDesc desc;
		// The linked sector (1, 0) has a gap of 4 between its planes.
		desc.heights = {{0, 128}, {0, 4}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		control = Grid->Cell(0, 0);
		linked = Grid->Cell(1, 0);
	}
	// Rebuilds the hash after each add so that the next tag lookup finds the sector.
	void Tag(const sector_t *sector, int tag)
	{
		tagManager.AddSectorTag(sector->sectornum, tag);
		tagManager.HashTags();
	}
	// Returned by reference, so tests can read what the link calls stored and can push entries
	// without going through them.
	static TArray<FLinkedSector> &Floors(sector_t *sector) { return sector->e->Linked.Floor.Sectors; }
	static TArray<FLinkedSector> &Ceilings(sector_t *sector) { return sector->e->Linked.Ceiling.Sectors; }
	// The type of the list's entry for the sector; -1 without one.
	static int TypeOf(const TArray<FLinkedSector> &list, const sector_t *sector)
	{
		for (const FLinkedSector &entry : list)
		{
			if (entry.Sector == sector)
				return entry.Type;
		}
		return -1;
	}
	static double FloorZ(const sector_t *s) { return s->floorplane.ZatPoint(0., 0.); }
	static double CeilingZ(const sector_t *s) { return s->ceilingplane.ZatPoint(0., 0.); }

	sector_t *control = nullptr;
	sector_t *linked = nullptr;
};

TEST_F(LinkedSectorsTest, ALinkTypeIsNormalisedOrRefused)
{
	struct Case
	{
		int movetype, stored;
	};
	// Bits 1 and 2 are always kept. Bit 4 survives only with 1, and bit 8 only with 2. So 6
	// becomes 2, 9 becomes 1, 14 becomes 10 and 13 becomes 5, and a mirror bit alone normalises to
	// 0.
	const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {4, 0}, {8, 0}, {12, 0}, {6, 2}, {9, 1}, {15, 15}, {14, 10}, {13, 5}};
	for (const Case &c : cases)
		EXPECT_EQ(P_NormalizeLinkType(c.movetype), c.stored) << c.movetype;

	Tag(linked, 7);
	// A nonzero type that normalises to 0 is refused and stores nothing. A literal 0 is different:
	// it unlinks and reports success.
	EXPECT_FALSE(P_AddSectorLinks(control, 7, 0, 4)) << "a mirror without its plane";
	EXPECT_FALSE(P_AddSectorLinks(control, 7, 0, 12));
	EXPECT_EQ(Floors(control).Size(), 0u);
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 6));
	ASSERT_EQ(Floors(control).Size(), 1u);
	EXPECT_EQ(Floors(control)[0].Sector, linked);
	EXPECT_EQ(Floors(control)[0].Type, 2);
}

TEST_F(LinkedSectorsTest, ABusyPlaneTakesNoLinks)
{
	Tag(linked, 7);
	// A thinker in floordata counts as a mover on the floor: floor links are refused while the
	// ceiling still takes them.
	auto *mover = new DSectorEffect;
	control->floordata = mover;
	EXPECT_FALSE(P_AddSectorLinks(control, 7, 0, 1));
	EXPECT_TRUE(P_AddSectorLinks(control, 7, 1, 2)) << "the ceiling is free";
	mover->Destroy();
	EXPECT_TRUE(P_AddSectorLinks(control, 7, 0, 1));
}

TEST_F(LinkedSectorsTest, LinksMergeAndUnlinkByTag)
{
	sector_t *third = Grid->Cell(2, 0);
	Tag(linked, 7);
	Tag(control, 7);
	Tag(third, 9);
	// The control's floor cannot follow itself: with the floor bit it is
	// left out of its own floor list.
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 3));
	ASSERT_EQ(Floors(control).Size(), 1u);
	EXPECT_EQ(Floors(control)[0].Sector, linked);
	EXPECT_EQ(Floors(control)[0].Type, 3);
	// Type 2 for the same tag finds linked already listed and ORs the bit into its entry instead
	// of adding a second one. The control, new to the list, is appended at the end.
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 2));
	ASSERT_EQ(Floors(control).Size(), 2u) << "the ceiling bit alone lets the control in";
	EXPECT_EQ(Floors(control)[1].Sector, control);
	EXPECT_EQ(Floors(control)[0].Type, 1 | 2);

	// Relinking with floor bits replaces only the old floor bits; with
	// ceiling bits only, the floor bits stay.
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 1 | 4));
	EXPECT_EQ(Floors(control)[0].Type, 2 | 1 | 4);
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 2 | 8));
	EXPECT_EQ(Floors(control)[0].Type, 1 | 4 | 2 | 8);
	ASSERT_TRUE(P_AddSectorLinks(control, 9, 0, 1));
	ASSERT_EQ(Floors(control).Size(), 3u);

	// movetype 0 unlinks every sector carrying the tag.
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 0, 0));
	// Only third, with tag 9, remains; both sectors tagged 7 were removed, the control among them.
	ASSERT_EQ(Floors(control).Size(), 1u);
	EXPECT_EQ(Floors(control)[0].Sector, third);

	// The ceiling list leaves the control out for a ceiling link (ceiling
	// exactly 1) and takes it for a floor link.
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 1, 2));
	ASSERT_EQ(Ceilings(control).Size(), 1u);
	EXPECT_EQ(Ceilings(control)[0].Sector, linked);
	ASSERT_TRUE(P_AddSectorLinks(control, 7, 1, 1));
	ASSERT_EQ(Ceilings(control).Size(), 2u);
	EXPECT_EQ(Ceilings(control)[1].Sector, control);
}

TEST_F(LinkedSectorsTest, StaticInitLinesLinkTheirFrontSectors)
{
	// This line has linked on its front side; an Init_SectorLink line links its own front sector.
	line_t *line = Grid->Between(linked, nullptr);
	ASSERT_NE(line, nullptr);
	ASSERT_EQ(line->frontsector, linked);
	line->special = Static_Init;
	line->args[1] = Init_SectorLink;
	// args[3] is the link type; 1|4|8 normalises to 1|4 because 8 has no 2 beside it.
	line->args[3] = 1 | 4 | 8;
	line_t *other = Grid->Between(control, nullptr);
	other->special = Static_Init;
	other->args[1] = Init_SectorLink;
	other->args[3] = 3;
	line_t *wrongKind = Grid->Between(Grid->Cell(2, 0), nullptr);
	wrongKind->special = Static_Init;
	wrongKind->args[1] = 2;
	wrongKind->args[3] = 3;
	// Each line gets id 11 by its index in level.lines, so one call can find all three.
	for (line_t *l : {line, other, wrongKind})
		tagManager.AddLineID(int(l - &level.lines[0]), 11);
	tagManager.HashTags();

	P_AddSectorLinksByID(control, 11, 0);
	ASSERT_EQ(Floors(control).Size(), 2u) << "not the line of another Static_Init kind";
	EXPECT_EQ(TypeOf(Floors(control), linked), 1 | 4) << "8 without 2 is dropped";
	EXPECT_EQ(TypeOf(Floors(control), control), 2) << "the control's own floor bit is removed";

	// The same lines for the ceiling: the control now loses bit 2 instead of bit 1, so 3 becomes
	// 1.
	P_AddSectorLinksByID(control, 11, 1);
	ASSERT_EQ(Ceilings(control).Size(), 2u);
	EXPECT_EQ(TypeOf(Ceilings(control), linked), 1 | 4);
	EXPECT_EQ(TypeOf(Ceilings(control), control), 1) << "the control's own ceiling bit is removed";
	// IsLinked needs the plane bit in the entry, not just a place in the list: the control and
	// linked are both listed, yet neither carries bit 2.
	EXPECT_FALSE(control->IsLinked(control, true));
	EXPECT_FALSE(control->IsLinked(linked, true)) << "no ceiling bit";
	EXPECT_TRUE(control->IsLinked(linked, false));

	// Lines are taken again on a second call: the entries merge.
	P_AddSectorLinksByID(control, 11, 0);
	EXPECT_EQ(Floors(control).Size(), 2u);
}

TEST_F(LinkedSectorsTest, IsLinkedReadsThePlaneBit)
{
	Floors(control).Push({linked, 2});
	Ceilings(control).Push({linked, 2 | 8});
	EXPECT_FALSE(control->IsLinked(linked, false)) << "the floor list without bit 1";
	EXPECT_TRUE(control->IsLinked(linked, true));
	EXPECT_FALSE(control->IsLinked(Grid->Cell(2, 0), true));
	Floors(control)[0].Type = 1;
	EXPECT_TRUE(control->IsLinked(linked, false));
}

// Each link type, moved by +8 and by -8, in the linked sector whose planes
// are 4 apart: the order of the two planes shows in whether they crossed
// on the way.
TEST_F(LinkedSectorsTest, EachLinkTypeMovesItsPlanesInItsOrder)
{
	struct Case
	{
		int type;
		double move;
		double floor, ceiling; // the linked planes afterwards
		bool ok;
	};
	// Worked case: type 1 by +8 lifts the floor from 0 to 8, above the ceiling at 4, so the call
	// returns false yet the floor stays at 8. Type 5 by +8 moves the floor the other way, to -8,
	// and nothing crosses. Types 6 and 0 move neither plane and succeed.
	const Case cases[] = {
	    {1, 8, 8, 4, false},     {1, -8, -8, 4, true},     {2, 8, 0, 12, true},     {2, -8, 0, -4, false},
	    {3, 8, 8, 12, true},     {3, -8, -8, -4, true},    {5, 8, -8, 4, true},     {5, -8, 8, 4, false},
	    {7, 8, -8, 12, true},    {7, -8, 8, -4, false},    {10, 8, 0, -4, false},   {10, -8, 0, 12, true},
	    {11, 8, 8, -4, false},   {11, -8, -8, 12, true},   {15, 8, -8, -4, true},   {15, -8, 8, 12, true},
	    {6, 8, 0, 4, true},      {0, 8, 0, 4, true},
	};
	for (const Case &c : cases)
	{
		Floors(control).Clear();
		Floors(control).Push({linked, c.type});
		// set(a, b, c, d) gives z = -(d + a*x + b*y) / c, so the floor is at 0 and the ceiling,
		// with c = -1 and d = 4, at 4.
		linked->floorplane.set(0, 0, 1, 0);
		linked->ceilingplane.set(0, 0, -1, 4);
		linked->SetPlaneTexZ(sector_t::floor, 0);
		linked->SetPlaneTexZ(sector_t::ceiling, 4);
		const std::string what = std::to_string(c.type) + " by " + std::to_string(c.move);
		// The last argument is false, so the control's floor list is the one moved.
		EXPECT_EQ(P_MoveLinkedSectors(control, -1, c.move, false), c.ok) << what;
		EXPECT_EQ(FloorZ(linked), c.floor) << what;
		EXPECT_EQ(CeilingZ(linked), c.ceiling) << what;
		EXPECT_EQ(linked->GetPlaneTexZ(sector_t::floor), c.floor) << what;
		EXPECT_EQ(linked->GetPlaneTexZ(sector_t::ceiling), c.ceiling) << what;
	}
}

TEST_F(LinkedSectorsTest, AnEmptyListSucceeds)
{
	EXPECT_TRUE(P_MoveLinkedSectors(control, -1, 8, false));
	EXPECT_TRUE(P_MoveLinkedSectors(control, -1, -8, true));
}

TEST_F(LinkedSectorsTest, CrossedPlanesCountOnlyWhenFlatAndUnportalled)
{
	Floors(control).Push({linked, 1});
	// Type 1 by +8 would cross as in the flat case, but with a sloped ceiling the crossing is not
	// reported.
	linked->ceilingplane.set(0.1, 0, -1, 4);
	EXPECT_TRUE(P_MoveLinkedSectors(control, -1, 8, false)) << "a sloped ceiling";
	linked->ceilingplane.set(0, 0, -1, 4);
	linked->floorplane.set(0, 0, 1, 0);
	linked->SetPlaneTexZ(sector_t::floor, 0);
	// With a portal linked above the ceiling the same crossing is not reported either, and the
	// floor still moves to 8.
	Grid->LinkCeilingPortal(linked, Grid->Cell(1, 1), 0, 128, 4);
	EXPECT_TRUE(P_MoveLinkedSectors(control, -1, 8, false)) << "a linked portal above";
	EXPECT_EQ(FloorZ(linked), 8);
}

TEST_F(LinkedSectorsTest, AnActorInTheWayFailsTheMoveAndThePlaneStaysMoved)
{
	sector_t *room = Grid->Cell(2, 0);
	// A ceiling-only link on room. The move below lowers it by 100, from 128 to 28, into the
	// blocker standing in room.
	Ceilings(control).Push({room, 2});
	Blocker(Grid->CenterX(2), Grid->CenterY(0));
	// The failure reports the blocker but does not undo the move: the plane and its texture height
	// stay at 28 until the caller moves back by +100.
	EXPECT_FALSE(P_MoveLinkedSectors(control, -1, -100, true));
	EXPECT_EQ(CeilingZ(room), 28);
	EXPECT_EQ(room->GetPlaneTexZ(sector_t::ceiling), 28);
	EXPECT_TRUE(P_MoveLinkedSectors(control, -1, 100, true)) << "the caller's undo";
	EXPECT_EQ(CeilingZ(room), 128);
}

TEST_F(LinkedSectorsTest, LinkedPlanesAddTheirInterpolations)
{
	sector_t *third = Grid->Cell(2, 0);
	// Type 3 moves both planes of linked and type 10 only the ceiling of third, so three
	// interpolations are started, floor before ceiling within an entry.
	Floors(control).Push({linked, 3});
	Floors(control).Push({third, 10});
	TArray<DInterpolation *> list;
	P_StartLinkedSectorInterpolations(list, control, false);
	ASSERT_EQ(list.Size(), 3u);
	EXPECT_EQ(list[0], linked->interpolations[SLOT_FloorHeight].Get());
	EXPECT_EQ(list[1], linked->interpolations[SLOT_CeilingHeight].Get());
	EXPECT_EQ(list[2], third->interpolations[SLOT_CeilingHeight].Get());
	for (DInterpolation *interp : list)
		EXPECT_EQ(interp->refcount, 1);
	TArray<DInterpolation *> none;
	P_StartLinkedSectorInterpolations(none, control, true);
	EXPECT_EQ(none.Size(), 0u);
	for (DInterpolation *interp : list)
		interp->DelRef(true);
}

} // namespace
