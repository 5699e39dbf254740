// The program reads a mod's DECORATE at start-up through the compile
// driver, and a counted error ends the start-up after every lump is read.
// Whatever a mod holds, start-up either succeeds or ends with the
// compiler's errors; it never crashes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(DecorateProgramTest, CountedErrorsOfAModsDecorateEndTheStartUp)
{
	ProgramSandbox sandbox;
	const std::string base = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(base, BaseGameWad(BaseGameKind::MapNumbered));
	const std::string mod = sandbox.WorkDir() + "/mod.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("DECORATE", TextBytes("actor ProgramDecoThing\n{\n  +NOSUCHFLAG\n  -ALSONOFLAG\n}\n"))
	                    .Build());
	const ProgramResult result = sandbox.Run({"-iwad", base, "-file", mod, "-norun"});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_NE(result.out.find("\"NOSUCHFLAG\" is an unknown flag"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("\"ALSONOFLAG\" is an unknown flag"), std::string::npos) << result.out;
	EXPECT_NE(result.err.find("2 errors while parsing DECORATE scripts"), std::string::npos) << result.err;
}

// A game whose start-up runs to its end when every script compiles, and a
// mod of the given lumps.
class DecorateModProgramTest : public ::testing::Test
{
protected:
	DecorateModProgramTest()
	{
		WriteBytes(Work("yelk2.wad"), BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
	}

	std::string Work(const std::string &name) const { return sandbox.WorkDir() + "/" + name; }

	ProgramResult StartWithMod(const std::vector<std::pair<std::string, std::string>> &lumps) const
	{
		WadBuilder wad;
		for (const auto &[name, text] : lumps)
			wad.Lump(name, TextBytes(text));
		WriteBytes(Work("mod.wad"), wad.Build());
		return sandbox.Run({"-iwad", Work("yelk2.wad"), "-file", Work("mod.wad"), "-norun"});
	}

	// Ended by itself, not by a signal or a sanitizer's report of a fault.
	static void ExpectNoCrash(const ProgramResult &result)
	{
		EXPECT_EQ(result.termsignal, 0);
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
		EXPECT_EQ(result.err.find("ERROR: AddressSanitizer"), std::string::npos) << result.err;
	}

	ProgramSandbox sandbox;
};

// The states blocks name no use: the engine's classes give each kind of
// class its usual one.
TEST_F(DecorateModProgramTest, ActorsWithUnqualifiedStateBlocksLoad)
{
	const ProgramResult result = StartWithMod({
	    {"YSCRIPT", "version \"2.4\"\n"
	                "class ModScriptRunner : Actor\n{\n\tstates\n\t{\n\tSpawn:\n\t\tTNT1 A -1;\n\t\tstop;\n\t}\n}\n"},
	    {"DECORATE", "actor ModDecoRunner\n{\n  states\n  {\n  Spawn:\n    TNT1 A -1\n    stop\n  }\n}\n"
	                 "actor ModDecoGun : Weapon\n{\n  states\n  {\n  Spawn:\n    TNT1 A -1\n    stop\n"
	                 "  Select:\n  Deselect:\n  Fire:\n  Ready:\n    TNT1 A 1\n    loop\n  }\n}\n"
	                 "actor ModDecoPack : CustomInventory\n{\n  states\n  {\n  Spawn:\n    TNT1 A -1\n    stop\n"
	                 "  Pickup:\n    TNT1 A 0\n    stop\n  }\n}\n"},
	});
	ExpectNoCrash(result);
	EXPECT_EQ(result.err, "") << result.out;
	EXPECT_EQ(result.exitcode, 255) << "-norun ends after start-up";
}

// A parameter type that DECORATE cannot write is the mod's error, counted
// with its lump and line; an optional one may be left out.
TEST_F(DecorateModProgramTest, AnArgumentOfAnUnwritableTypeIsACountedError)
{
	const ProgramResult result = StartWithMod({
	    {"DECORATE", "actor ModToucher\n{\n  states\n  {\n  Spawn:\n    TNT1 A 1 Touch()\n"
	                 "    TNT1 A 1 SetCamera()\n    TNT1 A 1 Touch(\"x\")\n    stop\n  }\n}\n"},
	});
	ExpectNoCrash(result);
	const std::string message = "cannot be passed from DECORATE";
	EXPECT_NE(result.out.find("\"mod.wad:DECORATE\" line 6:\nParameters of type Pointer<Class<Actor>> " + message),
	    std::string::npos)
	    << result.out;
	EXPECT_NE(result.out.find("\"mod.wad:DECORATE\" line 8:\nParameters of type"), std::string::npos) << result.out;
	EXPECT_EQ(result.out.find("line 7"), std::string::npos) << result.out;
	EXPECT_NE(result.err.find("errors while parsing DECORATE scripts"), std::string::npos) << result.err;
}

std::string NestedIfs(int depth)
{
	std::string text = "actor ModNester\n{\n  states\n  {\n  Spawn:\n    TNT1 A 1\n    {\n";
	for (int i = 0; i < depth; i++)
		text += "if (1) {\n";
	text += "A_Log(\"deep\");\n";
	for (int i = 0; i < depth; i++)
		text += "}\n";
	return text + "    }\n    stop\n  }\n}\n";
}

std::string ConstantChain(int terms)
{
	std::string text = "const int ModChain = 1";
	for (int i = 1; i < terms; i++)
		text += "+1";
	return text + ";\n";
}

// Depths that hand-written scripts never reach end with the error at the
// place of the text; the depths scripts have keep compiling.
TEST_F(DecorateModProgramTest, DeepNestingEndsWithAnErrorNotAStackOverflow)
{
	struct Case
	{
		const char *name;
		std::string text;
		bool fails;
	} cases[] = {
	    {"1000 nested blocks", NestedIfs(1000), false},
	    {"20000 nested blocks", NestedIfs(20000), true},
	    {"20000-term chain", ConstantChain(20000), false},
	    {"200000-term chain", ConstantChain(200000), true},
	};
	for (const Case &c : cases)
	{
		const ProgramResult result = StartWithMod({{"DECORATE", c.text}});
		ExpectNoCrash(result);
		const std::string said = result.out + result.err;
		if (c.fails)
		{
			EXPECT_NE(said.find("Expression nested too deeply"), std::string::npos) << c.name << said;
			EXPECT_NE(said.find("mod.wad:DECORATE"), std::string::npos) << c.name << said;
			EXPECT_NE(result.err, "") << c.name;
		}
		else
		{
			EXPECT_EQ(result.err, "") << c.name << result.out;
		}
	}
}

} // namespace
