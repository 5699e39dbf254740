// The program reads a mod's DECALDEF at start-up, after the actor classes
// and before DeHackEd: a good one lets the start-up run to its end, a broken
// one ends it with the reader's error, and no text makes it crash or hang.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

class DecalDefProgramTest : public ::testing::Test
{
protected:
	DecalDefProgramTest()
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

	static void ExpectNoCrash(const ProgramResult &result)
	{
		EXPECT_EQ(result.termsignal, 0);
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
		EXPECT_EQ(result.err.find("ERROR: AddressSanitizer"), std::string::npos) << result.err;
	}

	ProgramSandbox sandbox;
};

// Two DECALDEF lumps are both read, the second seeing the first's
// definitions, and a generator reaches a class of the mod's DECORATE and
// one of the engine archive.
TEST_F(DecalDefProgramTest, AModsDecalsAndGeneratorsLoad)
{
	const ProgramResult result = StartWithMod({
	    {"DECORATE", "actor ModDecalShooter\n{\n  decal ModScorch\n}\n"},
	    {"DECALDEF", "decal ModScorch 1 { pic NOPIC shade \"#404040\" randomflipx }\n"
	                 "fader ModFade { DecayStart 1 DecayTime 2 }\n"},
	    {"DECALDEF", "decal ModScorch2 2 { lowerdecal ModScorch animator ModFade colors \"00 00 00\" \"ff 00 00\" }\n"
	                 "decalgroup ModScorches 3 { ModScorch 1 ModScorch2 2 }\n"
	                 "generator ModDecalShooter ModScorches\n"
	                 "generator Actor none\n"
	                 "generator optional NotAClassAnywhere ModScorch\n"},
	});
	ExpectNoCrash(result);
	EXPECT_EQ(result.err, "") << result.out;
	EXPECT_EQ(result.exitcode, 255) << "-norun ends after start-up";
	EXPECT_NE(result.out.find("DecalLibrary: Load decals."), std::string::npos) << result.out;
}

TEST_F(DecalDefProgramTest, ABrokenDecalDefEndsTheStartUpWithTheReadersError)
{
	struct Case
	{
		std::string text;
		std::string message;
	} cases[] = {
	    {"decal ModA { }\n\nsprinkle ModB { }\n", "\"mod.wad:DECALDEF\" line 3:\nUnknown decaldef keyword 'sprinkle'"},
	    {"decal ModA 70000 { }\n", "Decal ID must be between 1 and 65535"},
	    {"decalgroup ModG { ModMissing 1 }\n", "ModMissing has not been defined"},
	    {"generator ModNoSuchActor ModA\n", "ModNoSuchActor is not an actor."},
	    {"decal ModA {\n", "unexpected end of file"},
	};
	for (const Case &c : cases)
	{
		const ProgramResult result = StartWithMod({{"DECALDEF", c.text}});
		ExpectNoCrash(result);
		EXPECT_NE(result.exitcode, 0) << c.text;
		EXPECT_NE((result.out + result.err).find(c.message), std::string::npos) << c.text << result.out << result.err;
		EXPECT_EQ(result.out.find("M_Init: Init menus."), std::string::npos) << c.text;
	}
}

// Groups and lower decals that name each other through redefinitions,
// 100,000 nested groups and a group of huge weights load.
TEST_F(DecalDefProgramTest, HostileDecalDefsLoadWithoutHangingOrCrashing)
{
	std::string nested = "decal ModN0 { }\n";
	for (int i = 1; i <= 100000; i++)
		nested += "decalgroup ModN" + std::to_string(i) + " { ModN" + std::to_string(i - 1) + " 1 }\n";
	const std::string texts[] = {
	    "decal ModD { }\ndecalgroup ModA { ModD 1 }\ndecalgroup ModB { ModA 1 }\ndecalgroup ModA { ModB 1 }\n",
	    "decal ModX { }\ndecal ModY { lowerdecal ModX }\ndecal ModX { lowerdecal ModY }\n",
	    nested,
	    "decal ModD { }\ndecalgroup ModW { ModD 2147483647 ModD 4294967296 ModD 65535 ModD -1 }\n",
	};
	for (const std::string &text : texts)
	{
		const ProgramResult result = StartWithMod({{"DECALDEF", text}});
		ExpectNoCrash(result);
		EXPECT_EQ(result.err, "") << text.substr(0, 200) << result.out;
		EXPECT_EQ(result.exitcode, 255);
	}
}

} // namespace
