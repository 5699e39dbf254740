// Whether an actor would be blocked near it, tested through the movement
// checks' answers.

#include <string>
#include <vector>

#include "maploader/r_defs.h"
#include "playsim/p_map.h"
#include "support/attack_fixture.h"

namespace
{

using Log = std::vector<std::string>;

class CheckBlockTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		LoadLevel();
		Self->SetOrigin(DVector3(0., 0., 0.), false);
		Self->angle = DAngle(90.);
		StandInLog.Calls.Clear();
	}
	// CheckBlock(flags, ptr, xofs, yofs, zofs, angle)
	int Check(int flags, int ptr, double x, double y, double z = 0, double angle = 0)
	{
		int result = -1;
		Caller.CallMethod("AActor", "CheckBlock", Self,
		    {VMValue(flags), VMValue(ptr), VMValue(x), VMValue(y), VMValue(z), VMValue(angle)}, ZeroCells(6), &result);
		return result;
	}
	line_t Line;
};

TEST_F(CheckBlockTest, ThePlaceTestedFollowsTheFacing)
{
	// Facing north: forward is +y, right is +x.
	EXPECT_EQ(Check(0, 0, 10, 0, 5), 0);
	EXPECT_EQ(Check(0, 0, 0, 10), 0);
	EXPECT_EQ(Check(0, 0, 10, 0, 0, -90.), 0);          // turned back to east
	EXPECT_EQ(Check(0x100, 0, 10, 0, 0, 180.), 0);      // an absolute angle
	EXPECT_EQ(Check(0x80, 0, 30, 40, 7), 0);            // an absolute place
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_TestMobjLocation", Self, DVector3(0., 10., 5.)),
	                              ExpectCall("P_TestMobjLocation", Self, DVector3(10., 0., 0.)),
	                              ExpectCall("P_TestMobjLocation", Self, DVector3(10., 0., 0.)),
	                              ExpectCall("P_TestMobjLocation", Self, DVector3(-10., 0., 0.)),
	                              ExpectCall("P_TestMobjLocation", Self, DVector3(30., 40., 7.))}));
	// Each time moved back.
	EXPECT_EQ(Self->pos, DVector3(0., 0., 0.));
	// Nobody selected: false, nothing tested.
	StandInLog.Calls.Clear();
	EXPECT_EQ(Check(0, 4, 10, 0), 0);
	EXPECT_EQ(StandInCalls(), Log{});
}

TEST_F(CheckBlockTest, WhatBlocksDecidesAndIsStored)
{
	MoveStandIn.Fits = false;
	MoveStandIn.BlockingMobj = Victim;
	AActor *tested = MakeActor(Thing, "tested");
	tested->SetOrigin(DVector3(-50., 0., 0.), false);
	Self->master = tested;
	Self->target = nullptr;

	EXPECT_EQ(Check(2 | 8, 0, 10, 0), 1);
	EXPECT_EQ(Self->target.Get(), Victim);
	EXPECT_EQ(Self->tracer.Get(), Victim);
	EXPECT_EQ(Check(0x10 | 4, 4, 10, 0), 1); // into the tested actor's links
	EXPECT_EQ(tested->master.Get(), Victim);
	// Actors do not count with 0x40; nor does a missing line.
	EXPECT_EQ(Check(0x40, 0, 10, 0), 0);

	struct Case
	{
		bool ByLine;
		int Flags;
		int Expected;
	};
	const Case cases[] = {
	    {true, 0, 1}, {true, 1, 0}, {false, 0, 0}, {true, 0x40 | 1, 0},
	};
	MoveStandIn.BlockingMobj = nullptr;
	for (const Case &c : cases)
	{
		MoveStandIn.BlockingLine = c.ByLine ? &Line : nullptr;
		EXPECT_EQ(Check(c.Flags, 0, 10, 0), c.Expected) << c.ByLine << " " << c.Flags;
	}
}

TEST_F(CheckBlockTest, TheMoveCheckKeepsTheHeight)
{
	MoveStandIn.MoveChecked = false;
	struct Case
	{
		int Flags;
		int MoveFlags;
		int Expected;
	};
	const Case cases[] = {
	    {0x20, 1, 1}, {0x20 | 0x40, 1 | 2, 1}, {0x20 | 1, 1 | 4, 1}, {0x20 | 0x40 | 1, 1 | 2 | 4, 1},
	};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
		EXPECT_EQ(Check(c.Flags, 0, 10, 0, 12), c.Expected) << c.Flags;
		EXPECT_EQ(StandInCalls(), Log{ExpectCall("P_CheckMove", Self, DVector3(0., 10., 12.), c.MoveFlags)});
		EXPECT_EQ(Self->pos.Z, 0.);
	}
	MoveStandIn.MoveChecked = true;
	EXPECT_EQ(Check(0x20, 0, 10, 0), 0);
}

} // namespace
