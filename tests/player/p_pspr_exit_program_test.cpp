// The real program in a two-player network game on 127.0.0.1: a mod gives
// both player records a weapon sprite layer, and both processes end cleanly, with
// no use of a freed layer, when one quits and the other sees it leave.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/net_peer.h"
#include "support/program_runner.h"

namespace
{

// Gives every player in the game a pawn layer on the first tic, and counts
// each record's layers a second later.
constexpr const char *LayerProbeScript = R"(version "2.4"
class LayerHolder : Actor
{
	states(Actor, Overlay)
	{
	Hold:
		TNT1 A -1;
		stop;
	}
}
class LayerProbe : EventHandler
{
	override void WorldTick()
	{
		for (int i = 0; i < 8; i++)
		{
			if (players[i].mo == null)
				continue;
			if (level.maptime == 1)
			{
				State held = GetDefaultByType("LayerHolder").FindState("Hold");
				players[i].SetPSprite(-1, held);
			}
			if (level.maptime == 35)
			{
				int n = 0;
				for (PSprite p = players[i].psprites; p != null; p = p.Next)
					n++;
				Console.Printf("probe: player %d has %d layers", i, n);
			}
		}
	}
}
)";

std::string ProbeWad(const ProgramSandbox &sandbox)
{
	const std::string path = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(path, WadBuilder()
	                     .Lump("YSCRIPT", TextBytes(LayerProbeScript))
	                     .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"LayerProbe\"\n}\n"))
	                     .Build());
	return path;
}

TEST(WeaponLayerExitProgramTest, BothPlayersOfANetGameEndCleanlyWithLayersOnBothRecords)
{
	ProgramSandbox hostBox, guestBox;
	const int port = NetFreePort();
	// The leak checker would report the video and sound libraries' own
	// allocations; a freed layer read at exit is an error either way.
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "offscreen"}};
	// Both quit three seconds into the level; whichever ends first, the
	// other sees its player leave.
	auto host = hostBox.Start({"-iwad", ProgramSandbox::TestGamePath(), "-file", ProbeWad(hostBox), "-host", "2",
	                              "-port", std::to_string(port), "-warp", "1", "+wait 105;quit"},
	    env);
	usleep(300000);
	const ProgramResult guest = guestBox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-file", ProbeWad(guestBox),
	                                             "-join", "127.0.0.1:" + std::to_string(port), "+wait 105;quit"},
	    env);
	ProgramResult hostResult;
	for (int i = 0; i < 300 && host->Running(); i++)
		usleep(100000);
	hostResult = host->Stop(SIGKILL);

	const std::vector<std::pair<const char *, const ProgramResult *>> ends = {{"host", &hostResult}, {"guest", &guest}};
	for (const auto &[who, result] : ends)
	{
		const std::string said = result->out + result->err;
		EXPECT_EQ(result->termsignal, 0) << who << "\n" << said;
		EXPECT_EQ(result->exitcode, 0) << who << "\n" << said;
		EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << who << "\n" << said;
		for (const char *line : {"probe: player 0 has 1 layers", "probe: player 1 has 1 layers"})
			EXPECT_NE(said.find(line), std::string::npos) << who << ": " << line << "\n" << said;
	}
}

} // namespace
