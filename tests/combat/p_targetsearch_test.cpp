// Whom a monster fights, on generated arenas with real sight: the view
// cone and distance limits, the player scan with its draws, the hated
// thing ID, the enemies of friends, monsters fighting each other, and the
// fallbacks to the goal and the last enemy.

#include "combat/monster_ai_testing.h"

namespace
{

class TargetSearchTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		LoadArena(8, 8);
	}
};

TEST_F(TargetSearchTest, VisibilityFollowsTheViewConeAndTheDistances)
{
	struct Case
	{
		const char *name;
		double dx, dy;             // from the looker, which faces east
		bool params;
		double fov, mindist, maxdist;
		int allaround;
		bool visible;
	};
	const Case cases[] = {
	    {"ahead, half circle", 300, 0, false, 0, 0, 0, 0, true},
	    {"behind, half circle", -300, 0, false, 0, 0, 0, 0, false},
	    {"beside at 89 degrees", 10, 300, false, 0, 0, 0, 0, true},
	    {"behind, all around", -300, 0, false, 0, 0, 0, 1, true},
	    {"behind within melee reach", -60, 0, false, 0, 0, 0, 0, true},
	    {"behind just past melee reach", -70, 0, false, 0, 0, 0, 0, false},
	    {"params: fov 0 is all around", -300, 0, true, 0, 0, 0, 0, true},
	    {"params: fov 360", -300, 0, true, 360, 0, 0, 0, true},
	    {"params: fov 90 off to the side", 100, 150, true, 90, 0, 0, 0, false},
	    {"params: fov 90 inside", 300, 90, true, 90, 0, 0, 0, true},
	    {"params: too far", 300, 0, true, 0, 0, 200, 0, false},
	    {"params: too near", 100, 0, true, 0, 200, 0, 0, false},
	    {"params: minimum kills the melee exception", -60, 0, true, 180, 10, 0, 0, false},
	    {"params: huge distances", 300, 0, true, 0, 1e-30, 1e30, 0, true},
	    {"params: huge minimum", 300, 0, true, 0, 1e30, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *looker = Monster(X(4), Y(4));
		AActor *other = Monster(X(4) + c.dx, Y(4) + c.dy);
		FLookExParams params{c.fov, c.mindist, c.maxdist, 0, 0, nullptr};
		EXPECT_EQ(P_IsVisible(looker, other, c.allaround, c.params ? &params : nullptr), c.visible);
		looker->Destroy();
		other->Destroy();
	}
	AActor *looker = Monster(X(4), Y(4));
	EXPECT_FALSE(P_IsVisible(looker, nullptr, 1, nullptr));
}

TEST_F(TargetSearchTest, AWallHidesAPlayer)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.walledColumns = true;
	Reload(desc);
	AActor *monster = Monster(X(0), Y(0));
	Player(X(1), Y(0));
	EXPECT_FALSE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_EQ(monster->target, nullptr);
}

TEST_F(TargetSearchTest, ThePlayerScanDrawsOnlyWhereItMust)
{
	struct Case
	{
		const char *name;
		bool hating;                 // hates thing ID 77 (nobody has it) and hunts players
		uint32_t pawnflags, pawnflags3;
		double pawnx, speed;         // pawn's distance east and speed
		bool seeinvisible;
		int lookylooky, lookforplayers;
		bool found;                  // when the draw cannot decide or is forced
		int draw = -1;               // the forced "LookForPlayers" byte
	};
	const Case cases[] = {
	    {"plain", false, 0, 0, 300, 0, false, 0, 0, true},
	    {"hater", true, 0, 0, 300, 0, false, 1, 0, true},
	    {"shadow far and still", false, MF_SHADOW, 0, 300, 0, false, 0, 0, false},
	    {"ghost far and still", false, 0, MF3_GHOST, 300, 0, false, 0, 0, false},
	    {"shadow near", false, MF_SHADOW, 0, 100, 0, false, 0, 1, true},
	    {"shadow far, moving", false, MF_SHADOW, 0, 300, 6, false, 0, 1, true},
	    {"shadow far, creeping", false, MF_SHADOW, 0, 300, 4.9, false, 0, 0, false},
	    {"shadow seen through", false, MF_SHADOW, 0, 300, 0, true, 0, 0, true},
	    {"shadow near, draw 224", false, MF_SHADOW, 0, 100, 0, false, 0, 1, false, 224},
	    {"shadow near, draw 225", false, MF_SHADOW, 0, 100, 0, false, 0, 1, true, 225},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(2), Y(4));
		if (c.hating)
		{
			monster->TIDtoHate = 77;
			monster->flags3 |= MF3_HUNTPLAYERS;
		}
		if (c.seeinvisible)
			monster->flags6 |= MF6_SEEINVISIBLE;
		AActor *pawn = Player(X(2) + c.pawnx, Y(4));
		pawn->flags |= c.pawnflags;
		pawn->flags3 |= c.pawnflags3;
		pawn->Vel.Y = c.speed;
		if (c.draw >= 0)
		{
			ASSERT_TRUE(FDrawCounter::DrawUntilNextByte("LookForPlayers", c.draw));
		}
		const bool noticed = FDrawCounter::PeekByte("LookForPlayers") > 224;
		FDrawCounter looky("LookyLooky"), lfp("LookForPlayers");
		const bool found = P_LookForPlayers(monster, 1, nullptr);
		EXPECT_EQ(looky.Draws(), c.lookylooky);
		EXPECT_EQ(lfp.Draws(), c.lookforplayers);
		EXPECT_EQ(found, c.lookforplayers != 0 && c.draw < 0 ? noticed : c.found);
		EXPECT_EQ(monster->target == pawn, found);
		if (!c.hating)
		{
			EXPECT_EQ(monster->LastLookPlayerNumber, 0);
		}
		monster->Destroy();
		pawn->Destroy();
		players[0].mo = nullptr;
	}
}

