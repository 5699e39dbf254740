// The opcodes that reach the screen: its size, and the face of a status bar
// script, set only for the player whose view this machine shows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "statusbar/mugshot.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "support/acs_run_harness.h"
#include "support/hud_harness.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

class ACSScreenOpsTest : public ACSTest
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		SavedMultiplayer = multiplayer;
		SavedConsolePlayer = consoleplayer;
	}
	void TearDown() override
	{
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		DThinker::DestroyAllThinkers();
		multiplayer = SavedMultiplayer;
		consoleplayer = SavedConsolePlayer;
		for (player_t &player : players)
		{
			player.mo = nullptr;
			player.camera = nullptr;
		}
		ResetWorldStandIns();
		ACSTest::TearDown();
	}

	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }

	// Script 1 pushes the values and runs the opcodes; the top of the stack
	// goes to world variable 0, -777 when they left nothing.
	int32_t Answer(std::initializer_list<int32_t> values, std::initializer_list<int> opcodes, AActor *activator = nullptr)
	{
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		FBehavior::StaticUnloadModules();
		ACS_WorldVars[0] = -12345;
		AcsAssembler acs(AcsAssembler::Header::Enhanced);
		acs.Label("one");
		acs.Op(3).Int(-777); // the answer of opcodes that leave nothing
		for (int32_t value : values)
			acs.Op(3).Int(value);
		for (int opcode : opcodes)
			acs.Op(opcode);
		acs.Op(27).Index(0).Op(1);
		acs.Script(1, 0, 0, "one");
		EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
		int none = 0;
		if (P_StartScript(activator, nullptr, 1, nullptr, &none, 0, 0) == 0)
			return -12345;
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		if (found != nullptr)
			RunOnce(*found);
		return ACS_WorldVars[0];
	}

	PClassActor *Pawn = nullptr;
	bool SavedMultiplayer = false;
	int SavedConsolePlayer = 0;
};

TEST_F(ACSScreenOpsTest, TheScreensSize)
{
	FHudHarness harness(320, 200);
	EXPECT_EQ(Answer({}, {250}), 320);
	EXPECT_EQ(Answer({}, {251}), 200);
}

TEST_F(ACSScreenOpsTest, TheFaceChangesForTheLocalViewOnly)
{
	// The script outlives the bar, which the harness takes down.
	SBarInfoParseResult parsed;
	FHudHarness harness(320, 200);
	parsed = ParseSBarInfoText("height 32;\nmugshot \"grin\" { STFA0 5; }\nmugshot \"ouch\" { STFA1 5; }\nstatusbar normal { }\n");
	ASSERT_EQ(parsed.Error, "");
	AActor *mine = MakePlayer(0, Pawn, "mine");
	AActor *theirs = MakePlayer(1, Pawn, "theirs");
	players[0].camera = mine;
	consoleplayer = 0;
	DSBarInfoWrapper *bar = MakeSBarInfoBar(parsed.Script.get(), &players[0]);
	ASSERT_NE(bar, nullptr);
	bar->NewGame();
	FMugShot &face = parsed.Script->MugShot;
	FMugShotState *grin = FindMugShotState(FName("grin"));
	FMugShotState *ouch = FindMugShotState(FName("ouch"));
	ASSERT_NE(grin, nullptr);
	ASSERT_NE(ouch, nullptr);

	// In a single-player game any script sets it.
	multiplayer = false;
	EXPECT_EQ(Answer({55, Handle("grin")}, {341}, theirs), 55);
	EXPECT_EQ(face.ActiveState, grin);
	// In a multiplayer game only for the player this machine shows.
	multiplayer = true;
	EXPECT_EQ(Answer({55, Handle("ouch")}, {341}, theirs), 55);
	EXPECT_EQ(face.ActiveState, grin);
	EXPECT_EQ(Answer({Handle("ouch")}, {341}), -777);
	EXPECT_EQ(face.ActiveState, grin);
	EXPECT_EQ(Answer({Handle("ouch")}, {341}, mine), -777);
	EXPECT_EQ(face.ActiveState, ouch);
	// A face the script lacks, and a handle without text.
	Answer({Handle("nosuchface")}, {341}, mine);
	Answer({0x7FFFFFF0}, {341}, mine);
	EXPECT_EQ(face.ActiveState, ouch);
	players[0].camera = nullptr;
}

} // namespace
