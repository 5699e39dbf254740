// Two engine processes on 127.0.0.1, a host and a guest, form a game through
// the handshake and run it in lockstep on the real clock. Each reports
// through a pipe how far it got and which players it found inconsistent.
// When one of them draws one random number more than the other, the other's
// game ticker notices within 36 network tics and a few.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "actors/worldimports.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/i_timer.h"
#include "support/command_line.h"
#include "support/net_peer.h"
#include "support/net_startup_screen.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

struct LockstepReport
{
	int ok;
	int gametic;
	int inconsistent[2];
	int inconsistentBeforeDraw;
	int firstInconsistent[2]; // the first value each field took, 0 for none
	int botSlot;              // the slot a bot joined, -1 none
	int botTic;               // the game tic whose commands added it
	int botInconsistent;      // any player found inconsistent after the join
};

// The tic a bot joined on, told by the status bar's news of a changed set
// of players, which adding a bot gives.
int LockstepBotTic = -1;

std::chrono::steady_clock::time_point LockstepStart;

int LockstepGetTime(bool)
{
	const auto elapsed = std::chrono::steady_clock::now() - LockstepStart;
	return int(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * TICRATE / 1000);
}

int LockstepWaitForTic(int prevtic)
{
	int now;
	while ((now = LockstepGetTime(false)) <= prevtic)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return now;
}

// The body of one engine process; never returns.
[[noreturn]] void LockstepProcess(bool host, int port, int fd, bool drawExtra, bool addBot = false)
{
	LockstepReport report = {};
	report.botSlot = -1;
	try
	{
		LockstepStart = std::chrono::steady_clock::now();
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
		playerfornode[1] = other;
		nodeforplayer[other] = 1;
		gametime = I_GetTime(false);
		for (player_t &player : players)
			player.inconsistent = 0;
		WorldImports.StatusBar.MultiplayerChanged = [] { LockstepBotTic = gametic; };
		bool botSent = false;

		bool drawn = false;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
		while (gametic < 150 && std::chrono::steady_clock::now() < deadline)
		{
			TryRunTics();
			for (int i = 0; i < 2; i++)
			{
				if (report.firstInconsistent[i] == 0)
					report.firstInconsistent[i] = players[i].inconsistent;
			}
			// The arbitrator asks for a bot from its own definitions.
			if (addBot && host && !botSent && gametic > 20)
			{
				botdef_t *def = new botdef_t;
				def->name = "Ash";
				def->info = "\\name\\Ash";
				bglobal.Definitions = def;
				bglobal.SpawnBot("Ash");
				botSent = true;
			}
			if (LockstepBotTic >= 0)
			{
				for (int i = 0; i < MAXPLAYERS; i++)
				{
					if (playeringame[i] && players[i].Bot != nullptr)
						report.botSlot = i;
					report.botInconsistent |= players[i].inconsistent;
				}
			}
			if (drawExtra && !drawn && gametic > BACKUPTICS)
			{
				report.inconsistentBeforeDraw = players[0].inconsistent | players[1].inconsistent;
				pr_chase();
				drawn = true;
			}
		}
		report.ok = 1;
		report.gametic = gametic;
		report.botTic = LockstepBotTic;
		report.inconsistent[0] = players[0].inconsistent;
		report.inconsistent[1] = players[1].inconsistent;
	}
	catch (...)
	{
		report.ok = 0;
	}
	if (write(fd, &report, sizeof(report)) != sizeof(report))
		_exit(2);
	_exit(0);
}

// Reads a report, waiting at most until the deadline.
bool LockstepRead(int fd, LockstepReport &report, std::chrono::steady_clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
	pollfd p = {fd, POLLIN, 0};
	if (poll(&p, 1, int(std::max<int64_t>(left.count(), 0))) <= 0)
		return false;
	return read(fd, &report, sizeof(report)) == sizeof(report);
}

void LockstepRunPair(bool guestDraws, LockstepReport &host, LockstepReport &guest, bool addBot = false)
{
	const int port = NetFreePort();
	int hostPipe[2], guestPipe[2];
	ASSERT_EQ(pipe(hostPipe), 0);
	ASSERT_EQ(pipe(guestPipe), 0);
	const pid_t hostPid = fork();
	ASSERT_NE(hostPid, -1);
	if (hostPid == 0)
		LockstepProcess(true, port, hostPipe[1], false, addBot);
	const pid_t guestPid = fork();
	ASSERT_NE(guestPid, -1);
	if (guestPid == 0)
		LockstepProcess(false, port, guestPipe[1], guestDraws, addBot);
	close(hostPipe[1]);
	close(guestPipe[1]);

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	const bool gotHost = LockstepRead(hostPipe[0], host, deadline);
	const bool gotGuest = LockstepRead(guestPipe[0], guest, deadline);
	for (pid_t pid : {hostPid, guestPid})
	{
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
	}
	close(hostPipe[0]);
	close(guestPipe[0]);
	ASSERT_TRUE(gotHost);
	ASSERT_TRUE(gotGuest);
	ASSERT_EQ(host.ok, 1);
	ASSERT_EQ(guest.ok, 1);
}

TEST(NetLockstepTest, TwoProcessesRunTheSameTics)
{
	LockstepReport host, guest;
	LockstepRunPair(false, host, guest);
	EXPECT_GE(host.gametic, 100);
	EXPECT_GE(guest.gametic, 100);
	EXPECT_EQ(host.inconsistent[0], 0);
	EXPECT_EQ(host.inconsistent[1], 0);
	EXPECT_EQ(guest.inconsistent[0], 0);
	EXPECT_EQ(guest.inconsistent[1], 0);
}

TEST(NetLockstepTest, AnExtraRandomDrawIsFoundInconsistent)
{
	LockstepReport host, guest;
	LockstepRunPair(true, host, guest);
	EXPECT_EQ(guest.inconsistentBeforeDraw, 0);
	ASSERT_GE(host.gametic, 100);
	// The host sees the guest's player drift within 36 network tics and a
	// few of the draw.
	EXPECT_GT(host.firstInconsistent[1], BACKUPTICS);
	EXPECT_LE(host.firstInconsistent[1], BACKUPTICS + 10);
	EXPECT_EQ(host.inconsistent[0], 0);
}

TEST(NetLockstepTest, ABotJoinsBothMachinesInTheSameSlotOnTheSameTic)
{
	LockstepReport host, guest;
	LockstepRunPair(false, host, guest, true);
	ASSERT_GE(host.gametic, 100);
	ASSERT_GE(guest.gametic, 100);
	// Slots 0 and 1 are the two machines' players.
	EXPECT_EQ(host.botSlot, 2);
	EXPECT_EQ(guest.botSlot, 2);
	EXPECT_GT(host.botTic, 20);
	EXPECT_EQ(guest.botTic, host.botTic);
	// The tics after the join stay in step on both machines.
	EXPECT_LE(host.botTic, host.gametic - 100) << "fewer than 100 tics ran after the join";
	EXPECT_EQ(host.botInconsistent, 0);
	EXPECT_EQ(guest.botInconsistent, 0);
}

} // namespace