TEST_F(TargetSearchTest, PlayerSlotsAreTriedFromTheOneAfterTheLast)
{
	AActor *monster = Monster(X(2), Y(4));
	monster->flags4 |= MF4_LOOKALLAROUND;
	AActor *first = Player(X(4), Y(4), 0);
	AActor *third = Player(X(4), Y(6), 2);
	monster->LastLookPlayerNumber = 0;
	EXPECT_TRUE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_EQ(monster->target, third);
	EXPECT_EQ(monster->LastLookPlayerNumber, 2);
	monster->target = nullptr;
	EXPECT_TRUE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_EQ(monster->target, first);
	// A slot number a script set out of range wraps into the slots.
	monster->target = nullptr;
	monster->LastLookPlayerNumber = 100;
	EXPECT_TRUE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_NE(monster->target, nullptr);
}

TEST_F(TargetSearchTest, PlayersThatCannotBeTargetedAreSkipped)
{
	struct Case
	{
		const char *name;
		int cheats;
		int health;
		bool shootable;
		bool found;
	};
	const Case cases[] = {
	    {"alive", 0, 100, true, true},
	    {"notarget", CHEAT_NOTARGET, 100, true, false},
	    {"dead", 0, 0, true, false},
	    {"not shootable", 0, 100, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(2), Y(4));
		AActor *pawn = Player(X(4), Y(4));
		players[0].cheats = c.cheats;
		players[0].health = c.health;
		if (!c.shootable)
			pawn->flags &= ~MF_SHOOTABLE;
		EXPECT_EQ(P_LookForPlayers(monster, 1, nullptr), c.found);
		monster->Destroy();
		pawn->Destroy();
		players[0].cheats = 0;
	}
}

TEST_F(TargetSearchTest, WithNobodyInSightTheGoalOrTheLastEnemyIsTaken)
{
	struct Case
	{
		const char *name;
		bool goal, nogoalchase, lastenemy, friendlylast, deadlast;
		bool found;
		int target; // 0 none, 1 goal, 2 last enemy
		bool lastenemyleft;
	};
	const Case cases[] = {
	    {"nothing", false, false, false, false, false, false, 0, false},
	    {"goal", true, false, false, false, false, true, 1, false},
	    {"goal refused", true, true, false, false, false, false, 0, false},
	    {"last enemy", false, false, true, false, false, true, 2, false},
	    {"goal before the last enemy", true, false, true, false, false, true, 1, true},
	    {"friendly last enemy forgotten", false, false, true, true, false, false, 0, false},
	    {"dead last enemy kept", false, false, true, false, true, false, 0, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(1), Y(1));
		AActor *goal = Monster(X(6), Y(6));
		goal->flags3 &= ~MF3_ISMONSTER; // no enemy for the friend's own search
		AActor *last = Monster(X(6), Y(1));
		if (c.goal)
			monster->goal = goal;
		if (c.lastenemy)
			monster->lastenemy = last;
		if (c.friendlylast)
		{
			monster->flags |= MF_FRIENDLY;
			last->flags |= MF_FRIENDLY;
		}
		if (c.deadlast)
			last->health = 0;
		FLookExParams params{0, 0, 0, 0, c.nogoalchase ? LOOK_NOGOALCHASE : 0, nullptr};
		// The friendly case searches enemies first; the other monsters are
		// no enemies of a friend that sees none of them hostile.
		EXPECT_EQ(P_LookForPlayers(monster, 1, &params), c.found);
		AActor *expected = c.target == 1 ? goal : c.target == 2 ? last : nullptr;
		EXPECT_EQ(monster->target, expected);
		EXPECT_EQ(monster->lastenemy != nullptr, c.lastenemyleft);
		monster->Destroy();
		goal->Destroy();
		last->Destroy();
	}
}

