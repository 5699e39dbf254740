// The start-up screen: the terminal display of the network synchronisation,
// its key handling, the terminal modes it changes and gives back, and the
// quit exit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/i_system.h"
#include "platform/st_start.h"
#include "support/pty_runner.h"
#include "support/read_stream.h"

namespace
{

const char Hint[] = "Press 'Q' to abort network game synchronization.";
const char Aborted[] = "\nNetwork game synchronization aborted.";

struct ChildResult
{
	std::string out;
	std::string err;
	int exitcode = -1;
};

// Runs body in a child whose standard input is the given descriptor (closed
// in the parent afterwards) and whose output goes to temporary files. The
// child is killed by an alarm when it hangs.
ChildResult RunWithInput(const std::function<int()> &body, int input)
{
	FILE *out = tmpfile();
	FILE *err = tmpfile();
	fflush(stdout);
	fflush(stderr);
	pid_t child = fork();
	if (child == 0)
	{
		alarm(10);
		dup2(input, STDIN_FILENO);
		dup2(fileno(out), STDOUT_FILENO);
		dup2(fileno(err), STDERR_FILENO);
		int code = body();
		fflush(stdout);
		fflush(stderr);
		_exit(code);
	}
	close(input);
	int status = 0;
	waitpid(child, &status, 0);
	ChildResult result;
	result.out = ReadAll(out);
	result.err = ReadAll(err);
	result.exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	fclose(out);
	fclose(err);
	return result;
}

// Counts the callbacks and ends the wait at the given call.
struct Waiter
{
	int Calls = 0;
	int DoneAt;
	static bool Tick(void *self)
	{
		Waiter *w = static_cast<Waiter *>(self);
		return ++w->Calls >= w->DoneAt;
	}
};

// The loop's result as an exit code: 1 synchronised, 0 aborted.
int WaitFor(int doneAt)
{
	FTTYStartupScreen screen(0);
	Waiter waiter{0, doneAt};
	return screen.NetLoop(Waiter::Tick, &waiter) ? 1 : 0;
}

} // namespace

TEST(StartupScreen, NetInitChangesTheTerminalOnceAndNetDoneRestoresIt)
{
	PtyResult run = RunInPty(
	    [] {
		    termios before, first, second, after;
		    tcgetattr(STDIN_FILENO, &before);
		    FTTYStartupScreen screen(10);
		    screen.NetInit("Waiting", 1);
		    tcgetattr(STDIN_FILENO, &first);
		    // A change made by someone else between the calls must survive
		    // the second one.
		    termios other = first;
		    other.c_lflag |= ECHOE;
		    tcsetattr(STDIN_FILENO, TCSANOW, &other);
		    screen.NetInit("Joining", 3);
		    tcgetattr(STDIN_FILENO, &second);
		    screen.NetDone();
		    tcgetattr(STDIN_FILENO, &after);
		    screen.NetDone();
		    int bad = 0;
		    if ((before.c_lflag & (ICANON | ECHO)) == 0 || (before.c_lflag & ISIG) == 0)
			    bad |= 1;
		    if ((first.c_lflag & (ICANON | ECHO)) != 0 || first.c_lflag != (before.c_lflag & ~(ICANON | ECHO)))
			    bad |= 2;
		    if (second.c_lflag != other.c_lflag)
			    bad |= 4;
		    if (after.c_lflag != before.c_lflag)
			    bad |= 8;
		    return bad;
	    },
	    "", false);
	EXPECT_EQ(run.exitcode, 0);
	EXPECT_EQ(run.output, std::string(Hint) + "\nWaiting.\nJoining: \rJoining: .   [ 1/ 3]\n");
}

TEST(StartupScreen, NetProgressDrawsBySizeOfTheGame)
{
	struct Case
	{
		int total;
		std::function<void(FTTYStartupScreen &)> steps;
		std::string expected;  // after NetInit's own output
	};
	const Case cases[] = {
	    {0, [](FTTYStartupScreen &s) { s.NetProgress(0); s.NetProgress(-1); s.NetProgress(7); },
	        "\nm: \rm: /\rm: -\rm: -\rm: \\"},
	    {1, [](FTTYStartupScreen &s) { s.NetProgress(0); s.NetProgress(5); }, "\nm."},
	    {4, [](FTTYStartupScreen &s) { s.NetProgress(3); }, "\nm: \rm: .    [ 1/ 4]\rm: ...  [ 3/ 4]"},
	    {4, [](FTTYStartupScreen &s) { s.NetProgress(0); s.NetProgress(-2); },
	        "\nm: \rm: .    [ 1/ 4]\rm: ..   [ 2/ 4]\rm: ..   [ 2/ 4]"},
	};
	for (const Case &c : cases)
	{
		PtyResult run = RunInPty(
		    [&] {
			    FTTYStartupScreen screen(0);
			    screen.NetInit("m", c.total);
			    c.steps(screen);
			    fflush(stderr);
			    screen.NetDone();
			    return 0;
		    },
		    "", false);
		EXPECT_EQ(run.output, Hint + c.expected + "\n") << "total " << c.total;
	}
}

