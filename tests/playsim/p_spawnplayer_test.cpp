// A player's body: the services of the player code called in order, the
// spot it appears at, what it takes over from the old body and which
// scripts start.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "combat/bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "platform/d_dmflags.h"
#include "playsim/actor_random.h"
#include "playsim/mapthing_testing.h"

namespace
{

class SpawnPlayerTest : public MapThingTest
{
protected:
	void TearDown() override
	{
		for (TGCPtr<AActor> &slot : bodyque)
			slot = nullptr;
		gameaction = EGameAction::Nothing;
		i_compatflags2 = 0;
		MapThingTest::TearDown();
	}

	FPlayerStart Start(int column, int row, int16_t angle = 0) const
	{
		FPlayerStart start;
		start.pos = DVector3(Grid->CenterX(column), Grid->CenterY(row), 0);
		start.angle = angle;
		start.type = 1;
		return start;
	}

	// The calls of the player, script and fog services, in order.
	static std::vector<std::string> Services()
	{
		static const std::set<std::string> names = {"P_PredictionLerpReset", "G_PlayerReborn",
		    "P_SetupPsprites", "APlayerPawn::ResetAirSupply", "APlayerPawn::GiveDeathmatchInventory",
		    "APlayerPawn::FilterCoopRespawnInventory", "FBehavior::StaticStartTypedScripts",
		    "FBehavior::StaticStopMyScripts", "P_SpawnTeleportFog"};
		std::vector<std::string> calls;
		for (const std::string &call : Calls())
		{
			if (names.count(call.substr(0, call.find('('))) != 0)
				calls.push_back(call);
		}
		return calls;
	}

	template<class... Args>
	static std::string Call(const char *service, const Args &...args)
	{
		return StandInCall(service, args...).GetChars();
	}
};

TEST_F(SpawnPlayerTest, NoBodyForWhatIsNotThere)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	EXPECT_EQ(SpawnPlayer(nullptr, 0), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, -1), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, MAXPLAYERS), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, 1), nullptr); // not in the game
	EXPECT_EQ(players[1].mo, nullptr);
	EXPECT_EQ(Services(), std::vector<std::string>());
}

TEST_F(SpawnPlayerTest, EnteringTheLevel)
{
	PClassActor *pawn = Join(0);
	players[0].playerstate = PST_ENTER;
	players[0].fixedcolormap = 3;
	players[0].damagecount = 9;
	FPlayerStart start = Start(1, 0, 90);
	AActor *body = SpawnPlayer(&start, 0);
	ASSERT_NE(body, nullptr);

	EXPECT_EQ(body->GetClass(), pawn);
	EXPECT_EQ(body->pos, DVector3(start.pos.XY(), 0.));
	EXPECT_EQ(body->angle.Degrees, 90.);
	EXPECT_EQ(body->FriendPlayer, 1);
	EXPECT_EQ(body->player, &players[0]);
	EXPECT_EQ(players[0].mo, body);
	EXPECT_EQ(players[0].camera, body);
	EXPECT_EQ(players[0].playerstate, PST_LIVE);
	EXPECT_EQ(players[0].viewheight, 41.);
	EXPECT_EQ(players[0].fixedcolormap, -1);
	EXPECT_EQ(players[0].damagecount, 0);

	const std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("G_PlayerReborn", 0),
	    Call("APlayerPawn::ResetAirSupply", body, false),
	    Call("P_SetupPsprites", body, false),
	    Call("FBehavior::StaticStartTypedScripts", 4, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);
}

