// The polling tic clock, driven by a millisecond clock the test sets.

#include "platform/i_timer.h"

#include <gtest/gtest.h>

namespace
{

class PolledClock : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Whatever clock an earlier test started goes first, as at start.
		I_ResetTimer();
		Base = 0;
		// Scripting the clock before the clock starts picks polling.
		I_SetMSTime(0);
		ASSERT_NE(I_GetTime, nullptr);
		ASSERT_FALSE(I_TimerIsSignaled());
	}
	// The next test finds the clock unchosen, as the program starts.
	static void TearDownTestSuite() { I_ResetTimer(); }
	void TearDown() override
	{
		I_SetMSTime(Base);
		I_FreezeTime(false);
	}
	// Every test starts where the last left off: the base only moves on.
	static void At(uint32_t ms) { I_SetMSTime(Base + ms); }
	static inline uint32_t Base = 0;
};

TEST_F(PolledClock, TicsFromTheMillisecondClock)
{
	struct Case
	{
		uint32_t ms;
		int tic;
	};
	for (Case c : {Case{0, 0}, Case{28, 0}, Case{29, 1}, Case{999, 34}, Case{1000, 35}, Case{2000000000, 70000000}})
	{
		At(c.ms);
		EXPECT_EQ(I_GetTime(false), c.tic) << c.ms;
		EXPECT_EQ(I_WaitForTic(c.tic - 1), c.tic) << c.ms;
	}
	EXPECT_EQ(I_MSTime(), 2000000000u);
	// The raw clock is the scripted one, whatever thawing moved the base.
	EXPECT_EQ(I_FPSTime(), Base + 2000000000u);
	At(0);
}

TEST_F(PolledClock, FrozenTicHoldsUntilThawedAndThenResumes)
{
	At(1000);
	I_FreezeTime(true);
	At(5000);
	EXPECT_EQ(I_GetTime(false), 35);
	I_FreezeTime(true); // a second freeze keeps the first tic
	At(6000);
	EXPECT_EQ(I_GetTime(false), 35);
	I_FreezeTime(false);
	EXPECT_EQ(I_GetTime(false), 35);
	// (210 - 35) tics of 1000/35 ms: the base moves by 5000 ms.
	EXPECT_EQ(I_MSTime(), 1000u);
	At(6029);
	EXPECT_EQ(I_GetTime(false), 36);
	Base += 5000;
}

TEST_F(PolledClock, FreezingDuringTicZeroHoldsToo)
{
	At(10);
	ASSERT_EQ(I_GetTime(false), 0);
	I_FreezeTime(true);
	At(2010);
	EXPECT_EQ(I_GetTime(false), 0) << "a freeze at tic 0 must stop time";
	I_FreezeTime(false);
	At(2010);
	EXPECT_EQ(I_GetTime(false), 0) << "thawing must not move time";
	At(2039);
	EXPECT_EQ(I_GetTime(false), 1);
	Base += 2000;
}

TEST_F(PolledClock, TimeFractionFromTheSavedTicStart)
{
	uint32_t ms = 0;
	EXPECT_EQ(I_GetTimeFrac(&ms), 1.f) << "before the first saved start";
	EXPECT_EQ(ms, 28u);

	At(1000);
	I_GetTime(true);
	struct Case
	{
		uint32_t ms;
		float frac;
	};
	for (Case c : {Case{1000, 0.f}, Case{1014, 0.49f}, Case{1028, 0.98f}, Case{1040, 1.f}, Case{999, 1.f}})
	{
		At(c.ms);
		EXPECT_FLOAT_EQ(I_GetTimeFrac(&ms), c.frac) << c.ms;
		EXPECT_EQ(ms, Base + 1028);
	}
	I_GetTimeFrac(nullptr);
}

} // namespace
