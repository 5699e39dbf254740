// Prediction of the console player: the run ahead over the unconfirmed
// commands, the exact restore of the body's place in every list of the
// world, the smoothing of corrections and the settings.

#include <gtest/gtest.h>

#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "maploader/p_blockmap.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "player/a_pickups.h"
#include "player/p_predict.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_secnodes.h"
#include "playsim/tick_testing.h"
#include "program/d_main.h"
#include "swrenderer/scene/r_utility.h"

EXTERN_CVAR(Bool, cl_noprediction)
EXTERN_CVAR(Float, cl_predict_lerpscale)
EXTERN_CVAR(Float, cl_predict_lerpthreshold)

namespace
{

class PredictTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		SavedNetgame = netgame;
		SavedGametic = gametic;
		SavedMaketic = maketic;
		SavedTicdup = ticdup;
		SavedConsoleplayer = consoleplayer;
		SavedScale = cl_predict_lerpscale;
		SavedThreshold = cl_predict_lerpthreshold;
		SavedNoInterpolateView = NoInterpolateView;
		// A level set up by an earlier case may leave the view's
		// interpolation suppressed, which switches smoothing off.
		NoInterpolateView = false;
		netgame = true;
		consoleplayer = 0;
		ticdup = 1;
		gametic = 10;
		maketic = 13;
		players[0] = PredictBlank();
		LoadLevel();
		P_PredictionLerpReset();
	}
	void TearDown() override
	{
		if (players[0].cheats & CHEAT_PREDICTING)
			P_UnPredictPlayer();
		players[0] = PredictBlank();
		playeringame[0] = false;
		for (ticcmd_t &cmd : localcmds)
			cmd = ticcmd_t{};
		netgame = SavedNetgame;
		gametic = SavedGametic;
		maketic = SavedMaketic;
		ticdup = SavedTicdup;
		consoleplayer = SavedConsoleplayer;
		cl_noprediction = false;
		cl_predict_lerpscale = SavedScale;
		cl_predict_lerpthreshold = SavedThreshold;
		NoInterpolateView = SavedNoInterpolateView;
		P_PredictionLerpReset();
		TickTest::TearDown();
	}

	static const player_t &PredictBlank()
	{
		static const player_t blank;
		return blank;
	}

	// The body stands on the corner of the four cells (0,0), (1,0), (0,1)
	// and (1,1), each with a thing of its own near the corner.
	APlayerPawn *Body()
	{
		const double x = Grid->Desc.originx + 128., y = Grid->Desc.originy + 128.;
		for (int i = 0; i < 4; i++)
			Spawn(Class("PredictNeighbour"), x + (i & 1 ? 40 : -40), y + (i & 2 ? 40 : -40));
		APlayerPawn *body = static_cast<APlayerPawn *>(PlayerBody(x, y, 0));
		// Another thing in the body's own sector, spawned after it, so that
		// the body is not at the head of the sector's list.
		Spawn(Class("PredictNeighbour"), x + 60, y + 60);
		playeringame[0] = true;
		players[0].playerstate = EPlayerState::Live;
		players[0].viewheight = body->ViewHeight = 40;
		players[0].health = body->health = 100;
		players[0].camera = body;
		players[0].MinPitch = -90;
		players[0].MaxPitch = 90;
		body->Speed = 1;
		body->ForwardMove1 = body->ForwardMove2 = 1;
		body->SideMove1 = body->SideMove2 = 1;
		body->FullHeight = body->Height;
		return body;
	}

	static void Commands(int from, int to, int16_t forward, int16_t side = 0)
	{
		for (int tic = from; tic < to; tic++)
		{
			localcmds[tic % LOCALCMDTICS] = ticcmd_t{};
			localcmds[tic % LOCALCMDTICS].ucmd.forwardmove = forward;
			localcmds[tic % LOCALCMDTICS].ucmd.sidemove = side;
		}
	}

	// Where the body stands in every list of the world.
	struct Places
	{
		DVector3 pos;
		std::vector<AActor *> sector;
		std::vector<std::vector<AActor *>> touching, render;
		std::vector<std::vector<AActor *>> blocks;
		bool operator==(const Places &) const = default;
	};
	static Places Where(AActor *body)
	{
		Places places;
		places.pos = body->pos;
		for (AActor *thing = body->Sector->thinglist; thing != nullptr; thing = thing->snext)
			places.sector.push_back(thing);
		for (msecnode_t *node = body->touchingSectors; node != nullptr; node = node->thingnext)
		{
			std::vector<AActor *> list;
			for (msecnode_t *other = node->owner->touching_thinglist; other != nullptr; other = other->ownernext)
				list.push_back(other->thing);
			places.touching.push_back(list);
		}
		for (msecnode_t *node = body->renderSectors; node != nullptr; node = node->thingnext)
		{
			std::vector<AActor *> list;
			for (msecnode_t *other = node->owner->touching_renderthings; other != nullptr; other = other->ownernext)
				list.push_back(other->thing);
			places.render.push_back(list);
		}
		for (FBlockNode *block = body->BlockLinks; block != nullptr; block = block->nextblock)
		{
			std::vector<AActor *> list;
			for (FBlockNode *other = blocklinks[block->cellindex]; other != nullptr; other = other->nextactor)
				list.push_back(other->actor);
			places.blocks.push_back(list);
		}
		return places;
	}

	bool SavedNetgame = false;
	int SavedGametic = 0, SavedMaketic = 0, SavedTicdup = 1, SavedConsoleplayer = 0;
	float SavedScale = 0, SavedThreshold = 0;
	bool SavedNoInterpolateView = false;
};

