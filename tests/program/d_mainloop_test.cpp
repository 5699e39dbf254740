// The main loop: tics per pass, input and frames, and the recovery from
// errors thrown inside a pass.
//
// The menu ticker, the input frame and the frame display are replaced by
// this program's own (the engine library's calls bind to a program's
// definitions first), so that a test can see each tic and each frame and end
// the loop or throw from inside it.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "platform/i_timer.h"
#include "program/d_main.h"
#include "scripting/vm/vm.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

int Tics;
int Frames;
int InputFrames;
// Runs in every menu tic with the number of that tic, from 1.
std::function<void(int)> OnTic;
// Ends the loop after this many frames; 0 for never.
int StopAfterFrames;

int FakeClock;
int ClockStep;

// The clock moves ClockStep tics during each frame.
int FakeGetTime(bool)
{
	return FakeClock;
}

int FakeWaitForTic(int prevtic)
{
	if (FakeClock <= prevtic)
		FakeClock = prevtic + 1;
	return FakeClock;
}

} // namespace

void M_Ticker()
{
	++Tics;
	if (OnTic)
		OnTic(Tics);
}

void I_StartFrame()
{
	++InputFrames;
}

void D_Display()
{
	++Frames;
	FakeClock += ClockStep;
	if (StopAfterFrames != 0 && Frames >= StopAfterFrames)
		wantToRestart = true;
}

namespace
{

class MainLoopTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Tics = Frames = InputFrames = 0;
		OnTic = nullptr;
		StopAfterFrames = 0;
		SavedGetTime = I_GetTime;
		SavedWaitForTic = I_WaitForTic;
		I_GetTime = FakeGetTime;
		I_WaitForTic = FakeWaitForTic;
		FakeClock = 1000;
		ClockStep = 0;
		gametic = maketic = 0;
		gamestate = FullConsole;
		gameaction = EGameAction::Nothing;
		singletics = false;
		wantToRestart = false;
		Net_ClearBuffers();
	}
	void TearDown() override
	{
		I_GetTime = SavedGetTime;
		I_WaitForTic = SavedWaitForTic;
		OnTic = nullptr;
		singletics = false;
		gamestate = Startup;
		gameaction = EGameAction::Nothing;
	}

	int (*SavedGetTime)(bool) = nullptr;
	int (*SavedWaitForTic)(int) = nullptr;
};

TEST_F(MainLoopTest, SingleTicsRunOneTicPerPassWhateverTheClock)
{
	singletics = true;
	ClockStep = 10;
	StopAfterFrames = 4;
	D_YelkLoop();
	EXPECT_EQ(Frames, 4);
	EXPECT_EQ(Tics, 4);
	EXPECT_EQ(gametic, 4);
	EXPECT_EQ(maketic, 4);
	EXPECT_FALSE(wantToRestart);
	// A new input frame starts only in a pass after a tic ran.
	EXPECT_EQ(InputFrames, 3);
}

TEST_F(MainLoopTest, EachPassRunsTheTicsTheClockMadeDue)
{
	// The first pass runs the tic that is due at once; the later ones the
	// three that passed during each frame.
	ClockStep = 3;
	StopAfterFrames = 3;
	D_YelkLoop();
	EXPECT_EQ(Frames, 3);
	EXPECT_EQ(Tics, 1 + 3 + 3);
	EXPECT_EQ(gametic, 7);
	EXPECT_EQ(maketic, gametic);
}

TEST_F(MainLoopTest, AStoppedClockIsWaitedFor)
{
	StopAfterFrames = 2;
	D_YelkLoop();
	EXPECT_EQ(Frames, 2);
	EXPECT_EQ(gametic, 2);
}

TEST_F(MainLoopTest, LoopEntryForgetsThePagesAndTheLastView)
{
	r_NoInterpolate = false;
	Page = reinterpret_cast<FTexture *>(16);
	Advisory = reinterpret_cast<FTexture *>(32);
	StopAfterFrames = 1;
	D_YelkLoop();
	EXPECT_TRUE(r_NoInterpolate);
	EXPECT_EQ(Page, nullptr);
	EXPECT_EQ(Advisory, nullptr);
}

