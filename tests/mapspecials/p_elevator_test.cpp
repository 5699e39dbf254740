// Elevators and floor changes: both destinations by type, the move that
// keeps the sector's height and puts back a blocked plane, and the changes
// of floor texture and special.

#include <gtest/gtest.h>

#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_elevator.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"
#include "support/texture_builder.h"

namespace
{

// Fixture whose middle sector, mid, carries tag 1 and is the one every elevator here moves; the
// tests find the mover again through mid's floordata.
class ElevatorTest : public MoverLevelTest
{
protected:
	// Left 0 to 256, the elevator's own 64 to 128 (tag 1), right 96 to 256.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		LoadRow({0, 256}, {64, 128}, {96, 256});
		// Every EV_DoElevator and EV_DoChange call below that should reach mid passes tag 1, and
		// HashTags runs after the tag is added.
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
		ResetWorldStandIns();
	}
	// Null when mid has no floor mover or has one of another class, so a test can tell a refused
	// start from a started one.
	DElevator *Lift() const { return dyn_cast<DElevator>(mid->floordata.Get()); }
	// Ticks at most n times and returns the tic on which the elevator marked itself destroyed, or
	// n + 1 when it never did; the flag is read after each Tick.
	static int RunOut(DElevator *elevator, int n = 1000)
	{
		for (int i = 1; i <= n; i++)
		{
			elevator->Tick();
			if (elevator->ObjFlags & ObjDestroyed)
				return i;
		}
		return n + 1;
	}
};

TEST_F(ElevatorTest, DestinationsByType)
{
	struct Case
	{
		int type;
		bool withLine;
		int direction;
		double floor, ceiling;
	};
	// Speed 4, height 8, tag 1, from mid at 64 under 128, 64 tall. Up: the next neighbour floor
	// above 64 is the right's 96, so the floor goes to 96 and the ceiling to 96 + 64 = 160. Down:
	// the left's 0, ceiling 64. Raise and lower move both planes by the height 8, giving 72/136
	// and 56/120.
	const Case cases[] = {
	    {DElevator::elevateUp, false, 1, 96, 160},
	    {DElevator::elevateDown, false, -1, 0, 64},
	    {DElevator::elevateCurrent, true, 1, 96, 160}, // the line's front is the right sector
	    {DElevator::elevateRaise, false, 1, 72, 136},
	    {DElevator::elevateLower, false, -1, 56, 120},
	};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		ASSERT_TRUE(EV_DoElevator(c.withLine ? LineInto(mid) : nullptr, c.type, 4, 8, 1)) << c.type;
		DElevator *elevator = Lift();
		ASSERT_NE(elevator, nullptr);
		// One elevator fills both of mid's plane slots, which is why a live ceiling mover refuses
		// it in the next test.
		EXPECT_EQ(mid->ceilingdata.Get(), elevator);
		EXPECT_EQ(elevator->interpolation.Get(), nullptr) << "its own two instead";
		EXPECT_NE(elevator->interp_floor.Get(), nullptr);
		EXPECT_NE(elevator->interp_ceiling.Get(), nullptr);
		EXPECT_EQ(elevator->direction, c.direction) << c.type;
		// A floor plane facing up stores minus its height as distance, so -floordestdist is the
		// floor height; the ceiling plane faces down and stores its height as it is.
		EXPECT_EQ(-elevator->floordestdist, c.floor) << c.type;
		EXPECT_EQ(elevator->ceilingdestdist, c.ceiling) << c.type;
		// Starting the move plays only the floor's sound sequence, once, and no second one for the
		// ceiling.
		EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, "Floor", 0)}));
		ResetWorldStandIns();
		RunOut(elevator);
		EXPECT_EQ(Floor(mid), c.floor) << c.type;
		EXPECT_EQ(Ceiling(mid), c.ceiling) << c.type;
		EXPECT_EQ(mid->floordata.Get(), nullptr);
		EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
		EXPECT_EQ(Calls().back(), ExpectCall("SN_StopSequence", mid->sectornum, 1));
		// The run moved mid's planes; they go back to floor 64 and ceiling 128 before the next
		// case works out its destinations.
		mid->floorplane.set(0, 0, 1, -64);
		mid->ceilingplane.set(0, 0, -1, 128);
	}
}

TEST_F(ElevatorTest, WhatStartsNothing)
{
	EXPECT_FALSE(EV_DoElevator(nullptr, DElevator::elevateCurrent, 4, 0, 1)) << "type 2 needs its line";
	// Type 5 returns true yet leaves no mover on mid.
	EXPECT_TRUE(EV_DoElevator(nullptr, 5, 4, 8, 1)) << "a type without destinations";
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	// No sector has tag 2, so nothing can start.
	EXPECT_FALSE(EV_DoElevator(nullptr, DElevator::elevateUp, 4, 0, 2));

	// A ceiling mover on mid takes ceilingdata, which the elevator needs as well.
	ASSERT_TRUE(EV_DoCeiling(DCeiling::ceilLowerByValue, nullptr, 1, 1, 1, 8, -1, 0, 0, 0));
	EXPECT_FALSE(EV_DoElevator(nullptr, DElevator::elevateUp, 4, 0, 1)) << "a live ceiling mover";
	mid->ceilingdata.Get()->Destroy();
	ASSERT_TRUE(EV_DoElevator(nullptr, DElevator::elevateUp, 4, 0, 1));
	EXPECT_FALSE(EV_DoElevator(nullptr, DElevator::elevateDown, 4, 0, 1)) << "busy";
	Lift()->Destroy();
}

