// The YScript options of the real program: "-dumpast" and "-noyscript" given
// on the command line of a start-up that compiles the engine's archive, the
// base game's scripts and a mod's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

size_t Count(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		n++;
	return n;
}

class YScriptProgramTest : public ::testing::Test
{
protected:
	YScriptProgramTest()
	{
		// A game with a player class of its own script, so that start-up runs
		// to its end when every script compiles.
		WriteBytes(Work("yelk2.wad"), BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
	}

	std::string Work(const std::string &name) const { return sandbox.WorkDir() + "/" + name; }

	ProgramResult Start(std::vector<std::string> args) const
	{
		args.insert(args.begin(), {"-iwad", Work("yelk2.wad"), "-norun"});
		return sandbox.Run(args);
	}

	// A mod whose script does not parse.
	void WriteBrokenMod() const
	{
		WriteBytes(Work("mod.wad"), WadBuilder().Lump("YSCRIPT", TextBytes("class ModBroken : Actor {\nint\n}\n")).Build());
	}

	ProgramSandbox sandbox;
};

// Every lump is dumped under its own name in the folder the program runs
// in, the archive's root lump with its includes in one tree.
TEST_F(YScriptProgramTest, DumpAstWritesATreePerLumpIntoTheCurrentFolder)
{
	ProgramResult result = Start({"-dumpast"});
	ASSERT_EQ(result.err, "") << result.out;
	EXPECT_EQ(result.exitcode, 255) << "-norun ends after start-up";

	const std::vector<std::string> entries = FolderEntries(sandbox.WorkDir());
	std::vector<std::string> dumps;
	for (const std::string &entry : entries)
	{
		if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".ast") == 0)
			dumps.push_back(entry);
	}
	EXPECT_EQ(dumps, (std::vector<std::string>{"thyrrel.pk3.yscript.txt.ast", "yelk2.wad.YSCRIPT.ast"}));

	auto read = [this](const std::string &name) {
		std::string text;
		FILE *file = fopen(Work(name).c_str(), "rb");
		if (file == nullptr)
			return text;
		char buffer[4096];
		for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;)
			text.append(buffer, got);
		fclose(file);
		return text;
	};
	const std::string engine = read("thyrrel.pk3.yscript.txt.ast");
	// Declarations of the root lump's first include and of a later one.
	EXPECT_NE(engine.find("FStateParamInfo"), std::string::npos);
	EXPECT_NE(engine.find("CustomInventory"), std::string::npos);
	EXPECT_EQ(engine.find("TestWalker"), std::string::npos);
	const std::string game = read("yelk2.wad.YSCRIPT.ast");
	EXPECT_NE(game.find("TestWalker"), std::string::npos) << game;
	EXPECT_EQ(game.find("FStateParamInfo"), std::string::npos);
}

// A lump that does not parse stops start-up with the count and its path.
TEST_F(YScriptProgramTest, AModThatDoesNotParseStopsStartUp)
{
	WriteBrokenMod();
	ProgramResult result = Start({"-file", Work("mod.wad")});
	EXPECT_NE(result.err.find("1 errors while parsing mod.wad:YSCRIPT"), std::string::npos) << result.err;
	EXPECT_EQ(result.out.find("YScript disabled"), std::string::npos);
}

// Only the first lump, the engine's, is compiled: the mod's broken script is
// never read, and neither is the game's player class, so start-up stops at
// the player-class check instead of at the script.
TEST_F(YScriptProgramTest, NoYScriptCompilesOnlyTheEnginesScripts)
{
	WriteBrokenMod();
	ProgramResult result = Start({"-file", Work("mod.wad"), "-noyscript"});
	EXPECT_EQ(result.err, "No player classes defined\n") << result.out;
	EXPECT_EQ(Count(result.out, "WARNING! YScript disabled!\n"), 1u) << result.out;
	EXPECT_NE(result.out.find("LoadActors: Load actor definitions.\n"), std::string::npos);
}

std::string ReturnChain(int terms)
{
	std::string text = "version \"2.4\"\nclass ModChain : Actor\n{\n\tint Sum()\n\t{\n\t\treturn 1";
	for (int i = 1; i < terms; i++)
		text += "+1";
	return text + ";\n\t}\n}\n";
}

// A chain of operators longer than scripts ever write ends with the error
// at its line, not with a stack overflow; a long one keeps compiling.
TEST_F(YScriptProgramTest, AnOverlongOperatorChainIsACountedError)
{
	struct Case
	{
		int terms;
		bool fails;
	} cases[] = {{20000, false}, {60000, true}, {200000, true}};
	for (const Case &c : cases)
	{
		WriteBytes(Work("mod.wad"), WadBuilder().Lump("YSCRIPT", TextBytes(ReturnChain(c.terms))).Build());
		ProgramResult result = Start({"-file", Work("mod.wad")});
		EXPECT_EQ(result.termsignal, 0) << c.terms;
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << c.terms << result.err;
		if (c.fails)
		{
			EXPECT_NE(result.out.find("\"mod.wad:YSCRIPT\" line 6:\nExpression nested too deeply"), std::string::npos)
			    << c.terms << result.out;
			EXPECT_NE(result.err.find("1 errors while parsing mod.wad:YSCRIPT"), std::string::npos)
			    << c.terms << result.err;
		}
		else
		{
			EXPECT_EQ(result.err, "") << c.terms << result.out;
		}
	}
}

} // namespace
