// Legacy scripts on a loaded level: a run waiting for a tagged sector's
// mover, messages and tips shown to the local player only, the two exits,
// and the skill and level number scripts read.

#include <gtest/gtest.h>

#include <string>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/sector_level_testing.h"
#include "player/d_player.h"
#include "mapspecials/p_lights.h"
#include "quilletscript/qs_run_testing.h"
#include "quilletscript/qs_testing.h"
#include "statusbar/sbar.h"
#include "support/default_skill.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, con_midtime)

namespace
{

const uint32_t CNTR = MakeMessageId('C', 'N', 'T', 'R');

// A row of three sectors, the middle one tagged 5; players 0 and 1 stand in
// the outer ones, and player 0 is the local view.
class QsLevelTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		Load(desc);
		Grid->MarkTwoSided();
		Mid = Grid->Cell(1, 0);
		tagManager.AddSectorTag(Mid->sectornum, 5);
		tagManager.HashTags();
		SavedConsole = consoleplayer;
		consoleplayer = 0;
		for (int i = 0; i < 2; i++)
		{
			SavedInGame[i] = playeringame[i];
			playeringame[i] = true;
			auto *mo = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
			mo->radius = 16.;
			mo->Height = 56.;
			mo->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
			mo->SetOrigin(Grid->CenterX(i * 2), Grid->CenterY(0), 0., false);
			Made.push_back(mo);
			mo->player = &players[i];
			players[i].mo = mo;
			players[i].camera = mo;
		}
	}
	void TearDown() override
	{
		for (int i = 0; i < 2; i++)
		{
			players[i].mo = nullptr;
			players[i].camera = nullptr;
			playeringame[i] = SavedInGame[i];
		}
		consoleplayer = SavedConsole;
		// The movers and effects made here go with the actors, before the
		// level.
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	sector_t *Mid = nullptr;
	int SavedConsole = 0;
	bool SavedInGame[2] = {};
};

// With a status bar to carry centre messages.
class QsTipTest : public QsLevelTest
{
protected:
	void SetUp() override
	{
		QsLevelTest::SetUp();
		SavedScreen = screen;
		// A collected object: the collector frees it after the test.
		screen = new TestFrameBuffer;
		Bar = new DBaseStatusBar(0, 320, 200);
		StatusBar = Bar;
	}
	void TearDown() override
	{
		if (DHUDMessage *msg = Bar->DetachMessage(CNTR))
			msg->Destroy();
		Bar->Destroy();
		StatusBar = nullptr;
		screen = SavedScreen;
		QsLevelTest::TearDown();
	}

	// The centre message shown, as "text for tics", or "none"; taken off.
	std::string Shown()
	{
		DHUDMessage *msg = Bar->DetachMessage(CNTR);
		if (msg == nullptr)
			return "none";
		const std::string out = std::string(msg->SourceText) + " for " + std::to_string(msg->HoldTics);
		msg->Destroy();
		return out;
	}

	DBaseStatusBar *Bar = nullptr;
	DFrameBuffer *SavedScreen = nullptr;
};

} // namespace

