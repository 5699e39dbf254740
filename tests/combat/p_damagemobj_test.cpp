// The damage pipeline on actors made in code in a one-room level: who is
// hurt and by how much, the thrust, a player's protections, death, the
// wound and pain states, the target switch and the order of random draws.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/r_defs.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/fixed_class.h"
#include "support/player_names.h"
#include "support/world_standins.h"
#include "video/gi.h"

// Drives P_DamageMobj and OkayToSwitchTarget on actors spawned fresh in each test, and checks the
// returned damage, health, corpse flag, state, velocity, target and player record after each call.
// The fixture loads the level, one default skill and unit damage factors before every test. Most
// tests walk a table of cases, each with its own victim and inflictor, so no case sees another's
// leftovers. Random use is checked by reading a named generator's index before and after a call.
// TearDown restores the global player slots, kickback and server factors, since these outlive a
// single test.
EXTERN_CVAR(Float, sv_damagefactormobj)
EXTERN_CVAR(Float, sv_damagefactorfriendly)
EXTERN_CVAR(Float, sv_damagefactorplayer)

namespace
{

// Every test gets a fresh two-cell level from SetUp; the player array, cvars and gameinfo are
// globals that TearDown puts back.
class DamageMobjTest : public TickTest
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first so that LoadLevel and Grid below have a world to work
		// on.
		TickTest::SetUp();
		// A dying player's obituary names it.
		Names = std::make_unique<FPlayerNames>(std::initializer_list<std::pair<const char *, int>>{{"Ann", 1}, {"Bo", 0}, {"Cy", 2}});
		// Two 256-unit cells side by side: column 0 is ordinary floor and column 1 is the
		// level-ending cell flagged below.
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		LoadLevel(desc);
		// The right cell ends the level: its damage never kills a player.
		Grid->Cell(1, 0)->Flags |= 0x200;
		// One default skill is pushed and gameskill 0 selects it, so AllSkills[0] is the skill
		// that tests change for kickback and auto-use health.
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		// An inflictor with no kickback of its own falls back to this 100, which the thrust
		// tables' numbers rely on.
		gameinfo.defKickback = 100;
		level.teamdamage = 0;
		UseLevelDamage();
		// Unit factors leave damage unscaled unless a test changes them.
		SetFactors(1, 1, 1);
	}
	// Player slots are globals, so their health, counters, attacker and state are cleared here or
	// the next test would inherit them.
	void TearDown() override
	{
		SetFactors(1, 1, 1);
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].health = 0;
			players[i].damagecount = 0;
			players[i].attacker = nullptr;
			players[i].LastDamageType = NAME_None;
			players[i].playerstate = EPlayerState::Live;
		}
		gameinfo.defKickback = 0;
		// The names are dropped before the base teardown, in the reverse of the order SetUp made
		// them.
		Names.reset();
		TickTest::TearDown();
	}

	std::unique_ptr<FPlayerNames> Names;

	// The three server damage factors are forced as floats, bypassing any normal cvar setting
	// path, so a test can change them and TearDown can put them back to 1.
	static void SetFactors(double mobj, double friendly, double player)
	{
		UCVarValue v;
		v.AsFloat = float(mobj);
		sv_damagefactormobj.ForceSet(v, CVT_Float);
		v.AsFloat = float(friendly);
		sv_damagefactorfriendly.ForceSet(v, CVT_Float);
		v.AsFloat = float(player);
		sv_damagefactorplayer.ForceSet(v, CVT_Float);
	}

	// A monster of 100 health that never rolls into pain on its own, with a
	// see state, a pain state by type, a wound state and a death.
	static PClassActor *VictimClass()
	{
		// The static name lives across calls and tests; KeptClass gets it together with the lambda
		// that defines the class.
		static FName name = NAME_None;
		return KeptClass(name, [] {
			// Howling monsters read their howl from a script field.
			PClassActor *cls = FixedClass("DamageVictim", RootActorClass(), {{"HowlSound", TypeSound}});
			SetUpClass(cls, {
			    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
			    {.Label = "See", .Frames = "THNG B 100", .Loop = true},
			    {.Label = "Pain", .Frames = "THNG C 5", .Goto = "See"},
			    {.Label = "Pain.Electric", .Frames = "THNG D 5", .Goto = "See"},
			    {.Label = "Pain.Sting", .Frames = "THNG E 5", .Goto = "See"},
			    {.Label = "Wound", .Frames = "THNG F 5", .Goto = "See"},
			    {.Label = "Death", .Frames = "THNG G 5", .Stop = true},
			    {.Label = "Death.Fire", .Frames = "THNG H 5", .Stop = true},
			});
			// Pain chance and threshold of 0 and a wound health of 0 mean no pain or wound state
			// unless a test raises them; every damage factor is 1 so that damage passes unscaled.
			AActor *defaults = Defaults(cls);
			defaults->health = 100;
			defaults->flags |= MF_SHOOTABLE;
			defaults->flags3 |= MF3_ISMONSTER;
			defaults->PainChance = 0;
			defaults->PainThreshold = 0;
			defaults->WoundHealth = 0;
			defaults->SelfDamageFactor = 1;
			defaults->DamageMultiply = 1;
			defaults->DamageFactor = 1;
			return cls;
		});
	}

	AActor *Victim(double x = 0, double y = 0)
	{
		AActor *victim = Spawn(VictimClass(), x, y);
		// Health is also set on the instance, so each victim starts at 100 whatever Spawn copied.
		victim->health = 100;
		return victim;
	}

	// A projectile-like inflictor with no kickback of its own.
	AActor *Shot(double x, double y)
	{
		static FName name = NAME_None;
		PClassActor *cls = KeptClass(name, [] { return Class("DamageShot"); });
		AActor *shot = Spawn(cls, x, y);
		// A kickback of 0 makes the hit use the game's default of 100, as the thrust cases show.
		shot->projectileKickback = 0;
		return shot;
	}

	// Player slot num's body of 100 health in the cell.
	AActor *Player(int num, int column = 0)
	{
		// The body is centred in the given column; column 1 puts it in the level-ending cell.
		AActor *body = PlayerBody(Grid->CenterX(column), Grid->CenterY(0), num);
		body->flags |= MF_SHOOTABLE;
		body->health = 100;
		body->SelfDamageFactor = 1;
		body->DamageFactor = 1;
		body->DamageMultiply = 1;
		// The slot is marked in game and its health matched to the body's, since the player tests
		// check both.
		playeringame[num] = true;
		players[num].health = 100;
		players[num].cheats = 0;
		return body;
	}

	FState *StateOf(AActor *actor, const char *label, const char *sub = nullptr)
	{
		// With a sublabel the lookup is asked for an exact match, so a missing sublabel does not
		// stand in for its parent state.
		return sub != nullptr ? actor->FindState(FName(label), FName(sub), true) : actor->FindState(FName(label));
	}

	// Index is the generator's current position, read before and after a call to count the draws
	// the call made.
	static int Index(const char *generator) { return FRandom::StaticFindRNG(generator)->GetIndex(); }
	// The values drawn since the index was before; the index wraps with the
	// generator's buffer.
	static int DrawsSince(const char *generator, int before)
	{
		const int size = FRandom::GetMinArraySize32();
		// The double modulo keeps the count in range after a wrap: with an index of size - 1
		// before and 0 after, (0 - (size - 1)) % size is 1 - size, plus size gives 1.
		return ((Index(generator) - before) % size + size) % size;
	}
};

