#include "support/net_lockstep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "actors/worldimports.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "support/command_line.h"
#include "support/net_peer.h"
#include "support/net_startup_screen.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

// The tic a bot joined on, told by the status bar's news of a changed set
// of players, which adding a bot gives.
int LockstepBotTic = -1;
// The bar's own entry, still called after the news is noted.
void (*LockstepBarEntry)() = nullptr;

// The moment the process began; both time hooks count from it, so each process starts near tic 0.
std::chrono::steady_clock::time_point LockstepStart;

int LockstepGetTime(bool)
{
	const auto elapsed = std::chrono::steady_clock::now() - LockstepStart;
	// Whole milliseconds times TICRATE over 1000, truncated, so the tic rises only once a full
	// tic's worth of milliseconds has passed.
	return int(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * TICRATE / 1000);
}

int LockstepWaitForTic(int prevtic)
{
	int now;
	// Sleeps in 1 ms steps until the clock passes prevtic; the tic returned can be more than one
	// ahead if a sleep overshoots.
	while ((now = LockstepGetTime(false)) <= prevtic)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return now;
}

// The body of one engine process; never returns.
[[noreturn]] void LockstepProcess(bool host, int port, int fd, const LockstepPlan &plan)
{
	// Zeroing leaves every field the run never reaches at 0; botSlot starts at -1 for no bot.
	LockstepReport report = {};
	report.botSlot = -1;
	// Any exception, such as the start-up screen's deadline throw, becomes ok = 0, so the parent
	// still gets a report rather than nothing.
	try
	{
		LockstepStart = std::chrono::steady_clock::now();
		// The hooks go in before the handshake, so the handshake and the tics both run on this
		// clock.
		I_GetTime = LockstepGetTime;
		I_WaitForTic = LockstepWaitForTic;
		FNetTestStartupScreen *screen = new FNetTestStartupScreen;
		screen->DeadlineSeconds = 10;
		StartScreen = screen;
		if (host)
			Args = NewArgs({"prog", "-host", "2", "-port", std::to_string(port)});
		else
			Args = NewArgs({"prog", "-join", "127.0.0.1:" + std::to_string(port)});
		gamestate = FullConsole;
		r_NoInterpolate = true;
		Net_ClearBuffers();
		D_CheckNetGame();
		// The node of the other machine, as the arbitration would set it.
		const int other = host ? 1 : 0;
		// Maps node 1 to the other machine's player and back.
		playerfornode[1] = other;
		nodeforplayer[other] = 1;
		if (plan.Formed)
			plan.Formed(host);
		gametime = I_GetTime(false);
		// Clears the flags so only inconsistencies found during this run are reported.
		for (player_t &player : players)
			player.inconsistent = 0;
		LockstepBarEntry = WorldImports.StatusBar.MultiplayerChanged;
		// The lambda captures nothing, so it converts to the plain function pointer the field
		// holds; that is why the tic and the previous entry live in globals.
		WorldImports.StatusBar.MultiplayerChanged = [] {
			LockstepBotTic = gametic;
			if (LockstepBarEntry != nullptr)
				LockstepBarEntry();
		};
		bool botAsked = false;

		bool drawn = false;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(plan.DeadlineSeconds);
		while (gametic < plan.Tics && std::chrono::steady_clock::now() < deadline)
		{
			TryRunTics();
			for (int i = 0; i < 2; i++)
			{
				// Keeps the first nonzero value each player's flag took; later changes leave it
				// alone.
				if (report.firstInconsistent[i] == 0)
					report.firstInconsistent[i] = players[i].inconsistent;
			}
			// Only the host asks, once, after tic 20.
			if (plan.AskForBot && host && !botAsked && gametic > 20)
			{
				plan.AskForBot();
				botAsked = true;
			}
			// From the bot's join on, botSlot becomes the highest in-game slot with a bot, and
			// botInconsistent ORs in every player's flag.
			if (LockstepBotTic >= 0)
			{
				for (int i = 0; i < MAXPLAYERS; i++)
				{
					if (playeringame[i] && players[i].Bot != nullptr)
						report.botSlot = i;
					report.botInconsistent |= players[i].inconsistent;
				}
			}
			// Once past BACKUPTICS, the guest draws one extra pr_chase number the host never
			// draws, after noting the flags as they stood before the draw.
			if (plan.GuestDrawsExtra && !host && !drawn && gametic > BACKUPTICS)
			{
				report.inconsistentBeforeDraw = players[0].inconsistent | players[1].inconsistent;
				pr_chase();
				drawn = true;
			}
		}
		// ok is 1 whether the loop stopped at plan.Tics or at the deadline; gametic tells which.
		report.ok = 1;
		report.gametic = gametic;
		report.botTic = LockstepBotTic;
		report.inconsistent[0] = players[0].inconsistent;
		report.inconsistent[1] = players[1].inconsistent;
		report.botHasPawn = report.botSlot >= 0 && players[report.botSlot].mo != nullptr;
		if (plan.Observe)
			plan.Observe(report.observed);
	}
	catch (...)
	{
		report.ok = 0;
	}
	// _exit skips the exit handlers and static destructors the child inherited from the parent; a
	// short write exits with code 2.
	if (write(fd, &report, sizeof(report)) != sizeof(report))
		_exit(2);
	_exit(0);
}

// Reads a report, waiting at most until the deadline.
bool LockstepRead(int fd, LockstepReport &report, std::chrono::steady_clock::time_point deadline)
{
	// The time left is clamped at 0, so a passed deadline polls without waiting. A timeout, an
	// error or a short read gives false.
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
	pollfd p = {fd, POLLIN, 0};
	if (poll(&p, 1, int(std::max<int64_t>(left.count(), 0))) <= 0)
		return false;
	return read(fd, &report, sizeof(report)) == sizeof(report);
}

} // namespace

void LockstepRunPair(const LockstepPlan &plan, LockstepReport &host, LockstepReport &guest)
{
	const int port = NetFreePort();
	int hostPipe[2], guestPipe[2];
	ASSERT_EQ(pipe(hostPipe), 0);
	ASSERT_EQ(pipe(guestPipe), 0);
	const pid_t hostPid = fork();
	ASSERT_NE(hostPid, -1);
	if (hostPid == 0)
		LockstepProcess(true, port, hostPipe[1], plan);
	const pid_t guestPid = fork();
	ASSERT_NE(guestPid, -1);
	if (guestPid == 0)
		LockstepProcess(false, port, guestPipe[1], plan);
	// With the write ends closed here, a child that dies without writing gives end-of-file at once
	// instead of a wait until the deadline.
	close(hostPipe[1]);
	close(guestPipe[1]);

	// The extra 15 seconds cover the 10-second handshake and the start-up before the child's own
	// deadline begins.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(plan.DeadlineSeconds + 15);
	const bool gotHost = LockstepRead(hostPipe[0], host, deadline);
	const bool gotGuest = LockstepRead(guestPipe[0], guest, deadline);
	// Both children are killed even if they already exited; waitpid reaps each one.
	for (pid_t pid : {hostPid, guestPid})
	{
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	close(hostPipe[0]);
	close(guestPipe[0]);
	// The assertions come after the clean-up, so a failing one cannot return early and leave
	// children or pipes open.
	ASSERT_TRUE(gotHost);
	ASSERT_TRUE(gotGuest);
	ASSERT_EQ(host.ok, 1);
	ASSERT_EQ(guest.ok, 1);
}
