// Choosing among several base games: the KDE dialog program, the terminal
// prompt and the default choice.

#include "platform/i_pickiwad.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/version.h"
#include "resourcefiles/d_iwad.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace
{

// The GTK dialog must never open on the desktop of whoever runs the tests:
// without a display the prompt and the default choice answer.
const bool NoDisplay = (unsetenv("DISPLAY"), unsetenv("WAYLAND_DISPLAY"), true);

std::vector<WadStuff> PickerCandidates()
{
	std::vector<WadStuff> wads(3);
	wads[0].WadPath = "/data/games/first.wad";
	wads[0].WadTitle = "First Game";
	wads[1].WadPath = "/data/other/second \"$(touch pwned)`x`.wad";
	wads[1].WadTitle = "Second Game";
	wads[2].WadPath = "third.wad";
	wads[2].WadTitle = "Third Game";
	return wads;
}

// A kdialog put first on PATH that records its arguments, one per line
// followed by a line "--end--", and answers as told.
class KDialogPick : public testing::Test
{
protected:
	void SetUp() override
	{
		oldPath = getenv("PATH");
		setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);
		setenv("KDE_FULL_SESSION", "true", 1);
		wads = PickerCandidates();
	}
	void TearDown() override
	{
		setenv("PATH", oldPath.c_str(), 1);
		unsetenv("KDE_FULL_SESSION");
	}
	void Answer(const std::string &output, int status)
	{
		bin.Write("kdialog", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--end--\\n' \"$a\"; done > '" +
		                         bin.File("args") + "'\nprintf '" + output + "'\nexit " + std::to_string(status) + "\n");
		chmod(bin.File("kdialog").c_str(), 0755);
	}
	// Asked in a child process: past a failing dialog the picker probes GTK,
	// and the process keeps that answer, which the GTK picker's own cases
	// (with a display) must not inherit.
	int Pick(int defaultiwad)
	{
		fflush(nullptr);
		pid_t child = fork();
		if (child == 0)
			_exit(I_PickIWad(wads.data(), int(wads.size()), true, defaultiwad) + 2);
		int status = 0;
		if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
		{
			ADD_FAILURE() << "the picker's child did not end normally";
			return -99;
		}
		return WEXITSTATUS(status) - 2;
	}
	std::vector<std::string> Arguments()
	{
		std::vector<std::string> args;
		std::string text = bin.Read("args"), line, arg;
		size_t pos = 0;
		while (pos < text.size())
		{
			size_t end = text.find("\n--end--\n", pos);
			args.push_back(text.substr(pos, end - pos));
			pos = end + 9;
		}
		return args;
	}

	TempDir bin;
	std::string oldPath;
	std::vector<WadStuff> wads;
};

TEST_F(KDialogPick, PassesTheCandidatesAsArgumentsWithoutAShell)
{
	Answer("1\\n", 0);
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(bin.Path().c_str()), 0);
	EXPECT_EQ(Pick(2), 1);
	EXPECT_FALSE(bin.Exists("pwned")) << "a file name ran a command";
	ASSERT_EQ(chdir(cwd), 0);

	std::vector<std::string> expected = {"--title", std::string("THYRREL ") + GetVersionString() + ": Select an IWAD to use",
	    "--menu", "Thyrrel found more than one IWAD\nSelect from the list below to determine which one to use:", "0",
	    "First Game (first.wad)", "1", "Second Game (second \"$(touch pwned)`x`.wad)", "2", "Third Game (third.wad)",
	    "--default", "Third Game (third.wad)"};
	EXPECT_EQ(Arguments(), expected);
}

TEST_F(KDialogPick, WithoutAValidDefaultNoDefaultIsPassed)
{
	Answer("0", 0);
	EXPECT_EQ(Pick(3), 0);
	std::vector<std::string> args = Arguments();
	ASSERT_EQ(args.size(), 10u);
	EXPECT_EQ(args.back(), "Third Game (third.wad)");
}

TEST_F(KDialogPick, AnswersAndFallbacks)
{
	// Standard input of the tests is no terminal and GTK is not there, so
	// every way past the dialog ends at the default, 2.
	struct Case
	{
		const char *output;
		int status;
		int result;
	};
	for (Case c : {Case{"1\\n", 0, 1}, Case{"", 1, -1}, Case{"2", 1, 2}, Case{"3", 0, -1}, Case{"-1", 0, -1},
	         Case{"abc", 0, -1}, Case{"1", 2, 2}, Case{"1", 127, 2}})
	{
		Answer(c.output, c.status);
		EXPECT_EQ(Pick(2), c.result) << "output \"" << c.output << "\" status " << c.status;
	}
	unlink(bin.File("kdialog").c_str());
	EXPECT_EQ(Pick(2), 2) << "a missing kdialog";
}

TEST_F(KDialogPick, OnlyTheValueTrueSelectsTheDialog)
{
	Answer("1", 0);
	setenv("KDE_FULL_SESSION", "1", 1);
	EXPECT_EQ(Pick(0), 0);
	EXPECT_FALSE(bin.Exists("args"));
}

TEST(PickIWad, WithoutShowwinTheDefaultIsTakenAtOnce)
{
	std::vector<WadStuff> wads = PickerCandidates();
	EXPECT_EQ(I_PickIWad(wads.data(), 3, false, 1), 1);
	EXPECT_EQ(I_PickIWad(wads.data(), 3, false, -1), -1);
}

TEST(PickIWad, TextPromptOnATerminal)
{
	std::vector<WadStuff> wads = PickerCandidates();
	struct Case
	{
		const char *input;
		int result;
	};
	// The child exits with the result + 1, so that -1 reads as 0.
	for (Case c : {Case{"2\n", 1}, Case{"1\n", 0}, Case{"3\n", 2}, Case{"0\n", -1}, Case{"4\n", -1}, Case{"x\n", -1},
	         Case{"", -1}})
	{
		PtyResult run = RunInPty([&] { return I_PickIWad(wads.data(), 3, true, 0) + 1; }, c.input);
		EXPECT_EQ(run.exitcode - 1, c.result) << "input \"" << c.input << "\"";
		EXPECT_EQ(run.output, "Please select a game wad (or 0 to exit):\n"
		                      "1. First Game (first.wad)\n"
		                      "2. Second Game (second \"$(touch pwned)`x`.wad)\n"
		                      "3. Third Game (third.wad)\n"
		                      "Which one? ");
	}
}

} // namespace