TEST_F(ElevatorTest, ABlockedSecondPlaneGoesBack)
{
	// A solid bridge-like actor stops the floor: going up, the ceiling
	// moved first and goes back.
	AActor *blocker = Blocker(Grid->CenterX(1), Grid->CenterY(0));
	// At speed 8 the blocked tic would lift the floor; afterwards both planes are back at 64 and
	// 128 and the elevator is still running.
	ASSERT_TRUE(EV_DoElevator(nullptr, DElevator::elevateUp, 8, 0, 1));
	DElevator *elevator = Lift();
	elevator->Tick();
	EXPECT_EQ(Floor(mid), 64);
	EXPECT_EQ(Ceiling(mid), 128);
	EXPECT_FALSE(elevator->ObjFlags & ObjDestroyed);
	elevator->Destroy();
	blocker->Destroy();
}

TEST_F(ElevatorTest, SavegameKeys)
{
	// The keys are checked in their written order as well as for presence, so a change of that
	// order fails here.
	ASSERT_TRUE(EV_DoElevator(nullptr, DElevator::elevateUp, 8, 0, 1));
	// The base's own interpolation stays null, and a null pointer is not
	// written.
	ExpectKeysInOrder(SavedText(Lift()), {"sector", "type", "direction", "floordestdist",
	                                         "ceilingdestdist", "speed", "interp_floor", "interp_ceiling"});
	Lift()->Destroy();
}

TEST_F(ElevatorTest, FloorChanges)
{
	const FTextureID front = TexMan.AddTexture(new FTestTexture("FRONTFLT", TEXUSE_Flat, 64, 64));
	const FTextureID own = TexMan.AddTexture(new FTestTexture("OWNFLAT", TEXUSE_Flat, 64, 64));
	sector_t *left = Grid->Cell(0, 0), *right = Grid->Cell(2, 0);
	line_t *line = LineInto(mid);
	ASSERT_EQ(line->frontsector, right);
	// Gives every sector the own flat and special 0, then makes the right sector, the line's
	// front, the model with the front flat and special 7.
	auto reset = [&] {
		for (sector_t &sec : level.sectors)
		{
			sec.SetTexture(sector_t::floor, own);
			sec.special = 0;
		}
		right->SetTexture(sector_t::floor, front);
		right->special = 7;
	};

	reset();
	// Copies from the line's front to the tag 1 sector, mid, and leaves the untagged left alone.
	EXPECT_TRUE(EV_DoChange(line, trigChangeOnly, 1));
	EXPECT_EQ(mid->GetTexture(sector_t::floor), front);
	EXPECT_EQ(mid->special, 7);
	EXPECT_EQ(left->special, 0);

	// Tag 0: every sector without a tag.
	reset();
	EXPECT_TRUE(EV_DoChange(line, trigChangeOnly, 0));
	EXPECT_EQ(left->GetTexture(sector_t::floor), front);
	EXPECT_EQ(left->special, 7);
	EXPECT_EQ(mid->special, 0);

	// By number: the neighbour whose floor lies at the centre floor.
	reset();
	// Right's floor moved to 64, level with mid's floor, makes it the numeric model; at 96 below
	// no neighbour matches.
	right->floorplane.set(0, 0, 1, -64);
	EXPECT_TRUE(EV_DoChange(nullptr, numChangeOnly, 1));
	EXPECT_EQ(mid->GetTexture(sector_t::floor), front);
	EXPECT_EQ(mid->special, 7);
	reset();
	right->floorplane.set(0, 0, 1, -96);
	EXPECT_TRUE(EV_DoChange(nullptr, numChangeOnly, 1)) << "no model: true, nothing changes";
	EXPECT_EQ(mid->GetTexture(sector_t::floor), own);

	// Without a line, or of another type: true, nothing changes.
	reset();
	EXPECT_TRUE(EV_DoChange(nullptr, trigChangeOnly, 1));
	// Type 5 is not a change type: true, nothing changed.
	EXPECT_TRUE(EV_DoChange(line, 5, 1));
	EXPECT_EQ(mid->GetTexture(sector_t::floor), own);
	EXPECT_EQ(mid->special, 0);
	// No sector has tag 9, so the call is false.
	EXPECT_FALSE(EV_DoChange(line, trigChangeOnly, 9));
}

} // namespace
