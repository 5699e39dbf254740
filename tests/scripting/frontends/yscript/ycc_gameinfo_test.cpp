// A mod's script reads the game information through the engine archive's
// declaration of GameInfoStruct, over the process-wide object.

#include "ycc_compiler_testing.h"

#include <string>

#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Each field at its own scale, so that one read from the wrong place shows.
constexpr const char *GameInfoProbeScript =
    "version \"2.4\"\n"
    "class GameInfoProbe : Actor\n"
    "{\n"
    "\tstatic double Probe()\n"
    "\t{\n"
    "\t\tdouble sum = gameinfo.gametype + gameinfo.gibfactor * 10 + gameinfo.Armor2Percent * 100;\n"
    "\t\tif (gameinfo.mStatscreenFinishedFont.color == 'Null') sum += 10000;\n"
    "\t\tif (gameinfo.backpacktype == 'Satchel' && gameinfo.norandomplayerclass) sum += 100000;\n"
    "\t\tif (gameinfo.ArmorIcon2 == \"ARM2\") sum += 1000000;\n"
    "\t\treturn sum;\n"
    "\t}\n"
    "}\n";

// Fixture that loads the actor classes and keeps a whole copy of the global gameinfo, so a case
// may overwrite any field and still leave the next case the values it started with.
class YScriptGameInfoTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		// The copy is taken after the base setup and before the case body, so the assignment in
		// TearDown undoes every change the case makes.
		Saved = gameinfo;
	}
	void TearDown() override
	{
		gameinfo = Saved;
		// The pending function list is built with stdout captured and thrown away, so that its
		// output does not mix into the test log.
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	gameinfo_t Saved;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptGameInfoTest, AScriptReadsTheGameInformation)
{
	LoadScriptArchive(Dir, "probe.wad", GameInfoProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	VMFunction *probe = PClass::FindFunction(FName("GameInfoProbe"), FName("Probe"));
	ASSERT_NE(probe, nullptr);

	// The fields are set only after the archive is loaded, so a correct sum shows that the script
	// reads gameinfo when it is called.
	gameinfo.gametype = GAME_Calvur;
	gameinfo.gibfactor = 0.5;
	gameinfo.Armor2Percent = 0.25;
	gameinfo.mStatscreenFinishedFont = {FName("FINISHED"), NAME_Null};
	gameinfo.backpacktype = FName("Satchel");
	gameinfo.norandomplayerclass = true;
	gameinfo.ArmorIcon2 = "ARM2";
	double result = 0;
	VMReturn ret;
	// The double is bound as the only return slot; the call passes no arguments and one return.
	ret.FloatAt(&result);
	GlobalVMStack.Call(probe, nullptr, 0, &ret, 1);
	// The terms are the gametype (8 as the expectation takes GAME_Calvur), 0.5 * 10 = 5, 0.25 *
	// 100 = 25, 10000 for the Null font colour, 100000 for the backpack with norandomplayerclass,
	// and 1000000 for the icon.
	EXPECT_EQ(result, 8 + 5 + 25 + 10000 + 100000 + 1000000);
}

} // namespace