TEST_F(QsLevelTest, TagWaitLastsWhileATaggedSectorHasAMover)
{
	ASSERT_EQ(Start("int r, u; script 1 { tagwait(5); r = r + 1; } script 2 { tagwait(9); u = u + 1; }"), "");
	// A mover in the untagged sector next door holds nothing up.
	ASSERT_TRUE(P_CreateFloor(Grid->Cell(0, 0), DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
	// The floor, ceiling and light effects of the tagged sector, in turn.
	for (int kind = 0; kind < 3; kind++)
	{
		SCOPED_TRACE(kind);
		DSectorEffect *effect = nullptr;
		switch (kind)
		{
		case 0:
			ASSERT_TRUE(P_CreateFloor(Mid, DFloor::floorRaiseByValue, nullptr, 1, 64, -1, 0, false, false));
			effect = Mid->floordata;
			break;
		case 1:
			effect = new DMover(Mid);
			Mid->ceilingdata = effect;
			break;
		case 2:
			effect = new DLighting(Mid);
			Mid->lightingdata = effect;
			break;
		}
		ASSERT_NE(effect, nullptr);
		EXPECT_TRUE(T_RunScript(1, nullptr));
		EXPECT_TRUE(T_RunScript(2, nullptr));
		Tick(6);
		EXPECT_EQ(Var("r"), std::to_string(kind));
		// A tag that no sector carries is never waited for.
		EXPECT_EQ(Var("u"), std::to_string(kind + 1));
		EXPECT_EQ(Waiting(), "1:2");
		// The effect's end is all the run waits for.
		effect->Destroy();
		Tick(1);
		EXPECT_EQ(Var("r"), std::to_string(kind + 1));
		EXPECT_EQ(Waiting(), "");
	}
}

TEST_F(QsTipTest, MessagesAndTipsReachOnlyTheLocalView)
{
	struct Case
	{
		const char *name;
		int trigger; // the level script's trigger: player 0 (local), 1, or none
		const char *text;
		std::string printed;
		std::string shown;
	};
	const Case cases[] = {
	    {"message to the local view", 0, "message(\"hello \", 2);", "hello 2\n", "none"},
	    {"message to another player", 1, "message(\"hello\");", "", "none"},
	    {"message without a trigger", -1, "message(\"hello\");", "", "none"},
	    {"tip to the local view", 0, "tip(\"look \", \"up\");", "", "look up for 105"},
	    {"tip to another player", 1, "tip(\"look\");", "", "none"},
	    {"timed tip for 2 seconds", 1, "timedtip(200, \"for \", \"all\");", "", "for all for 70"},
	    {"player message to the local player", 1, "playermsg(0, \"p0\");", "p0\n", "none"},
	    {"player message to player 1", 0, "playermsg(1, \"p1\");", "", "none"},
	    {"player message to a player's object", 1, "playermsg(trigger, \"obj\");", "", "none"},
	    {"player tip to the local player", 1, "playertip(0, \"t0\");", "", "t0 for 105"},
	    {"player tip to player 1", 0, "playertip(1, \"t1\");", "", "none"},
	};
	const float SavedMidTime = con_midtime;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *trigger = c.trigger >= 0 ? players[c.trigger].mo.Get() : nullptr;
		Level()->trigger = trigger;
		trigger_obj = trigger;
		svalue_t result;
		FPrintCapture capture;
		const std::string error = EvaluateStatement(Level(), c.text, result);
		const std::string printed = capture.Text();
		EXPECT_EQ(error, "");
		// A centre message also lands in the console between bars.
		if (c.shown == "none")
		{
			EXPECT_EQ(printed, c.printed);
		}
		EXPECT_EQ(Shown(), c.shown);
	}
	// The timed tip leaves the message time as it found it.
	EXPECT_EQ(float(con_midtime), SavedMidTime);
}

TEST_F(QsLevelTest, ExitsLeaveThroughTheLevelsExitState)
{
	struct Case
	{
		const char *text;
		const char *secret; // the level's secret next map
		const char *destination;
	};
	const Case cases[] = {
	    {"exitlevel();", "QSSECRET", "QSNEXT"},
	    // A secret next map without map data falls back on the normal one.
	    {"exitsecret();", "QSSECRET", "QSNEXT"},
	    {"exitsecret();", "", "QSNEXT"},
	};
	const FString savedNext = level.NextMap, savedSecret = level.NextSecretMap;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		gameaction = EGameAction::Nothing;
		exitmapname = "";
		level.NextMap = "QSNEXT";
		level.NextSecretMap = c.secret;
		ASSERT_EQ(Start(c.text), "");
		EXPECT_EQ(gameaction, EGameAction::Completed);
		EXPECT_EQ(exitmapname, c.destination);
	}
	gameaction = EGameAction::Nothing;
	exitmapname = "";
	level.NextMap = savedNext;
	level.NextSecretMap = savedSecret;
}

TEST_F(QsLevelTest, SkillAndLevelNumber)
{
	FDefaultSkillScope skills;
	AllSkills[0].ACSReturn = 3;
	const int savedNum = level.levelnum;
	level.levelnum = 17;
	ASSERT_EQ(Start("int s = gameskill(), n = levelnum();"), "");
	EXPECT_EQ(Var("s"), "4");
	EXPECT_EQ(Var("n"), "17");
	level.levelnum = savedNum;
}
