// The light, scroll and sector property specials in the real program: a
// mod's event handler runs them on the test game's first level through the
// level object, extreme arguments included, and the damage special set on
// every untagged sector hurts the player standing there.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

constexpr const char *PropertySpecialProbeScript = R"(version "2.4"
class PropertySpecialProbe : EventHandler
{
	override void WorldTick()
	{
		if (level.maptime == 1)
		{
			int hurt = level.ExecuteSpecial(214, null, null, false, 0, 10, 13, 0, 0);
			int brighter = level.ExecuteSpecial(110, null, null, false, 0, 2147483647);
			int darker = level.ExecuteSpecial(111, null, null, false, 0, -2147483647 - 1);
			int lightning = level.ExecuteSpecial(109, null, null, false, 0);
			int scroll = level.ExecuteSpecial(221, null, null, false, -2147483647 - 1, 2147483647, -2147483647 - 1);
			int floor = level.ExecuteSpecial(223, null, null, false, 0, 2147483647, -2147483647 - 1, 2);
			int scale = level.ExecuteSpecial(171, null, null, false, 0, -2147483647 - 1, -1);
			int plane = level.ExecuteSpecial(98, null, null, false, 1, 7, 100, 1);
			int offset = level.ExecuteSpecial(53, null, null, false, 1, 0, 0, -2147483647 - 1, 7);
			int wind = level.ExecuteSpecial(218, null, null, false, 0, 50, 64, 1);
			int gravity = level.ExecuteSpecial(216, null, null, false, 0, 1, 2147483647);
			Console.Printf("probe: results %d %d %d %d %d %d %d %d %d %d %d", hurt, brighter, darker, lightning,
				scroll, floor, scale, plane, offset, wind, gravity);
		}
		if (level.maptime == 100 && players[0].mo != null)
			Console.Printf("probe: health %d", players[0].mo.health);
	}
}
)";

TEST(PropertySpecialsProgram, AModRunsTheSpecialsAndTheDamageHurtsThePlayer)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes(PropertySpecialProbeScript))
	                    .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"PropertySpecialProbe\"\n}\n"))
	                    .Build());
	const std::map<std::string, std::string> env = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	const ProgramResult result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1", "+wait 120;quit"}, env);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	// Every row answers true but the side the texture offsets cannot have
	// and the line-angle wind form, which are refused.
	EXPECT_NE(said.find("probe: results 1 1 1 1 1 1 1 1 0 0 1"), std::string::npos) << said;
	// Ten points every 32 tics: by tic 100 the player was hurt, in steps of
	// ten.
	const size_t at = said.find("probe: health ");
	ASSERT_NE(at, std::string::npos) << said;
	const int health = std::stoi(said.substr(at + 14));
	EXPECT_LT(health, 100) << said;
	EXPECT_GE(health, 60) << said;
	EXPECT_EQ(health % 10, 0) << said;
}

} // namespace
