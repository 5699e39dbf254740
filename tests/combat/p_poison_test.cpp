// Poison: the dose a hit actor records, a player's poison counter and the
// doses the player think spends, on actors made in code.

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "combat/p_interaction.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/player_names.h"
#include "support/world_standins.h"

EXTERN_CVAR(Float, sv_damagefactorplayer)

namespace
{

// Fixture for the poison tests. SetUp loads a level, pushes a single default skill and selects it
// as skill 0, so AllSkills[0] is the skill in effect. TearDown puts back every player field the
// tests write, along with the map time, so each test starts from a live, unpoisoned player.
class PoisonTest : public TickTest
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first so the names, level and skill set up below sit on top
		// of it; TearDown undoes them in the reverse order.
		TickTest::SetUp();
		// A player killed by poison is named in its obituary.
		Names = std::make_unique<FPlayerNames>(std::initializer_list<std::pair<const char *, int>>{{"Ann", 1}, {"Bo", 0}});
		LoadLevel();
		AllSkills.Push(FSkillInfo());
		// Skill 0 is the one pushed just above, so a change to AllSkills[0].DamageFactor in a test
		// takes effect at once.
		SetServerVar(gameskill, 0);
		UseLevelDamage();
	}
	void TearDown() override
	{
		for (player_t &player : players)
		{
			// Poison fields are cleared on every player, not only player 0, because P_PoisonPlayer
			// and P_PoisonDamage write straight into player_t.
			player.poisoncount = 0;
			player.poisoner = nullptr;
			player.attacker = nullptr;
			player.poisontype = player.poisonpaintype = NAME_None;
			player.health = 0;
			player.cheats = 0;
			// The kill in DosesHurtKillAndSpareABuddha leaves player 0 dead, so the state is set
			// back to Live here.
			player.playerstate = EPlayerState::Live;
		}
		// One test sets maptime to 64 to reach the pain tic; later tests need the clock back at 0.
		level.maptime = 0;
		Names.reset();
		TickTest::TearDown();
	}

	std::unique_ptr<FPlayerNames> Names;

	// Builds the helper class from a builder lambda with a looping spawn state and a Pain.Venom
	// state that returns to Spawn after 5 tics; the static name is passed to KeptClass on every
	// call.
	static PClassActor *BodyClass()
	{
		static FName name = NAME_None;
		return KeptClass(name, [] {
			return Class("PoisonBody", {
			    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
			    {.Label = "Pain.Venom", .Frames = "THNG B 5", .Goto = "Spawn"},
			});
		});
	}

	// Every helper actor spawns at the origin; the poison code tested here does not depend on
	// distance.
	AActor *Body() { return Spawn(BodyClass(), 0, 0); }

	// Player 0's body, of a class with a pain state for the venom.
	AActor *Pawn()
	{
		static FName name = NAME_None;
		PClassActor *cls = KeptClass(name, [] {
			PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "PoisonPawn");
			SetUpClass(made, {
			    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
			    {.Label = "Pain.Venom", .Frames = "THNG B 5", .Goto = "Spawn"},
			    {.Label = "Death.Venom", .Frames = "THNG C 5", .Stop = true},
			});
			return made;
		});
		// The pawn and players[0] are linked both ways and given the same health, because the
		// damage test checks both healths after each dose.
		AActor *pawn = Spawn(cls, 0, 0);
		pawn->player = &players[0];
		players[0].mo = static_cast<APlayerPawn *>(pawn);
		pawn->health = players[0].health = 100;
		// A factor of 1 means a dose reaches the pawn's health unscaled, apart from the skill
		// factor.
		pawn->DamageFactor = 1;
		players[0].cheats = 0;
		playeringame[0] = true;
		return pawn;
	}
};