TEST_F(SpawnPlayerTest, ATemporaryBodyRunsNoScriptsTakesNoWeaponsAndNoInventory)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);

	// A live player with a body of its own: the new body takes its place.
	StandInLog.Calls.Clear();
	FPlayerStart second = Start(2, 1);
	AActor *body = SpawnPlayer(&second, 0, SPF_WEAPONFULLYUP);
	ASSERT_NE(body, nullptr);
	std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("FBehavior::StaticStopMyScripts", old),
	    Call("APlayerPawn::ResetAirSupply", body, false),
	    Call("P_SetupPsprites", body, true),
	    Call("FBehavior::StaticStartTypedScripts", 4, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);

	StandInLog.Calls.Clear();
	AActor *travel = SpawnPlayer(&start, 0, SPF_TEMPPLAYER);
	ASSERT_NE(travel, nullptr);
	expected = {Call("P_PredictionLerpReset"), Call("APlayerPawn::ResetAirSupply", travel, false)};
	EXPECT_EQ(Services(), expected);

	// Restoring a savegame starts no enter scripts for a live player.
	savegamerestore = true;
	StandInLog.Calls.Clear();
	AActor *restored = SpawnPlayer(&start, 0);
	savegamerestore = false;
	ASSERT_NE(restored, nullptr);
	for (const std::string &call : Services())
		EXPECT_EQ(call.find("StaticStartTypedScripts"), std::string::npos) << call;
}

TEST_F(SpawnPlayerTest, ARebornPlayerTakesTheOldBodysPlace)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);
	AActor *hunter = Place(Grid->CenterX(2), Grid->CenterY(1));
	hunter->LastHeard = old;
	hunter->target = old;
	Grid->Cell(0, 0)->SoundTarget = old;
	bodyque[3] = old;

	players[0].playerstate = PST_REBORN;
	StandInLog.Calls.Clear();
	AActor *body = SpawnPlayer(&start, 0);
	ASSERT_NE(body, nullptr);
	// What heard the old body forgets it; what aimed at it aims at the new
	// one; the corpse queue keeps the corpse.
	EXPECT_EQ(hunter->LastHeard, nullptr);
	EXPECT_EQ(hunter->target, body);
	EXPECT_EQ(Grid->Cell(0, 0)->SoundTarget, nullptr);
	EXPECT_EQ(bodyque[3], old);
	EXPECT_EQ(players[0].mo, body);

	const std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("G_PlayerReborn", 0),
	    Call("APlayerPawn::ResetAirSupply", body, false),
	    Call("P_SetupPsprites", body, false),
	    Call("FBehavior::StaticStartTypedScripts", 2, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);
}

TEST_F(SpawnPlayerTest, TheInventoryRulesOfTheGameMode)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);

	struct Case
	{
		const char *what;
		bool multi;
		int dm;
		bool allowrespawn;
		const char *service; // null: none
	} cases[] = {
	    {"deathmatch", true, 1, false, "APlayerPawn::GiveDeathmatchInventory"},
	    {"cooperative", true, 0, false, "APlayerPawn::FilterCoopRespawnInventory"},
	    {"single player with respawning", false, 0, true, "APlayerPawn::FilterCoopRespawnInventory"},
	    {"single player", false, 0, false, nullptr},
	};
	for (const Case &c : cases)
	{
		multiplayer = c.multi;
		deathmatch = c.dm;
		level.flags2 = c.allowrespawn ? uint32_t(LEVEL2_ALLOWRESPAWN) : 0u;
		players[0].playerstate = PST_REBORN;
		players[0].mo = static_cast<APlayerPawn *>(old);
		StandInLog.Calls.Clear();
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr) << c.what;
		int given = 0;
		for (const std::string &call : Services())
		{
			if (call.rfind("APlayerPawn::GiveDeathmatchInventory", 0) == 0 ||
			    call.rfind("APlayerPawn::FilterCoopRespawnInventory", 0) == 0)
			{
				given++;
				EXPECT_NE(c.service, nullptr) << c.what;
				if (c.service != nullptr)
				{
					EXPECT_EQ(call.rfind(c.service, 0), 0u) << c.what << ": " << call;
				}
			}
		}
		EXPECT_EQ(given, c.service != nullptr ? 1 : 0) << c.what;
	}
}