// The body for a monster, one row per rule: what the hit does to health and
// result, with whatever a row sets up before and checks after.
TEST_F(DamageMobjTest, MonsterTable)
{
	// Each case has a label, damage, damage type, hurt flags, an optional setup on the victim and
	// shot, and the expected result and health.
	struct Case
	{
		const char *what;
		int damage;
		const char *mod;
		int flags;
		std::function<void(AActor *victim, AActor *shot)> setup;
		int result;
		int health;
	};
	const Case cases[] = {
	    {"plain", 10, "None", 0, nullptr, 10, 90},
	    {"not shootable", 10, "None", 0, [](AActor *v, AActor *) { v->flags &= ~MF_SHOOTABLE; }, 0, 100},
	    {"vulnerable only", 10, "None", 0,
	        [](AActor *v, AActor *) {
		        v->flags &= ~MF_SHOOTABLE;
		        v->flags6 |= MF6_VULNERABLE;
	        },
	        10, 90},
	    {"negative damage", -5, "None", 0, nullptr, 0, 100},
	    {"spectral victim", 10, "None", 0, [](AActor *v, AActor *) { v->flags4 |= MF4_SPECTRAL; }, 0, 100},
	    {"spectral victim, a player's spectral shot", 10, "None", 0,
	        [](AActor *v, AActor *s) {
		        v->flags4 |= MF4_SPECTRAL;
		        s->flags4 |= MF4_SPECTRAL;
		        s->FriendPlayer = 1;
	        },
	        10, 90},
	    {"spectral victim, a friendly spectral shot", 10, "None", 0,
	        [](AActor *v, AActor *s) {
		        v->flags4 |= MF4_SPECTRAL;
		        s->flags4 |= MF4_SPECTRAL;
	        },
	        0, 100},
	    {"spectral victim, telefrag", TELEFRAG_DAMAGE, "Telefrag", 0,
	        [](AActor *v, AActor *) { v->flags4 |= MF4_SPECTRAL; }, TELEFRAG_DAMAGE, 100 - TELEFRAG_DAMAGE},
	    {"invulnerable", 10, "None", 0, [](AActor *v, AActor *) { v->flags2 |= MF2_INVULNERABLE; }, 0, 100},
	    {"invulnerable, telefrag", TELEFRAG_DAMAGE, "Telefrag", 0,
	        [](AActor *v, AActor *) { v->flags2 |= MF2_INVULNERABLE; }, TELEFRAG_DAMAGE, 100 - TELEFRAG_DAMAGE},
	    {"invulnerable, foiling shot", 10, "None", 0,
	        [](AActor *v, AActor *s) {
		        v->flags2 |= MF2_INVULNERABLE;
		        s->flags3 |= MF3_FOILINVUL;
	        },
	        10, 90},
	    {"invulnerable, through it", 10, "None", HURT_THROUGH_INVULNERABILITY,
	        [](AActor *v, AActor *) { v->flags2 |= MF2_INVULNERABLE; }, 10, 90},
	    {"invulnerable, unstoppable", 10, "None", HURT_UNSTOPPABLE,
	        [](AActor *v, AActor *) { v->flags2 |= MF2_INVULNERABLE; }, 10, 90},
	    {"dormant", 10, "None", 0, [](AActor *v, AActor *) { v->flags2 |= MF2_DORMANT; }, 0, 100},
	    {"dormant, unstoppable", 10, "None", HURT_UNSTOPPABLE,
	        [](AActor *v, AActor *) { v->flags2 |= MF2_DORMANT; }, 10, 90},
	    {"type factor", 10, "None", 0, [](AActor *v, AActor *) { v->DamageFactor = 0.5; }, 5, 95},
	    {"type factor ignored", 10, "None", HURT_IGNORE_TYPE_FACTOR,
	        [](AActor *v, AActor *) { v->DamageFactor = 0.5; }, 10, 90},
	    {"type factor 0", 10, "None", 0, [](AActor *v, AActor *) { v->DamageFactor = 0; }, 0, 100},
	    // Beyond the int range the product truncates to the lowest int, as
	    // the 32-bit conversion did: negative, so nothing is dealt.
	    {"type factor huge", 10, "None", 0, [](AActor *v, AActor *) { v->DamageFactor = 1e12; }, 0, 100},
	    {"telefrag ignores the factor", TELEFRAG_DAMAGE, "Telefrag", 0,
	        [](AActor *v, AActor *) { v->DamageFactor = 0.5; }, TELEFRAG_DAMAGE, 100 - TELEFRAG_DAMAGE},
	    {"lax telefrag takes the factor", TELEFRAG_DAMAGE, "Telefrag", 0,
	        [](AActor *v, AActor *) {
		        v->DamageFactor = 0.5;
		        v->flags7 |= MF7_LAXTELEFRAGDMG;
	        },
	        TELEFRAG_DAMAGE / 2, 100 - TELEFRAG_DAMAGE / 2},
	    {"no damage", 10, "None", 0, [](AActor *v, AActor *) { v->flags5 |= MF5_NODAMAGE; }, 0, 100},
	    {"buddha", 500, "None", 0, [](AActor *v, AActor *) { v->flags7 |= MF7_BUDDHA; }, 500, 1},
	    {"buddha, through it", 500, "None", HURT_THROUGH_BUDDHA,
	        [](AActor *v, AActor *) { v->flags7 |= MF7_BUDDHA; }, 500, -400},
	    {"buddha, foiling shot", 500, "None", 0,
	        [](AActor *v, AActor *s) {
		        v->flags7 |= MF7_BUDDHA;
		        s->flags7 |= MF7_FOILBUDDHA;
	        },
	        500, -400},
	    {"buddha, telefrag", TELEFRAG_DAMAGE, "Telefrag", 0,
	        [](AActor *v, AActor *) { v->flags7 |= MF7_BUDDHA; }, TELEFRAG_DAMAGE, 100 - TELEFRAG_DAMAGE},
	    {"largest damage", INT_MAX, "None", 0, nullptr, INT_MAX, 100 - INT_MAX},
	    {"shot's special damage refuses", 10, "None", 0,
	        [](AActor *, AActor *s) { s->flags2 |= MF2_INVULNERABLE; }, 10, 90},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *victim = Victim();
		// The shot is 64 units to the victim's left, giving the hit a direction for thrust.
		AActor *shot = Shot(-64, 0);
		if (c.setup)
			c.setup(victim, shot);
		EXPECT_EQ(P_DamageMobj(victim, shot, nullptr, c.damage, FName(c.mod), c.flags), c.result);
		EXPECT_EQ(victim->health, c.health);
		// A victim is a corpse exactly when its health ends at or below 0, as in the
		// buddha-through and largest-damage rows.
		EXPECT_EQ((victim->flags & MF_CORPSE) != 0, c.health <= 0);
	}
}

