// The tic clock on the real interval timer: the signal-driven variant.

#include "platform/i_timer.h"

#include <gtest/gtest.h>

#include <time.h>

#include <SDL.h>

#include <string>

namespace
{

uint64_t MonotonicUS()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// Each test starts from the clock as a new process has it; all but the
// one that watches the start-up start the clock.
class TicClock : public testing::Test
{
protected:
	void SetUp() override
	{
		I_ResetTimer();
		if (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) !=
		    "PointersAreNullUntilInitialised")
			I_InitTimer();
	}
	void TearDown() override
	{
		I_ShutdownTimer();
		I_ResetTimer();
	}
};

TEST_F(TicClock, PointersAreNullUntilInitialised)
{
	EXPECT_EQ(I_GetTime, nullptr);
	EXPECT_EQ(I_WaitForTic, nullptr);
	EXPECT_EQ(I_FreezeTime, nullptr);

	// Before any tic's start is recorded the fraction is whole.
	uint32_t ms = 12345;
	EXPECT_EQ(I_GetTimeFrac(&ms), 1.f);
	EXPECT_EQ(ms, 28u);

	I_InitTimer();
	EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u);
	EXPECT_NE(I_GetTime, nullptr);
	EXPECT_NE(I_WaitForTic, nullptr);
	EXPECT_NE(I_FreezeTime, nullptr);
}

TEST_F(TicClock, FirstUseChoosesTheSignalVariantForGood)
{
	int (*select)(bool) = I_GetTime;
	EXPECT_FALSE(I_TimerIsSignaled());
	I_GetTime(false);
	EXPECT_TRUE(I_TimerIsSignaled());
	EXPECT_NE(I_GetTime, select);
	int (*chosen)(bool) = I_GetTime;
	int (*wait)(int) = I_WaitForTic;
	void (*freeze)(bool) = I_FreezeTime;
	I_WaitForTic(I_GetTime(false));
	I_FreezeTime(false);
	EXPECT_EQ(I_GetTime, chosen);
	EXPECT_EQ(I_WaitForTic, wait);
	EXPECT_EQ(I_FreezeTime, freeze);
}

TEST_F(TicClock, WaitForTicReturnsALaterTic)
{
	int now = I_GetTime(false);
	for (int i = 0; i < 5; i++)
	{
		int next = I_WaitForTic(now);
		EXPECT_GT(next, now);
		now = next;
	}
}

// A lower bound only: 35 tics cannot pass in much less than a second.
TEST_F(TicClock, CountsAtMostThirtyFiveTicsPerSecond)
{
	int start = I_WaitForTic(I_GetTime(false));
	uint64_t began = MonotonicUS();
	int tic = start;
	while (tic < start + 35)
		tic = I_WaitForTic(tic);
	EXPECT_GE(MonotonicUS() - began, 900000u);
}

TEST_F(TicClock, FrozenTimeCountsNoTicsAndMakesNoneUp)
{
	int before = I_WaitForTic(I_GetTime(false));
	I_FreezeTime(true);
	I_WaitVBL(14); // 200 ms, seven tics
	EXPECT_EQ(I_GetTime(false), before);
	I_FreezeTime(false);
	I_WaitVBL(1);
	EXPECT_LE(I_GetTime(false), before + 1);
}

TEST_F(TicClock, PostsPiledUpWhileBusyWakeTheWaitOnce)
{
	int now = I_WaitForTic(I_GetTime(false));
	I_WaitVBL(12); // busy for about six tics, their posts pile up
	now = I_GetTime(false);
	int wakeups = I_TicWakeups();
	EXPECT_GT(I_WaitForTic(now), now);
	EXPECT_LE(I_TicWakeups() - wakeups, 2) << "one wake-up for the pile, one for the next tic";
}

TEST_F(TicClock, SaveMSRecordsTheTicStart)
{
	I_WaitForTic(I_GetTime(false));
	I_GetTime(true);
	uint32_t ms;
	float frac = I_GetTimeFrac(&ms);
	EXPECT_GE(frac, 0.f);
	EXPECT_LE(frac, 1.f);
	uint32_t now = I_FPSTime();
	EXPECT_LE(ms, now + 28);
	EXPECT_GE(ms + 100, now + 28);
}

// The tic signal arrives every 28.6 ms; each sleep must still last in full.
TEST_F(TicClock, WaitVBLSleepsTheWholeTimeDespiteTheTicSignal)
{
	struct Case
	{
		int count;
		uint64_t microseconds;
	};
	for (Case c : {Case{1, 14285}, Case{2, 28570}, Case{7, 99995}})
	{
		uint64_t began = MonotonicUS();
		I_WaitVBL(c.count);
		EXPECT_GE(MonotonicUS() - began, c.microseconds) << c.count;
	}
}

TEST_F(TicClock, MillisecondClocks)
{
	// Read between two reads of the raw clock, which may tick over between
	// any two of them.
	uint32_t before = I_FPSTime();
	uint32_t game = I_MSTime();
	uint32_t after = I_FPSTime();
	EXPECT_LE(before, game) << "no thaw has moved the base";
	EXPECT_LE(game, after) << "no thaw has moved the base";
	uint32_t sdl = SDL_GetTicks();
	EXPECT_LE(sdl, I_FPSTime());
	EXPECT_GE(sdl + 50, I_FPSTime());
}

TEST_F(TicClock, ShutdownQuitsSDLsTimer)
{
	I_ShutdownTimer();
	EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER), 0u);
}

} // namespace