TEST_F(MainLoopTest, ARecoverableErrorIsPrintedCleanedUpAndTheLoopGoesOn)
{
	struct Case
	{
		const char *name;
		std::function<void()> raise;
		const char *printed;
	};
	const Case cases[] = {
		{"recoverable", [] { throw CRecoverableError("Broken tic"); }, "\nBroken tic\n"},
		{"recoverable without message", [] { throw CRecoverableError(""); }, ""},
		{"explosion", [] { throw CExplosionError("Ran out of room"); }, "\nRan out of room\n"},
		{"script abort", [] { ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr); },
		    "VM execution aborted: division by zero."},
	};
	for (const Case &c : cases)
	{
		SetUp();
		singletics = true;
		menuactive = 1;
		playeringame[3] = true;
		OnTic = [&c](int tic) {
			if (tic == 1)
				c.raise();
			if (tic == 2)
				wantToRestart = true;
		};
		testing::internal::CaptureStdout();
		D_YelkLoop();
		std::string out = testing::internal::GetCapturedStdout();
		if (c.printed[0] != '\0')
			EXPECT_NE(out.find(c.printed), std::string::npos) << c.name << ": " << out;
		else
			EXPECT_EQ(out.find("\n\n"), std::string::npos) << c.name << ": " << out;
		EXPECT_EQ(Tics, 2) << c.name;
		EXPECT_FALSE(singletics) << c.name;
		EXPECT_EQ(menuactive, 0) << c.name;
		EXPECT_TRUE(playeringame[0]) << c.name;
		EXPECT_FALSE(playeringame[3]) << c.name;
	}
}

TEST_F(MainLoopTest, AScriptAbortPrintsItsStackTrace)
{
	singletics = true;
	OnTic = [](int tic) {
		if (tic == 2)
		{
			wantToRestart = true;
			return;
		}
		try
		{
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		}
		catch (CVMAbortException &)
		{
			CVMAbortException::stacktrace = "Called from Somewhere\n";
			throw;
		}
	};
	testing::internal::CaptureStdout();
	D_YelkLoop();
	std::string out = testing::internal::GetCapturedStdout();
	size_t message = out.find("tried to read from address zero.");
	size_t trace = out.find("Called from Somewhere\n");
	ASSERT_NE(message, std::string::npos) << out;
	ASSERT_NE(trace, std::string::npos) << out;
	EXPECT_LT(message, trace);
}

TEST_F(MainLoopTest, OtherExceptionsLeaveTheLoop)
{
	singletics = true;
	OnTic = [](int) { throw std::runtime_error("not the engine's"); };
	EXPECT_THROW(D_YelkLoop(), std::runtime_error);
}

TEST_F(MainLoopTest, ErrorCleanupLeavesPlayerZeroAloneAtTheFullConsole)
{
	savegamerestore = true;
	insave = true;
	singletics = true;
	demoplayback = true;
	menuactive = 1;
	gamestate = DemoScreen;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		playeringame[i] = true;
		players[i].playerstate = EPlayerState::Reborn;
	}
	maketic = gametic + 5;

	D_ErrorCleanup();

	EXPECT_FALSE(savegamerestore);
	EXPECT_FALSE(insave);
	EXPECT_FALSE(singletics);
	EXPECT_FALSE(demoplayback);
	EXPECT_EQ(menuactive, 0);
	EXPECT_EQ(gameaction, EGameAction::FullConsole);
	EXPECT_EQ(maketic, gametic);
	EXPECT_TRUE(playeringame[0]);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
	for (int i = 1; i < MAXPLAYERS; i++)
		EXPECT_FALSE(playeringame[i]) << i;
}

TEST_F(MainLoopTest, TheCleanedUpGameGoesToTheFullConsoleAtTheNextTic)
{
	singletics = true;
	gamestate = DemoScreen;
	OnTic = [](int tic) {
		if (tic == 1)
			I_Error("Stop here");
		if (tic == 2)
			wantToRestart = true;
	};
	testing::internal::CaptureStdout();
	D_YelkLoop();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(gamestate, FullConsole);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

} // namespace