TEST_F(SpawnPlayerTest, TheSameSpawnSpotNeedsAllSixConditions)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	const DVector2 fell(Grid->CenterX(2) + 5, Grid->CenterY(1) - 7);
	AActor *killer = Place(Grid->CenterX(0), Grid->CenterY(0));
	sector_t *where = Grid->Cell(2, 1);

	enum Broken
	{
		None,
		NoFlag,
		NotReborn,
		Deathmatch,
		WorldDone,
		NoRespawnSector,
		NoAttacker,
		Telefragged,
	};
	struct Case
	{
		Broken broken;
		bool onthespot;
	} cases[] = {{None, true}, {NoFlag, false}, {NotReborn, false}, {Deathmatch, false}, {WorldDone, false},
	    {NoRespawnSector, false}, {NoAttacker, false}, {Telefragged, false}};
	for (const Case &c : cases)
	{
		players[0].playerstate = PST_LIVE;
		AActor *old = SpawnPlayer(&start, 0);
		ASSERT_NE(old, nullptr);
		old->SetOrigin(fell.X, fell.Y, 0, false);
		old->angle = DAngle(33.);
		dmflags2 = c.broken == NoFlag ? 0 : DF2_SAME_SPAWN_SPOT;
		players[0].playerstate = c.broken == NotReborn ? PST_LIVE : PST_REBORN;
		deathmatch = c.broken == Deathmatch ? 1 : 0;
		gameaction = c.broken == WorldDone ? EGameAction::WorldDone : EGameAction::Nothing;
		where->Flags = c.broken == NoRespawnSector ? uint32_t(SECF_NORESPAWN) : 0u;
		players[0].attacker = c.broken == NoAttacker ? nullptr : killer;
		where->damageamount = c.broken == Telefragged ? 1000000 : 999999;

		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr) << c.broken;
		if (c.onthespot)
		{
			EXPECT_EQ(body->pos.XY(), fell) << c.broken;
			EXPECT_EQ(body->angle.Degrees, 33.) << c.broken;
		}
		else
		{
			EXPECT_EQ(body->pos.XY(), start.pos.XY()) << c.broken;
			EXPECT_EQ(body->angle.Degrees, 0.) << c.broken;
		}
	}
	where->Flags = 0;
	where->damageamount = 0;
	dmflags2 = 0;
	deathmatch = 0;
}

TEST_F(SpawnPlayerTest, AnglesFogAndALowCeiling)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 128}, {0, 40}, {0, 128}, {0, 128}, {0, 128}};
	// The fixture's level goes before this one is loaded in its place.
	Grid.reset();
	Load(desc);
	Join(0);

	FPlayerStart start = Start(1, 0, 90);
	i_compatflags2 = COMPATF2_BADANGLES;
	EXPECT_EQ(SpawnPlayer(&start, 0)->angle.Degrees, 90. + 0.01);
	i_compatflags2 = 0;

	// Other machines see fog 20 units in front of a new body.
	multiplayer = true;
	StandInLog.Calls.Clear();
	AActor *body = SpawnPlayer(&start, 0);
	const DVector3 fog(body->pos.X + body->angle.Cos() * 20., body->pos.Y + body->angle.Sin() * 20., body->pos.Z);
	const std::vector<std::string> services = Services();
	EXPECT_NE(std::find(services.begin(), services.end(), Call("P_SpawnTeleportFog", body, fog, false, true)),
	    services.end());
	multiplayer = false;

	// A body taller than the room hangs from the ceiling.
	FPlayerStart low = Start(2, 0);
	AActor *squeezed = SpawnPlayer(&low, 0);
	EXPECT_EQ(squeezed->pos.Z, 40. - 56.);
}

TEST_F(SpawnPlayerTest, ADeathmatchPlayerWithoutAChoiceGetsARandomClass)
{
	Join(0);
	PClassActor *second = Shown("Second", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
	PlayerClasses.Push({second});
	multiplayer = true;
	deathmatch = 1;
	FPlayerStart start = Start(1, 0);
	for (int seed : {3, 4, 5, 6})
	{
		players[0].cls = nullptr;
		pr_multiclasschoice.Init(seed);
		const int expected = int(pr_multiclasschoice() % 2);
		pr_multiclasschoice.Init(seed);
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr);
		EXPECT_EQ(players[0].CurrentPlayerClass, expected) << seed;
		EXPECT_EQ(body->GetClass(), PlayerClasses[expected].Type) << seed;
	}
}

} // namespace