TEST_F(DamageMobjTest, NothingHappensWithoutATarget)
{
	// A null target returns 0 before anything else is read.
	EXPECT_EQ(P_DamageMobj(nullptr, nullptr, nullptr, 10, NAME_None), 0);
	// World damage needs neither inflictor nor source.
	AActor *victim = Victim();
	EXPECT_EQ(P_DamageMobj(victim, nullptr, nullptr, 10, NAME_None), 10);
	EXPECT_EQ(victim->health, 90);
	// MeansOfDeath follows the damage type of each call, and the victim records the type it
	// received.
	EXPECT_EQ(MeansOfDeath, NAME_None);
	EXPECT_EQ(P_DamageMobj(victim, nullptr, nullptr, 10, NAME_Fire), 10);
	EXPECT_EQ(MeansOfDeath, NAME_Fire);
	EXPECT_EQ(victim->DamageTypeReceived, NAME_Fire);
}

TEST_F(DamageMobjTest, SelfDamageIsScaled)
{
	AActor *victim = Victim();
	victim->SelfDamageFactor = 0.5;
	// 11 x 0.5 = 5.5 truncates to 5, so health falls from 100 to 95; only damage from the victim
	// to itself is scaled.
	EXPECT_EQ(P_DamageMobj(victim, victim, victim, 11, NAME_None), 5);
	EXPECT_EQ(victim->health, 95);
	// Another's damage is not.
	EXPECT_EQ(P_DamageMobj(victim, nullptr, Victim(64, 0), 11, NAME_None), 11);
}

TEST_F(DamageMobjTest, ServerFactorsSkipDamageOfOne)
{
	// Monster factor 0.5 and friendly factor 0.25: 10 becomes 5, 2 becomes 1, friendly 8 becomes
	// 2, and a damage of 1 is left at 1 under either factor.
	SetFactors(0.5, 0.25, 1);
	struct Case
	{
		int damage;
		bool friendly;
		int result;
	} cases[] = {{1, false, 1}, {2, false, 1}, {10, false, 5}, {1, true, 1}, {8, true, 2}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.damage << (c.friendly ? " friendly" : ""));
		AActor *victim = Victim();
		if (c.friendly)
			victim->flags |= MF_FRIENDLY;
		EXPECT_EQ(P_DamageMobj(victim, nullptr, nullptr, c.damage, NAME_None), c.result);
	}
}

