// Wall decals in the real program on the test game: a mod's map with a
// decal thing by a wall and one far from any, an actor of the mod's
// DECORATE spraying a decal from its state code, and the player spraying
// one with the console command; the counting commands see the impact
// decals.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/map_builder.h"
#include "support/program_runner.h"

namespace
{

const std::map<std::string, std::string> DecalProgramEnv = {
    {"SDL_VIDEODRIVER", "dummy"},
    {"ASAN_OPTIONS", "detect_leaks=0"},
};

bool DecalProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (program.OutputSoFar().find(text) != std::string::npos)
			return true;
		if (!program.Running())
			return program.OutputSoFar().find(text) != std::string::npos;
		usleep(100 * 1000);
	}
	return false;
}

// One room of 256 units. The player starts in its middle facing the east
// wall 128 away; a sprayer stands 60 from that wall facing it; a decal thing
// (a Decal of decal number 256 by its arguments) backs onto the west wall and another
// stands in the open.
std::string WriteDecalMod(const ProgramSandbox &sandbox)
{
	MapDesc map;
	map.orsek = true;
	map.AddRoom(0, 0, 256, 256, 0, 128);
	// A wall texture of the test game: decals stick to nothing else.
	for (MapSidedef &side : map.sidedefs)
		side.middle = "TGWALL1";
	MapThing player;
	player.x = 128;
	player.y = 128;
	player.type = 1;
	// Skills 1 to 5 and every game mode, as the layout's flags put them.
	const int16_t everywhere = 0x0707;
	MapThing sprayer;
	sprayer.flags = everywhere;
	sprayer.x = 196;
	sprayer.y = 64;
	sprayer.type = 9201;
	MapThing nearWall;
	nearWall.flags = everywhere;
	nearWall.x = 16;
	nearWall.y = 200;
	nearWall.type = 9200;
	nearWall.args[0] = 0;
	nearWall.args[1] = 1;
	MapThing inTheOpen = nearWall;
	inTheOpen.x = 128;
	inTheOpen.y = 200;
	map.things = {player, sprayer, nearWall, inTheOpen};

	WadBuilder wad;
	wad.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9200 = ModDecal\n\t9201 = ModSprayer\n}\n"));
	wad.Lump("DECALDEF", TextBytes("decal ModSpray 256 { pic TGWALL1 }\n"));
	// Map things spawn only with a sprite that has frames: the mod's decal
	// thing is the engine's Decal with the test game's player sprite.
	wad.Lump("DECORATE", TextBytes("actor ModSprayer\n{\n  Height 40\n  +NOGRAVITY\n  States\n  {\n  Spawn:\n"
	                                "    WAYF A 2\n    WAYF A -1 A_SprayDecal(\"ModSpray\")\n    Stop\n  }\n}\n"
	                                "actor ModDecal : Decal\n{\n  States\n  {\n  Spawn:\n    WAYF A -1\n    Stop\n  }\n}\n"));
	map.AddTo(wad, "MAP01");
	const std::string path = sandbox.WorkDir() + "/decalmod.wad";
	WriteBytes(path, wad.Build());
	return path;
}

TEST(DecalProgram, SprayedAndThingDecalsReachTheWalls)
{
	ProgramSandbox sandbox;
	const std::string mod = WriteDecalMod(sandbox);
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-file", mod, "-warp", "1", "+developer 2",
	    "+wait 35; spray ModSpray; spray NoSuchDecal; wait 10; countdecals; countdecalsreal; echo decals counted"},
	    DecalProgramEnv);
	const bool counted = DecalProgramWaitFor(*program, "decals counted");
	ProgramResult result = program->Stop(SIGTERM);
	ASSERT_TRUE(counted) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
	// The sprayer's decal and the player's; an unknown name makes none.
	EXPECT_NE(result.out.find("2 impact decals\nCounted 2 impact decals\n"), std::string::npos) << result.out;
	// Only the thing in the open finds no wall behind it.
	EXPECT_NE(result.out.find("Could not find a wall to stick decal to at (128.000000,200.000000)"),
	    std::string::npos)
	    << result.out;
	EXPECT_EQ(result.out.find("at (16.000000,200.000000)"), std::string::npos) << result.out;
}

} // namespace
