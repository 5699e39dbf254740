// The polyobject, teleport, portal and script specials in the real program:
// a mod's generated first map with a polyobject, and its event handler
// running the specials through the level object, hostile numbers among
// them. The teleport moves the player to the mod's destination spot.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/map_generator.h"
#include "support/program_runner.h"

namespace
{

// The destination class is the test game's own.
constexpr const char *PolyTeleportProbeScript = R"(version "2.4"
class PolyTeleportProbe : EventHandler
{
	override void WorldTick()
	{
		if (level.maptime == 1)
		{
			Actor dest = Actor.Spawn("TeleportDest", (384, 384, 0));
			dest.angle = 90;
			dest.ChangeTid(7);
			Actor mo = players[0].mo;
			int move = level.ExecuteSpecial(4, null, null, false, 1, 16, 0, 64);
			int busy = level.ExecuteSpecial(4, null, null, false, 1, 16, 0, 64);
			int nopoly = level.ExecuteSpecial(2, null, null, false, -2147483647 - 1, 8, 64);
			int halt = level.ExecuteSpecial(87, null, null, false, 1);
			int swing = level.ExecuteSpecial(7, null, null, false, 1, 2147483647, -2147483647 - 1, -1);
			int nodest = level.ExecuteSpecial(70, mo, null, false, 8);
			int back = level.ExecuteSpecial(70, mo, null, true, 7);
			int tele = level.ExecuteSpecial(70, mo, null, false, 7);
			int acs = level.ExecuteSpecial(80, mo, null, false, 1, 2147483647, 1, 2, 3);
			int suspend = level.ExecuteSpecial(81, null, null, false, 1, 0);
			int legacy = level.ExecuteSpecial(158, mo, null, false, 300);
			int portal = level.ExecuteSpecial(107, null, null, false, 0, 5);
			Console.Printf("probe: results %d %d %d %d %d %d %d %d %d %d %d %d", move, busy, nopoly, halt, swing,
				nodest, back, tele, acs, suspend, legacy, portal);
		}
		if (level.maptime == 3 && players[0].mo != null)
		{
			Actor mo = players[0].mo;
			Console.Printf("probe: at %d %d facing %d", int(mo.pos.x), int(mo.pos.y), int(mo.angle));
		}
	}
}
)";

TEST(PolyTeleportSpecialsProgram, AModRunsTheSpecialsAndTheTeleportMovesThePlayer)
{
	ProgramSandbox sandbox;
	MapGeneratorOptions options;
	options.roomsAcross = options.roomsDown = 2;
	WadBuilder wad;
	wad.Lump("YSCRIPT", TextBytes(PolyTeleportProbeScript));
	wad.Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"PolyTeleportProbe\"\n}\n"
	                              "yelkednums\n{\n\t9300 = \"$PolyAnchor\"\n\t9301 = \"$PolySpawn\"\n}\n"));
	GenerateMap(options).AddTo(wad, "MAP01");
	const std::string mod = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(mod, wad.Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1", "+wait 60;quit"}, env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	// The move starts and a second is refused while it runs; no polyobject
	// has the most negative number; the stop and the hostile swing answer
	// true; the teleport needs a destination and the front side; no script
	// module is loaded to start or run anything, suspending answers true,
	// and no line has the portal's ID.
	EXPECT_NE(said.find("probe: results 1 0 0 1 1 0 0 1 0 1 0 0"), std::string::npos) << said;
	EXPECT_NE(said.find("probe: at 384 384 facing 90"), std::string::npos) << said;
}

} // namespace
