// Whether an actor would be blocked near it, tested on a level with real
// walls, a ledge and solid actors in the way.

#include <vector>

#include "maploader/r_defs.h"
#include "playsim/p_map.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

class CheckBlockTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Cell (1, 1), north of the caller's cell, lies 64 units lower: a
		// ledge for the drop-off rule.
		GridLevelDesc desc;
		desc.heights.assign(size_t(desc.columns * desc.rows), {desc.floor, desc.ceiling});
		desc.heights[size_t(desc.columns + 1)] = {-64, desc.ceiling};
		Grid = std::make_unique<GridLevel>(desc);
		Self->flags |= MF_SOLID;
		Self->radius = 16;
		Self->Height = 56;
		Self->MaxStepHeight = 24;
		Self->MaxDropOffHeight = 24;
		Self->angle = DAngle(90.);
		Start = DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.);
		Self->SetOrigin(Start, false);
		HeardLog().Clear();
	}
	// CheckBlock(flags, ptr, xofs, yofs, zofs, angle)
	int Check(int flags, int ptr, double x, double y, double z = 0, double angle = 0)
	{
		int result = -1;
		Caller.CallMethod("AActor", "CheckBlock", Self,
		    {VMValue(flags), VMValue(ptr), VMValue(x), VMValue(y), VMValue(z), VMValue(angle)}, ZeroCells(6), &result);
		return result;
	}
	// A solid actor of radius 8 standing at the point.
	AActor *Blocker(const DVector2 &at, const char *tag = "blocker")
	{
		AActor *actor = MakeActor(Thing, tag);
		actor->flags |= MF_SOLID;
		actor->radius = 8;
		actor->Height = 56;
		actor->SetOrigin(DVector3(at.X, at.Y, 0.), false);
		return actor;
	}
	DVector2 At(double dx, double dy) const { return Start.XY() + DVector2(dx, dy); }

	DVector3 Start;
};

TEST_F(CheckBlockTest, ThePlaceTestedFollowsTheFacing)
{
	// Facing north: forward is +y, right is +x. A blocker where the place
	// is read blocks; one where a wrong reading would put it does not.
	struct Case
	{
		int Flags;
		double X, Y, Angle;
		DVector2 Right, Wrong;
	};
	const Case cases[] = {
	    {0, 40, 0, 0, At(0, 40), At(40, 0)},             // forward
	    {0, 0, 40, 0, At(40, 0), At(-40, 0)},            // to the right
	    {0, 40, 0, -90., At(40, 0), At(0, 40)},          // turned back to east
	    {0x100, 40, 0, 180., At(-40, 0), At(0, -40)},    // an absolute angle
	    {0x80, Grid->CenterX(2), Grid->CenterY(1), 0, DVector2(Grid->CenterX(2), Grid->CenterY(1)), At(0, 40)},
	};
	for (const Case &c : cases)
	{
		AActor *blocker = Blocker(c.Right);
		EXPECT_EQ(Check(c.Flags, 0, c.X, c.Y, 0, c.Angle), 1) << c.Flags << " " << c.X << " " << c.Y;
		blocker->SetOrigin(DVector3(c.Wrong.X, c.Wrong.Y, 0.), false);
		EXPECT_EQ(Check(c.Flags, 0, c.X, c.Y, 0, c.Angle), 0) << c.Flags << " " << c.X << " " << c.Y;
		blocker->Destroy();
		// Each time moved back.
		EXPECT_EQ(Self->pos, Start);
		EXPECT_EQ(Self->Sector, Grid->Cell(1, 0));
	}
	// The height offset: an actor that can pass over others is blocked
	// level with the blocker and not above it.
	Blocker(At(0, 40));
	Self->flags2 |= MF2_CANPASS;
	EXPECT_EQ(Check(0, 0, 40, 0, 0), 1);
	EXPECT_EQ(Check(0, 0, 40, 0, 60), 0);
	EXPECT_EQ(Self->pos, Start);
	// Nobody selected: false.
	Self->flags2 &= ~MF2_CANPASS;
	EXPECT_EQ(Check(0, 4, 40, 0), 0);
}

