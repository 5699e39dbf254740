// The program reads the compatibility table of the last loaded file at
// start-up, and a faulty table stops the start.

#include <gtest/gtest.h>

#include <string>

#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/zip_builder.h"

namespace
{

class CompatibilityProgramTest : public ::testing::Test
{
protected:
	// The fixture writes a base game archive into the sandbox work directory first, so each start
	// names it with -iwad and the mod given with -file is the last file loaded.
	CompatibilityProgramTest()
	{
		basegame = sandbox.WorkDir() + "/yelk2.wad";
		WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered));
	}

	// Starts with a mod whose "compatibility.txt" holds the text.
	ProgramResult StartWithTable(const std::string &text) const
	{
		const std::string mod = sandbox.WorkDir() + "/mod.pk3";
		WriteBytes(mod, ZipBuilder().Stored("compatibility.txt", TextBytes(text)).Build());
		return sandbox.Run({"-iwad", basegame, "-file", mod, "-norun"});
	}

	ProgramSandbox sandbox;
	std::string basegame;
};

TEST_F(CompatibilityProgramTest, AFaultyTableOfAModStopsTheStart)
{
	// This digest has 31 characters, one short of 32, so reading the mod's table fails.
	ProgramResult result = StartWithTable("0011223344556677889900aabbccdde { stairs }\n");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_NE(result.err.find("MD5 signature must be exactly 32 characters long"), std::string::npos) << result.err;
	EXPECT_NE(result.err.find("compatibility.txt"), std::string::npos) << result.err;
	// No S_InitData line in the output shows the start stopped before sound definitions were read.
	EXPECT_EQ(result.out.find("S_InitData"), std::string::npos) << result.out;
}

TEST_F(CompatibilityProgramTest, AGoodTableOfAModLetsTheStartGoOn)
{
	// Thirty-two digits and known commands: the start reaches S_InitData, and nothing on the error
	// stream mentions MD5.
	ProgramResult result = StartWithTable("00112233445566778899aabbccddeeff { stairs setsectorlight 0 200 }\n");
	EXPECT_NE(result.out.find("S_InitData: Load sound definitions.\n"), std::string::npos) << result.out;
	EXPECT_EQ(result.err.find("MD5"), std::string::npos) << result.err;
}

} // namespace
