// Splashes of actors entering water, and of explosions near a liquid floor.

#include <algorithm>
#include <string>
#include <vector>

#include "playsim/p_attacks.h"
#include "playsim/splash_testing.h"
#include "support/sound_harness.h"

namespace
{

class EnterWaterTest : public SplashTest
{
protected:
	void SetUp() override
	{
		SplashTest::SetUp();
		Control = Grid->Cell(2, 1);
		// Deep water in the pool: the surface at 40, the fake ceiling at
		// 100.
		Control->floorplane.set(0, 0, 1, -40.);
		Control->ceilingplane.set(0, 0, -1, 100.);
		Control->terrainnum[sector_t::floor] = SOLID;
	}
	void TearDown() override
	{
		Pool->heightsec = nullptr;
		SplashTest::TearDown();
	}

	sector_t *Control = nullptr;
};

TEST_F(EnterWaterTest, DeepWaterSetsTheLevelAndSplashesOnlyWhenEnteredShallowly)
{
	Pool->heightsec = Control;
	// The diver is 56 tall. The splash checks the surface against the
	// middle, so only a diver whose middle is still above the surface
	// makes one.
	struct Case
	{
		uint16_t moreflags;
		double z;
		int level;
		bool splashes;
	} cases[] = {
	    {0, 30., 1, true},
	    {0, 12., 1, true},         // the middle exactly at the surface
	    {0, 11.5, 2, false},
	    {0, 0., 2, false},
	    {0, -16., 3, false},       // the top exactly at the surface
	    {0, 40., 0, false},        // standing on the surface
	    {0, 45., 3, true},         // the top above the fake ceiling
	    {0x2, 45., 0, false},      // there is no fake ceiling
	};
	for (const Case &c : cases)
	{
		Clear();
		Control->MoreFlags = c.moreflags;
		AActor *diver = DiverAt(c.z);
		diver->SplashCheck();
		EXPECT_EQ(diver->waterlevel, c.level) << c.z;
		EXPECT_EQ(diver->prevwaterlevel, c.level) << c.z;
		const std::vector<AActor *> ripples = InLevel(Ripple);
		ASSERT_EQ(ripples.size(), c.splashes ? 1u : 0u) << c.z;
		if (c.splashes)
		{
			// On the surface, from the diver's sector's own floor terrain.
			EXPECT_EQ(ripples[0]->pos, PoolPoint(40.));
			EXPECT_EQ(Sounds(), std::vector<std::string>{SplashSound(ripples[0], BigSound)});
		}
		diver->Destroy();
	}
}

TEST_F(EnterWaterTest, StayingInTheWaterSplashesOnceAndLeavingItRearms)
{
	Pool->heightsec = Control;
	AActor *diver = DiverAt(30.);
	diver->SplashCheck();
	diver->SplashCheck();
	EXPECT_EQ(Count(Ripple), 1u);
	EXPECT_EQ(diver->prevwaterlevel, 1);

	// Deeper is still in the water.
	diver->pos.Z = 0;
	diver->SplashCheck();
	EXPECT_EQ(diver->waterlevel, 2);
	EXPECT_EQ(Count(Ripple), 1u);

	// Out and in again.
	diver->pos.Z = 40;
	diver->SplashCheck();
	EXPECT_EQ(diver->waterlevel, 0);
	EXPECT_EQ(diver->prevwaterlevel, 0);
	diver->pos.Z = 30;
	diver->SplashCheck();
	EXPECT_EQ(Count(Ripple), 2u);
}

TEST_F(EnterWaterTest, TheWaterLevelUpdateSplashesFirst)
{
	// Only water that the level update itself counts as water.
	Control->MoreFlags = 0x20;
	Pool->heightsec = Control;
	AActor *diver = DiverAt(30.);
	EXPECT_FALSE(diver->UpdateWaterLevel(false));
	EXPECT_TRUE(InLevel(Ripple).empty());
	EXPECT_FALSE(diver->UpdateWaterLevel(true));
	EXPECT_EQ(diver->waterlevel, 1);
	EXPECT_EQ(Count(Ripple), 1u);
	diver->UpdateWaterLevel(true);
	EXPECT_EQ(Count(Ripple), 1u);
}

TEST_F(EnterWaterTest, AWhollyUnderwaterSectorHasNoSurfaceToSplashOn)
{
	Pool->MoreFlags = 0x20;
	AActor *diver = DiverAt(30.);
	diver->Vel.Z = -20;
	HeardLog().Clear();
	// Coming in from a dry sector: the splash test runs at the lowest
	// height there is, which lies under the floor of a thing already in
	// the water.
	diver->prevwaterlevel = 0;
	diver->SplashCheck();
	EXPECT_EQ(diver->waterlevel, 3);
	EXPECT_EQ(diver->prevwaterlevel, 3);
	EXPECT_TRUE(InLevel(nullptr).size() == 1u) << "nothing but the diver";
	EXPECT_TRUE(StandInCalls().empty());
	Pool->MoreFlags = 0;
}

TEST_F(EnterWaterTest, APlayersEyesUnderTheSurfaceAreTheDeepestLevel)
{
	Pool->heightsec = Control;
	player_t player;
	struct Case
	{
		double viewheight;
		int level;
	} cases[] = {{41., 2}, {40., 3}, {39., 3}};
	for (const Case &c : cases)
	{
		AActor *diver = DiverAt(0.);
		player.viewheight = c.viewheight;
		diver->player = &player;
		diver->SplashCheck();
		diver->player = nullptr;
		EXPECT_EQ(diver->waterlevel, c.level) << c.viewheight;
		diver->Destroy();
	}
}

TEST_F(EnterWaterTest, APlayerJumpingInWakesMonsters)
{
	Pool->heightsec = Control;
	player_t player;
	AActor *diver = DiverAt(30.);
	diver->player = &player;
	diver->Vel.Z = -10;
	diver->SplashCheck();
	diver->player = nullptr;
	EXPECT_EQ(Count(Ripple), 1u);
	const std::vector<std::string> calls = StandInCalls();
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 1);
	EXPECT_NE(std::find(calls.begin(), calls.end(), ExpectCall("P_NoiseAlert", diver, diver, true, 0.)), calls.end());
}

