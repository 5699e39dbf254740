// The thing, player and game specials in the real program: a mod's event
// handler runs them on the test game's first level through the level
// object with the player as activator, hostile forms included, and the
// normal exit leaves for the next map.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include <unistd.h>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

constexpr const char *GameSpecialProbeScript = R"(version "2.4"
class GameSpecialProbe : EventHandler
{
	override void WorldLoaded(WorldEvent e)
	{
		Console.Printf("probe: loaded %s", level.MapName);
	}
	override void WorldTick()
	{
		Actor mo = players[0].mo;
		if (level.maptime == 1 && mo != null)
		{
			int frozen = level.ExecuteSpecial(191, mo, null, false, 0, 1, 1);
			int cheats = players[0].cheats;
			int thrust = level.ExecuteSpecial(128, mo, null, false, 0, 40, 0, 0);
			double vz = mo.vel.z;
			int hurt = level.ExecuteSpecial(73, mo, null, false, 10, 0);
			int skill = level.ExecuteSpecial(179, mo, null, false, 2147483647);
			int hate = level.ExecuteSpecial(177, null, null, false, 5, 5, 1);
			int glass = level.ExecuteSpecial(49, mo, null, false, 0, 2147483647);
			int comm = level.ExecuteSpecial(174, mo, null, false, 1, 0, 1, 0);
			int remove = level.ExecuteSpecial(132, null, null, false, -2147483647 - 1);
			int destroy = level.ExecuteSpecial(133, null, null, false, 12345, 1, -2147483647 - 1);
			int quake = level.ExecuteSpecial(120, mo, null, false, 2, 10, 2147483647, -1, 0);
			int alert = level.ExecuteSpecial(173, null, null, false, 0, 0);
			int camera = level.ExecuteSpecial(237, mo, null, false, 999);
			Console.Printf("probe: results %d %d %d %d %d %d %d %d %d %d %d %d", frozen, thrust, hurt, skill, hate,
				glass, comm, remove, destroy, quake, alert, camera);
			Console.Printf("probe: cheats %d vz %.2f health %d", cheats, vz, mo.health);
			level.ExecuteSpecial(191, mo, null, false, 0, 0, 1);
		}
		if (level.maptime == 20 && mo != null && level.MapName ~== "MAP01")
		{
			int refused = level.ExecuteSpecial(74, mo, null, true, 2);
			int unknown = level.ExecuteSpecial(74, mo, null, false, 31999);
			int exit = level.ExecuteSpecial(243, mo, null, false, 0);
			Console.Printf("probe: exit %d %d %d", refused, unknown, exit);
		}
	}
}
)";

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool GameSpecialsProgramWaitFor(RunningProgram &program, const std::string &text)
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

TEST(GameSpecialsProgram, AModRunsTheSpecialsAndLeavesTheLevel)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/probe.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes(GameSpecialProbeScript))
	                    .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"GameSpecialProbe\"\n}\n"
	                                               "map MAP01 \"First Room\"\n{\n\tnext = \"MAP02\"\n\tnointermission\n}\n"))
	                    .Build());
	// The level-end screen waits for a button, which a program without a
	// window cannot press: the first map goes on without it.
	std::unique_ptr<RunningProgram> program = sandbox.Start(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1"},
	    {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}});
	EXPECT_TRUE(GameSpecialsProgramWaitFor(*program, "probe: loaded MAP02")) << program->OutputSoFar();
	const ProgramResult result = program->Stop(SIGTERM);
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
	// Not being targeted is a cheat bit; the glass needs a line and the
	// communicator an item to speak through; hatred of the own ID with
	// nobody there, removal and destruction of unmatched IDs, the quake
	// around the player and the noise alert are true.
	EXPECT_NE(said.find("probe: results 1 1 1 1 1 0 0 1 1 1 1 1"), std::string::npos) << said;
	EXPECT_NE(said.find("probe: cheats 8 vz 10.00 health 90"), std::string::npos) << said;
	// A back-side line and an unknown level refuse; the normal exit leaves
	// for the next map.
	EXPECT_NE(said.find("probe: exit 0 0 1"), std::string::npos) << said;
	const size_t first = said.find("probe: loaded MAP01");
	ASSERT_NE(first, std::string::npos) << said;
	EXPECT_GT(said.find("probe: loaded MAP02"), first) << said;
}

} // namespace
