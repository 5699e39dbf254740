// The real program applies a mod's DEHACKED lump through the engine
// archive's mapping tables whatever game its version key names.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

// Runs the whole program against a stock test game with a one-lump mod whose DEHACKED patch sets
// initial health, then searches the captured output for the lines that say the patch was added,
// installed or rejected. DehProgramHas is a plain substring search over that output.
bool DehProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

TEST(DehReaderProgram, APatchIsReadWhateverGameItsVersionKeyNames)
{
	struct Case
	{
		const char *VersionLine;
		bool Applied;
	};
	// The version line may name any game. The third case drops that line entirely, so the program
	// still adds the lump but then rejects it as not a DeHackEd patch.
	const Case cases[] = {
		{"Yelk version = 19\n", true},
		{"Quorvan version = 19\n", true},
		{"", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.VersionLine);
		ProgramSandbox sandbox;
		const std::string mod = sandbox.WorkDir() + "/patch.wad";
		WriteBytes(mod, WadBuilder()
		                    .Lump("DEHACKED", TextBytes(std::string("Patch File for DeHackEd v3.0\n") + c.VersionLine +
		                                                "Patch format = 6\n\nMisc 0\nInitial Health = 123\n"))
		                    .Build());
		const ProgramResult result = sandbox.Run({"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-norun"});
		EXPECT_EQ(result.exitcode, 255) << result.err;
		EXPECT_TRUE(DehProgramHas(result.out, "Adding dehacked patch patch.wad:DEHACKED\n")) << result.out;
		EXPECT_EQ(DehProgramHas(result.out, "Patch installed\n"), c.Applied) << result.out;
		EXPECT_EQ(DehProgramHas(result.out, "\"patch.wad:DEHACKED\" is not a DeHackEd patch file\n"), !c.Applied)
		    << result.out;
		// The support data must load from the engine archive in every case; only the patch itself
		// may be refused.
		EXPECT_FALSE(DehProgramHas(result.out, "Could not load DEH support data")) << result.out;
	}
}

} // namespace
