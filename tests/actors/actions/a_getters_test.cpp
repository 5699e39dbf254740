// Floor and ceiling heights near an actor.

#include <vector>

#include "support/attack_fixture.h"

namespace
{

class GetZAtTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		GridLevelDesc desc;
		// Row 0: floors 0, 8, 16 and ceilings 100, 110, 120; row 1 the same
		// plus 40.
		for (int row = 0; row < 2; row++)
		{
			for (int column = 0; column < 3; column++)
				desc.heights.push_back({int16_t(40 * row + 8 * column), int16_t(40 * row + 100 + 10 * column)});
		}
		Grid = std::make_unique<GridLevel>(desc);
		Self->SetOrigin(DVector3(Grid->CenterX(1), Grid->CenterY(0), 8.), false);
		Self->angle = DAngle(0.);
		Self->Height = 56;
	}
	// GetZAt(px, py, angle, flags, ptr)
	double ZAt(double px, double py, double angle, int flags, int ptr = 0)
	{
		double result = -1;
		VMReturn ret;
		ret.FloatAt(&result);
		Caller.CallMethod("AActor", "GetZAt", Self, {VMValue(px), VMValue(py), VMValue(angle), VMValue(flags), VMValue(ptr)},
		    ZeroCells(5), &ret);
		return result;
	}
};

TEST_F(GetZAtTest, FloorsAndCeilingsAroundTheActor)
{
	struct Case
	{
		double Distance, Offset, Angle;
		int Flags;
		double Expected;
	};
	const double step = 128;
	const Case cases[] = {
	    {0, 0, 0, 0, 8},                 // its own floor
	    {step, 0, 0, 0, 16},             // a cell ahead (east)
	    {step, 0, 90, 0, 48},            // turned north
	    {step, 0, 180, 0, 0},            // turned west
	    {step, 0, 90, 2, 48},            // absolute angle
	    {step, 0, 0, 4, 120},            // a ceiling
	    {step, 0, 0, 4 | 0x20, 120},     // through portals
	    {step, 0, 0, 4 | 0x30, 120},     // the plane itself
	    {step, 0, 0, 0x30, 16},
	    {step, 0, 0, 0x20, 16},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZAt(c.Distance, c.Offset, c.Angle, c.Flags), c.Expected)
		    << c.Distance << " " << c.Angle << " " << c.Flags;
	}
	// The actor's angle is added unless flag 2.
	Self->angle = DAngle(90.);
	EXPECT_EQ(ZAt(step, 0, 0, 0), 48.);
	EXPECT_EQ(ZAt(step, 0, 0, 2), 16.);
	// An offset to the right of a north-facing actor is east.
	EXPECT_EQ(ZAt(0, step, 0, 0), 16.);
	// An absolute point.
	EXPECT_EQ(ZAt(Grid->CenterX(0), Grid->CenterY(1), 0, 1), 40.);
	EXPECT_EQ(ZAt(Grid->CenterX(0), Grid->CenterY(1), 0, 1 | 4), 140.);
	// Nobody selected.
	EXPECT_EQ(ZAt(0, 0, 0, 0, 4), 0.);
}

} // namespace