TEST(StartupScreen, NetMessagePadsToFortyColumns)
{
	PtyResult run = RunInPty(
	    [] {
		    FTTYStartupScreen screen(0);
		    screen.NetMessage("Player %d joined", 3);
		    return 0;
	    },
	    "", false);
	EXPECT_EQ(run.output, "\rPlayer 3 joined                         \n");
}

TEST(StartupScreen, NetLoopAbortsOnQAndIgnoresOtherKeys)
{
	struct Case
	{
		std::string typed;
		int expected;  // 1 synchronised, 0 aborted
		std::string tail;
	};
	const Case cases[] = {
	    {"q", 0, Aborted},
	    {"Q", 0, Aborted},
	    {"xyz", 1, "\n"},
	    {"x1Q", 0, Aborted},
	};
	for (const Case &c : cases)
	{
		PtyResult run = RunInPty(
		    [] {
			    FTTYStartupScreen screen(0);
			    screen.NetInit("m", 2);
			    Waiter waiter{0, 2};
			    bool done = screen.NetLoop(Waiter::Tick, &waiter);
			    screen.NetDone();
			    return done ? 1 : 0;
		    },
		    c.typed, false);
		EXPECT_EQ(run.exitcode, c.expected) << c.typed;
		std::string expected = std::string(Hint) + "\nm: \rm: .  [ 1/ 2]" + c.tail + "\n";
		EXPECT_EQ(run.output, expected) << c.typed;
	}
}

TEST(StartupScreen, NetLoopWithoutATerminalStillCallsTheCallback)
{
	// Input at its end is readable at once on every pass: the callback must
	// still be reached twice a second.
	int devnull = open("/dev/null", O_RDONLY);
	ASSERT_GE(devnull, 0);
	ChildResult fromNull = RunWithInput([] { return WaitFor(3); }, devnull);
	EXPECT_EQ(fromNull.exitcode, 1);
	EXPECT_EQ(fromNull.err, "\n");

	int closedPipe[2];
	ASSERT_EQ(pipe(closedPipe), 0);
	close(closedPipe[1]);
	ChildResult fromClosedPipe = RunWithInput([] { return WaitFor(2); }, closedPipe[0]);
	EXPECT_EQ(fromClosedPipe.exitcode, 1);

	// Keys still count while input is readable.
	int keys[2];
	ASSERT_EQ(pipe(keys), 0);
	ASSERT_EQ(write(keys[1], "abq", 3), 3);
	close(keys[1]);
	ChildResult aborted = RunWithInput([] { return WaitFor(1000); }, keys[0]);
	EXPECT_EQ(aborted.exitcode, 0);
	EXPECT_EQ(aborted.err, Aborted);
}

TEST(StartupScreen, WithoutATerminalTheModesAreLeftAloneAndTheNewlineStillComes)
{
	int devnull = open("/dev/null", O_RDONLY);
	ASSERT_GE(devnull, 0);
	ChildResult run = RunWithInput(
	    [] {
		    {
			    FTTYStartupScreen screen(0);
			    screen.NetInit("Waiting", 1);
		    }
		    printf("after\n");
		    return 0;
	    },
	    devnull);
	EXPECT_EQ(run.exitcode, 0);
	EXPECT_EQ(run.err, std::string(Hint) + "\nWaiting.");
	EXPECT_EQ(run.out, "\nafter\n") << "the destructor gives one newline";
}

TEST(StartupScreen, BaseScreenShowsNothingAndNeverSynchronises)
{
	PtyResult run = RunInPty(
	    [] {
		    FStartupScreen screen(0);
		    screen.Progress();
		    screen.LoadingStatus("Loading", 63);
		    screen.AppendStatusLine("line");
		    screen.NetInit("m", 2);
		    screen.NetProgress(1);
		    screen.NetMessage("x");
		    screen.NetDone();
		    Waiter waiter{0, 1};
		    bool result = screen.NetLoop(Waiter::Tick, &waiter);
		    return (result ? 1 : 0) + (waiter.Calls != 0 ? 2 : 0);
	    },
	    "", false);
	EXPECT_EQ(run.exitcode, 0);
	EXPECT_EQ(run.output, "");
}

TEST(StartupScreen, CreateInstanceRegistersTheExitFunctionThatRestoresTheTerminal)
{
	// The process ends during the synchronisation: the exit functions delete
	// the screen, which gives the terminal back.
	PtyResult run = RunInPty(
	    [] {
		    atexit(call_terms);
		    StartScreen = FStartupScreen::CreateInstance(5);
		    StartScreen->NetInit("m", 1);
		    exit(7);
		    return 0;
	    },
	    "", false);
	EXPECT_EQ(run.exitcode, 7);
	EXPECT_EQ(run.output, std::string(Hint) + "\nm.\n");
}

TEST(StartupScreen, EnyelkRunsTheExitFunctionsAndEndsWithZero)
{
	PtyResult run = RunInPty(
	    [] {
		    atexit(call_terms);
		    addterm([] { printf("exit function\n"); }, "Test");
		    ST_Enyelk();
		    return 1;
	    },
	    "", false);
	EXPECT_EQ(run.exitcode, 0);
	EXPECT_EQ(run.output, "exit function\n");
}
