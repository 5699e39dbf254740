// Waggles: the amplitude's growth, hold and end, the wave's period and
// peak, and hostile heights and timers.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "mapspecials/p_waggle.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"

namespace
{

// Each test gets a row of three sectors, each with floor 0 and ceiling 128; only the middle one,
// mid, carries tag 1, so every start by tag 1 reaches that sector alone, and the start by tag 4 in
// BusyPlanesAndOtherTags reaches none.
class WaggleTest : public MoverLevelTest
{
protected:
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		LoadRow({0, 128}, {0, 128}, {0, 128});
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
	}
	// Returns the waggle on mid's floor, or on its ceiling when asked; dyn_cast gives null when
	// that plane holds no waggle, which the tests assert before they use the result.
	DWaggleBase *Waggle(bool ceiling = false) const
	{
		return dyn_cast<DWaggleBase>((ceiling ? mid->ceilingdata : mid->floordata).Get());
	}
};

TEST_F(WaggleTest, GrowsThenWavesWithAPeakOfEightUnits)
{
	// Height 64, speed 64, offset 0 and timer 0: the amplitude aims at 1 in steps of 1/61, and
	// timer 0 leaves the ticker at -1, so the hold never runs out.
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, 64, 64, 0, 0, false));
	DWaggleBase *waggle = Waggle();
	ASSERT_NE(waggle, nullptr);
	EXPECT_EQ(waggle->targetscale, 1);
	EXPECT_EQ(waggle->scaledelta, 1. / 61);
	EXPECT_EQ(waggle->accdelta, 1);
	EXPECT_EQ(waggle->ticker, -1);
	int grew = 0;
	// The cap of 100 ends the loop even if growth never stops; 61 steps of 1/61 should reach 1,
	// and rounding may cost one more step.
	while (waggle->state == DWaggleBase::WGLSTATE_EXPAND && grew < 100)
	{
		waggle->Tick();
		grew++;
	}
	EXPECT_GE(grew, 61);
	EXPECT_LE(grew, 62);

	std::vector<double> wave;
	for (int i = 0; i < 128; i++)
	{
		waggle->Tick();
		wave.push_back(Floor(mid));
	}
	// Each of the first 64 samples matches the one 64 tics later, so the wave repeats every 64
	// tics, and its highest point is 8 units above the floor.
	double peak = 0;
	for (int i = 0; i < 64; i++)
	{
		EXPECT_NEAR(wave[i], wave[i + 64], 1e-9) << i;
		peak = std::max(peak, wave[i]);
	}
	EXPECT_NEAR(peak, 8, 1e-6);
	EXPECT_EQ(waggle->state, DWaggleBase::WGLSTATE_STABLE) << "timer 0 holds for ever";
	EXPECT_EQ(mid->GetPlaneTexZ(sector_t::floor), Floor(mid)) << "the texture follows the plane";
	waggle->Destroy();
}

TEST_F(WaggleTest, HoldsForItsTimerThenDiesAndPutsThePlaneBack)
{
	// Timer 1 on the ceiling becomes a ticker of 35: about 61 tics of growth, a 35-tic hold, then
	// about 61 tics of shrinking before it destroys itself, with two spare tics allowed for
	// rounding.
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, 64, 64, 0, 1, true));
	DWaggleBase *waggle = Waggle(true);
	ASSERT_NE(waggle, nullptr);
	EXPECT_EQ(waggle->ticker, 35);
	int tics = 0;
	while (!(waggle->ObjFlags & ObjDestroyed) && tics < 1000)
	{
		waggle->Tick();
		tics++;
	}
	EXPECT_GE(tics, 61 + 35 + 61);
	EXPECT_LE(tics, 61 + 35 + 63);
	// Once it is gone, the ceiling and its texture height are back at 128 exactly, the ceiling
	// slot is empty, and the floor was never touched.
	EXPECT_EQ(Ceiling(mid), 128) << "exactly where it started";
	EXPECT_EQ(mid->GetPlaneTexZ(sector_t::ceiling), 128);
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
	EXPECT_EQ(Floor(mid), 0);
}

TEST_F(WaggleTest, HeightZeroNeverLeavesThePlane)
{
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, 0, 64, 0, 0, false));
	for (int i = 0; i < 200; i++)
	{
		Waggle()->Tick();
		ASSERT_EQ(Floor(mid), 0) << i;
	}
	Waggle()->Destroy();
}

TEST_F(WaggleTest, BusyPlanesAndOtherTags)
{
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, 64, 64, 0, 0, false));
	EXPECT_FALSE(EV_StartWaggle(1, nullptr, 64, 64, 0, 0, false));
	EXPECT_TRUE(EV_StartWaggle(1, nullptr, 64, 64, 0, 0, true)) << "the ceiling is free";
	EXPECT_FALSE(EV_StartWaggle(4, nullptr, 64, 64, 0, 0, false));
	Waggle()->Destroy();
	Waggle(true)->Destroy();
}

// Heights whose ramp comes to 0 or wraps, and timers that wrap: the planes
// keep finite heights.
TEST_F(WaggleTest, HostileHeightsAndTimers)
{
	struct Case
	{
		int height, timer;
	};
	// Heights near -86 bring the ramp to 0 or past it; the INT_MAX and INT_MIN rows also stretch
	// the timer. The floor is reset before each case so that no earlier wave carries over.
	const Case cases[] = {{-85, 0}, {-86, 1}, {-87, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-1000, 3}};
	for (const Case &c : cases)
	{
		mid->floorplane.set(0, 0, 1, 0);
		ASSERT_TRUE(EV_StartWaggle(1, nullptr, c.height, 64, 0, c.timer, false)) << c.height;
		DWaggleBase *waggle = Waggle();
		EXPECT_TRUE(std::isfinite(waggle->scaledelta)) << c.height;
		for (int i = 0; i < 100 && !(waggle->ObjFlags & ObjDestroyed); i++)
			waggle->Tick();
		EXPECT_TRUE(std::isfinite(mid->floorplane.D)) << c.height;
		// A waggle still alive after 100 tics is destroyed here; left in the floor slot, it would
		// make the next start on tag 1 fail as busy.
		if (!(waggle->ObjFlags & ObjDestroyed))
			waggle->Destroy();
	}
	// A ramp of 0 reaches the full amplitude in one tic.
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, -86, 64, 0, 0, false));
	EXPECT_EQ(Waggle()->scaledelta, Waggle()->targetscale);
	Waggle()->Tick();
	EXPECT_EQ(Waggle()->state, DWaggleBase::WGLSTATE_STABLE);
	Waggle()->Destroy();
}

TEST_F(WaggleTest, SavegameKeys)
{
	ASSERT_TRUE(EV_StartWaggle(1, nullptr, 64, 64, 0, 0, false));
	ExpectKeysInOrder(SavedText(Waggle()), {"sector", "interpolation", "originaldist", "accumulator", "accdelta",
	                                           "targetscale", "scale", "scaledelta", "ticker", "state"});
	Waggle()->Destroy();
}

} // namespace