TEST_F(EnterWaterTest, SwimmableOrVisible3DFloorsAreWater)
{
	sector_t *model = Grid->Cell(1, 1);
	model->terrainnum[sector_t::floor] = WATER;
	Pool->terrainnum[sector_t::floor] = SOLID;
	struct Case
	{
		const char *what;
		unsigned flags;
		int alpha;
		double bottom;
		double z;
		int level;
	} cases[] = {
	    // Feet at 40, middle at 68: level 1 in water up to 64, and a splash.
	    {"swimmable", 0x11, 0, 0., 40., 1},
	    {"visible", 0x1, 255, 0., 40., 1},
	    {"solid and swimmable", 0x13, 0, 0., 40., 0},
	    {"gone", 0x10, 0, 0., 40., 0},
	    {"neither", 0x1, 0, 0., 40., 0},
	    {"above the feet only", 0x11, 0, 0., 64., 0},
	    // Feet at 0, middle at 28: wholly under, too deep to splash.
	    {"bottom above the middle", 0x11, 0, 29., 0., 0},
	    {"bottom at the middle", 0x11, 0, 28., 0., 3},
	};
	for (const Case &c : cases)
	{
		Clear();
		XFloor water(model, c.bottom, 64, c.flags, c.alpha);
		Pool->e->XFloor.ffloors.Push(&water.rover);
		AActor *diver = DiverAt(c.z);
		diver->prevwaterlevel = 0;
		diver->SplashCheck();
		EXPECT_EQ(diver->waterlevel, c.level) << c.what;
		EXPECT_EQ(diver->prevwaterlevel, c.level) << c.what;
		const std::vector<AActor *> ripples = InLevel(Ripple);
		ASSERT_EQ(ripples.size(), c.level == 1 ? 1u : 0u) << c.what;
		if (c.level == 1)
		{
			EXPECT_EQ(ripples[0]->pos, PoolPoint(64.)) << c.what;
		}
		Pool->e->XFloor.ffloors.Clear();
		diver->Destroy();
	}
}

