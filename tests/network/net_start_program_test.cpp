// The start of a network game end to end on 127.0.0.1: three engine
// processes (a packet-server host and two guests) arbitrate and end with the
// same settings and every player's user information; and the real program
// starts a two-node game with "-norun".

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "console/gameconfigfile.h"
#include "core/m_random.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/m_config.h"
#include "player/d_player.h"
#include "support/command_line.h"
#include "support/net_peer.h"
#include "support/net_startup_screen.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// The report one engine process sends back through its pipe as raw bytes. It holds only plain
// fields and fixed-size arrays, so a single write and read carry it whole.
struct NetStartReport
{
	int ok;
	int consoleplayer;
	int ticdup;
	int netmode;
	uint32_t rngseed;
	int teamplay;
	char startmap[16];
	char names[3][32];
};

// The body of one engine process; never returns.
[[noreturn]] void NetStartProcess(int index, int port, const std::string &config, int fd)
{
	// Zeroed, so a process whose start-up throws reports ok as 0.
	NetStartReport report = {};
	try
	{
		// DeadlineSeconds is set to 15, half of the parent's 30-second wait for the reports.
		FNetTestStartupScreen *screen = new FNetTestStartupScreen;
		screen->DeadlineSeconds = 15;
		StartScreen = screen;
		gamestate = Startup;
		const char *const names[] = {"Hosta", "Guestb", "Guestc"};
		// These names are what every process must later report for each slot.
		FindCVar("name")->SetGenericRep(FBaseCVar::FromString(names[index], CVT_String), CVT_String);
		// The host asks for three players, duplication 2 and net mode 1. The guests start with map
		// MAP01 and a seed equal to their index, so ending with MAP05 and the host's seed shows
		// the values came from the arbitrator.
		if (index == 0)
		{
			Args = NewArgs({"prog", "-config", config, "-host", "3", "-dup", "2", "-netmode", "1", "-port",
			    std::to_string(port)});
			gameinfo.ConfigName = "Yelk";
			// The config name matches the "Yelk" prefix of the host.ini section that turns
			// teamplay on.
			GameConfig = new FGameConfigFile();
			GameConfig->DoGameSetup("Yelk");
			startmap = "MAP05";
			rngseed = 0xC0FFEE;
		}
		else
		{
			Args = NewArgs({"prog", "-join", "127.0.0.1:" + std::to_string(port)});
			startmap = "MAP01";
			rngseed = uint32_t(index);
		}
		// Arbitration happens here. Any exception falls to the catch and reports failure.
		D_CheckNetGame();

		report.ok = 1;
		report.consoleplayer = consoleplayer;
		report.ticdup = ticdup;
		report.netmode = NetMode;
		report.rngseed = rngseed;
		report.teamplay = *teamplay;
		// snprintf cuts the text to the array and always ends it with a NUL.
		snprintf(report.startmap, sizeof(report.startmap), "%s", startmap.GetChars());
		for (int i = 0; i < 3; i++)
			snprintf(report.names[i], sizeof(report.names[i]), "%s", players[i].userinfo.GetName());
	}
	catch (...)
	{
		report.ok = 0;
	}
	// _exit skips the forked copy's destructors and exit handlers. A short write exits with 2.
	if (write(fd, &report, sizeof(report)) != sizeof(report))
		_exit(2);
	_exit(0);
}

// Waits for one report until the shared deadline. The time left is clamped at 0, because a
// negative poll timeout would block with no end. A timeout, a poll error, or a short read or EOF
// from a dead child all give false.
bool NetStartRead(int fd, NetStartReport &report, std::chrono::steady_clock::time_point deadline)
{
	const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
	pollfd p = {fd, POLLIN, 0};
	if (poll(&p, 1, int(std::max<int64_t>(left.count(), 0))) <= 0)
		return false;
	return read(fd, &report, sizeof(report)) == sizeof(report);
}