TEST_F(TargetSearchTest, AHaterWithoutTheHuntFlagNeverTargetsPlayers)
{
	AActor *monster = Monster(X(2), Y(4));
	monster->TIDtoHate = 55;
	AActor *pawn = Player(X(4), Y(4));
	EXPECT_FALSE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_EQ(monster->target, nullptr);
	monster->flags3 |= MF3_HUNTPLAYERS;
	EXPECT_TRUE(P_LookForPlayers(monster, 1, nullptr));
	EXPECT_EQ(monster->target, pawn);
}

TEST_F(TargetSearchTest, AHaterFindsItsThingIDAlongTheChainWithOneDraw)
{
	AActor *monster = Monster(X(0), Y(0));
	monster->TIDtoHate = 42;
	monster->flags4 |= MF4_LOOKALLAROUND;
	// Far beyond the own blockmap cell: only the chain walk finds it.
	AActor *hated = Monster(X(7), Y(7));
	hated->tid = 42;
	hated->AddToHash();
	FDrawCounter hooky("IGotHooky");
	EXPECT_TRUE(P_LookForTID(monster, 1, nullptr));
	EXPECT_EQ(hooky.Draws(), 1);
	EXPECT_EQ(monster->target, hated);
	EXPECT_EQ(monster->LastLookActor, hated);

	// A dormant one is passed over; the walk stops where it went round.
	monster->target = nullptr;
	hated->flags2 |= MF2_DORMANT;
	EXPECT_FALSE(P_LookForTID(monster, 1, nullptr));
	EXPECT_EQ(monster->target, nullptr);

	// A thing ID of 0 walks nothing but still falls back to the goal.
	hated->flags2 &= ~MF2_DORMANT;
	monster->TIDtoHate = 0;
	monster->LastLookActor = nullptr;
	monster->goal = hated;
	EXPECT_TRUE(P_LookForTID(monster, 1, nullptr));
	EXPECT_EQ(monster->target, hated);
	hated->RemoveFromHash();
}

TEST_F(TargetSearchTest, AFriendFightsTheEnemiesAroundIt)
{
	AActor *friendly = Monster(X(1), Y(1));
	friendly->flags |= MF_FRIENDLY;
	AActor *hostile = Monster(X(3), Y(1));
	AActor *never = Monster(X(1), Y(3));
	never->flags7 |= MF7_NEVERTARGET;
	hostile->flags |= MF_SHOOTABLE;
	EXPECT_TRUE(P_LookForEnemies(friendly, 1, nullptr));
	EXPECT_EQ(friendly->target, hostile);

	// A friend's enemy is ours too, even out of the own search.
	friendly->target = nullptr;
	hostile->flags2 |= MF2_DORMANT;
	AActor *ally = Monster(X(1), Y(2));
	ally->flags |= MF_FRIENDLY;
	AActor *far = Monster(X(7), Y(7));
	ally->target = far;
	EXPECT_TRUE(P_LookForEnemies(friendly, 1, nullptr));
	EXPECT_EQ(friendly->target, far);
}