TEST_F(EnterWaterTest, AnActorOutsideTheWorldIsDry)
{
	auto *loose = static_cast<AActor *>(Diver->CreateNew());
	Made.push_back(loose);
	loose->Sector = nullptr;
	HeardLog().Clear();
	loose->waterlevel = 2;
	loose->prevwaterlevel = 0;
	loose->SplashCheck();
	EXPECT_EQ(loose->waterlevel, 0);
	EXPECT_TRUE(StandInCalls().empty());
}

class ExplosionSplashTest : public SplashTest
{
protected:
	AActor *Bomb(double z)
	{
		AActor *bomb = DiverAt(z);
		bomb->floorz = 0;
		return bomb;
	}
};

TEST_F(ExplosionSplashTest, SplashesOnTheLiquidFloorWithinTheDistance)
{
	struct Case
	{
		double z;
		double distance;
		bool splashes;
	} cases[] = {{0., 0., true}, {64., 64., true}, {64.5, 64., false}, {10., 0., false}, {0., 128., true}};
	for (const Case &c : cases)
	{
		Clear();
		AActor *bomb = Bomb(c.z);
		EXPECT_EQ(P_CheckSplash(bomb, c.distance), c.splashes) << c.z << " " << c.distance;
		const std::vector<AActor *> ripples = InLevel(Ripple);
		ASSERT_EQ(ripples.size(), c.splashes ? 1u : 0u) << c.z << " " << c.distance;
		if (c.splashes)
		{
			EXPECT_EQ(ripples[0]->pos, PoolPoint(0.)) << "on the floor under the bomb";
		}
	}
}

TEST_F(ExplosionSplashTest, APlayersExplosionSplashWakesNobody)
{
	player_t player;
	AActor *bomb = Bomb(0.);
	bomb->player = &player;
	bomb->Vel.Z = -20;
	EXPECT_TRUE(P_CheckSplash(bomb, 10.));
	bomb->player = nullptr;
	EXPECT_EQ(Count(Ripple), 1u);
	EXPECT_EQ(CountPrefix("P_NoiseAlert("), 0);

	// A predicted tic splashes nothing.
	Clear();
	player.cheats = CHEAT_PREDICTING;
	bomb->player = &player;
	EXPECT_FALSE(P_CheckSplash(bomb, 10.));
	bomb->player = nullptr;
	EXPECT_TRUE(InLevel(Ripple).empty());
}

TEST_F(ExplosionSplashTest, NotOverDeepWaterNorOverAnotherFloor)
{
	AActor *bomb = Bomb(0.);
	Pool->heightsec = Grid->Cell(2, 1);
	EXPECT_FALSE(P_CheckSplash(bomb, 10.));
	Pool->heightsec = nullptr;
	// Standing on something that is not the floor found below.
	bomb->floorsector = Grid->Cell(1, 0);
	EXPECT_FALSE(P_CheckSplash(bomb, 10.));
	EXPECT_TRUE(InLevel(Ripple).empty());
	bomb->floorsector = Pool;
	EXPECT_TRUE(P_CheckSplash(bomb, 10.));
	EXPECT_EQ(Count(Ripple), 1u);

	// Outside the world there is no floor.
	auto *loose = static_cast<AActor *>(Diver->CreateNew());
	Made.push_back(loose);
	loose->Sector = nullptr;
	EXPECT_FALSE(P_CheckSplash(loose, 10.));
}

} // namespace
