// Decals and earthquakes started by state code.

#include <string>
#include <vector>

#include "sound/s_sound.h"
#include "support/attack_fixture.h"

namespace
{

using AEffectsLog = std::vector<std::string>;

class EffectsTest : public AttackTest
{
protected:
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

TEST_F(EffectsTest, DecalGoesToTheActor)
{
	Call("A_SprayDecal", {VMValue("Scorch")}, 1);
	EXPECT_EQ(StandInCalls(), AEffectsLog{ExpectCall("SprayDecal", Self, "Scorch")});
}

} // namespace