TEST(NetStartProcesses, ThreeProcessesEndWithTheSameSettingsAndPlayers)
{
	TempDir dir;
	// The host's configuration turns a server variable on for the game.
	dir.Write("host.ini", "[Yelk.NetServerInfo]\nteamplay=true\n");
	const int port = NetFreePort();
	int pipes[3][2];
	pid_t pids[3];
	for (int i = 0; i < 3; i++)
	{
		ASSERT_EQ(pipe(pipes[i]), 0);
		pids[i] = fork();
		ASSERT_NE(pids[i], -1);
		if (pids[i] == 0)
			NetStartProcess(i, port, dir.File("host.ini"), pipes[i][1]);
		// The parent closes its write end, so a child that dies makes the read see EOF instead of
		// waiting.
		close(pipes[i][1]);
		// The host binds its port before the guests knock.
		if (i == 0)
			usleep(200000);
	}

	NetStartReport reports[3] = {};
	bool got[3];
	// A single 30-second deadline covers all three reads.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	for (int i = 0; i < 3; i++)
		got[i] = NetStartRead(pipes[i][0], reports[i], deadline);
	for (int i = 0; i < 3; i++)
	{
		// Every child is killed and reaped before any assertion, so a failed assertion leaves no
		// process behind.
		kill(pids[i], SIGKILL);
		waitpid(pids[i], nullptr, 0);
		close(pipes[i][0]);
	}

	for (int i = 0; i < 3; i++)
	{
		ASSERT_TRUE(got[i]) << i;
		ASSERT_EQ(reports[i].ok, 1) << i;
	}
	// The host is player 0. The guests take 1 and 2 in either order.
	EXPECT_EQ(reports[0].consoleplayer, 0);
	EXPECT_NE(reports[1].consoleplayer, reports[2].consoleplayer);
	for (const NetStartReport &r : reports)
	{
		EXPECT_EQ(r.ticdup, 2);
		EXPECT_EQ(r.netmode, 1);
		EXPECT_EQ(r.rngseed, 0xC0FFEEu);
		EXPECT_STREQ(r.startmap, "MAP05");
		EXPECT_EQ(r.teamplay, 1);
		// Every process knows every player, the guests each other through
		// the arbitrator.
		EXPECT_STREQ(r.names[0], "Hosta");
		for (int i = 1; i < 3; i++)
		{
			// Which guest got which slot is read from its own report, because the join order is
			// not fixed.
			const int player = reports[i].consoleplayer;
			ASSERT_TRUE(player >= 1 && player <= 2) << player;
			EXPECT_STREQ(r.names[player], i == 1 ? "Guestb" : "Guestc");
		}
	}
}

TEST(NetStartProgram, TheProgramStartsATwoNodeGame)
{
	const int port = NetFreePort();
	// The dummy SDL video driver lets the program run without a display. Leak reports are turned
	// off.
	const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
	ProgramSandbox hostbox;
	ProgramSandbox guestbox;
	std::unique_ptr<RunningProgram> host = hostbox.Start({"-norun", "-host", "2", "-port", std::to_string(port)}, env);
	std::unique_ptr<RunningProgram> joined = guestbox.Start({"-norun", "-join", "127.0.0.1:" + std::to_string(port)}, env);
	// Both end after the start-up; a minute at most.
	for (int i = 0; i < 600 && (host->Running() || joined->Running()); i++)
		usleep(100000);
	// Stops either program still running after the minute.
	ProgramResult hosted = host->Stop(SIGTERM);
	ProgramResult guest = joined->Stop(SIGTERM);
	// "-norun" ends the program as an error without a message does; standard
	// output drops the colour escapes.
	for (const ProgramResult *r : {&guest, &hosted})
	{
		EXPECT_EQ(r->exitcode, 255) << r->err;
		EXPECT_EQ(r->err.find("runtime error"), std::string::npos) << r->err;
	}
	// The guest is player 2 and learns the mode from the arbitrator. The host picked peer-to-peer
	// mode itself.
	EXPECT_NE(guest.out.find("player 2 of 2 (2 nodes)\n"), std::string::npos) << guest.out;
	EXPECT_NE(guest.out.find("Arbitrator selected peer to peer networking mode.\n"), std::string::npos)
	    << guest.out;
	EXPECT_NE(hosted.out.find("player 1 of 2 (2 nodes)\n"), std::string::npos) << hosted.out;
	EXPECT_NE(hosted.out.find("Selected peer to peer networking mode. (auto)\n"), std::string::npos)
	    << hosted.out;
	// Each side's "Found Player" line, written to standard error, names the other node's player.
	EXPECT_NE(guest.err.find("Found Player (node 1, player 1)"), std::string::npos) << guest.err;
	EXPECT_NE(hosted.err.find("Found Player (node 1, player 2)"), std::string::npos) << hosted.err;
}

} // namespace
