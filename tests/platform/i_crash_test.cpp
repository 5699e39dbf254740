// The crash reporter: installing its handlers, and the report a crashed
// program writes through a second copy of itself.

#include "platform/i_crash.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace
{

void ExpectCrashHandler(int signum)
{
	struct sigaction action;
	ASSERT_EQ(sigaction(signum, nullptr, &action), 0);
	EXPECT_NE(action.sa_flags & SA_SIGINFO, 0) << signum;
	EXPECT_NE(action.sa_flags & SA_ONSTACK, 0) << signum;
	EXPECT_NE(action.sa_flags & SA_RESETHAND, 0) << signum;
	EXPECT_NE(action.sa_flags & SA_NODEFER, 0) << signum;
	sigset_t empty;
	sigemptyset(&empty);
	for (int s = 1; s < 32; s++)
		EXPECT_FALSE(sigismember(&action.sa_mask, s)) << signum << " blocks " << s;
	EXPECT_NE(reinterpret_cast<void *>(action.sa_sigaction), reinterpret_cast<void *>(SIG_DFL));
}

char Argv0[] = "/nonexistent/program";
char *Argv[] = {Argv0, nullptr};

// The handlers stay installed for the process once a case installs them: a
// later fault of the test program (a death test's, for one) would start a
// second copy of the test program as the crash reporter, which runs every
// case again. Each case puts back the dispositions and the signal stack it
// found.
class CrashHandlers : public testing::Test
{
protected:
	void SetUp() override
	{
		for (size_t i = 0; i < std::size(Taken); i++)
			ASSERT_EQ(sigaction(Taken[i], nullptr, &Saved[i]), 0);
		ASSERT_EQ(sigaltstack(nullptr, &SavedStack), 0);
	}
	void TearDown() override
	{
		for (size_t i = 0; i < std::size(Taken); i++)
			sigaction(Taken[i], &Saved[i], nullptr);
		if (SavedStack.ss_flags & SS_DISABLE)
		{
			stack_t off = {};
			off.ss_flags = SS_DISABLE;
			sigaltstack(&off, nullptr);
		}
		else
		{
			sigaltstack(&SavedStack, nullptr);
		}
	}

	static constexpr int Taken[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS, SIGINT};
	struct sigaction Saved[std::size(Taken)] = {};
	stack_t SavedStack = {};
};

TEST_F(CrashHandlers, TheFourFaultSignalsAreTaken)
{
	int signals[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS};
	EXPECT_EQ(cc_install_handlers(1, Argv, 4, signals, "crash.log", nullptr), 0);
	EXPECT_EQ(signals[0], SIGSEGV);
	EXPECT_EQ(signals[3], SIGBUS);
	for (int s : {SIGSEGV, SIGILL, SIGFPE, SIGBUS})
		ExpectCrashHandler(s);
	stack_t stack;
	ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
	EXPECT_GE(stack.ss_size, 8192u);
	EXPECT_GE(long(stack.ss_size), sysconf(_SC_MINSIGSTKSZ));
}

TEST_F(CrashHandlers, OtherSignalsAreRefusedAndTheRestInstalled)
{
	// A run in the background starts with SIGINT ignored; the refused signal
	// must keep whatever it had, so start it from the default and put the
	// inherited disposition back afterwards.
	struct sigaction inherited;
	struct sigaction fallback = {};
	fallback.sa_handler = SIG_DFL;
	ASSERT_EQ(sigaction(SIGINT, &fallback, &inherited), 0);
	int signals[] = {SIGSEGV, SIGINT, SIGFPE};
	EXPECT_EQ(cc_install_handlers(1, Argv, 3, signals, "crash.log", nullptr), -1);
	EXPECT_EQ(signals[0], SIGSEGV);
	EXPECT_EQ(signals[1], 0);
	EXPECT_EQ(signals[2], SIGFPE);
	ExpectCrashHandler(SIGSEGV);
	ExpectCrashHandler(SIGFPE);
	struct sigaction action;
	ASSERT_EQ(sigaction(SIGINT, &inherited, &action), 0);
	EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(CrashReport, AChildWithoutARecordFails)
{
	auto [status, output] = RunCommand("'" + ProgramSandbox::ProgramPath() + "' --cc-handle-crash < /dev/null");
	EXPECT_EQ(status, 1);
	EXPECT_EQ(output, "!!! Failed to retrieve info from crashed process\n");
}

// A set-user-id run must not hand its memory to a debugger: it only dies.
TEST(CrashReport, ASetUserRunDiesSilently)
{
	// Only the superuser can give a process an effective user other than
	// its real one; the tests run as the superuser, as the install script
	// does, and a run without it cannot check this and says so.
	ASSERT_EQ(geteuid(), 0u) << "lowering the effective user needs the superuser: run the tests as root";
	TempDir work;
	int err[2];
	ASSERT_EQ(pipe(err), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		dup2(err[1], STDERR_FILENO);
		close(err[0]);
		if (chdir(work.Path().c_str()) != 0 || seteuid(65534) != 0)
			_exit(3);
		int signals[] = {SIGSEGV};
		cc_install_handlers(1, Argv, 1, signals, "thyrrel-crash.log", nullptr);
		raise(SIGSEGV);
		_exit(4);
	}
	close(err[1]);
	std::string output;
	char buffer[256];
	ssize_t n;
	while ((n = read(err[0], buffer, sizeof(buffer))) > 0)
		output.append(buffer, size_t(n));
	close(err[0]);
	int status;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
	EXPECT_EQ(WTERMSIG(status), SIGSEGV);
	EXPECT_EQ(output, "");
	EXPECT_FALSE(work.Exists("thyrrel-crash.log"));
}

class CrashRun : public testing::Test
{
protected:
	void SetUp() override
	{
		// A stand-in dialog that records how it was called; the real one
		// would wait for a click.
		for (const char *dialog : {"xmessage", "kdialog", "gxmessage"})
		{
			bin.Write(dialog, std::string("#!/bin/sh\necho \"") + dialog + " $*\" > '" + bin.File("dialog") + "'\n");
			chmod(bin.File(dialog).c_str(), 0755);
		}
	}
	// For cases that read none of the debugger's output: attaching the real
	// one to the sanitizer build takes seconds a run. The stand-in records
	// how it was called.
	void UseStandInDebugger()
	{
		bin.Write("gdb", "#!/bin/sh\necho \"gdb $*\" >> '" + bin.File("debugger") + "'\n");
		chmod(bin.File("gdb").c_str(), 0755);
	}
	ProgramResult Crash(const std::string &argv0 = "", std::map<std::string, std::string> env = {},
	    const char *hook = "divide-by-zero")
	{
		env["PATH"] = bin.Path() + ":" + getenv("PATH");
		env["THYRREL_TEST_HOOK"] = hook;
		env["ASAN_OPTIONS"] = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
		env["UBSAN_OPTIONS"] = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
		return sandbox.Run({}, env, argv0);
	}
	std::string Log() { return TempRead(sandbox.WorkDir() + "/thyrrel-crash.log"); }
	static std::string TempRead(const std::string &path)
	{
		auto [status, text] = RunCommand("cat '" + path + "'");
		return status == 0 ? text : "";
	}

	ProgramSandbox sandbox;
	TempDir bin;
};

TEST_F(CrashRun, DivisionByZeroIsReportedWithABacktrace)
{
	ProgramResult result = Crash();
	EXPECT_NE(result.termsignal, 0) << "the crashed process must be gone";

	size_t at = result.err.find("\n\n*** Fatal Error ***\nInteger divide by zero (signal 8)\nAddress: 0x");
	ASSERT_NE(at, std::string::npos) << result.err;
	EXPECT_NE(result.err.find("\n\nGenerating thyrrel-crash.log and killing process ", at), std::string::npos)
	    << result.err;

	std::string log = Log();
	std::vector<std::string> order = {"*** Fatal Error ***\nInteger divide by zero (signal 8)\nAddress: 0x", "\n\nSystem: Linux",
	    "\n\nThyrrel version ", "Compiler version: ", "\nCommand line:", "\n\nNot in a level.",
	    "Executing: gdb --quiet --batch --command=gdb-respfile-", "* Loaded Libraries", "* Threads", "* FPU Status",
	    "* Registers", "* Backtrace", "<signal handler called>", "DivideByZero"};
	size_t pos = 0;
	for (const std::string &piece : order)
	{
		size_t found = log.find(piece, pos);
		EXPECT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
		if (found != std::string::npos)
			pos = found + piece.size();
	}
	EXPECT_EQ(log.rfind("*** Fatal Error ***\n", 0), 0u);

	DIR *dir = opendir(sandbox.WorkDir().c_str());
	ASSERT_NE(dir, nullptr);
	while (dirent *entry = readdir(dir))
		EXPECT_NE(std::string(entry->d_name).rfind("gdb-respfile-", 0), 0u) << "the command file stays";
	closedir(dir);

	EXPECT_EQ(bin.Read("dialog"), "xmessage -buttons Okay:0 -center -file thyrrel-crash.log\n");
}

TEST_F(CrashRun, TheDesktopChoosesTheDialog)
{
	UseStandInDebugger();
	Crash("", {{"KDE_FULL_SESSION", "true"}});
	EXPECT_EQ(bin.Read("dialog"), "kdialog --title Very Fatal Error --textbox thyrrel-crash.log 800 600\n");
	Crash("", {{"GNOME_DESKTOP_SESSION_ID", "x"}});
	EXPECT_EQ(bin.Read("dialog"),
	    "gxmessage -buttons Okay:0 -geometry 800x600 -title Very Fatal Error -center -file thyrrel-crash.log\n");
	const std::string calls = bin.Read("debugger");
	const std::string call = "gdb --quiet --batch --command=gdb-respfile-";
	const size_t first = calls.find(call);
	ASSERT_NE(first, std::string::npos) << calls;
	EXPECT_NE(calls.find(call, first + call.size()), std::string::npos) << calls;
}

TEST_F(CrashRun, AProgramStartedThroughTheSearchPathStillReports)
{
	UseStandInDebugger();
	ProgramResult result = Crash("thyrrel");
	EXPECT_EQ(result.err.find("!!! Failed to exec debug process"), std::string::npos) << result.err;
	EXPECT_EQ(Log().rfind("*** Fatal Error ***\nInteger divide by zero (signal 8)\n", 0), 0u) << result.err;
}

TEST_F(CrashRun, OtherFaultsAreNamedByTheirCode)
{
	struct Case
	{
		const char *hook;
		const char *line;
	};
	for (Case c : {Case{"write-unmapped", "Address not mapped to object (signal 11)\n"},
	         Case{"illegal-instruction", "Illegal operand (signal 4)\n"},
	         Case{"bus-error", "Non-existent physical address (signal 7)\n"}})
	{
		UseStandInDebugger();
		ProgramResult result = Crash("", {}, c.hook);
		EXPECT_NE(result.err.find(std::string("\n\n*** Fatal Error ***\n") + c.line + "Address: 0x"), std::string::npos)
		    << c.hook << "\n" << result.err;
		EXPECT_EQ(Log().rfind(std::string("*** Fatal Error ***\n") + c.line, 0), 0u) << c.hook;
	}
}

// A crash after start-up has loaded the game's files names each of them in
// load order.
TEST_F(CrashRun, TheReportListsTheLoadedFiles)
{
	const std::string basegame = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
	const std::string extra = sandbox.WorkDir() + "/extra.wad";
	WriteBytes(extra, WadBuilder().Lump("EXTRA", TextBytes("x")).Build());
	std::map<std::string, std::string> env;
	env["PATH"] = bin.Path() + ":" + getenv("PATH");
	env["ASAN_OPTIONS"] = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
	env["UBSAN_OPTIONS"] = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
	ProgramResult result = sandbox.Run({"-iwad", basegame, "-file", extra, "+test_dividebyzero", "-norun"}, env);
	EXPECT_NE(result.termsignal, 0) << result.out << result.err;

	const std::string log = Log();
	const std::vector<std::string> order = {"\nCommand line:", "\nWad 0: " + ProgramSandbox::EngineArchivePath(),
	    "\nWad 1: " + basegame, "\nWad 2: " + extra, "\n\nNot in a level.", "* Backtrace"};
	size_t pos = 0;
	for (const std::string &piece : order)
	{
		size_t found = log.find(piece, pos);
		EXPECT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
		if (found != std::string::npos)
			pos = found + piece.size();
	}
	EXPECT_EQ(log.find("\nWad 3: "), std::string::npos) << log;
}

} // namespace
