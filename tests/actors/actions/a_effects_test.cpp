// Decals and earthquakes started by state code.

#include <string>
#include <vector>

#include "sound/s_sound.h"
#include "support/attack_fixture.h"
#include "support/decal_probe.h"

EXTERN_CVAR(Int, cl_maxdecals)

namespace
{

using AEffectsLog = std::vector<std::string>;

class EffectsTest : public AttackTest
{
protected:
	void TearDown() override
	{
		cl_maxdecals = 1024;
		DestroyTestDecals();
		DecalLibrary.Clear();
		AttackTest::TearDown();
	}
	void Call(const char *name, const std::vector<VMValue> &args, int declared)
	{
		StandInLog.Calls.Clear();
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(declared));
	}
};

TEST_F(EffectsTest, QuakesPassThingIDZeroAndTheArgumentsInOrder)
{
	Call("A_Quake", {VMValue(3), VMValue(35), VMValue(200), VMValue(400), VMValue(9)}, 5);
	EXPECT_EQ(StandInCalls(), AEffectsLog{ExpectCall("P_StartQuake", Self, 0, 3, 35, 200, 400, FSoundID(9))});

	Call("A_QuakeEx", {VMValue(1), VMValue(2), VMValue(3), VMValue(4), VMValue(5), VMValue(6), VMValue(7),
	                      VMValue(8), VMValue(0.25), VMValue(0.5), VMValue(0.75), VMValue(9), VMValue(10),
	                      VMValue(1.5), VMValue(2.5)},
	    15);
	EXPECT_EQ(StandInCalls(), AEffectsLog{ExpectCall("P_StartQuakeXYZ", Self, 0, 1, 2, 3, 4, 5, 6, FSoundID(7), 8, 0.25, 0.5,
	                              0.75, 9, 10, 1.5, 2.5)});
}

TEST_F(EffectsTest, DecalGoesToTheWallInFrontOfTheActor)
{
	LoadLevel();
	UseLevelTrace();
	DefineNumberedDecal("Scorch", 5, TexMan.CheckForTexture("WALL", TEXUSE_Wall));
	const side_t *west = nullptr;
	for (const line_t &line : level.lines)
	{
		if (line.v1->x == -300 && line.v2->x == -300 && line.frontsector == Grid->Cell(0, 0))
			west = line.sidedef[0];
	}
	ASSERT_NE(west, nullptr);
	// From the middle of the first cell: its west wall is 64 away, the
	// east end of the level 320, beyond a spray's reach.
	Stand(Self, Grid->CenterX(0), Grid->CenterY(0));
	struct Case
	{
		const char *what;
		double angle;
		const char *name;
		int maxdecals;
		bool made;
	} cases[] = {
	    {"at the wall", 180., "Scorch", 1024, true},
	    {"out of reach", 0., "Scorch", 1024, false},
	    {"unknown decal", 180., "Nothing", 1024, false},
	    {"decals off", 180., "Scorch", 0, false},
	};
	for (const Case &c : cases)
	{
		DestroyTestDecals();
		cl_maxdecals = c.maxdecals;
		Self->angle = DAngle(c.angle);
		Call("A_SprayDecal", {VMValue(c.name)}, 1);
		if (c.made)
		{
			EXPECT_EQ(DecalsOnSide(west), AEffectsLog{ExpectDecal(5,
			                                  DVector3(-300., Grid->CenterY(0), Self->Height / 2), west->Index, false, 0)})
			    << c.what;
		}
		EXPECT_EQ(ImpactDecals().size(), c.made ? 1u : 0u) << c.what;
	}
}

} // namespace
