// UMAPINFO in the real program: a mod's map block renames the test game's
// first map, and a broken one stops start-up with the reader's error.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/playable_window.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

bool UMapProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

bool UMapProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (UMapProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return UMapProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

std::string WriteUMapMod(const ProgramSandbox &sandbox, const std::string &text)
{
	const std::string path = sandbox.WorkDir() + "/umapmod.wad";
	WriteBytes(path, WadBuilder().Lump("UMAPINFO", TextBytes(text)).Build());
	return path;
}

const std::map<std::string, std::string> UMapProgramEnv = {
    {"SDL_VIDEODRIVER", "dummy"},
    {"ASAN_OPTIONS", "detect_leaks=0"},
};

TEST(UMapInfoProgram, AModsMapBlockRenamesTheFirstMap)
{
	ProgramSandbox sandbox;
	const std::string mod = WriteUMapMod(sandbox, "map MAP01\n{\n  levelname = \"Renamed By Mod\"\n  author = \"someone\"\n}\n");
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-file", mod, "-warp", "1"}, UMapProgramEnv);
	EXPECT_TRUE(UMapProgramWaitFor(*program, "\nmap01 - Renamed By Mod\n")) << program->OutputSoFar();
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(UMapProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(UMapProgramHas(result.out, "Script error")) << result.out;
}

// A map whose end is the cast call: "finishgame" ends the game there and
// the program goes on to its title loop; the sequence's name is never
// opened as a map. Typed at the console of the window, as the level's own
// waiting commands end with the level.
TEST(UMapInfoProgram, FinishingTheGameOnAnEndCastMapEndsItWithoutLoadingAMap)
{
	TempDir dir;
	const std::string mod = dir.Path() + "/umapmod.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("UMAPINFO", TextBytes("map MAP01\n{\n  levelname = \"Last Room\"\n  endcast = true\n}\n"))
	                    .Build());
	FPlayableWindow window({"-file", mod, "-warp", "1"}, PlayableArtefactFolder("umapinfo_endcast"));
	ASSERT_EQ(window.StartError(), "");
	ASSERT_TRUE(UMapProgramHas(window.Output(), "map01 - Last Room")) << window.Output();
	std::string error;
	ASSERT_TRUE(window.ConsoleCommand("finishgame", error)) << error;
	ASSERT_TRUE(window.Keys({"sleep 3"}, error)) << error;
	EXPECT_FALSE(UMapProgramHas(window.Output(), "Unable to open map")) << window.Output();
	EXPECT_FALSE(UMapProgramHas(window.Output(), "enDSeQ")) << window.Output();
	ASSERT_TRUE(window.RequestClose(error)) << error;
	ProgramResult result;
	EXPECT_TRUE(window.WaitForEnd(20, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(UMapProgramHas(result.err, "runtime error")) << result.err;
}

TEST(UMapInfoProgram, ABrokenBlockStopsStartUpWithTheReadersError)
{
	ProgramSandbox sandbox;
	const std::string mod = WriteUMapMod(sandbox, "map MAP01 { next = \"MAPNAMETOOLONG\" }");
	ProgramResult result = sandbox.Run({"-file", mod, "-warp", "1"}, UMapProgramEnv);
	EXPECT_NE(result.exitcode, 0);
	EXPECT_TRUE(UMapProgramHas(result.out + result.err, "String too long. Maximum size is 8 characters."))
	    << result.out << result.err;
	EXPECT_FALSE(UMapProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(UMapProgramHas(result.err, "AddressSanitizer")) << result.err;
}

} // namespace