// A frozen corpse never takes damage; it either shatters, with tics cut to 1 and velocity zeroed,
// or is left as it was.
TEST_F(DamageMobjTest, AFrozenCorpseShattersUnlessIceHitsIt)
{
	struct Case
	{
		const char *mod;
		bool inflictor;
		bool iceshatter;
		bool shatters;
	} cases[] = {
	    {"Ice", true, false, false},
	    {"Ice", true, true, true},
	    {"Ice", false, false, true},
	    {"Fire", true, false, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.mod << c.inflictor << c.iceshatter);
		AActor *corpse = Victim();
		corpse->health = 0;
		corpse->flags |= MF_ICECORPSE;
		corpse->tics = 50;
		corpse->Vel = DVector3(1, 2, 3);
		AActor *shot = Shot(-64, 0);
		if (c.iceshatter)
			shot->flags7 |= MF7_ICESHATTER;
		// Ice shatters the corpse only when there is no inflictor or the inflictor carries
		// ICESHATTER; any other type always shatters it.
		EXPECT_EQ(P_DamageMobj(corpse, c.inflictor ? shot : nullptr, nullptr, 10, FName(c.mod)), 0);
		EXPECT_EQ((corpse->flags6 & MF6_SHATTERING) != 0, c.shatters);
		EXPECT_EQ(corpse->tics, c.shatters ? 1 : 50);
		EXPECT_EQ(corpse->Vel.X, c.shatters ? 0. : 1.);
	}
}

