// A mod's script reads the team list through the engine archive's
// declaration of the team record.

#include "ycc_compiler_testing.h"

#include <string>

#include "gameflow/teaminfo.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/script_archive.h"
#include "support/temp_dir.h"

namespace
{

// The result is the list size in hundreds plus one bit for each of the first two names. With
// North, South and East loaded, that is 300 | 1 | 2 = 303.
constexpr const char *TeamsProbeScript = "version \"2.4\"\n"
                                         "class TeamsProbe : Actor\n"
                                         "{\n"
                                         "\tstatic int Names()\n"
                                         "\t{\n"
                                         "\t\tint found = Teams.Size() * 100;\n"
                                         "\t\tif (Teams[0].mName == \"North\") found |= 1;\n"
                                         "\t\tif (Teams[1].mName == \"South\") found |= 2;\n"
                                         "\t\treturn found;\n"
                                         "\t}\n"
                                         "}\n";

class YScriptTeamsTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		// The team list is global. It is saved here and restored in TearDown, so the teams this
		// case pushes do not outlive it.
		SavedTeams = Teams;
	}
	void TearDown() override
	{
		Teams = SavedTeams;
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	TArray<FTeam> SavedTeams;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptTeamsTest, AScriptReadsTeamNames)
{
	LoadScriptArchive(Dir, "probe.wad", TeamsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	// The list is cleared after the archive loads, so it holds exactly the three teams pushed
	// below.
	Teams.Clear();
	for (const char *name : {"North", "South", "East"})
	{
		FTeam team;
		team.mName = name;
		Teams.Push(team);
	}
	VMFunction *func = PClass::FindFunction(FName("TeamsProbe"), FName("Names"));
	ASSERT_NE(func, nullptr);
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(func, nullptr, 0, &ret, 1);
	EXPECT_EQ(result, 303);
}

} // namespace
