// Hitscans and line of sight in the real program, on the test game's world
// map: a mod's event handler stands the player in the start hall, puts one
// target in the open before it and one in the upper hall behind the hall's
// solid east wall, shoots at each and asks who sees whom. The shot and the
// sight check are the level's own, run by the program.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

// The start hall runs from (0, 0) to (256, 256) with its floor at 0; east
// of it, below y = 64, a solid wall stands at x = 256 and the upper hall
// begins at x = 320 with its floor at 32. South of it a window, its sill at
// 48 and its lintel at 112, looks from y = 0 to -16 into a sky yard. From
// (128, 32) the open target is due north in the hall and the walled one due
// east, at a height the shot would meet were the wall not there; the one
// beyond the window, due south, hangs above the sill: the eye sees it over
// the sill, while the shot, fired level from lower than the eye, meets the
// wall below the window.
constexpr const char *TraceProgramProbeScript = R"(version "2.4"
class TraceProbeTarget : Actor
{
	default
	{
		+SHOOTABLE
		+SOLID
		Health 100;
		Radius 16;
		Height 56;
	}
	states
	{
	Spawn:
		TNT1 A -1;
		stop;
	}
}

class TraceProbePuff : Actor
{
	default
	{
		+ALWAYSPUFF
		+NOGRAVITY
		+NOBLOCKMAP
	}
	states
	{
	Spawn:
		TNT1 A 10;
		stop;
	}
}

class TraceProgramProbe : EventHandler
{
	Actor open, walled, beyond;

	override void WorldTick()
	{
		Actor mo = players[0].mo;
		if (level.maptime == 1 && mo != null)
		{
			mo.SetOrigin((128, 32, 0), false);
			open = Actor.Spawn("TraceProbeTarget", (128, 200, 0));
			walled = Actor.Spawn("TraceProbeTarget", (448, 32, 32));
			beyond = Actor.Spawn("TraceProbeTarget", (128, -48, 48));
			Actor puff;
			int dealt;
			[puff, dealt] = mo.LineAttack(90, 1024, 0, 10, 'Hitscan', 'TraceProbePuff');
			Console.Printf("probe: open seen %d %d dealt %d", mo.CheckSight(open), open.CheckSight(mo), dealt);
			[puff, dealt] = mo.LineAttack(0, 1024, 0, 10, 'Hitscan', 'TraceProbePuff');
			Console.Printf("probe: walled seen %d %d dealt %d puff %d", mo.CheckSight(walled), walled.CheckSight(mo),
				dealt, puff != null ? int(puff.pos.x) : -1);
			[puff, dealt] = mo.LineAttack(270, 1024, 0, 10, 'Hitscan', 'TraceProbePuff');
			Console.Printf("probe: beyond seen %d %d dealt %d puff %d %d", mo.CheckSight(beyond), beyond.CheckSight(mo),
				dealt, puff != null ? int(puff.pos.y) : -1, puff != null ? int(puff.pos.z) : -1);
		}
		if (level.maptime == 3 && open != null && walled != null && beyond != null)
			Console.Printf("probe: health %d %d %d", open.health, walled.health, beyond.health);
	}
}
)";

TEST(TraceProgram, TheShotAndTheSightStopAtTheWallButReachTheTargetInTheOpen)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes(TraceProgramProbeScript))
	                    .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"TraceProgramProbe\"\n}\n"))
	                    .Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "2", "+wait 20;quit"}, env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	// The target in the open is seen both ways and takes the whole shot.
	EXPECT_NE(said.find("probe: open seen 1 1 dealt 10"), std::string::npos) << said;
	// The one behind the wall is seen by neither, and the shot ends on the
	// wall's face, short of it.
	std::smatch walled;
	ASSERT_TRUE(std::regex_search(said, walled, std::regex("probe: walled seen (-?\\d+) (-?\\d+) dealt (-?\\d+) puff (-?\\d+)")))
	    << said;
	EXPECT_EQ(walled[1].str(), "0") << said;
	EXPECT_EQ(walled[2].str(), "0") << said;
	EXPECT_EQ(walled[3].str(), "0") << said;
	const int puffx = std::stoi(walled[4]);
	EXPECT_LE(puffx, 256) << said;
	EXPECT_GE(puffx, 240) << said;
	std::printf("%s", said.c_str());
	// Over the sill the target is seen both ways, but the shot puffs on the
	// window's lower wall, level with the muzzle.
	std::smatch beyond;
	ASSERT_TRUE(std::regex_search(
	    said, beyond, std::regex("probe: beyond seen (-?\\d+) (-?\\d+) dealt (-?\\d+) puff (-?\\d+) (-?\\d+)")))
	    << said;
	EXPECT_EQ(beyond[1].str(), "1") << said;
	EXPECT_EQ(beyond[2].str(), "1") << said;
	EXPECT_EQ(beyond[3].str(), "0") << said;
	const int puffy = std::stoi(beyond[4]), puffz = std::stoi(beyond[5]);
	EXPECT_GE(puffy, 0) << said;
	EXPECT_LE(puffy, 16) << said;
	EXPECT_GT(puffz, 0) << said;
	EXPECT_LT(puffz, 48) << said;
	EXPECT_NE(said.find("probe: health 90 100 100"), std::string::npos) << said;
}

} // namespace