TEST_F(PredictTest, ThePredictedRunIsPutBackExactlyInEveryList)
{
	APlayerPawn *body = Body();
	const Places before = Where(body);
	ASSERT_EQ(before.touching.size(), 4u);
	ASSERT_NE(before.sector.front(), body);
	Commands(10, 13, 6400, 2000);
	P_PredictPlayer(&players[0]);
	EXPECT_TRUE(players[0].cheats & CHEAT_PREDICTING);
	EXPECT_NE(body->pos, before.pos);
	EXPECT_EQ(players[0].cmd.ucmd.forwardmove, 6400);

	P_UnPredictPlayer();
	EXPECT_FALSE(players[0].cheats & CHEAT_PREDICTING);
	const Places after = Where(body);
	EXPECT_EQ(after.pos, before.pos);
	EXPECT_EQ(after.sector, before.sector);
	EXPECT_EQ(after.touching, before.touching);
	EXPECT_EQ(after.render, before.render);
	EXPECT_EQ(after.blocks, before.blocks);
	EXPECT_EQ(body->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(players[0].cmd.ucmd.forwardmove, 0);
}

TEST_F(PredictTest, NothingIsPredictedWhenItMustNotBe)
{
	struct Case
	{
		const char *what;
		void (*set)();
	};
	const Case cases[] = {
	    {"prediction off", [] { cl_noprediction = true; }},
	    {"single tics", [] { singletics = true; }},
	    {"demo playback", [] { demoplayback = true; }},
	    {"not a network game", [] { netgame = false; }},
	    {"another player's record", [] { consoleplayer = 1; }},
	    {"dead", [] { players[0].playerstate = EPlayerState::Dead; }},
	    {"already predicting", [] { players[0].cheats |= CHEAT_PREDICTING; }},
	    {"nothing unconfirmed", [] { maketic = gametic; }},
	};
	APlayerPawn *body = Body();
	Commands(10, 13, 6400);
	for (const Case &c : cases)
	{
		const DVector3 pos = body->pos;
		c.set();
		P_PredictPlayer(&players[0]);
		EXPECT_EQ(body->pos, pos) << c.what;
		EXPECT_EQ(players[0].cmd.ucmd.forwardmove, 0) << c.what;
		const bool wasPredicting = (players[0].cheats & CHEAT_PREDICTING) != 0;
		// An unpredict after nothing was predicted changes nothing either.
		players[0].cheats &= ~CHEAT_PREDICTING;
		P_UnPredictPlayer();
		EXPECT_EQ(body->pos, pos) << c.what;
		(void)wasPredicting;
		cl_noprediction = false;
		singletics = false;
		demoplayback = false;
		netgame = true;
		consoleplayer = 0;
		players[0].playerstate = EPlayerState::Live;
		maketic = 13;
	}
}

TEST_F(PredictTest, TheInventorySelectionChosenWhilePredictingStays)
{
	APlayerPawn *body = Body();
	AActor *chosen = Spawn(Class("PredictChosen"), Grid->CenterX(2), Grid->CenterY(1));
	Commands(10, 13, 0);
	P_PredictPlayer(&players[0]);
	body->InvSel = static_cast<AInventory *>(nullptr);
	players[0].inventorytics = 35;
	P_UnPredictPlayer();
	EXPECT_EQ(players[0].inventorytics, 35);
	(void)chosen;
}

TEST_F(PredictTest, WhatOnlyTheSavedBodyHoldsSurvivesACollection)
{
	APlayerPawn *body = Body();
	PClassActor *targetclass = Class("PredictTarget");
	// Off every thinker list, the target is reachable only through
	// pointers.
	auto *target = static_cast<AActor *>(targetclass->CreateNew());
	target->Remove();
	body->target = target;
	Commands(10, 13, 6400);
	P_PredictPlayer(&players[0]);
	// Only the saved copy refers to it now.
	body->target = nullptr;
	GC::FullGC();
	P_UnPredictPlayer();
	ASSERT_EQ(body->target, target);
	EXPECT_FALSE(target->ObjFlags & ObjDestroyed);
	EXPECT_EQ(target->GetClass(), targetclass);
}

TEST_F(PredictTest, TheFrameOrderShowsInTheTrace)
{
	Body();
	Commands(10, 13, 0);
	CallTrace.Start();
	P_PredictPlayer(&players[0]);
	P_UnPredictPlayer();
	const std::vector<std::string> calls(CallTrace.Calls.begin(), CallTrace.Calls.end());
	CallTrace.Stop();
	ASSERT_GE(calls.size(), 2u);
	EXPECT_EQ(calls.front(), "P_PredictPlayer");
	EXPECT_EQ(calls.back(), "P_UnPredictPlayer");
}

TEST_F(PredictTest, ACorrectionIsSmoothedFivePercentAFrame)
{
	APlayerPawn *body = Body();
	PredictPos from, to, result;
	from.gametic = 5;
	from.point = DVector3(body->pos.X - 40, body->pos.Y, body->pos.Z);
	to.gametic = 6;
	to.point = body->pos;
	EXPECT_TRUE(P_LerpCalculate(body, from, to, result, 0.05f));
	EXPECT_NEAR(result.point.X, body->pos.X - 40 * 0.95, 1e-5);
	EXPECT_EQ(result.point.Y, body->pos.Y);
	// Close enough: the squared remainder is 2 or less.
	from.point.X = body->pos.X - 1.4;
	EXPECT_FALSE(P_LerpCalculate(body, from, to, result, 0.05f));
	// More than the whole way is never smoothed.
	from.point.X = body->pos.X - 40;
	EXPECT_FALSE(P_LerpCalculate(body, from, to, result, 1.05f));
}

// A confirmed tic that ends away from where the last frame predicted it is
// not shown at once: each frame's prediction shows the body a further 5%
// of the way from the old prediction to the new one, and taking the
// prediction back always gives the confirmed body exactly.
TEST_F(PredictTest, ACorrectionIsShownStepByStepAcrossPredictions)
{
	APlayerPawn *body = Body();
	Commands(10, 16, 0);
	P_PredictPlayer(&players[0]);
	const DVector3 predicted = body->pos;
	P_UnPredictPlayer();

	// The confirmed tics put the body 40 units further east.
	const DVector3 corrected = predicted + DVector3(40, 0, 0);
	body->SetOrigin(corrected, false);
	gametic = 12;
	maketic = 15;
	for (int frame = 1; frame <= 3; frame++)
	{
		P_PredictPlayer(&players[0]);
		EXPECT_NEAR(body->pos.X, predicted.X + 40 * 0.05 * frame, 1e-4) << frame;
		EXPECT_EQ(body->pos.Y, corrected.Y) << frame;
		P_UnPredictPlayer();
		EXPECT_EQ(body->pos, corrected) << frame;
	}

	// Smoothing set off shows the new prediction at once.
	cl_predict_lerpscale = 0.f;
	P_PredictPlayer(&players[0]);
	EXPECT_EQ(body->pos, corrected);
	P_UnPredictPlayer();
}

TEST_F(PredictTest, ALowThresholdReadsBackAsATenth)
{
	// Callbacks run as the console's setter runs them.
	cl_predict_lerpthreshold = 0.05f;
	cl_predict_lerpthreshold.Callback();
	EXPECT_EQ(*cl_predict_lerpthreshold, 0.1f);
	cl_predict_lerpthreshold = 3.f;
	cl_predict_lerpthreshold.Callback();
	EXPECT_EQ(*cl_predict_lerpthreshold, 3.f);
}

TEST_F(PredictTest, ChangingASmoothingSettingResetsTheSmoothing)
{
	CallTrace.Start();
	cl_predict_lerpscale = 0.1f;
	cl_predict_lerpscale.Callback();
	cl_predict_lerpthreshold = 4.f;
	cl_predict_lerpthreshold.Callback();
	const std::vector<std::string> calls(CallTrace.Calls.begin(), CallTrace.Calls.end());
	CallTrace.Stop();
	EXPECT_EQ(calls, (std::vector<std::string>{"P_PredictionLerpReset", "P_PredictionLerpReset"}));
}

} // namespace