TEST_F(PoisonTest, AHitActorRecordsTheDose)
{
	// Each row adds flags to the victim or the shot, then applies a dose of 3 for 20 with period 5
	// over a recorded dose of 4 for 10. For example, "added damage" gives 4 + 3 = 7 and keeps the
	// new duration of 20. A refused dose leaves 4 and 10, no poisoner and a period of 0.
	struct Case
	{
		const char *what;
		uint32_t targetFlags2, inflictorFlags3, inflictorFlags6;
		bool taken;
		int damage, duration; // after a second dose of 3 for 20 on 4 for 10
	} cases[] = {
	    {"replaced", 0, 0, 0, true, 3, 20},
	    {"added damage", 0, 0, MF6_ADDITIVEPOISONDAMAGE, true, 7, 20},
	    {"added duration", 0, 0, MF6_ADDITIVEPOISONDURATION, true, 3, 30},
	    {"invulnerable", MF2_INVULNERABLE, 0, 0, false, 4, 10},
	    {"invulnerable, foiled", MF2_INVULNERABLE, MF3_FOILINVUL, 0, true, 3, 20},
	    {"invulnerable, always", MF2_INVULNERABLE, 0, MF6_POISONALWAYS, true, 3, 20},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// New actors for every row, since the victim keeps the dose it took in the row before.
		AActor *victim = Body();
		AActor *shot = Body();
		AActor *source = Body();
		victim->PoisonDamageReceived = 4;
		victim->PoisonDurationReceived = 10;
		victim->flags2 |= c.targetFlags2;
		shot->flags3 |= c.inflictorFlags3;
		shot->flags6 |= c.inflictorFlags6;
		P_PoisonMobj(victim, shot, source, 3, 20, 5, FName("Venom"));
		EXPECT_EQ(victim->PoisonDamageReceived, c.damage);
		EXPECT_EQ(victim->PoisonDurationReceived, c.duration);
		EXPECT_EQ(victim->Poisoner == source, c.taken);
		// The period is written only when the dose is taken; a refused dose leaves the fresh
		// actor's 0.
		EXPECT_EQ(victim->PoisonPeriodReceived, c.taken ? 5 : 0);
	}
	// Added doses wrap as 32-bit sums rather than overflowing.
	AActor *victim = Body();
	AActor *shot = Body();
	shot->flags6 |= MF6_ADDITIVEPOISONDAMAGE | MF6_ADDITIVEPOISONDURATION;
	victim->PoisonDamageReceived = INT_MAX;
	victim->PoisonDurationReceived = INT_MAX;
	P_PoisonMobj(victim, shot, nullptr, 2, 2, 1, NAME_None);
	// INT_MAX + 2 is 2^31 + 1, which as a 32-bit int reads INT_MIN + 1; the duration wraps the
	// same way.
	EXPECT_EQ(victim->PoisonDamageReceived, INT_MIN + 1);
	EXPECT_EQ(victim->PoisonDurationReceived, INT_MIN + 1);
	// The call is seen by the log as before.
	EXPECT_EQ(StandInCalls().back(), ExpectCall("P_PoisonMobj", victim, shot, nullptr, 2, 2, 1, FName(NAME_None)));
}

