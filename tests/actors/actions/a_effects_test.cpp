// Decals and earthquakes started by state code, through the engine
// archive's action functions.

#include <string>
#include <vector>

#include "combat/a_quake.h"
#include "objects/dthinker.h"
#include "sound/s_sound.h"
#include "support/attack_fixture.h"
#include "support/decal_probe.h"
#include "support/sound_harness.h"

// The decal cap that the decal test changes per case and that TearDown sets back to 1024.
EXTERN_CVAR(Int, cl_maxdecals)

namespace
{

using AEffectsLog = std::vector<std::string>;

class EffectsTest : public AttackTest
{
protected:
	// Puts the cap back so a "decals off" case cannot leak into later tests, then removes this
	// test's decals and decal definitions before the base teardown.
	void TearDown() override
	{
		cl_maxdecals = 1024;
		DestroyTestDecals();
		DecalLibrary.Clear();
		AttackTest::TearDown();
	}
	// Clears the log first so checks see only this call's output; declared is how many parameters
	// the action declares, with the unpassed ones filled by zero cells.
	void Call(const char *name, const std::vector<VMValue> &args, int declared)
	{
		HeardLog().Clear();
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(declared));
	}
};

TEST_F(EffectsTest, QuakesStartOnTheCallerWithTheArgumentsInOrder)
{
	// Collects every live earthquake thinker; each section destroys its quake, so the next size
	// check of 1 sees only the new one.
	auto quakes = [] {
		std::vector<DEarthquake *> found;
		FThinkerIterator it(RUNTIME_CLASS(DEarthquake), STAT_EARTHQUAKE);
		while (DThinker *quake = it.Next())
			found.push_back(static_cast<DEarthquake *>(quake));
		return found;
	};
	// A_Quake's intensity goes to x and y only, leaving z at 0.
	Call("A_Quake", {VMValue(3), VMValue(35), VMValue(200), VMValue(400), VMValue(9)}, 5);
	ASSERT_EQ(quakes().size(), 1u);
	DEarthquake *quake = quakes()[0];
	EXPECT_EQ(quake->Spot.Get(), Self);
	EXPECT_EQ(quake->Intensity, DVector3(3, 3, 0));
	EXPECT_EQ(quake->Countdown, 35);
	EXPECT_EQ(quake->DamageRadius, 200.);
	EXPECT_EQ(quake->TremorRadius, 400.);
	EXPECT_EQ(quake->QuakeSfx, FSoundID(9));
	quake->Destroy();

	// Fifteen arguments, each a distinct value, so a swapped pair would show; the highpoint 10
	// also sets MiniCount.
	Call("A_QuakeEx", {VMValue(1), VMValue(2), VMValue(3), VMValue(4), VMValue(5), VMValue(6), VMValue(7),
	                      VMValue(8), VMValue(0.25), VMValue(0.5), VMValue(0.75), VMValue(9), VMValue(10),
	                      VMValue(1.5), VMValue(2.5)},
	    15);
	ASSERT_EQ(quakes().size(), 1u);
	quake = quakes()[0];
	EXPECT_EQ(quake->Spot.Get(), Self);
	EXPECT_EQ(quake->Intensity, DVector3(1, 2, 3));
	EXPECT_EQ(quake->Countdown, 4);
	EXPECT_EQ(quake->CountdownStart, 4);
	EXPECT_EQ(quake->DamageRadius, 5.);
	EXPECT_EQ(quake->TremorRadius, 6.);
	EXPECT_EQ(quake->QuakeSfx, FSoundID(7));
	EXPECT_EQ(quake->QuakeFlags, 8);
	EXPECT_EQ(quake->WaveSpeed, DVector3(0.25, 0.5, 0.75));
	EXPECT_EQ(quake->Falloff, 9.);
	EXPECT_EQ(quake->Highpoint, 10);
	EXPECT_EQ(quake->MiniCount, 10);
	EXPECT_EQ(quake->RollIntensity, 1.5);
	EXPECT_EQ(quake->RollWave, 2.5);
	quake->Destroy();
}

TEST_F(EffectsTest, DecalGoesToTheWallInFrontOfTheActor)
{
	LoadLevel();
	DefineNumberedDecal("Scorch", 5, TexMan.CheckForTexture("WALL", TEXUSE_Wall));
	// The west wall of cell (0, 0) is the line at x -300 whose front sector is that cell.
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
	// Facing 180 looks west at the near wall and 0 looks east out of reach; an unknown name or a
	// cap of 0 makes no decal.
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
			// Expected where the facing meets the wall: x -300, the cell's middle y, at half the
			// actor's height.
			EXPECT_EQ(DecalsOnSide(west), AEffectsLog{ExpectDecal(5,
			                                  DVector3(-300., Grid->CenterY(0), Self->Height / 2), west->Index, false, 0)})
			    << c.what;
		}
		// Counting every impact decal also catches one placed on another wall.
		EXPECT_EQ(ImpactDecals().size(), c.made ? 1u : 0u) << c.what;
	}
}

} // namespace
