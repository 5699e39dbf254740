// The packet-server arbitrator's send path in a game of eight human players:
// every tic it packs, for each of the seven guests, the tics that guest has
// not acknowledged -- its own records and those of the six other guests it
// relays -- and compresses the packet before it goes out.
//
// The game is formed for real: seven guest processes join this one over
// 127.0.0.1 through the handshake, then keep their sockets open without
// reading them until the program ends. Every measured NetUpdate builds one
// tic (with a few net commands in it) and sends each guest a packet of the
// last 12 tics, plus the one-tic packet this machine sends itself; the
// per_packet counter shares the whole update out over the seven guest
// packets, as the arbitrator pays it once a tic; allocations counts the heap
// allocations of the timed loop, which should be none.
//
// The handshake gives up after 20 seconds with a message and an abort, and
// the guests leave when this program ends, however it ends.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "malloc_count.h"

#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "network/net_transport.h"
#include "objects/dargs.h"
#include "platform/i_timer.h"
#include "platform/st_start.h"
#include "support/command_line.h"

namespace
{

constexpr int NetBenchGuests = MAXNETNODES - 1;
// The tics each guest is owed in every packet.
constexpr int NetBenchOwedTics = 12;
constexpr int NetBenchHandshakeSeconds = 20;

pid_t NetBenchGuestPids[NetBenchGuests];
// The write end of the pipe the guests wait on; they leave when it closes.
int NetBenchHoldFd = -1;

void NetBenchReleaseGuests()
{
	if (NetBenchHoldFd != -1)
	{
		close(NetBenchHoldFd);
		NetBenchHoldFd = -1;
	}
	for (pid_t &pid : NetBenchGuestPids)
	{
		if (pid <= 0)
			continue;
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		pid = 0;
	}
}

[[noreturn]] void NetBenchFail(const char *message)
{
	fprintf(stderr, "net_bench: %s\n", message);
	NetBenchReleaseGuests();
	abort();
}

// Runs the handshake's loop every 2 ms and gives up at the deadline instead
// of waiting for a user who is not there.
class FNetBenchScreen : public FStartupScreen
{
public:
	explicit FNetBenchScreen(bool host) : FStartupScreen(100), Host(host) {}

