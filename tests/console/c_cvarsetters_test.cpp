/*
 * Checks CmdSet, the console's setter, and the helpers around it. It covers the report printed for
 * latched, write-protected, cheat and server variables, and the UnsafeExecutionContext rule that
 * keeps unsafe changes out of the saved configuration. It also covers ResetToDefault, setting by
 * name, C_SetCVarsToDefaults, callbacks that clamp by reassigning, and typed assignment under
 * CVF_LATCH. Set returns what CmdSet prints to stdout, and Archived returns what C_ArchiveCVars
 * writes for one name. TearDown puts back the globals these tests change, sv_cheats among them.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/c_cvars.h"
#include "console/configfile.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "support/console_state.h"
#include "support/net_command_runner.h"

// Gives the tests access to sv_cheats, which the cheat test switches on.
EXTERN_CVAR(Bool, sv_cheats)

namespace
{

class CmdSetTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	// Starting in a level makes latched variables hold their changes back.
	void SetUp() override { gamestate = InLevel; }
	void TearDown() override
	{
		// Empties any latched change a test left waiting. sv_cheats is reset with ForceSet so that
		// the write rules cannot block the reset.
		UnlatchCVars();
		gamestate = Startup;
		netgame = false;
		players[consoleplayer].settings_controller = false;
		UnsafeExecutionContext = false;
		FBaseCVar::m_DoNoSet = false;
		FBaseCVar::m_UseCallback = false;
		sv_cheats.ForceSet(FBaseCVar::FromBool(false, CVT_Bool), CVT_Bool);
	}

	static std::string Set(FBaseCVar &var, const char *text)
	{
		testing::internal::CaptureStdout();
		var.CmdSet(text);
		// An empty result means CmdSet printed nothing.
		return testing::internal::GetCapturedStdout();
	}

	// What C_ArchiveCVars writes for a variable under a filter, or null.
	static std::string Archived(const char *name, uint32_t filter)
	{
		FConfigFile file;
		file.SetSection("test", true);
		C_ArchiveCVars(&file, filter);
		const char *value = file.GetValueForKey(name);
		// An absent key comes back as the text "(none)".
		return value != nullptr ? value : "(none)";
	}
};

TEST_F(CmdSetTest, LatchedDuringAGame)
{
	FIntCVar latched("test_cmdlatch", 1, CVF_LATCH);
	// In a level each set is reported and queued, and the last queued value (3) is the one
	// applied. The variable was at its default before the change and still counts as at its
	// default.
	EXPECT_EQ(Set(latched, "2"), "test_cmdlatch will be changed for next game.\n");
	EXPECT_EQ(Set(latched, "3"), "test_cmdlatch will be changed for next game.\n");
	EXPECT_EQ(*latched, 1);
	UnlatchCVars();
	EXPECT_EQ(*latched, 3);
	EXPECT_TRUE(latched.IsAtDefault());

	// In the full console the value changes at once; the report stays.
	gamestate = FullConsole;
	EXPECT_EQ(Set(latched, "4"), "test_cmdlatch will be changed for next game.\n");
	EXPECT_EQ(*latched, 4);
	// Applied at once, the change clears the at-default state.
	EXPECT_FALSE(latched.IsAtDefault());
}

TEST_F(CmdSetTest, WriteProtection)
{
	FIntCVar noset("test_cmdnoset", 1, CVF_NOSET);
	// From the command line at start-up the change is made and reported.
	gamestate = Startup;
	// Before EnableNoSet the protection is not enforced: the report is printed, but the value
	// still changes to 2.
	EXPECT_EQ(Set(noset, "2"), "test_cmdnoset is write protected.\n");
	EXPECT_EQ(*noset, 2);

	FBaseCVar::EnableNoSet();
	gamestate = InLevel;
	EXPECT_EQ(Set(noset, "3"), "test_cmdnoset is write protected.\n");
	EXPECT_EQ(*noset, 2);
}

TEST_F(CmdSetTest, CheatVariablesNeedCheats)
{
	FIntCVar cheat("test_cmdcheat", 0, CVF_CHEAT);
	// A CVF_CHEAT variable refuses changes while sv_cheats is false. Once sv_cheats is true, the
	// change goes through silently.
	EXPECT_EQ(Set(cheat, "1"), "sv_cheats must be true to set this console variable.\n");
	EXPECT_EQ(*cheat, 0);

	sv_cheats.ForceSet(FBaseCVar::FromBool(true, CVT_Bool), CVT_Bool);
	EXPECT_EQ(Set(cheat, "1"), "");
	EXPECT_EQ(*cheat, 1);
}

TEST_F(CmdSetTest, ServerInformationNeedsAController)
{
	FIntCVar server("test_cmdserver", 0, CVF_SERVERINFO);
	netgame = true;
	EXPECT_EQ(Set(server, "5"), "Only setting controllers can change test_cmdserver\n");
	EXPECT_EQ(*server, 0);
	players[consoleplayer].settings_controller = true;
	Net_ResetLocalStream();
	// A controller's set prints nothing and only queues a net command. Running that command
	// applies the value and, in a network game, prints the change.
	EXPECT_EQ(Set(server, "5"), "");
	// The change applies when its net command runs, which in a network
	// game reports it.
	EXPECT_EQ(*server, 0);
	testing::internal::CaptureStdout();
	EXPECT_EQ(RunLocalNetCommands(), 1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "test_cmdserver changed to 5\n");
	EXPECT_EQ(*server, 5);
}

// What a mod sets is used at once, but the configuration gets what the
// user set last.
TEST_F(CmdSetTest, UnsafeChangesAreNotSaved)
{
	FIntCVar var("test_cmdsafe", 3, CVF_ARCHIVE);
	// The variable is at its default here, so the default 3 is written.
	EXPECT_EQ(Archived("test_cmdsafe", CVF_ARCHIVE), "3");

	// A variable at its default keeps saving the default.
	UnsafeExecutionContext = true;
	// While UnsafeExecutionContext is true the value is used, but the saved configuration keeps
	// the last safe value: first the default 3, later 5.
	Set(var, "9");
	EXPECT_EQ(*var, 9);
	EXPECT_EQ(Archived("test_cmdsafe", CVF_ARCHIVE), "3");

	UnsafeExecutionContext = false;
	Set(var, "5");
	EXPECT_EQ(Archived("test_cmdsafe", CVF_ARCHIVE), "5");

	UnsafeExecutionContext = true;
	Set(var, "7");
	EXPECT_EQ(*var, 7);
	EXPECT_EQ(Archived("test_cmdsafe", CVF_ARCHIVE), "5");
	// The flag marks only the change it was made for.
	EXPECT_FALSE(var.GetFlags() & CVF_UNSAFESET);

	// A mod's own variable is its own to set.
	FIntCVar modvar("test_cmdmodvar", 0, CVF_ARCHIVE | CVF_MODDEFINED);
	// UnsafeExecutionContext is still true here, yet the mod-defined variable's value is saved.
	// Its filter includes CVF_MODDEFINED because archiving matches the flags exactly.
	Set(modvar, "4");
	EXPECT_EQ(Archived("test_cmdmodvar", CVF_ARCHIVE | CVF_MODDEFINED), "4");
}

TEST_F(CmdSetTest, UnsafeLatchedChangeStaysUnsafe)
{
	FIntCVar var("test_cmdunsafelatch", 1, CVF_ARCHIVE | CVF_LATCH);
	gamestate = FullConsole;
	// The safe set to 2 is applied at once in the full console. The unsafe set to 6 made in the
	// level is latched, and after UnlatchCVars the value is 6 while the configuration still holds
	// 2.
	Set(var, "2");
	gamestate = InLevel;
	UnsafeExecutionContext = true;
	Set(var, "6");
	UnsafeExecutionContext = false;
	UnlatchCVars();
	EXPECT_EQ(*var, 6);
	EXPECT_EQ(Archived("test_cmdunsafelatch", CVF_ARCHIVE), "2");
}

TEST_F(CmdSetTest, ResetToDefault)
{
	FIntCVar noset("test_resetnoset", 1, CVF_NOSET);
	noset = 4;
	FBaseCVar::EnableNoSet();
	// With write protection on, the value stays 4, but the variable is marked as at its default.
	noset.ResetToDefault();
	EXPECT_EQ(*noset, 4);
	EXPECT_TRUE(noset.IsAtDefault());

	FStringCVar latched("test_resetlatched", "def", CVF_LATCH);
	gamestate = FullConsole;
	latched = "other";
	gamestate = InLevel;
	// A latched variable is marked as at its default at once, but its value changes only when
	// UnlatchCVars runs.
	latched.ResetToDefault();
	EXPECT_STREQ(*latched, "other");
	EXPECT_TRUE(latched.IsAtDefault());
	UnlatchCVars();
	EXPECT_STREQ(*latched, "def");

	FIntCVar plain("test_resetplain", 7, 0);
	plain = 8;
	plain.ResetToDefault();
	EXPECT_EQ(*plain, 7);
	EXPECT_TRUE(plain.IsAtDefault());
}

TEST_F(CmdSetTest, SetByName)
{
	FIntCVar var("test_byname", 1, CVF_NOSET);
	FBaseCVar::EnableNoSet();
	// cvar_set ignores case and follows the rules, so the protected variable keeps 1 but is still
	// returned. cvar_forceset overrides the rules. Unknown names give null from both.
	EXPECT_EQ(cvar_set("TEST_BYNAME", "2"), &var);
	EXPECT_EQ(*var, 1);
	EXPECT_EQ(cvar_forceset("test_byname", "3"), &var);
	EXPECT_EQ(*var, 3);
	EXPECT_EQ(cvar_set("test_no_such_name", "1"), nullptr);
	EXPECT_EQ(cvar_forceset("test_no_such_name", "1"), nullptr);
}

TEST_F(CmdSetTest, SetToDefaults)
{
	FIntCVar archived("test_defarch", 1, CVF_ARCHIVE);
	FIntCVar protectedvar("test_defnoset", 1, CVF_ARCHIVE | CVF_NOSET);
	FIntCVar unarchived("test_defplain", 1, 0);
	archived = 2;
	protectedvar = 2;
	unarchived = 2;
	FBaseCVar::EnableNoSet();
	// Only archived variables are reset. The write-protected one keeps 2 once EnableNoSet has run,
	// and the unarchived one is not touched.
	C_SetCVarsToDefaults();
	EXPECT_EQ(*archived, 1);
	EXPECT_FALSE(archived.IsAtDefault());
	EXPECT_EQ(*protectedvar, 2);
	EXPECT_EQ(*unarchived, 2);
}

int ClampCalls;

// Assigning inside the callback runs the callback again for the clamped value. The second run
// finds 10, does not assign, and the chain stops.
void ClampToTen(FIntCVar &self)
{
	ClampCalls++;
	if (self > 10)
		self = 10;
}

// A callback that stores a clamped value through the assignment runs once
// more for it, and then stops.
TEST_F(CmdSetTest, CallbackClampsThroughAssignment)
{
	FIntCVar clamped("test_clamped", 0, 0, ClampToTen);
	FBaseCVar::m_UseCallback = true;
	ClampCalls = 0;
	// The chain for 50 is: the callback runs and assigns 10, then runs again and finds nothing to
	// clamp, giving 2 calls. CmdSet with "70" below follows the same path.
	clamped = 50;
	EXPECT_EQ(*clamped, 10);
	EXPECT_EQ(ClampCalls, 2);

	ClampCalls = 0;
	Set(clamped, "70");
	EXPECT_EQ(*clamped, 10);
	EXPECT_EQ(ClampCalls, 2);
}

TEST_F(CmdSetTest, TypedAssignmentFollowsTheRules)
{
	FBoolCVar b("test_assignbool", false, CVF_LATCH);
	FFloatCVar f("test_assignfloat", 1.f, CVF_LATCH);
	FStringCVar s("test_assigntext", "a", CVF_LATCH);
	FColorCVar c("test_assigncolor", 0, CVF_LATCH);
	// Each kind's operator= is subject to latching in a level, so nothing changes until
	// UnlatchCVars.
	b = true;
	f = 2.5f;
	s = "b";
	c = 0x102030;
	EXPECT_FALSE(*b);
	EXPECT_EQ(*f, 1.f);
	EXPECT_STREQ(*s, "a");
	EXPECT_EQ(*c, 0);
	UnlatchCVars();
	EXPECT_TRUE(*b);
	EXPECT_EQ(*f, 2.5f);
	EXPECT_STREQ(*s, "b");
	EXPECT_EQ(*c, 0x102030);
}

} // namespace
