// The GTK picker on a private X server, answered through xdotool as a user
// would: keys, a double click, the buttons, and closing the window.

#include "platform/i_pickiwad.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/c_cvars.h"
#include "core/version.h"
#include "resourcefiles/d_iwad.h"
#include "support/run_command.h"
#include "support/x_close_request.h"
#include "support/xvfb.h"

EXTERN_CVAR(Bool, queryiwad)

namespace
{

std::vector<WadStuff> Candidates()
{
	std::vector<WadStuff> wads(3);
	wads[0].WadPath = "/data/games/first.wad";
	wads[0].WadTitle = "First Game";
	wads[1].WadPath = "/data/other/second.wad";
	wads[1].WadTitle = "Second Game";
	wads[2].WadPath = "third.wad";
	wads[2].WadTitle = "Third Game";
	return wads;
}

std::string Title()
{
	return std::string("THYRREL ") + GetVersionString() + ": Select an IWAD to use";
}

struct FAnswer
{
	int Choice = -99;
	int QueryIWad = -1;
	bool WindowGone = false;
};

class GtkPickerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_XSERVER(Server);
	}

	// Runs the command on the private display; its output, or "" on failure.
	std::string Xdo(const std::string &args)
	{
		auto [status, out] = RunCommand("DISPLAY=" + Server.Name() + " timeout 20 xdotool " + args + " 2>&1");
		EXPECT_EQ(status, 0) << "xdotool " << args << ": " << out;
		return status == 0 ? out : "";
	}

	// Shows the picker in a child process (GTK keeps a display per process)
	// and answers it with the given action once the window is on screen.
	FAnswer Pick(bool direct, bool showwin, int defaultiwad, const std::function<void(const std::string &)> &answer)
	{
		int result[2], release[2];
		if (pipe(result) != 0 || pipe(release) != 0)
			return {};
		pid_t child = fork();
		if (child == 0)
		{
			close(result[0]);
			close(release[1]);
			setenv("DISPLAY", Server.Name().c_str(), 1);
			setenv("NO_AT_BRIDGE", "1", 1);
			unsetenv("KDE_FULL_SESSION");
			unsetenv("WAYLAND_DISPLAY");
			std::vector<WadStuff> wads = Candidates();
			queryiwad = true;
			// The dialog is shown only once GTK has been found usable.
			int choice = !direct ? I_PickIWad(wads.data(), 3, showwin, defaultiwad)
			             : I_GtkAvailable() ? I_PickIWad_Gtk(wads.data(), 3, showwin, defaultiwad)
			                                : -98;
			std::string text = std::to_string(choice) + " " + std::to_string(int(*queryiwad)) + "\n";
			if (write(result[1], text.data(), text.size()) < 0)
				_exit(2);
			// Stay connected until the parent has looked for the window.
			char c;
			while (read(release[0], &c, 1) < 0)
			{
			}
			_exit(0);
		}
		close(result[1]);
		close(release[0]);

		std::string window = Xdo("search --sync --onlyvisible --name '" + Title() + "'");
		while (!window.empty() && (window.back() == '\n'))
			window.pop_back();
		if (!window.empty())
			answer(window);

		FAnswer got;
		pollfd done = {result[0], POLLIN, 0};
		char buffer[64] = {};
		if (poll(&done, 1, 20000) == 1 && read(result[0], buffer, sizeof(buffer) - 1) > 0)
		{
			sscanf(buffer, "%d %d", &got.Choice, &got.QueryIWad);
			auto [status, out] = RunCommand("DISPLAY=" + Server.Name() + " timeout 5 xdotool search --name '" +
			                                Title() + "' 2>&1");
			// xdotool exits 1 when nothing matches.
			got.WindowGone = status == 1 && out.empty();
		}
		else
		{
			ADD_FAILURE() << "the picker did not answer";
			kill(child, SIGKILL);
		}
		close(release[1]);
		close(result[0]);
		int status;
		waitpid(child, &status, 0);
		return got;
	}

	void Keys(const std::string &window, const std::string &keys)
	{
		Xdo("windowfocus --sync " + window);
		Xdo("key --delay 50 " + keys);
	}

	FXvfb Server;
};

