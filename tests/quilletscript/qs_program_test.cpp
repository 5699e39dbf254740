// The real program on the test game with a map whose header holds a level
// information block and a scripts block: the scripts load with the map, run
// at level start and act on the level's sectors.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "generator/testgame.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "writers/map_writer.h"
#include "writers/wad_writer.h"

namespace
{

// The first map again, with a header: the level script starts script 1,
// which waits a second, brightens sector 0 and reports what it reads back,
// reads and arms the first player, and spawns a monster in the room and
// one in its west wall, which is taken back.
constexpr const char *QsProgramHeader = "[level info]\n"
                               "levelname = Scripted Room // the rest is a comment\n"
                               "[scripts]\n"
                               "int seen;\n"
                               "mobj spawned;\n"
                               "script 1\n"
                               "{\n"
                               "  wait(100);\n"
                               "  lightlevel(-32768, 201);\n"
                               "  seen = lightlevel(-32768);\n"
                               "  print(\"qs: sector 0 light \", seen);\n"
                               "  print(\"qs: no sector \", lightlevel(-30000));\n"
                               "  print(\"qs: player health \", checkinventory(0, \"Health\"), \" is player \","
                               " isplayerobj(playerobj(0)));\n"
                               "  print(\"qs: pellets \", playerammo(0, \"Pellets\", 7));\n"
                               "  print(\"qs: name [\", playername(0), \"]\");\n"
                               "  spawned = spawn(\"Lunger\", 192, 192, 45);\n"
                               "  print(\"qs: lungers \", thingcount(\"Lunger\"), \" dead \", objdead(spawned));\n"
                               "  spawned = spawn(\"Lunger\", 4, 128);\n"
                               "  print(\"qs: after the wall \", thingcount(\"Lunger\"));\n"
                               "  floorheight(-30000);\n"
                               "  print(\"qs: not reached\");\n"
                               "}\n"
                               "print(\"qs: level start\");\n"
                               "startscript(1);\n";

TEST(QsProgramTest, AMapHeaderScriptRunsInTheRealProgram)
{
	ProgramSandbox sandbox;
	WadBuilder wad;
	MapDesc map = TestGameRoomMap();
	map.header = TextBytes(QsProgramHeader);
	map.AddTo(wad, "MAP01");
	const std::string path = sandbox.WorkDir() + "/scripted.wad";
	WriteBytes(path, wad.Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "offscreen"}};
	const ProgramResult result =
	    sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-file", path, "-warp", "1", "+wait 105;quit"}, env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	for (const char *line : {"qs: level start\n", "qs: sector 0 light 201\n", "qs: no sector 0\n",
	         "qs: player health 100 is player 1\n", "qs: pellets 7\n", "qs: lungers 1 dead 0\n",
	         "qs: after the wall 1\n", "sector not found with tagnum -30000\n"})
		EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
	// The player's name comes from the user information.
	EXPECT_NE(said.find("qs: name ["), std::string::npos) << said;
	EXPECT_EQ(said.find("qs: name []"), std::string::npos) << said;
	// The error ends the run.
	EXPECT_EQ(said.find("qs: not reached"), std::string::npos) << said;
}

} // namespace
