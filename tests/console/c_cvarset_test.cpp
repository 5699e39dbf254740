#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "cvar_values.h"
#include "gameflow/g_players.h"
#include "support/console_state.h"
#include "support/net_command_runner.h"

namespace
{

class CVarSetTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		gamestate = InLevel;
		FBaseCVar::m_DoNoSet = false;
	}
	void TearDown() override
	{
		UnlatchCVars();
		gamestate = Startup;
		netgame = false;
		FBaseCVar::m_DoNoSet = false;
		FBaseCVar::m_UseCallback = false;
	}
};

TEST_F(CVarSetTest, LatchedChangesWaitForTheNextGame)
{
	FIntCVar latched("test_latched", 1, CVF_LATCH);
	latched = 2;
	latched = 3;
	EXPECT_EQ(*latched, 1);
	UnlatchCVars();
	EXPECT_EQ(*latched, 3);
	// The variable was at its default before the change and still counts so.
	EXPECT_TRUE(latched.IsAtDefault());

	// In the full console and at start-up the change is immediate.
	gamestate = FullConsole;
	latched = 4;
	EXPECT_EQ(*latched, 4);
}

TEST_F(CVarSetTest, LatchedTextIsCopied)
{
	FStringCVar latched("test_latchtext", "old", CVF_LATCH);
	{
		std::string temporary = "new";
		latched.SetGenericRep(Text(temporary.c_str()), CVT_String);
		temporary = "XXX";
	}
	UnlatchCVars();
	EXPECT_STREQ(*latched, "new");
}

// A variable deleted while its change waits must not be reached when the
// queue is applied.
TEST_F(CVarSetTest, DeletedVariableLeavesTheQueue)
{
	FIntCVar kept("test_kept", 0, CVF_LATCH);
	auto *dropped = static_cast<FStringCVar *>(C_CreateCVar("test_dropped", CVT_String, CVF_LATCH | CVF_MODDEFINED));
	dropped->SetGenericRep(Text("waiting"), CVT_String);
	kept = 5;
	dropped->SetGenericRep(Text("again"), CVT_String);

	DestroyCVarsFlagged(CVF_MODDEFINED);
	UnlatchCVars();
	EXPECT_EQ(*kept, 5);
}

// A callback that deletes another variable while the queue is applied.
FBaseCVar *Victim;
void DeleteVictim(FIntCVar &)
{
	delete Victim;
	Victim = nullptr;
}

TEST_F(CVarSetTest, DeletedDuringTheQueuePass)
{
	FBaseCVar::m_UseCallback = true;
	FIntCVar killer("test_killer", 0, CVF_LATCH, DeleteVictim);
	Victim = C_CreateCVar("test_victim", CVT_String, CVF_LATCH);
	killer = 1;
	Victim->SetGenericRep(Text("never applied"), CVT_String);
	UnlatchCVars();
	EXPECT_EQ(*killer, 1);
	EXPECT_EQ(Victim, nullptr);
	EXPECT_EQ(FindCVar("test_victim"), nullptr);
}

TEST_F(CVarSetTest, NoSetProtection)
{
	FIntCVar noset("test_noset", 1, CVF_NOSET);
	noset = 2;
	EXPECT_EQ(*noset, 2);
	FBaseCVar::EnableNoSet();
	noset = 3;
	EXPECT_EQ(*noset, 2);
	noset.ForceSet(FBaseCVar::FromInt(4, CVT_Int), CVT_Int);
	EXPECT_EQ(*noset, 4);
}

TEST_F(CVarSetTest, ServerInfoNeedsASettingsController)
{
	FIntCVar server("test_server", 1, CVF_SERVERINFO);
	netgame = true;
	players[consoleplayer].settings_controller = false;
	testing::internal::CaptureStdout();
	server = 2;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Only setting controllers can change test_server\n");
	EXPECT_EQ(*server, 1);
	netgame = false;
	Net_ResetLocalStream();
	server = 3;
	// The change travels as a net command and applies when it runs.
	EXPECT_EQ(*server, 1);
	EXPECT_EQ(RunLocalNetCommands(), 1);
	EXPECT_EQ(*server, 3);
}

} // namespace