TEST_F(GtkPickerTest, ReturnTakesTheSelectedRow)
{
	struct Case
	{
		int defaultiwad;
		const char *keys;
		int choice;
	};
	for (const Case &c : {Case{1, "Return", 1}, Case{0, "Down Down Return", 2}, Case{2, "Up Return", 1}})
	{
		FAnswer got = Pick(false, true, c.defaultiwad, [&](const std::string &w) { Keys(w, c.keys); });
		EXPECT_EQ(got.Choice, c.choice) << c.keys;
		// The check button starts clear when asking was wanted, and asking
		// stays wanted.
		EXPECT_EQ(got.QueryIWad, 1) << c.keys;
		EXPECT_TRUE(got.WindowGone) << c.keys;
	}
}

TEST_F(GtkPickerTest, TheCheckButtonStartsSetWhenNotAskedToShow)
{
	FAnswer got = Pick(true, false, 0, [&](const std::string &w) { Keys(w, "Return"); });
	EXPECT_EQ(got.Choice, 0);
	EXPECT_EQ(got.QueryIWad, 0);

	// Clearing it before confirming keeps asking.
	got = Pick(true, false, 2, [&](const std::string &w) { Keys(w, "Tab space Return"); });
	EXPECT_EQ(got.Choice, 2);
	EXPECT_EQ(got.QueryIWad, 1);
}

TEST_F(GtkPickerTest, TheButtonsConfirmAndCancel)
{
	// From the list, Tab reaches the check button, then OK, then Cancel.
	FAnswer got = Pick(false, true, 1, [&](const std::string &w) { Keys(w, "Down Tab Tab space"); });
	EXPECT_EQ(got.Choice, 2);
	EXPECT_EQ(got.QueryIWad, 1);
	EXPECT_TRUE(got.WindowGone);

	got = Pick(false, true, 1, [&](const std::string &w) { Keys(w, "Tab Tab Tab space"); });
	EXPECT_EQ(got.Choice, -1);
	EXPECT_TRUE(got.WindowGone);
}

TEST_F(GtkPickerTest, EscapeCancelsAndLeavesTheSettingAlone)
{
	FAnswer got = Pick(true, false, 1, [&](const std::string &w) { Keys(w, "Escape"); });
	EXPECT_EQ(got.Choice, -1);
	EXPECT_EQ(got.QueryIWad, 1);
	EXPECT_TRUE(got.WindowGone);
}

TEST_F(GtkPickerTest, ADoubleClickTakesTheRowClicked)
{
	FAnswer got = Pick(false, true, 0, [&](const std::string &w) {
		// Below the border, the two lines of the label and the list's
		// header, rows are about 20 pixels high with GTK's default theme:
		// the third row spans 125 to 145.
		Xdo("mousemove --window " + w + " 40 135 click --repeat 2 --delay 80 1");
	});
	EXPECT_EQ(got.Choice, 2);
	EXPECT_TRUE(got.WindowGone);
}

TEST_F(GtkPickerTest, ClosingTheWindowCancels)
{
	FAnswer got = Pick(false, true, 1, [&](const std::string &w) {
		// What a window manager sends when the user closes the window.
		std::string error;
		ASSERT_TRUE(XSendCloseRequest(Server.Name(), std::stoul(w), error)) << error;
	});
	EXPECT_EQ(got.Choice, -1);
	EXPECT_TRUE(got.WindowGone);
}

TEST_F(GtkPickerTest, AWindowDestroyedFromOutsideCancels)
{
	FAnswer got = Pick(false, true, 1, [&](const std::string &w) { Xdo("windowclose " + w); });
	EXPECT_EQ(got.Choice, -1);
}

} // namespace