TEST_F(PoisonTest, APlayersCounterIsCappedAndProtected)
{
	AActor *pawn = Pawn();
	AActor *dart = Body();
	dart->DamageType = FName("Venom");
	dart->PainType = NAME_None;
	AActor *source = Body();
	// The first dose sets the counter to 30, records the source, and takes both poison types from
	// the dart's DamageType, because the dart's PainType is None.
	EXPECT_TRUE(P_PoisonPlayer(&players[0], dart, source, 30));
	EXPECT_EQ(players[0].poisoncount, 30);
	EXPECT_EQ(players[0].poisoner, source);
	EXPECT_EQ(players[0].poisontype, FName("Venom"));
	EXPECT_EQ(players[0].poisonpaintype, FName("Venom"));
	// 30 + 90 = 120 is cut to 100. With no inflictor, the poison type is reset to None.
	EXPECT_TRUE(P_PoisonPlayer(&players[0], nullptr, source, 90));
	EXPECT_EQ(players[0].poisoncount, 100);
	EXPECT_EQ(players[0].poisontype, NAME_None);
	// The sum before the cap wraps as the 32-bit machine's did.
	players[0].poisoncount = 30;
	EXPECT_TRUE(P_PoisonPlayer(&players[0], nullptr, source, INT_MAX));
	// 30 + INT_MAX wraps to INT_MIN + 29, which is under the cap of 100 and so is stored as it is.
	EXPECT_EQ(players[0].poisoncount, INT_MIN + 29);
	// Nothing to add still answers true.
	players[0].poisoncount = 0;
	EXPECT_TRUE(P_PoisonPlayer(&players[0], dart, source, -5));
	EXPECT_EQ(players[0].poisoncount, 0);
	struct Case
	{
		int cheats;
		uint32_t flags2;
	} refused[] = {{CHEAT_GODMODE, 0}, {CHEAT_GODMODE2, 0}, {0, MF2_INVULNERABLE}};
	for (const Case &c : refused)
	{
		players[0].cheats = c.cheats;
		// The invulnerable bit is cleared before the row's flag is added, so a row never inherits
		// the flag from the row before it.
		pawn->flags2 = (pawn->flags2 & ~MF2_INVULNERABLE) | c.flags2;
		EXPECT_FALSE(P_PoisonPlayer(&players[0], dart, source, 10));
		EXPECT_EQ(players[0].poisoncount, 0);
	}
}

TEST_F(PoisonTest, DosesHurtKillAndSpareABuddha)
{
	AActor *pawn = Pawn();
	AActor *source = Body();
	players[0].poisontype = FName("Venom");
	players[0].poisonpaintype = FName("Venom");
	// A dose of 10 takes 100 to 90 on both the pawn and the player, and makes the source the
	// player's attacker.
	P_PoisonDamage(&players[0], source, 10, false);
	EXPECT_EQ(pawn->health, 90);
	EXPECT_EQ(players[0].health, 90);
	EXPECT_EQ(players[0].attacker, source);

	// A dose of 1 at half damage is 0 and does nothing.
	AllSkills[0].DamageFactor = 0.5;
	P_PoisonDamage(&players[0], source, 1, false);
	EXPECT_EQ(pawn->health, 90);
	AllSkills[0].DamageFactor = 1;

	// The pain state every 64 tics.
	level.maptime = 64;
	// With the clock at 64 and the last argument true, the pawn is expected to enter its
	// Pain.Venom state.
	P_PoisonDamage(&players[0], source, 1, true);
	EXPECT_EQ(pawn->curstate, pawn->FindState(NAME_Pain, FName("Venom"), true));

	// Under buddha, a dose of 500 stops at 1 health, on both the pawn and the player.
	players[0].cheats = CHEAT_BUDDHA;
	P_PoisonDamage(&players[0], source, 500, false);
	EXPECT_EQ(pawn->health, 1);
	EXPECT_EQ(players[0].health, 1);

	players[0].cheats = 0;
	// Without the cheat the same dose kills. The pawn records the poison type as its damage type,
	// records the 500 dose in special1, and becomes a corpse.
	P_PoisonDamage(&players[0], source, 500, false);
	EXPECT_LE(pawn->health, 0);
	EXPECT_EQ(players[0].health, 0);
	EXPECT_EQ(pawn->DamageType, FName("Venom"));
	EXPECT_EQ(pawn->special1, 500);
	EXPECT_NE(pawn->flags & MF_CORPSE, 0u);
	// A dead body takes no more.
	const int after = pawn->health;
	P_PoisonDamage(&players[0], source, 5, false);
	EXPECT_EQ(pawn->health, after);
	// No player, nothing.
	P_PoisonDamage(nullptr, source, 5, false);
}

} // namespace