TEST_F(CheckBlockTest, WhatBlocksDecidesAndIsStored)
{
	AActor *blocker = Blocker(At(0, 40));
	Self->target = nullptr;
	EXPECT_EQ(Check(2 | 8, 0, 40, 0), 1);
	EXPECT_EQ(Self->target.Get(), blocker);
	EXPECT_EQ(Self->tracer.Get(), blocker);
	EXPECT_EQ(Self->master.Get(), nullptr);

	// The master tested at its own place, along the caller's facing, and
	// the blocker stored into its links.
	AActor *tested = MakeActor(Thing, "tested");
	tested->flags |= MF_SOLID;
	tested->radius = 16;
	tested->Height = 56;
	const DVector2 there(Grid->CenterX(0), Grid->CenterY(1));
	tested->SetOrigin(DVector3(there.X, there.Y, 0.), false);
	AActor *other = Blocker(there + DVector2(0, 40), "other");
	Self->master = tested;
	EXPECT_EQ(Check(0x10 | 4, 4, 40, 0), 1);
	EXPECT_EQ(tested->master.Get(), other);
	EXPECT_EQ(Self->master.Get(), tested);
	EXPECT_EQ(tested->pos.XY(), there);
	// Actors do not count with 0x40, but are still stored.
	Self->target = nullptr;
	EXPECT_EQ(Check(0x40 | 2, 0, 40, 0), 0);
	EXPECT_EQ(Self->target.Get(), blocker);
	blocker->Destroy();

	// The outer wall south of the caller, a place under the ceiling that
	// is too low, and open floor.
	enum Place
	{
		Wall,
		TooHigh,
		Open
	};
	struct Case
	{
		Place Where;
		int Flags;
		int Expected;
	};
	const Case cases[] = {
	    {Wall, 0, 1}, {Wall, 1, 0}, {Wall, 0x40, 1}, {Wall, 0x40 | 1, 0}, {TooHigh, 0, 0}, {Open, 0, 0},
	};
	for (const Case &c : cases)
	{
		const double forward = c.Where == Wall ? -60. : 0.;
		const double up = c.Where == TooHigh ? 100. : 0.;
		EXPECT_EQ(Check(c.Flags, 0, forward, 0, up), c.Expected) << int(c.Where) << " " << c.Flags;
		EXPECT_EQ(Self->pos, Start);
	}
}

TEST_F(CheckBlockTest, TheMoveCheckKeepsTheHeight)
{
	// Forward 70 reaches over the ledge to the north; -60 into the wall;
	// a blocker stands to the east.
	Blocker(At(40, 0));
	struct Case
	{
		int Flags;
		double Forward, Right, Up;
		int Expected;
		bool MayDrop = false; // the actor's own drop-off flag
	};
	const Case cases[] = {
	    {0x20, 0, 40, 0, 1},             // an actor in the way
	    {0x20 | 0x40, 0, 40, 0, 0},      // move flag 2 ignores it
	    {0x20, -60, 0, 0, 1},            // the wall
	    {0x20 | 1, -60, 0, 0, 0},        // move flag 4 ignores it
	    {0x20, 70, 0, 0, 1},             // the drop-off rule of move flag 1
	    {0x20, 70, 0, 0, 0, true},       // which an actor that may drop passes
	    {0, 70, 0, 0, 0},                // and the placement test does not have
	    {0x20, 0, -40, 20, 0},           // the test height, within a step of the floor
	    {0x20, 0, -40, 50, 1},           // a drop of 50 at the place itself
	    {0x20, 0, -40, 50, 0, true},
	    {0x20, 0, -40, 100, 1, true},    // above the ceiling
	};
	for (const Case &c : cases)
	{
		if (c.MayDrop)
			Self->flags |= MF_DROPOFF;
		EXPECT_EQ(Check(c.Flags, 0, c.Forward, c.Right, c.Up), c.Expected)
		    << c.Flags << " " << c.Forward << " " << c.Right << " " << c.Up << " " << c.MayDrop;
		Self->flags &= ~MF_DROPOFF;
		EXPECT_EQ(Self->pos, Start);
	}
}

} // namespace
