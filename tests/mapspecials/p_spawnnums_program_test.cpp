// Spawn numbers from a mod's MAPINFO in the real program: start-up resolves
// them into classes, and stops when a class is unknown.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

// Writes the text as the only lump of a new WAD in the sandbox's work directory and runs the
// program on it. "-norun" ends the run once start-up is done, so MAPINFO is read and resolved but
// no game starts. The dummy SDL video driver lets the program start without a display, and
// AddressSanitizer leak reports are turned off so they cannot change the exit code or the error
// output.
ProgramResult RunWithMapinfo(const ProgramSandbox &sandbox, const char *lump, const std::string &text)
{
	const std::string path = sandbox.WorkDir() + "/spawns.wad";
	WriteBytes(path, WadBuilder().Lump(lump, TextBytes(text)).Build());
	return sandbox.Run({"-file", path, "-norun"}, {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// Actor exists and None clears an entry, so every name in both blocks resolves and nothing is left
// to report.
TEST(SpawnNumsProgram, KnownClassesLetStartUpThrough)
{
	ProgramSandbox sandbox;
	ProgramResult result = RunWithMapinfo(sandbox, "YMAPINFO",
	    "spawnnums { 7 = Actor 8 = None }\nconversationids { 3 = Actor }");
	// "-norun" ends a start-up that went through with 255 and no error.
	EXPECT_EQ(result.exitcode, 255) << result.out << result.err;
	EXPECT_EQ(result.err, "");
	// "runtime error" is the prefix of an undefined-behaviour sanitizer report, so this check
	// catches sanitizer output from the parse.
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.out.find("Unknown actor class"), std::string::npos) << result.out;
}

TEST(SpawnNumsProgram, UnknownClassesAreListedAndStopStartUp)
{
	ProgramSandbox sandbox;
	ProgramResult result = RunWithMapinfo(sandbox, "YMAPINFO",
	    "spawnnums {\n7 = NoSuchSpawn\n}\nconversationids {\n3 = NoSuchTalker\n}");
	EXPECT_NE(result.exitcode, 0);
	const std::string all = result.out + result.err;
	EXPECT_NE(all.find("line 2:\nUnknown actor class NoSuchSpawn"), std::string::npos) << all;
	EXPECT_NE(all.find("1 unknown actor classes found"), std::string::npos) << all;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
}

// Each case is a block the MAPINFO reader rejects: one in old-syntax MAPINFO, one with a
// non-number key, and one whose over-long number is followed by a block with no closing brace.
// Start-up must fail with the reader's own message and must not print a sanitizer report.
TEST(SpawnNumsProgram, HostileBlocksEndInTheReadersErrors)
{
	struct Case
	{
		const char *lump;
		const char *text;
		const char *error;
	} cases[] = {
	    {"MAPINFO", "map MAP01 \"One\"\nspawnnums { 1 = Actor }", "spawnnums definitions not supported with old MAPINFO syntax"},
	    {"YMAPINFO", "spawnnums { one = Actor }", "Number expected"},
	    {"YMAPINFO", "spawnnums { 99999999999999999999 = Actor", "Unexpected end of file in spawnnums definition"},
	};
	for (const Case &c : cases)
	{
		ProgramSandbox sandbox;
		ProgramResult result = RunWithMapinfo(sandbox, c.lump, c.text);
		EXPECT_NE(result.exitcode, 0) << c.text;
		const std::string all = result.out + result.err;
		EXPECT_NE(all.find(c.error), std::string::npos) << all;
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	}
}

} // namespace