// With the default kickback of 100, thrust is damage x 0.125 x 100 / mass; the rows show a cap at
// 32 and a cut to 0 below 0.01.
TEST_F(DamageMobjTest, ThrustByMassAndType)
{
	struct Case
	{
		const char *what;
		int mass;
		const char *mod;
		int flags;
		double velx;
	} cases[] = {
	    {"by mass", 100, "None", 0, 1.25},       // 10 x 0.125 x 100 / 100
	    {"light", 10, "None", 0, 12.5},
	    {"heavy", 20000, "None", 0, 0},          // below 0.01
	    {"massless", 0, "None", 0, 32},
	    {"massless MDK", 0, "MDK", 0, 10},
	    {"capped", 1, "None", 0, 32},
	    {"no knockback", 0, "None", HURT_NO_KNOCKBACK, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *victim = Victim();
		victim->Mass = c.mass;
		AActor *shot = Shot(-64, 0);
		// The shot lies along -X from the victim, so all thrust lands on Vel.X and none on Vel.Y.
		P_DamageMobj(victim, shot, nullptr, 10, FName(c.mod), c.flags);
		EXPECT_NEAR(victim->Vel.X, c.velx, 1e-9);
		EXPECT_NEAR(victim->Vel.Y, 0, 1e-9);
	}
}

TEST_F(DamageMobjTest, NoThrustFromFlagsOrWithoutInflictor)
{
	const std::vector<std::pair<const char *, std::function<void(AActor *, AActor *)>>> rows = {
	    {"no inflictor", nullptr},
	    {"dont thrust", [](AActor *v, AActor *) { v->flags7 |= MF7_DONTTHRUST; }},
	    {"noclip", [](AActor *v, AActor *) { v->flags |= MF_NOCLIP; }},
	    {"shot without thrust", [](AActor *, AActor *s) { s->flags2 |= MF2_NODAMAGETHRUST; }},
	};
	for (const auto &row : rows)
	{
		SCOPED_TRACE(row.first);
		AActor *victim = Victim();
		AActor *shot = Shot(-64, 0);
		if (row.second)
			row.second(victim, shot);
		// A null setup stands for the row with no inflictor at all; every other row passes the
		// shot.
		P_DamageMobj(victim, row.second ? shot : nullptr, nullptr, 10, NAME_None);
		EXPECT_EQ(victim->Vel.X, 0.);
		// Health still drops by 10 in each row: only thrust is withheld.
		EXPECT_EQ(victim->health, 90);
	}
	// The inflictor's own kickback, then the skill's factor (truncated).
	AllSkills[0].KickbackFactor = 0.5;
	AActor *victim = Victim();
	AActor *shot = Shot(-64, 0);
	// 201 x the skill factor 0.5 is 100.5, truncated to 100, so 8 damage gives 8 x 0.125 x 100 /
	// 100 = 1.
	shot->projectileKickback = 201;
	P_DamageMobj(victim, shot, nullptr, 8, NAME_None);
	EXPECT_NEAR(victim->Vel.X, 8 * 0.125 * 100 / 100., 1e-9);
	// Along the angle given, with the game's default kickback.
	AActor *other = Victim();
	// The skill factor is still 0.5, so the default kickback of 100 becomes 50: 8 x 0.125 x 50 /
	// 100 = 0.5, pushed along 90 degrees onto Y instead of away from the shot.
	P_DamageMobj(other, Shot(-64, 0), nullptr, 8, NAME_None, HURT_ALONG_ANGLE, DAngle(90.));
	EXPECT_NEAR(other->Vel.X, 0, 1e-9);
	EXPECT_NEAR(other->Vel.Y, 8 * 0.125 * 50 / 100., 1e-9);
}

TEST_F(DamageMobjTest, WoundStateWhenHealthFallsToTheWoundLevel)
{
	AActor *victim = Victim();
	victim->WoundHealth = 50;
	// 100 - 40 leaves 60, still above the wound health of 50, so no wound state yet.
	EXPECT_EQ(P_DamageMobj(victim, nullptr, nullptr, 40, NAME_None), 40);
	EXPECT_NE(victim->curstate, StateOf(victim, "Wound"));
	// 60 - 10 reaches exactly 50, which is enough for the wound state; a wound does not set
	// MF_JUSTHIT.
	EXPECT_EQ(P_DamageMobj(victim, nullptr, nullptr, 10, NAME_None), 10);
	EXPECT_EQ(victim->curstate, StateOf(victim, "Wound"));
	EXPECT_EQ(victim->flags & MF_JUSTHIT, 0u);
}

TEST_F(DamageMobjTest, PainRollsOnlyFromThePainThreshold)
{
	AActor *victim = Victim();
	victim->PainChance = 256;
	victim->PainThreshold = 10;
	const int before = Index("ActorTakeDamage");
	// 9 is below the threshold of 10, so no pain draw is made at all.
	P_DamageMobj(victim, nullptr, nullptr, 9, NAME_None);
	EXPECT_EQ(DrawsSince("ActorTakeDamage", before), 0);
	EXPECT_EQ(victim->curstate, StateOf(victim, "Spawn"));
	// 10 meets the threshold; a pain chance of 256 turns the single draw into pain whatever it
	// rolls.
	P_DamageMobj(victim, nullptr, nullptr, 10, NAME_None);
	EXPECT_EQ(DrawsSince("ActorTakeDamage", before), 1);
	EXPECT_EQ(victim->curstate, StateOf(victim, "Pain"));
	EXPECT_NE(victim->flags & MF_JUSTHIT, 0u);
	EXPECT_EQ(victim->reactiontime, 0);
}

TEST_F(DamageMobjTest, PainStateByTypeAndPainType)
{
	struct Case
	{
		const char *what;
		const char *mod;
		const char *painType;
		int flags5;
		const char *label;
		const char *sub;
	} cases[] = {
	    {"plain", "None", "None", 0, "Pain", nullptr},
	    {"by type", "Sting", "None", 0, "Pain", "Sting"},
	    {"by the inflictor's pain type", "None", "Sting", 0, "Pain", "Sting"},
	    {"unknown type", "Slime", "None", 0, "Pain", nullptr},
	    {"no pain", "None", "None", MF5_NOPAIN, "Spawn", nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *victim = Victim();
		victim->PainChance = 256;
		victim->flags5 |= c.flags5;
		AActor *shot = Shot(-64, 0);
		// The shot's PainType chooses the pain state even when the damage type is None.
		shot->PainType = FName(c.painType);
		// Knockback is off here as it plays no part in the state checks.
		P_DamageMobj(victim, shot, nullptr, 10, FName(c.mod), HURT_NO_KNOCKBACK);
		EXPECT_EQ(victim->curstate, StateOf(victim, c.label, c.sub));
	}
}

TEST_F(DamageMobjTest, AnInvulnerableMonsterMayStillFeelACausePainShot)
{
	AActor *victim = Victim();
	victim->flags2 |= MF2_INVULNERABLE;
	victim->PainChance = 256;
	AActor *shot = Shot(-64, 0);
	shot->flags7 |= MF7_CAUSEPAIN;
	const int before = Index("ActorTakeDamage");
	// The invulnerable victim takes nothing and keeps 100, yet the CAUSEPAIN shot still makes the
	// one pain draw and sends it to Pain.
	EXPECT_EQ(P_DamageMobj(victim, shot, nullptr, 10, NAME_None), 0);
	EXPECT_EQ(victim->health, 100);
	EXPECT_EQ(victim->curstate, StateOf(victim, "Pain"));
	EXPECT_EQ(DrawsSince("ActorTakeDamage", before), 1);
	// A threshold above 0 keeps the rolled damage of 0 out of pain.
	AActor *calm = Victim();
	calm->flags2 |= MF2_INVULNERABLE;
	calm->PainChance = 256;
	calm->PainThreshold = 1;
	// The rolled damage here is 0, below the threshold of 1, so this victim stays in Spawn.
	EXPECT_EQ(P_DamageMobj(calm, shot, nullptr, 10, NAME_None), 0);
	EXPECT_EQ(calm->curstate, StateOf(calm, "Spawn"));
}

TEST_F(DamageMobjTest, TheVictimTurnsAgainstItsAttacker)
{
	AActor *victim = Victim();
	victim->DefThreshold = 77;
	AActor *attacker = Victim(64, 0);
	P_DamageMobj(victim, attacker, attacker, 10, NAME_None, HURT_NO_KNOCKBACK);
	// The first attacker is taken as target, the threshold is loaded from DefThreshold, and
	// lastenemy stays empty as there was no earlier target.
	EXPECT_EQ(victim->target, attacker);
	EXPECT_EQ(victim->threshold, 77);
	EXPECT_EQ(victim->curstate, StateOf(victim, "See"));
	EXPECT_EQ(victim->lastenemy, nullptr);

	// While the threshold holds, a second attacker is refused unless the
	// victim retaliates quickly.
	AActor *second = Victim(-64, 0);
	// The threshold of 77 is still set, so this attacker is refused.
	P_DamageMobj(victim, second, second, 10, NAME_None, HURT_NO_KNOCKBACK);
	EXPECT_EQ(victim->target, attacker);
	victim->flags4 |= MF4_QUICKTORETALIATE;
	// QUICKTORETALIATE overrides the threshold; the old target moves into lastenemy.
	P_DamageMobj(victim, second, second, 10, NAME_None, HURT_NO_KNOCKBACK);
	EXPECT_EQ(victim->target, second);
	EXPECT_EQ(victim->lastenemy, attacker);
}

TEST_F(DamageMobjTest, TargetSwitchRefusals)
{
	const std::vector<std::pair<const char *, std::function<void(AActor *, AActor *)>>> rows = {
	    {"never target", [](AActor *, AActor *o) { o->flags7 |= MF7_NEVERTARGET; }},
	    {"not shootable", [](AActor *, AActor *o) { o->flags &= ~MF_SHOOTABLE; }},
	    {"no target switch", [](AActor *s, AActor *o) {
		     s->flags4 |= MF4_NOTARGETSWITCH;
		     s->target = o->target; // a live third actor, set below
	     }},
	    {"same species", [](AActor *s, AActor *) { s->flags7 |= MF7_NOINFIGHTSPECIES; }},
	    {"notarget", [](AActor *, AActor *o) { o->flags3 |= MF3_NOTARGET; }},
	    {"threshold", [](AActor *s, AActor *) { s->threshold = 5; }},
	    {"no infighting", [](AActor *s, AActor *) { s->flags5 |= MF5_NOINFIGHTING; }},
	    {"same tid to hate", [](AActor *s, AActor *o) { s->TIDtoHate = o->TIDtoHate = 9; }},
	    {"friends", [](AActor *s, AActor *o) {
		     s->flags |= MF_FRIENDLY;
		     o->flags |= MF_FRIENDLY;
	     }},
	};
	for (const auto &row : rows)
	{
		SCOPED_TRACE(row.first);
		AActor *self = Victim();
		AActor *other = Victim(64, 0);
		AActor *third = Victim(-64, 0);
		// Other's target is a live third actor only while the row's setup runs, so the
		// no-target-switch row can copy it into self; it is cleared again before the check.
		other->target = third;
		row.second(self, other);
		other->target = nullptr;
		EXPECT_FALSE(self->OkayToSwitchTarget(other));
	}
	AActor *self = Victim();
	// An actor never accepts itself as a new target.
	EXPECT_FALSE(self->OkayToSwitchTarget(self));
	EXPECT_TRUE(self->OkayToSwitchTarget(Victim(64, 0)));
	AActor *pawn = Player(0);
	// NOHATEPLAYERS refuses a player's body, while a plain monster is accepted as shown just
	// above.
	self->flags4 |= MF4_NOHATEPLAYERS;
	EXPECT_FALSE(self->OkayToSwitchTarget(pawn));
}

TEST_F(DamageMobjTest, TheHatedTargetDrawsOnlyOnItsOwnBranch)
{
	AActor *self = Victim();
	AActor *other = Victim(64, 0);
	AActor *hated = Victim(-64, 0);
	// Without a hated tid the check makes no draw from SwitchTarget.
	const int before = Index("SwitchTarget");
	EXPECT_TRUE(self->OkayToSwitchTarget(other));
	EXPECT_EQ(DrawsSince("SwitchTarget", before), 0);
	hated->tid = 5;
	self->TIDtoHate = 5;
	// Once self's target carries the tid it hates, the same check draws once.
	self->target = hated;
	self->OkayToSwitchTarget(other);
	EXPECT_EQ(DrawsSince("SwitchTarget", before), 1);
}

TEST_F(DamageMobjTest, FallForwardDrawsOnlyWhenItCouldHappen)
{
	// The coin is drawn only for a weak hit that would kill, from more
	// than 64 below.
	struct Case
	{
		int damage, health;
		double z;
		bool draws;
	} cases[] = {
	    {10, 5, 100, true},
	    {40, 5, 100, false},
	    {10, 50, 100, false},
	    {10, 5, 64, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.damage << " " << c.health << " " << c.z);
		AActor *victim = Victim();
		victim->health = c.health;
		victim->pos.Z = c.z;
		// The high threshold rules out a pain roll, so any draw counted comes from the
		// fall-forward coin.
		victim->PainThreshold = 1000; // no pain roll
		const int before = Index("ActorTakeDamage");
		P_DamageMobj(victim, Shot(-64, 0), nullptr, c.damage, NAME_None);
		EXPECT_EQ(DrawsSince("ActorTakeDamage", before), (c.draws ? 1 : 0));
	}
}

TEST_F(DamageMobjTest, KickbackDirectionIsDrawnOnlyWhenStackedOnTheOrigin)
{
	AActor *victim = Victim();
	victim->PainThreshold = 1000;
	const int before = Index("KickbackDir");
	// A shot away from the victim gives the kickback a direction, so no draw is made.
	P_DamageMobj(victim, Shot(-64, 0), nullptr, 10, NAME_None);
	EXPECT_EQ(DrawsSince("KickbackDir", before), 0);
	// A shot on the victim's own spot leaves no direction, so one is drawn from KickbackDir.
	P_DamageMobj(victim, Shot(0, 0), nullptr, 10, NAME_None);
	EXPECT_EQ(DrawsSince("KickbackDir", before), 1);
}

// The draws are random, so twenty victims are tried and each is checked against the branch it
// actually took.
TEST_F(DamageMobjTest, ElectricPainDrawsOnceOrTwice)
{
	// One draw; a second only for a monster whose first was above 95.
	for (int i = 0; i < 20; i++)
	{
		AActor *victim = Victim();
		victim->PainChance = 256;
		const int before = Index("LightningDamage");
		P_DamageMobj(victim, nullptr, nullptr, 1, NAME_Electric);
		const int draws = DrawsSince("LightningDamage", before);
		const bool brightened = (victim->renderflags & RF_FULLBRIGHT) != 0;
		// Either one draw and the Pain.Electric state, or two draws and a fullbright victim left
		// in Spawn.
		EXPECT_EQ(draws, brightened ? 2 : 1);
		EXPECT_EQ(victim->curstate, brightened ? StateOf(victim, "Spawn") : StateOf(victim, "Pain", "Electric"));
	}
}

// Clearing ISMONSTER is the only difference between the two passes: the monster makes one draw,
// the other none.
TEST_F(DamageMobjTest, PoisonCloudHowlsOnlyForMonsters)
{
	for (bool monster : {true, false})
	{
		AActor *victim = Victim();
		victim->PainChance = 256;
		if (!monster)
			victim->flags3 &= ~MF3_ISMONSTER;
		const int before = Index("PoisonDamage");
		P_DamageMobj(victim, nullptr, nullptr, 1, NAME_PoisonCloud);
		EXPECT_EQ(DrawsSince("PoisonDamage", before), (monster ? 1 : 0));
	}
}

// A player's protections, through a table on the pawn.
TEST_F(DamageMobjTest, PlayerTable)
{
	// Each case gives the cheat flags, damage, hurt flags, starting health, expected result,
	// expected health for pawn and player, and the player state.
	struct Case
	{
		const char *what;
		int cheats;
		int damage;
		int flags;
		int health;      // before
		int result;
		int after;       // the pawn's and the player's health
		EPlayerState state = EPlayerState::Live;
	};
	// Buddha leaves 1 after 50 damage on 5 health; unstoppable damage or a telefrag goes through
	// it, and only strong buddha holds against a telefrag.
	const Case cases[] = {
	    {"plain", 0, 10, 0, 100, 10, 90},
	    {"god", CHEAT_GODMODE, 10, 0, 100, 0, 100},
	    {"god, telefrag", CHEAT_GODMODE, TELEFRAG_DAMAGE, 0, 100, TELEFRAG_DAMAGE, 0},
	    {"strong god, telefrag", CHEAT_GODMODE2, TELEFRAG_DAMAGE, 0, 100, 0, 100},
	    {"strong god, unstoppable", CHEAT_GODMODE2, 10, HURT_UNSTOPPABLE, 100, 0, 100},
	    {"buddha", CHEAT_BUDDHA, 50, 0, 5, 50, 1},
	    {"buddha, unstoppable", CHEAT_BUDDHA, 50, HURT_UNSTOPPABLE, 5, 50, 0},
	    {"buddha, telefrag", CHEAT_BUDDHA, TELEFRAG_DAMAGE, 0, 5, TELEFRAG_DAMAGE, 0},
	    {"strong buddha, telefrag", CHEAT_BUDDHA2, TELEFRAG_DAMAGE, 0, 5, TELEFRAG_DAMAGE, 1},
	    {"buddha, already dead", CHEAT_BUDDHA, 50, 0, 5, 50, 0, EPlayerState::Dead},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *pawn = Player(0);
		pawn->health = players[0].health = c.health;
		players[0].cheats = c.cheats;
		players[0].playerstate = c.state;
		players[0].damagecount = 0;
		// A monster 64 units away is the source, so a hit that lands records it as the attacker.
		AActor *source = Victim(64, 0);
		EXPECT_EQ(P_DamageMobj(pawn, nullptr, source, c.damage, NAME_Fire, c.flags), c.result);
		EXPECT_EQ(players[0].health, c.after);
		// A kill only promises the body's health is at or below 0, while the player's health is
		// checked as exactly 0.
		if (c.after > 0)
			EXPECT_EQ(pawn->health, c.after);
		else
			EXPECT_LE(pawn->health, 0);
		// Only a hit that dealt damage records the attacker, the type and a counter capped at 100.
		if (c.result != 0)
		{
			EXPECT_EQ(players[0].attacker, source);
			EXPECT_EQ(players[0].LastDamageType, NAME_Fire);
			EXPECT_EQ(players[0].damagecount, std::min(c.damage, 100));
		}
	}
}

TEST_F(DamageMobjTest, AnInvulnerablePlayerIsHurtOnlyByATelefrag)
{
	AActor *pawn = Player(0);
	pawn->flags2 |= MF2_INVULNERABLE;
	// Invulnerability turns away ordinary damage entirely.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 10, NAME_None), 0);
	EXPECT_EQ(pawn->health, 100);
	// A telefrag goes through invulnerability and kills.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, TELEFRAG_DAMAGE, NAME_Telefrag), TELEFRAG_DAMAGE);
	EXPECT_LE(pawn->health, 0);
	// A no-damage body stops even that.
	AActor *second = Player(1);
	// NODAMAGE turns away even the telefrag that passed invulnerability.
	second->flags5 |= MF5_NODAMAGE;
	EXPECT_EQ(P_DamageMobj(second, nullptr, nullptr, TELEFRAG_DAMAGE, NAME_Telefrag), 0);
	EXPECT_EQ(second->health, 100);
}

TEST_F(DamageMobjTest, TheEndOfTheLevelLeavesAPlayerOnePoint)
{
	// Column 1 is the level-ending cell, where a hit cannot take a player below 1.
	AActor *pawn = Player(0, 1);
	pawn->health = players[0].health = 20;
	// 100 damage on 20 health deals only 19, leaving exactly 1.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 100, NAME_None), 19);
	EXPECT_EQ(pawn->health, 1);
	EXPECT_EQ(players[0].health, 1);
	// The damage counter is capped and the player's damage wraps as on the
	// 32-bit machine.
	players[0].damagecount = 90;
	// At 1 health in that cell the hit deals 0.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 1, NAME_None), 0);
	AActor *other = Player(1);
	// The second body is in the ordinary column, so its INT_MAX hit kills and the player's health
	// ends at 0.
	players[1].damagecount = INT_MAX - 5;
	P_DamageMobj(other, nullptr, nullptr, INT_MAX, NAME_None);
	EXPECT_EQ(players[1].damagecount, int(uint32_t(INT_MAX - 5) + uint32_t(INT_MAX)));
	EXPECT_EQ(players[1].health, 0);
}

TEST_F(DamageMobjTest, AVoodooDollTakesTheBodysHealth)
{
	AActor *pawn = Player(0);
	// A second body of the pawn's class, pointed at the same player slot, serves as the doll.
	AActor *doll = Spawn(static_cast<PClassActor *>(pawn->GetClass()), 64, 0);
	doll->player = &players[0];
	doll->flags |= MF_SHOOTABLE;
	doll->health = 500;
	doll->SelfDamageFactor = 1;
	doll->DamageFactor = 1;
	// The doll's own 500 health is not used: the 30 comes off the player's 100, and body, doll and
	// player all end at 70.
	EXPECT_EQ(P_DamageMobj(doll, nullptr, nullptr, 30, NAME_None), 30);
	EXPECT_EQ(pawn->health, 70);
	EXPECT_EQ(doll->health, 70);
	EXPECT_EQ(players[0].health, 70);
}

TEST_F(DamageMobjTest, TeammatesHurtByTheTeamDamageFactor)
{
	AActor *pawn = Player(0);
	AActor *mate = Player(1);
	SetServerVar(teamplay, true);
	SetServerVar(deathmatch, 1);
	// One cvar holding team 1 is shared by both players' userinfo, which makes them teammates in
	// team deathmatch.
	FBaseCVar *team = C_CreateCVar(nullptr, CVT_Int, 0);
	UCVarValue v;
	v.AsInt = 1;
	team->ForceSet(v, CVT_Int);
	players[0].userinfo.Insert(FName("Team"), team);
	players[1].userinfo.Insert(FName("Team"), team);
	// The check fails the test outright if the premise does not hold, rather than judging team
	// damage between non-teammates.
	if (pawn->IsTeammate(mate))
	{
		level.teamdamage = 0;
		EXPECT_EQ(P_DamageMobj(pawn, nullptr, mate, 10, NAME_None), 0);
		EXPECT_EQ(pawn->health, 100);
		level.teamdamage = 0.5;
		EXPECT_EQ(P_DamageMobj(pawn, nullptr, mate, 10, NAME_None), 5);
	}
	else
		ADD_FAILURE() << "the two players are not teammates";
	// The entries are removed before the cvar is deleted, so neither player's userinfo is left
	// holding it.
	players[0].userinfo.Remove(FName("Team"));
	players[1].userinfo.Remove(FName("Team"));
	delete team;
	SetServerVar(teamplay, false);
	SetServerVar(deathmatch, 0);
}

TEST_F(DamageMobjTest, ASummonedMonstersKillGoesToItsPlayer)
{
	AActor *pawn = Player(0);
	AActor *minion = Victim(64, 0);
	// The summoned minion's tracer is the player's pawn, and the minion is both inflictor and
	// source of the kill.
	minion->flags5 |= MF5_SUMMONEDMONSTER;
	minion->tracer = pawn;
	AActor *victim = Victim();
	P_DamageMobj(victim, minion, minion, 500, NAME_None, HURT_NO_KNOCKBACK);
	EXPECT_LE(victim->health, 0);
	// The killing damage of 500 is expected in special1, while the death type stays None.
	EXPECT_EQ(victim->special1, 500);
	EXPECT_EQ(victim->DamageType, NAME_None);
	// The shot's death type names the death.
	AActor *burnt = Victim();
	AActor *shot = Shot(-64, 0);
	// With DeathType set on the shot, the dead victim's DamageType is expected to be Fire even
	// though the damage type passed is None.
	shot->DeathType = NAME_Fire;
	P_DamageMobj(burnt, shot, nullptr, 500, NAME_None, HURT_NO_KNOCKBACK);
	EXPECT_EQ(burnt->DamageType, NAME_Fire);
}

// The items a hit spends: the largest heal first, as many as save the
// player.
TEST_F(DamageMobjTest, HealthItemsSaveAPlayerFromAKillingHit)
{
	// The pickup class has a script field for its auto-use mode, set to 1 on each item below.
	PClassActor *pickup = FixedClass("HealthPickup", RUNTIME_CLASS(AInventory), {{"autousemode", TypeSInt32}});
	// The skill must allow automatic use of health items for any item to be spent.
	AllSkills[0].AutoUseHealth = true;
	AActor *pawn = Player(0);
	pawn->health = players[0].health = 30;
	auto *item = static_cast<AInventory *>(pickup->CreateNew());
	item->health = 25;
	item->Amount = 3;
	*static_cast<int *>(item->ScriptVar(NAME_autousemode, TypeSInt32)) = 1;
	item->Owner = pawn;
	pawn->Inv = item;
	// An item that heals nothing is never chosen.
	auto *useless = static_cast<AInventory *>(pickup->CreateNew());
	useless->health = 0;
	useless->Amount = 5;
	*static_cast<int *>(useless->ScriptVar(NAME_autousemode, TypeSInt32)) = 1;
	useless->Owner = pawn;
	item->Inv = useless;

	// 60 damage on 30 health would leave -30; two items of 25 bring it to 20, so two of the three
	// are spent and the useless item is left alone.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 60, NAME_None), 60);
	EXPECT_EQ(players[0].health, 20);
	EXPECT_EQ(pawn->health, 20);
	EXPECT_EQ(item->Amount, 1);
	EXPECT_EQ(useless->Amount, 5);
	// The pawn's inventory is unlinked before the items are destroyed.
	pawn->Inv = nullptr;
	item->Destroy();
	useless->Destroy();
}

} // namespace
