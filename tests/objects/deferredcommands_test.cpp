// "wait" and the commands stored during start-up, as thinkers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "gameflow/g_players.h"
#include "objects/deferredcommands.h"
#include "objects_testing.h"
#include "player/d_player.h"

namespace
{

// One call of test_deferred as the command saw it: its joined arguments, the pawn and key it was
// given, and whether UnsafeExecutionContext was set while it ran.
struct FRecordedCall
{
	std::string args;
	APlayerPawn *who;
	int key;
	bool unsafe;
};
// Shared by every test here; SetUp clears it so each test sees only its own calls.
std::vector<FRecordedCall> Calls;

CCMD(test_deferred)
{
	// Arguments after the command name are joined with single spaces, e.g. "test_deferred map01
	// now" records "map01 now".
	std::string args;
	for (int i = 1; i < argv.argc(); i++)
		args += std::string(i > 1 ? " " : "") + argv[i];
	Calls.push_back({args, who, key, UnsafeExecutionContext});
}

class DeferredCommandTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		Calls.clear();
		// SetUp sets FullConsole so that commands are handled as they are outside start-up; the
		// start-up test switches to Startup only around its AddCommandString.
		gamestate = FullConsole;
	}
	void TearDown() override
	{
		gamestate = Startup;
		// The start-up test points the console player at its own pawn, so the pointer is cleared
		// here.
		players[consoleplayer].mo = nullptr;
		ObjectTest::TearDown();
	}

	// One thinker pass, returning what it printed.
	static std::string Tic()
	{
		testing::internal::CaptureStdout();
		DThinker::RunThinkers();
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(DeferredCommandTest, WaitRunsTheRestDuringTheFourthTic)
{
	AddCommandString("wait 3;echo x");
	std::vector<DThinker *> fresh = ListOf(DThinker::FreshThinkers[STAT_DEFAULT]);
	ASSERT_EQ(fresh.size(), 1u);
	auto *waiting = dyn_cast<DWaitingCommand>(fresh[0]);
	ASSERT_NE(waiting, nullptr);
	// The count is one more than the argument: after three passes it is 1, and the fourth pass
	// runs the text.
	EXPECT_EQ(waiting->WaitTics, 4);
	// The text after the wait keeps its leading semicolon.
	EXPECT_STREQ(waiting->WaitText, ";echo x");
	EXPECT_FALSE(waiting->WaitUnsafe);

	for (int tic = 1; tic <= 3; tic++)
	{
		EXPECT_EQ(Tic(), "") << tic;
		EXPECT_EQ(waiting->WaitTics, 4 - tic);
	}
	EXPECT_EQ(Tic(), "x\n");
	EXPECT_TRUE(waiting->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(DThinker::Thinkers[STAT_DEFAULT].IsEmpty());
	EXPECT_EQ(Tic(), "");
}

TEST_F(DeferredCommandTest, DeferredTextRunsUnsafeAndPutsTheContextBack)
{
	// The flag is set only while the text is parsed, so at run time WaitUnsafe is the only source
	// of the unsafe state.
	UnsafeExecutionContext = true;
	AddCommandString("wait;test_deferred a");
	UnsafeExecutionContext = false;
	auto *waiting = dyn_cast<DWaitingCommand>(DThinker::FirstThinker(STAT_DEFAULT));
	ASSERT_NE(waiting, nullptr);
	EXPECT_TRUE(waiting->WaitUnsafe);

	Tic();
	Tic();
	ASSERT_EQ(Calls.size(), 1u);
	EXPECT_EQ(Calls[0].args, "a");
	EXPECT_TRUE(Calls[0].unsafe);
	EXPECT_EQ(Calls[0].key, 0);
	EXPECT_FALSE(UnsafeExecutionContext);
}

TEST_F(DeferredCommandTest, StartUpCommandRunsAtTheFirstTicAsTheConsolePlayer)
{
	auto *pawn = new APlayerPawn;
	// Moving the pawn to STAT_STATIC keeps it out of the default list that FirstThinker reads
	// below.
	pawn->ChangeStatNum(STAT_STATIC);
	players[consoleplayer].mo = pawn;
	gamestate = Startup;
	AddCommandString("test_deferred map01 now");
	gamestate = FullConsole;
	// In Startup the command is stored, not run.
	EXPECT_TRUE(Calls.empty());

	auto *stored = dyn_cast<DStoredCommand>(DThinker::FirstThinker(STAT_DEFAULT));
	ASSERT_NE(stored, nullptr);
	EXPECT_EQ(stored->StoredCmd, FConsoleCommand::FindByName("test_deferred"));
	EXPECT_STREQ(stored->StoredText, "test_deferred map01 now");

	Tic();
	ASSERT_EQ(Calls.size(), 1u);
	EXPECT_EQ(Calls[0].args, "map01 now");
	EXPECT_EQ(Calls[0].who, pawn);
	EXPECT_EQ(Calls[0].key, 0);
	EXPECT_TRUE(stored->ObjFlags & ObjDestroyed);
	// The stored command ran once and was destroyed, so a second pass calls nothing.
	Tic();
	EXPECT_EQ(Calls.size(), 1u);
}

TEST_F(DeferredCommandTest, RegistrationConstructors)
{
	// As made from a savegame before its keys are read.
	auto *waiting = static_cast<DWaitingCommand *>(RUNTIME_CLASS(DWaitingCommand)->CreateNew());
	EXPECT_STREQ(waiting->WaitText, "");
	EXPECT_EQ(waiting->WaitTics, 1);
	EXPECT_FALSE(waiting->WaitUnsafe);
	// Made through the descriptor, the waiting command still puts itself in the fresh list.
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[STAT_DEFAULT]), std::vector<DThinker *>{waiting});

	// A stored command never survives a save.
	DObject *stored = RUNTIME_CLASS(DStoredCommand)->CreateNew();
	EXPECT_TRUE(stored->ObjFlags & ObjDestroyed);
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[STAT_DEFAULT]), std::vector<DThinker *>{waiting});

	// Nothing to run: it runs nothing and goes.
	Tic();
	EXPECT_TRUE(waiting->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(Calls.empty());
}

} // namespace
