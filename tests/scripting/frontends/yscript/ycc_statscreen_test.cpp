// A mod's script reads a finished level's results through the engine
// archive's declarations of WBStartStruct and WBPlayerStruct, over the
// engine's own records.

#include "ycc_compiler_testing.h"

#include <cstring>
#include <string>

#include "gameflow/g_level.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// Every field at a scale of its own, so that one read from the wrong
// place shows; the players' records through the array inside the level's.
constexpr const char *ResultsProbeScript =
    "version \"2.4\"\n"
    "class ResultsProbe : Actor\n"
    "{\n"
    "\tstatic int Level(WBStartStruct wbs)\n"
    "\t{\n"
    "\t\tint sum = wbs.finished_ep + wbs.next_ep * 10 + wbs.maxkills * 100 + wbs.maxitems * 1000\n"
    "\t\t\t+ wbs.maxsecret * 10000 + wbs.maxfrags * 100000;\n"
    "\t\tif (wbs.current == \"MAP07\" && wbs.next == \"MAP08\") sum += 1000000;\n"
    "\t\treturn sum;\n"
    "\t}\n"
    "\tstatic int Times(WBStartStruct wbs)\n"
    "\t{\n"
    "\t\treturn wbs.partime + wbs.sucktime * 10 + wbs.totaltime * 100 + wbs.pnum * 1000;\n"
    "\t}\n"
    "\tstatic int Player(WBStartStruct wbs, int i)\n"
    "\t{\n"
    "\t\treturn wbs.plyr[i].skills + wbs.plyr[i].sitems * 10 + wbs.plyr[i].ssecret * 100\n"
    "\t\t\t+ wbs.plyr[i].stime * 1000 + wbs.plyr[i].frags[2] * 10000 + wbs.plyr[i].fragcount * 100000;\n"
    "\t}\n"
    "\tstatic void Change(WBStartStruct wbs)\n"
    "\t{\n"
    "\t\twbs.plyr[3].skills = 42;\n"
    "\t\twbs.maxkills = 77;\n"
    "\t\twbs.LName1 = wbs.LName0;\n"
    "\t}\n"
    "}\n";

class YScriptStatScreenTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
	}
	void TearDown() override
	{
		// Building the pending function list may print, so its output is captured and dropped.
		// After that, the archive is unloaded and the VM is marked not operational, so the next
		// case loads afresh.
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	// The record is passed by address as the first parameter, and the index follows as the second
	// when arg is given. Change returns nothing, so no return slot is asked for and the result
	// stays 0.
	int Call(const char *name, wbstartstruct_t &wbs, int arg = -1)
	{
		VMFunction *func = PClass::FindFunction(FName("ResultsProbe"), FName(name));
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		VMValue params[2] = {VMValue(static_cast<void *>(&wbs)), VMValue(arg)};
		int result = 0;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func, params, arg >= 0 ? 2 : 1, &ret, strcmp(name, "Change") == 0 ? 0 : 1);
		return result;
	}

	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptStatScreenTest, AScriptReadsAndWritesTheResults)
{
	LoadScriptArchive(Dir, "probe.wad", ResultsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;

	// Each field gets a value that lands on its own decimal place in the script's sums.
	wbstartstruct_t wbs;
	wbs.finished_ep = 1;
	wbs.next_ep = 2;
	wbs.maxkills = 3;
	wbs.maxitems = 4;
	wbs.maxsecret = 5;
	wbs.maxfrags = 6;
	wbs.current = "MAP07";
	wbs.next = "MAP08";
	wbs.LName0 = FTextureID(5);
	wbs.LName1 = FTextureID(-1);
	wbs.partime = 1;
	wbs.sucktime = 2;
	wbs.totaltime = 3;
	wbs.pnum = 4;
	for (int i = 0; i < 8; i++)
	{
		wbs.plyr[i].skills = i;
		wbs.plyr[i].sitems = 1;
		wbs.plyr[i].ssecret = 2;
		wbs.plyr[i].stime = 3;
		wbs.plyr[i].frags[2] = 4;
		wbs.plyr[i].fragcount = 5;
	}
	// The sum is 1 + 2*10 + 3*100 + 4*1000 + 5*10000 + 6*100000, plus 1000000 more because current
	// and next both match.
	EXPECT_EQ(Call("Level", wbs), 1 + 20 + 300 + 4000 + 50000 + 600000 + 1000000);
	EXPECT_EQ(Call("Times", wbs), 1 + 20 + 300 + 4000);
	// These are the first, second and last of the eight player records. skills equals the index,
	// so reading the wrong record changes the lowest digit.
	for (int i : {0, 1, 7})
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(Call("Player", wbs, i), i + 10 + 200 + 3000 + 40000 + 500000);
	}
	// Change writes one player record, one counter and one texture id. Records 2 and 4 keep their
	// values, LName1 takes LName0's index of 5, and current is left alone.
	Call("Change", wbs);
	EXPECT_EQ(wbs.plyr[3].skills, 42);
	EXPECT_EQ(wbs.plyr[2].skills, 2);
	EXPECT_EQ(wbs.plyr[4].skills, 4);
	EXPECT_EQ(wbs.maxkills, 77);
	EXPECT_EQ(wbs.LName1.GetIndex(), 5);
	EXPECT_EQ(wbs.current, FString("MAP07"));
}

// The two records under their names, with every field of the engine's
// structures and nothing else.
TEST_F(YScriptStatScreenTest, TheRecordsHoldFifteenAndSixFields)
{
	int start = 0, player = 0;
	// This walks the registered field descriptors from FRegHead up to FRegTail and counts those
	// filed under each record's class name.
	for (const FieldDesc *const *desc = FRegHead; desc < FRegTail; desc++)
	{
		start += strcmp((*desc)->ClassName, "AWBStartStruct") == 0;
		player += strcmp((*desc)->ClassName, "AWBPlayerStruct") == 0;
	}
	EXPECT_EQ(start, 15);
	EXPECT_EQ(player, 6);
}

} // namespace