TEST_F(TargetSearchTest, FriendsDrawToSpreadOverTheEnemiesOfADuel)
{
	struct Case
	{
		const char *name;
		bool duel;
		int allyhealth;
		int draws;
	};
	const Case cases[] = {
	    {"no duel", false, 100, 0},
	    {"duel with a healthy ally", true, 100, 1},
	    {"duel with a hurt ally", true, 10, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *friendly = Monster(X(1), Y(1));
		friendly->flags |= MF_FRIENDLY;
		AActor *hostile = Monster(X(3), Y(1));
		// No monster itself, so only the hostile is a candidate.
		AActor *ally = Monster(X(3), Y(3));
		ally->flags |= MF_FRIENDLY;
		ally->flags3 &= ~MF3_ISMONSTER;
		ally->health = c.allyhealth;
		if (c.duel)
		{
			hostile->target = ally;
			ally->target = hostile;
		}
		const int byte = FDrawCounter::PeekByte("SkipTarget");
		FDrawCounter draws("SkipTarget");
		const bool found = P_LookForEnemies(friendly, 1, nullptr);
		EXPECT_EQ(draws.Draws(), c.draws);
		// A healthy ally's duel is left to it on a high draw.
		const bool skipped = c.duel && byte > 100 && c.allyhealth * 2 >= 100;
		EXPECT_EQ(found, !skipped);
		EXPECT_EQ(friendly->target == hostile, !skipped);
		friendly->Destroy();
		hostile->Destroy();
		ally->Destroy();
	}
}

TEST_F(TargetSearchTest, AFriendInCooperativePlayReportsSuccessWithoutAnEnemy)
{
	AActor *friendly = Monster(X(1), Y(1));
	friendly->flags |= MF_FRIENDLY;
	friendly->FriendPlayer = 1;
	AActor *pawn = Player(X(3), Y(1));
	pawn->flags |= MF_FRIENDLY;
	EXPECT_TRUE(P_LookForPlayers(friendly, 1, nullptr));
	EXPECT_EQ(friendly->target, nullptr);

	// Serving nobody, the enemy search alone answers.
	friendly->FriendPlayer = 0;
	EXPECT_FALSE(P_LookForPlayers(friendly, 1, nullptr));
}

TEST_F(TargetSearchTest, OnceTheLonePlayerIsDeadMonstersFightEachOther)
{
	struct Case
	{
		const char *name;
		int gametype;
		bool playerdead;
		bool sametype;
		bool found;
	};
	const Case cases[] = {
	    {"fighting game, player dead", GAME_Valtrin, true, false, true},
	    {"other fighting game", GAME_Orsek, true, false, true},
	    {"same species stay together", GAME_Valtrin, true, true, false},
	    {"player alive", GAME_Valtrin, false, false, false},
	    {"peaceful game", GAME_Yelk, true, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameinfo.gametype = c.gametype;
		gamestate = 0;
		AActor *pawn = Player(X(1), Y(1));
		pawn->flags &= ~MF_SHOOTABLE; // never the target itself
		players[0].health = c.playerdead ? 0 : 100;
		AActor *monster = Monster(X(3), Y(1));
		AActor *other = Monster(X(5), Y(1), c.sametype ? MonsterClass() : Class("Other"));
		Defaults(static_cast<PClassActor *>(other->GetClass()))->flags3 |= MF3_ISMONSTER;
		other->flags3 |= MF3_ISMONSTER;
		other->flags |= MF_SHOOTABLE;
		bool found = false;
		// A candidate may be skipped by its draw; a few tries settle it.
		for (int i = 0; i < 8 && !found; i++)
			found = P_LookForPlayers(monster, 1, nullptr);
		EXPECT_EQ(found, c.found);
		EXPECT_EQ(monster->target == other, c.found);
		monster->Destroy();
		other->Destroy();
		pawn->Destroy();
		players[0].mo = nullptr;
	}
}

TEST_F(TargetSearchTest, TheMonsterSearchDrawsOncePerCandidateInReach)
{
	// Walled columns: the player and the searcher share the first; the
	// others stand in the next ones, out of the searcher's sight, so the
	// whole list is walked.
	GridLevelDesc desc;
	desc.columns = 12;
	desc.rows = 1;
	desc.walledColumns = true;
	Reload(desc);
	AActor *pawn = Player(X(0) - 40, Y(0));
	pawn->flags &= ~MF_SHOOTABLE;
	players[0].health = 0;
	AActor *monster = Monster(X(0) + 20, Y(0));
	PClassActor *stranger = Class("Stranger");
	auto make = [&](int column, PClassActor *cls) {
		AActor *mo = Monster(X(column), Y(0), cls);
		mo->flags3 |= MF3_ISMONSTER;
		return mo;
	};
	make(1, stranger);
	make(2, stranger);
	make(3, MonsterClass()); // own species: drawn for, then skipped
	make(4, stranger)->health = 0;
	make(11, stranger); // beyond 1280
	AActor *plain = Spawn(stranger, X(5), Y(0)); // no monster
	plain->flags3 &= ~MF3_ISMONSTER;

	FDrawCounter draws("LookForMonsters");
	EXPECT_FALSE(P_LookForMonsters(monster));
	EXPECT_EQ(draws.Draws(), 3);
	EXPECT_EQ(monster->target, nullptr);

	// Unseen by the player, the searcher does not look at all.
	pawn->SetOrigin(X(1), Y(0), 0, false);
	FDrawCounter none("LookForMonsters");
	EXPECT_FALSE(P_LookForMonsters(monster));
	EXPECT_EQ(none.Draws(), 0);
}

} // namespace