	void NetInit(const char *, int) override {}
	void NetProgress(int) override {}
	void NetMessage(const char *, ...) override __attribute__((format(printf, 2, 3))) {}
	bool NetLoop(bool (*callback)(void *), void *userdata) override
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(NetBenchHandshakeSeconds);
		while (!callback(userdata))
		{
			if (std::chrono::steady_clock::now() > deadline)
			{
				if (Host)
					NetBenchFail("the guests did not all join within 20 seconds");
				fprintf(stderr, "net_bench: a guest did not get through the handshake within 20 seconds\n");
				_exit(1);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}

private:
	bool Host;
};

int NetBenchFreePort()
{
	const int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (s == -1)
		NetBenchFail("no socket for finding a free port");
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == -1 ||
	    getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == -1)
	{
		close(s);
		NetBenchFail("cannot bind a socket for finding a free port");
	}
	close(s);
	return ntohs(address.sin_port);
}

// The body of a guest process: joins the game, then holds its socket open,
// unread, until the pipe closes.
[[noreturn]] void NetBenchGuest(int port, int holdFd)
{
	// The guests' start-up lines would only clutter the results; their
	// failures still reach standard error.
	FILE *const quiet = freopen("/dev/null", "w", stdout);
	(void)quiet;
	try
	{
		StartScreen = new FNetBenchScreen(false);
		Args = NewArgs({"net_bench", "-join", "127.0.0.1:" + std::to_string(port)});
		// The whole start of a net game, as the host runs it: the host's
		// arbitration waits for every guest's answer.
		Net_ClearBuffers();
		D_CheckNetGame();
	}
	catch (const std::exception &error)
	{
		fprintf(stderr, "net_bench: a guest failed: %s\n", error.what());
		_exit(1);
	}
	char byte;
	while (read(holdFd, &byte, 1) < 0 && errno == EINTR)
	{
	}
	_exit(0);
}

// Forms the game of eight once per program; this process is the host and
// the packet-server arbitrator, player 0.
void NetBenchFormGame()
{
	static bool formed = false;
	if (formed)
		return;
	formed = true;

	const int port = NetBenchFreePort();
	int hold[2];
	if (pipe(hold) != 0)
		NetBenchFail("no pipe for the guests");
	atexit(NetBenchReleaseGuests);
	NetBenchHoldFd = hold[1];
	for (pid_t &pid : NetBenchGuestPids)
	{
		pid = fork();
		if (pid == -1)
			NetBenchFail("cannot start a guest process");
		if (pid == 0)
		{
			close(hold[1]);
			NetBenchGuest(port, hold[0]);
		}
	}
	close(hold[0]);

	FStartupScreen *const savedScreen = StartScreen;
	FNetBenchScreen screen(true);
	StartScreen = &screen;
	Args = NewArgs({"net_bench", "-host", std::to_string(MAXNETNODES), "-port", std::to_string(port)});
	try
	{
		Net_ClearBuffers();
		D_CheckNetGame();
	}
	catch (const std::exception &error)
	{
		NetBenchFail(error.what());
	}
	StartScreen = savedScreen;
	if (yelkcom.nodecount != MAXNETNODES)
		NetBenchFail("the game was formed with the wrong number of machines");

	// The settings the arbitration hands out: packet server, player 0
	// arbitrates, node n is player n.
	NetMode = 1;
	Net_Arbitrator = 0;
	for (int i = 0; i < MAXNETNODES; i++)
	{
		playerfornode[i] = i;
		nodeforplayer[i] = i;
	}
}

int NetBenchClock;

int NetBenchGetTime(bool)
{
	return NetBenchClock;
}

// A few net commands of one player's tic: an inventory use, a script with
// two arguments and, every fourth tic, a crouch.
int NetBenchCommands(int player, int tic, uint8_t *out)
{
	uint8_t *p = out;
	WriteByte(DEM_INVUSE, &p);
	WriteLong(1000 + player * 16 + tic % 5, &p);
	WriteByte(DEM_RUNSCRIPT, &p);
	WriteWord(short(12 + tic % 3), &p);
	WriteByte(2, &p);
	WriteLong(tic, &p);
	WriteLong(player, &p);
	if (tic % 4 == 0)
		WriteByte(DEM_CROUCH, &p);
	return int(p - out);
}

// Running forward while turning, different for every player and tic.
usercmd_t NetBenchMove(int player, int tic)
{
	usercmd_t cmd = {};
	cmd.buttons = (tic % 7 == 0) ? 1u : 0u;
	cmd.yaw = int16_t(tic * (40 + player * 3));
	cmd.pitch = int16_t((tic % 9) * (player + 1));
	cmd.forwardmove = int16_t(0x3200 - player * 0x100);
	cmd.sidemove = int16_t((tic % 3 - 1) * 0x2800);
	return cmd;
}

// The relayed players' commands of every slot, as the guests sent them.
void NetBenchFillGuestTics()
{
	uint8_t bytes[64];
	for (int player = 1; player < MAXNETNODES; player++)
	{
		for (int slot = 0; slot < BACKUPTICS; slot++)
		{
			netcmds[player][slot].ucmd = NetBenchMove(player, slot);
			netcmds[player][slot].consistancy = int16_t(0x1234 + player * 77 + slot);
			NetSpecs[player][slot].SetData(bytes, NetBenchCommands(player, slot, bytes));
		}
	}
}

// One tic of the arbitrator: the guests have supplied the tic about to be
// built and acknowledged all but the last twelve; the local player issues
// its net commands and the clock moves on one tic.
inline void NetBenchStep()
{
	const int next = maketic / ticdup + 1;
	for (int node = 1; node < MAXNETNODES; node++)
	{
		nettics[node] = next;
		resendto[node] = next > NetBenchOwedTics ? next - NetBenchOwedTics : 0;
	}
	gametic = maketic > NetBenchOwedTics ? maketic - NetBenchOwedTics : 0;
	uint8_t bytes[64];
	Net_WriteBytes(bytes, NetBenchCommands(0, maketic, bytes));
	NetBenchClock++;
	NetUpdate();
	// The engine's own builder makes empty commands; the local player moves.
	localcmds[(maketic - 1) % LOCALCMDTICS].ucmd = NetBenchMove(0, maketic - 1);
}

void BM_Net_BuildPacketServerPacket(benchmark::State &state)
{
	int (*const savedGetTime)(bool) = I_GetTime;
	I_GetTime = NetBenchGetTime;
	NetBenchFormGame();
	NetBenchFillGuestTics();
	try
	{
		// Enough tics for every slot of the rings to hold a built tic; the
		// first updates also take up what the handshake left in the socket.
		for (int i = 0; i < 2 * BACKUPTICS; i++)
			NetBenchStep();
		const size_t allocations = MallocCount;
		for (auto _ : state)
			NetBenchStep();
		state.counters["allocations"] = double(MallocCount - allocations);
	}
	catch (const std::exception &error)
	{
		NetBenchFail(error.what());
	}
	I_GetTime = savedGetTime;
	state.counters["per_packet"] =
	    benchmark::Counter(double(state.iterations()) * NetBenchGuests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(state.iterations() * NetBenchGuests);
}
BENCHMARK(BM_Net_BuildPacketServerPacket)->Unit(benchmark::kMicrosecond);

} // namespace
