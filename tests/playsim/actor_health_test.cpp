// Spawn health and healing, missile and special damage, raising, reviving
// and massacring, counters, sounds, shade, view angles, translation and the
// float bob.

#include <cmath>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "actors/statedefinitions.h"
#include "actors/states.h"
#include "core/colormatcher.h"
#include "objects/types.h"
#include "support/bleed_traces.h"
#include "gameflow/g_skill.h"
#include "playsim/actor_helpers_testing.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "core/standinlog.h"
#include "maploader/r_defs.h"
#include "playsim/p_secnodes.h"
#include "support/grid_level.h"
#include "support/native_records.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "core/numconv.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

class ActorHealthTest : public ActorHelperTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	// SetUp saves the skill list and replaces it with one default FSkillInfo, then forces
	// gameskill to 0. The skill factors the cases edit through AllSkills[0] are then the ones the
	// code under test reads.
	void SetUp() override
	{
		ActorHelperTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		// The list is saved before it is cleared so that TearDown can put it back. Otherwise edits
		// to MonsterHealth or HealthFactor would carry into later cases.
		SavedSkills = AllSkills;
		AllSkills.Clear();
		AllSkills.Push(FSkillInfo());
		UCVarValue v;
		v.AsInt = 0;
		gameskill.ForceSet(v, CVT_Int);
		// Several cases count or compare the heard log's entries, so it starts empty.
		HeardLog().Clear();
		// The Revive and ClearCounters cases compare exact totals, and the float bob case reads
		// maptime, so all of these start at zero.
		level.total_monsters = level.total_items = level.total_secrets = 0;
		level.maptime = 0;
	}
	void TearDown() override
	{
		AllSkills = SavedSkills;
		level.total_monsters = level.total_items = level.total_secrets = 0;
		level.maptime = 0;
		ActorHelperTest::TearDown();
	}

	// A monster of a class whose default health is 100.
	static AActor *Monster()
	{
		// The health and ISMONSTER flag are set on the defaults before Make, so the spawned actor
		// takes them. SpawnHealth scales by skill only while MF3_ISMONSTER is set.
		PClassActor *cls = TestClass("HealthTestMonster", RUNTIME_CLASS(AActor));
		Defaults(cls)->health = 100;
		Defaults(cls)->flags3 |= MF3_ISMONSTER;
		return Make(cls);
	}

	// The skill list as it stood before SetUp; TearDown assigns it back.
	TArray<FSkillInfo> SavedSkills;
};

// Spawn health is the base health times the skill's MonsterHealth, or FriendlyHealth for
// MF_FRIENDLY, truncated and kept at least 1. For example, 100 * 1.5 = 150, 100 * 0.5 = 50, and
// 100 * 0.001 truncates to 0 and is raised to 1.
TEST_F(ActorHealthTest, SpawnHealthScalesMonstersBySkill)
{
	AActor *mo = Monster();
	EXPECT_EQ(mo->SpawnHealth(), 100);
	AllSkills[0].MonsterHealth = 0.001;
	EXPECT_EQ(mo->SpawnHealth(), 1); // truncated to 0, at least 1
	AllSkills[0].MonsterHealth = 1.5;
	AllSkills[0].FriendlyHealth = 0.5;
	EXPECT_EQ(mo->SpawnHealth(), 150);
	mo->flags |= MF_FRIENDLY;
	EXPECT_EQ(mo->SpawnHealth(), 50);
	// A set StartHealth replaces the class default as the base: 7 * 0.5 = 3.5 truncates to 3, and
	// without ISMONSTER the 7 is returned unscaled.
	mo->StartHealth = 7;
	EXPECT_EQ(mo->SpawnHealth(), 3);
	// Only monsters scale.
	mo->flags3 &= ~MF3_ISMONSTER;
	EXPECT_EQ(mo->SpawnHealth(), 7);
}

// For a non-player, a positive amount is added and capped at the spawn health. A negative amount
// raises health to that percentage of the spawn health, only when health is below it. The return
// value tells whether health changed. A body at 0 is refused, and a huge amount still ends at the
// cap.
TEST_F(ActorHealthTest, GiveBodyToMonsters)
{
	struct Case
	{
		int health, num;
		bool changed;
		int after;
	} cases[] = {
	    {30, -50, true, 50},   // to half of the spawn health
	    {60, -50, false, 60},
	    {90, 25, true, 100},   // capped at the spawn health
	    {100, 5, false, 100},
	    {0, 5, false, 0},      // dead
	    {10, 1000000, true, 100},
	};
	AActor *mo = Monster();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.health << " " << c.num);
		mo->health = c.health;
		EXPECT_EQ(P_GiveBody(mo, c.num, 5000), c.changed); // max is ignored
		EXPECT_EQ(mo->health, c.after);
	}
}

// A player's limit is MaxHealth plus stamina plus BonusHealth: 100 + 10 + 5 = 115. The amount is
// scaled by the skill's HealthFactor, so 10 at 0.05 adds one point.
TEST_F(ActorHealthTest, GiveBodyToPlayers)
{
	APlayerPawn *body = MakePlayer(0);
	body->MaxHealth = 100;
	body->stamina = 10;
	body->BonusHealth = 5;
	player_t *p = &players[0];

	AllSkills[0].HealthFactor = 0.05;
	// Both counts are set because the call raises the player's health and the body is expected to
	// match it, as the paired 51 checks show.
	body->health = p->health = 50;
	EXPECT_TRUE(P_GiveBody(body, 10));
	EXPECT_EQ(p->health, 51);
	EXPECT_EQ(body->health, 51);
	AllSkills[0].HealthFactor = 1;

	// The limit with upgrades is 115.
	body->health = p->health = 110;
	EXPECT_TRUE(P_GiveBody(body, 50));
	EXPECT_EQ(p->health, 115);
	// The body already sits at the 115 limit, so nothing changes and false is returned.
	EXPECT_FALSE(P_GiveBody(body, 50));
	// An explicit limit wins.
	body->health = p->health = 10;
	EXPECT_TRUE(P_GiveBody(body, 50, 20));
	EXPECT_EQ(p->health, 20);

	// A dead player state makes P_GiveBody refuse even though the body's health is above zero.
	p->playerstate = EPlayerState::Dead;
	EXPECT_FALSE(P_GiveBody(body, 50));
	p->playerstate = EPlayerState::Live;

	// While morphTics is nonzero the limit depends on MorphStyle. The base is 30, or MaxHealth 100
	// with MORPH_FULLHEALTH. MORPH_ADDSTAMINA adds the 15 points of stamina and BonusHealth to
	// either base.
	struct Morph
	{
		int style;
		int limit;
	} morphs[] = {
	    {0, 30},
	    {MORPH_ADDSTAMINA, 45},
	    {MORPH_FULLHEALTH, 100},
	    {MORPH_FULLHEALTH | MORPH_ADDSTAMINA, 115},
	};
	p->morphTics = 100;
	for (const Morph &m : morphs)
	{
		SCOPED_TRACE(m.style);
		p->MorphStyle = m.style;
		body->health = p->health = 1;
		P_GiveBody(body, 1000);
		EXPECT_EQ(p->health, m.limit);
		// A negative amount is a percentage of that limit.
		body->health = p->health = 1;
		P_GiveBody(body, -100);
		EXPECT_EQ(p->health, m.limit);
	}
	// Cleared so that the player no longer counts as morphed after the loop.
	p->morphTics = 0;
}

// A native VM function body that writes the integer 7 into the first return slot when the caller
// asks for any results, and reports how many slots it filled.
int ReturnSeven(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(7);
	return 1;
}

// Fills no return slot. GetMissileDamage then takes the result as 0, as MissileDamage checks.
int ReturnNothing(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

// GetMissileDamage(mask, add) with mask 0 is add * Damage without a draw: 3 * 5 = 15. With mask 7
// and add 1 it is ((draw & 7) + 1) * Damage. A negative Damage uses DamageFunction instead, whose
// returned int is the damage itself, unscaled.
TEST_F(ActorHealthTest, MissileDamage)
{
	AActor *mo = Make();
	mo->Damage = 5;
	// Init reseeds the generator, so seeding again with 3 reproduces the same sequence. That is
	// how the case proves the first call drew nothing.
	pr_missiledamage.Init(3);
	EXPECT_EQ(mo->GetMissileDamage(0, 3), 15);
	// No number was drawn.
	int next = pr_missiledamage();
	pr_missiledamage.Init(3);
	EXPECT_EQ(pr_missiledamage(), next);

	pr_missiledamage.Init(3);
	int draw = pr_missiledamage();
	pr_missiledamage.Init(3);
	EXPECT_EQ(mo->GetMissileDamage(7, 1), ((draw & 7) + 1) * 5);

	// Every function is listed for the class system's shutdown, so they are
	// made where the list can take them back when the case ends.
	FScopedFunctions functions;
	auto *seven = new VMNativeFunction(ReturnSeven, FName("DamageSeven"));
	auto *nothing = new VMNativeFunction(ReturnNothing, FName("DamageNothing"));
	// A negative Damage selects the function path. With no DamageFunction set the result is 0.
	mo->Damage = -1;
	EXPECT_EQ(mo->GetMissileDamage(7, 1), 0); // no function
	mo->DamageFunction = seven;
	EXPECT_EQ(mo->GetMissileDamage(7, 1), 7);
	mo->DamageFunction = nothing;
	EXPECT_EQ(mo->GetMissileDamage(7, 1), 0);
	// Cleared so that the actor holds no pointer to the functions that the scoped list takes back
	// when the case ends.
	mo->DamageFunction = nullptr;
}

// The actor's DamageFactor is applied first and truncated. The class table's factor for the type
// is applied only when that result is nonzero. For example, 2 * 0.4 = 0.8 truncates to 0 and stays
// 0, while 10 * 0.4 = 4 times the table's 3 gives 12.
TEST_F(ActorHealthTest, DamageFactorsApplyTheClassTableOnlyToWholeDamage)
{
	PClassActor *cls = TestClass("HealthTestFactored", RUNTIME_CLASS(AActor));
	DmgFactors factors;
	factors.Insert(FName("Fire"), 3.);
	// The class points at a local table, so the pointer is cleared at the end of the case, before
	// the table goes out of scope.
	cls->DamageFactors = &factors;
	AActor *mo = Make(cls);
	mo->DamageFactor = 0.4;
	EXPECT_EQ(mo->ApplyDamageFactor(FName("Fire"), 2), 0);
	EXPECT_EQ(mo->ApplyDamageFactor(FName("Fire"), 10), 12);
	mo->DamageFactor = 1;
	EXPECT_EQ(mo->ApplyDamageFactor(FName("Fire"), 10), 30);
	cls->DamageFactors = nullptr;
}

// With no special condition the damage passes unchanged. God mode refuses damage below 1000 with
// -1 and lets 1000 through. CHEAT_GODMODE2 refuses even 5.
TEST_F(ActorHealthTest, SpecialDamageOfTheInflictor)
{
	AActor *missile = Make();
	AActor *thing = Make();
	EXPECT_EQ(missile->DoSpecialDamage(thing, 20, NAME_None), 20);

	APlayerPawn *body = MakePlayer(0);
	players[0].cheats = CHEAT_GODMODE;
	EXPECT_EQ(missile->DoSpecialDamage(body, 999, NAME_None), -1);
	EXPECT_EQ(missile->DoSpecialDamage(body, 1000, NAME_None), 1000);
	players[0].cheats = CHEAT_GODMODE2;
	EXPECT_EQ(missile->DoSpecialDamage(body, 5, NAME_None), -1);
	players[0].cheats = 0;

	AActor *shooter = Make();
	missile->target = shooter;
	missile->PoisonDamage = 12;
	// This duration selects the older poison form checked below. In that form the missile poisons
	// the player with PoisonDamage, credits its target, plays one sound and cuts 21 damage to 10.
	missile->PoisonDuration = int(0x80000000u);
	players[0].poisoncount = 0;
	players[0].poisoner = nullptr;
	EXPECT_EQ(missile->DoSpecialDamage(body, 21, NAME_None), 10);
	// The player is poisoned by the shooter.
	EXPECT_EQ(players[0].poisoncount, 12);
	EXPECT_EQ(players[0].poisoner, shooter);
	EXPECT_EQ(HeardLog().Size(), 1u);
	// The newer poison form is left to the damage code.
	players[0].poisoncount = 0;
	players[0].poisoner = nullptr;
	missile->PoisonDuration = 10;
	EXPECT_EQ(missile->DoSpecialDamage(body, 21, NAME_None), 21);
	EXPECT_EQ(players[0].poisoncount, 0);
	EXPECT_EQ(players[0].poisoner, nullptr);
}

// A block of count zeroed states, kept for the program's life as class
// states are: a restart of the class system takes the class that points to
// it, never the block, which stays reachable here.
FState *HealthTestStates(size_t count)
{
	// The vector is static, so every block lives until the program ends. Each call appends a fresh
	// block and never reuses an earlier one.
	static std::vector<std::unique_ptr<FState[]>> blocks;
	blocks.push_back(std::make_unique<FState[]>(count));
	return blocks.back().get();
}

// A class of the name with states under the labels.
PClassActor *StatedClass(const char *name, std::vector<const char *> labels)
{
	// An existing class of that name is returned as is. A later call with other labels therefore
	// keeps the first call's states.
	if (PClass *cls = PClass::FindClass(name))
		return static_cast<PClassActor *>(cls);
	PClass *cls = RUNTIME_CLASS(AActor)->CreateDerivedClass(name, RUNTIME_CLASS(AActor)->Size);
	cls->InitializeDefaults();
	auto *actorcls = static_cast<PClassActor *>(cls);
	// One state per label plus one more, placed last, for Spawn.
	FState *states = HealthTestStates(labels.size() + 1);
	FStateDefinitions statedef;
	statedef.SetStateLabel("Spawn", &states[labels.size()]);
	for (size_t i = 0; i < labels.size(); i++)
		statedef.SetStateLabel(labels[i], &states[i]);
	// The labels are installed through the class's default instance, so FindState finds them on
	// the defaults and on every instance made afterwards.
	statedef.InstallStates(actorcls, reinterpret_cast<AActor *>(cls->DefaultInstance));
	return actorcls;
}

// TakeSpecialDamage returns the damage or -1 for refusal. An actor with no death states at all
// takes any type, and so does one with a plain Death state. An actor with only typed deaths
// refuses types it has no state for, except Massacre. Ice passes through GenericFreezeDeath, or
// through a Death.Ice state.
TEST_F(ActorHealthTest, SpecialDamageOfTheVictim)
{
	AActor *plain = Make(StatedClass("HealthTestPlainDeath", {"Death", "Death.Fire"}));
	AActor *fireonly = Make(StatedClass("HealthTestFireDeath", {"Death.Fire"}));
	AActor *freezing = Make(StatedClass("HealthTestFreezes", {"Death.Fire", "GenericFreezeDeath"}));
	AActor *icy = Make(StatedClass("HealthTestIceDeath", {"Death.Ice"}));
	AActor *nodeath = Make(StatedClass("HealthTestNoDeath", {}));
	for (AActor *mo : {plain, fireonly, freezing, icy, nodeath})
		mo->flags3 |= MF3_ISMONSTER;

	struct Case
	{
		AActor *victim;
		const char *type;
		int expected;
	} cases[] = {
	    {plain, "Acid", 9},
	    {nodeath, "Acid", 9},
	    {fireonly, "Massacre", 9},
	    {fireonly, "Fire", 9},
	    {fireonly, "Acid", -1},
	    {fireonly, "Ice", -1},
	    {freezing, "Ice", 9},
	    {icy, "Ice", 9},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.victim->GetClass()->TypeIdent.GetChars() << " " << c.type);
		FName type(c.type);
		EXPECT_EQ(c.victim->TakeSpecialDamage(nullptr, nullptr, 9, type), c.expected);
	}

	// The inflictor's death type replaces the type for the caller.
	AActor *torch = Make();
	torch->DeathType = FName("Fire");
	// The type is passed by reference, so the call can overwrite it with the inflictor's
	// DeathType. The Fire death is then found and 9 returned.
	FName type("Acid");
	EXPECT_EQ(fireonly->TakeSpecialDamage(torch, nullptr, 9, type), 9);
	EXPECT_EQ(type, FName("Fire"));

	// Freezing is refused without monsters, with NOICEDEATH and with the
	// patch setting.
	type = FName("Ice");
	freezing->flags4 |= MF4_NOICEDEATH;
	EXPECT_EQ(freezing->TakeSpecialDamage(nullptr, nullptr, 9, type), -1);
	freezing->flags4 &= ~MF4_NOICEDEATH;
	// deh is shared by the whole program, so the setting is put back right after the check.
	deh.NoAutofreeze = 1;
	EXPECT_EQ(freezing->TakeSpecialDamage(nullptr, nullptr, 9, type), -1);
	deh.NoAutofreeze = 0;
	freezing->flags3 &= ~MF3_ISMONSTER;
	EXPECT_EQ(freezing->TakeSpecialDamage(nullptr, nullptr, 9, type), -1);
}

// GetRaiseState returns the Raise state only for an MF_CORPSE actor that is resting with tics of
// -1, or whose current state has bCanRaise. A player body gets null even as a resting corpse.
TEST_F(ActorHealthTest, RaiseStateOnlyForRaisableCorpses)
{
	PClassActor *cls = StatedClass("HealthTestRaisable", {"Raise"});
	AActor *mo = Make(cls);
	FState *raise = mo->FindState(FName("Raise"));
	ASSERT_NE(raise, nullptr);
	// A zeroed local state serves as the current frame, so that its bCanRaise bit can be toggled
	// per check.
	FState resting = {};
	mo->curstate = &resting;
	mo->tics = -1;
	EXPECT_EQ(mo->GetRaiseState(), nullptr); // not a corpse
	mo->flags |= MF_CORPSE;
	EXPECT_EQ(mo->GetRaiseState(), raise);
	mo->tics = 5;
	EXPECT_EQ(mo->GetRaiseState(), nullptr);
	resting.FlagBits |= FState::bCanRaise;
	EXPECT_EQ(mo->GetRaiseState(), raise);
	AActor *pawn = MakePlayer(0);
	pawn->flags |= MF_CORPSE;
	pawn->tics = -1;
	EXPECT_EQ(pawn->GetRaiseState(), nullptr);
}

// Revive puts health back to the spawn health of 100, flags2 and DamageType back to the defaults,
// and clears target and lastenemy. flags8 keeps MF8_FRIGHTENING rather than taking the default.
// With these SpawnFlags the actor returns with MF_FRIENDLY and is not counted. With SpawnFlags of
// 0 it adds one to total_monsters.
TEST_F(ActorHealthTest, ReviveRestoresTheDefaultsAndCountsTheKill)
{
	AActor *mo = Monster();
	const AActor *def = Defaults(mo->GetClass());
	// COUNTKILL on the defaults is what makes the revive count the kill. The defaults are shared
	// by every actor of the class, so both flags are removed again at the end.
	Defaults(mo->GetClass())->flags |= MF_COUNTKILL | MF_SHOOTABLE;
	// Linked as the defaults are, so that nothing relinks without a level.
	mo->flags = MF_CORPSE | (def->flags & (MF_NOBLOCKMAP | MF_NOSECTOR));
	mo->flags2 = MF2_DORMANT;
	mo->flags8 = MF8_FRIGHTENING;
	mo->SpawnFlags = 0x2000;
	mo->health = -20;
	mo->target = Make();
	mo->lastenemy = Make();
	mo->DamageType = FName("Acid");
	mo->Revive();
	EXPECT_EQ(mo->flags, def->flags | MF_FRIENDLY);
	EXPECT_EQ(mo->flags2, def->flags2);
	EXPECT_EQ(mo->flags8, uint32_t(MF8_FRIGHTENING));
	EXPECT_EQ(mo->health, 100);
	EXPECT_EQ(mo->target, nullptr);
	EXPECT_EQ(mo->lastenemy, nullptr);
	EXPECT_EQ(mo->DamageType, def->DamageType);
	EXPECT_EQ(level.total_monsters, 0); // friendly: not counted

	mo->SpawnFlags = 0;
	mo->Revive();
	EXPECT_EQ(level.total_monsters, 1);
	Defaults(mo->GetClass())->flags &= ~(MF_COUNTKILL | MF_SHOOTABLE);
}

TEST_F(ActorHealthTest, MassacreKillsOrGivesUp)
{
	// Neither shootable nor vulnerable, yet killed: the blow is let through.
	AActor *mo = Monster();
	mo->health = 50;
	mo->flags &= ~MF_SHOOTABLE;
	mo->flags2 |= MF2_INVULNERABLE | MF2_DORMANT;
	// Massacre returns true once the actor ends with health at or below 0. It sets MF6_KILLED and
	// leaves MF2_INVULNERABLE cleared.
	EXPECT_TRUE(mo->Massacre());
	EXPECT_LE(mo->health, 0);
	EXPECT_TRUE(mo->flags6 & MF6_KILLED);
	EXPECT_FALSE(mo->flags2 & MF2_INVULNERABLE);
	EXPECT_FALSE(mo->Massacre()); // already dead

	// A body that keeps its last point (a player in the strong buddha mode,
	// which not even the massacre's telefrag damage gets through): the
	// flags come back.
	APlayerPawn *buddha = MakePlayer(0);
	buddha->health = players[0].health = 50;
	players[0].cheats = CHEAT_BUDDHA2;
	buddha->flags &= ~MF_SHOOTABLE;
	buddha->flags2 |= MF2_DORMANT;
	// Cleared so that only the entries logged by this massacre are counted.
	HeardLog().Clear();
	EXPECT_FALSE(buddha->Massacre());
	EXPECT_EQ(buddha->health, 1);
	// Massacre had to make the body shootable and wake it to strike. Since the body survived,
	// SHOOTABLE and DORMANT return to their values before the call.
	EXPECT_FALSE(buddha->flags & MF_SHOOTABLE);
	EXPECT_TRUE(buddha->flags2 & MF2_DORMANT);
	EXPECT_EQ(HeardLog().Size(), 2u); // one round that hurt, one that did not
	players[0].cheats = 0;
}

// ClearCounters lowers each level total by one for each counting flag the actor carries, and
// clears those flags.
TEST_F(ActorHealthTest, ClearCountersGivesBackEachTotal)
{
	// The totals start at 3 so that a single decrement shows as 2 and any extra one would be
	// visible.
	level.total_monsters = level.total_items = level.total_secrets = 3;
	AActor *mo = Make();
	mo->health = 10;
	mo->flags |= MF_COUNTKILL | MF_COUNTITEM;
	mo->flags5 |= MF5_COUNTSECRET;
	mo->ClearCounters();
	EXPECT_EQ(level.total_monsters, 2);
	EXPECT_EQ(level.total_items, 2);
	EXPECT_EQ(level.total_secrets, 2);
	EXPECT_FALSE(mo->flags & (MF_COUNTKILL | MF_COUNTITEM));
	EXPECT_FALSE(mo->flags5 & MF5_COUNTSECRET);

	// A dead or friendly monster was never counted.
	for (bool dead : {true, false})
	{
		AActor *other = Make();
		other->flags |= MF_COUNTKILL;
		other->health = dead ? 0 : 10;
		if (!dead)
			other->flags |= MF_FRIENDLY;
		other->ClearCounters();
		EXPECT_EQ(level.total_monsters, 2);
		EXPECT_TRUE(other->flags & MF_COUNTKILL);
	}
}

TEST_F(ActorHealthTest, HowlAndActiveSoundWaitForTheirChannels)
{
	// The sound type is set up first when it is missing, because the class below declares a script
	// field of that type.
	if (TypeSound == nullptr)
		PType::StaticInit();
	// The class gets a HowlSound field of the sound type, and Howl takes its sound from there.
	PClassActor *cls = TestClass("HealthTestHowler", RUNTIME_CLASS(AActor), {{"HowlSound", TypeSound}});
	AActor *mo = Make(cls);
	*static_cast<FSoundID *>(mo->ScriptVar(FName("HowlSound"), TypeSound)) = FSoundID(9);
	// The second of each pair finds its channel playing the first.
	mo->Howl();
	mo->Howl();
	mo->ActiveSound = FSoundID(5);
	mo->PlayActiveSound();
	mo->PlayActiveSound();
	// Freeing the channels lets the third PlayActiveSound start instead of finding its channel
	// busy.
	FSoundHarness::ClearChannels();
	mo->flags3 |= MF3_FULLVOLACTIVE;
	mo->PlayActiveSound();
	// Howl plays on channel 4 and the active sound on channel 2. The active sound's last argument
	// is 1.001f widened to double, and it becomes 0 once MF3_FULLVOLACTIVE is set.
	std::vector<FString> expected = {StandInCall("S_Sound", mo, 4, FSoundID(9), 1., 1.),
	    StandInCall("S_Sound", mo, 2, FSoundID(5), 1., double(1.001f)),
	    StandInCall("S_Sound", mo, 2, FSoundID(5), 1., 0.)};
	// Only the sounds started; the questions asked before them are not counted.
	std::vector<FString> started;
	for (const FString &call : HeardLog())
		if (strncmp(call.GetChars(), "S_Sound(", 8) == 0)
			started.push_back(call);
	ASSERT_EQ(started.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_STREQ(started[i].GetChars(), expected[i].GetChars());
}

// SetShade with a packed color keeps the low 24 bits, drops the top byte 0x10, and stores in the
// top byte the index ColorMatcher picks for that color. The three-value form packs as 0xRRGGBB.
TEST_F(ActorHealthTest, ShadePitchAngleAndRoll)
{
	AActor *mo = Make();
	mo->SetShade(0x10FF8040u);
	EXPECT_EQ(mo->fillcolor, 0xFF8040u | uint32_t(ColorMatcher.Pick(0xFF, 0x80, 0x40)) << 24);
	mo->SetShade(1, 2, 3);
	EXPECT_EQ(mo->fillcolor & 0xFFFFFF, 0x010203u);

	mo->SetPitch(DAngle(95), false);
	EXPECT_EQ(mo->pitch, DAngle(95));
	// The third argument clamps a non-player to ±89 degrees; without it 95 is kept as given.
	mo->SetPitch(DAngle(95), false, true);
	EXPECT_EQ(mo->pitch, DAngle(89));
	mo->SetPitch(DAngle(-95), false, true);
	EXPECT_EQ(mo->pitch, DAngle(-89));

	APlayerPawn *body = MakePlayer(0);
	players[0].MinPitch = -30;
	players[0].MaxPitch = 40;
	// A player is always held to MinPitch and MaxPitch, so 60 becomes 40 and -60 becomes -30. The
	// second argument sets CHEAT_INTERPVIEW.
	body->SetPitch(DAngle(60), false);
	EXPECT_EQ(body->pitch, DAngle(40));
	EXPECT_FALSE(players[0].cheats & CHEAT_INTERPVIEW);
	body->SetPitch(DAngle(-60), true);
	EXPECT_EQ(body->pitch, DAngle(-30));
	EXPECT_TRUE(players[0].cheats & CHEAT_INTERPVIEW);

	// No change, no interpolation bit.
	players[0].cheats = 0;
	// Setting the current angle or roll again changes nothing and leaves the interpolation bit
	// clear. An angle of 500 is stored as given, not wrapped.
	body->SetAngle(body->angle, true);
	body->SetRoll(body->roll, true);
	EXPECT_EQ(players[0].cheats, 0);
	body->SetAngle(DAngle(500), true);
	EXPECT_EQ(body->angle, DAngle(500));
	EXPECT_TRUE(players[0].cheats & CHEAT_INTERPVIEW);
	players[0].cheats = 0;
	body->SetRoll(DAngle(15), true);
	EXPECT_EQ(body->roll, DAngle(15));
	EXPECT_TRUE(players[0].cheats & CHEAT_INTERPVIEW);
	// players[0] outlives the case, so its pitch limits are set back to ±90.
	players[0].MinPitch = -90;
	players[0].MaxPitch = 90;
}

TEST_F(ActorHealthTest, TranslationByName)
{
	PClassActor *cls = TestClass("HealthTestTranslated", RUNTIME_CLASS(AActor));
	// The class default and the instance value differ, so the checks can tell which one
	// SetTranslation leaves in place. An unknown name leaves the instance's value untouched.
	Defaults(cls)->Translation = 0x30005;
	AActor *mo = Make(cls);
	mo->Translation = 0x10002;
	mo->SetTranslation(FName("NoSuchTranslationName"));
	EXPECT_EQ(mo->Translation, 0x10002u);
	mo->SetTranslation(FName(""));
	EXPECT_EQ(mo->Translation, 0x30005u);
}

// Without MF2_FLOATBOB the offset is 0. With it, maptime plus FloatBobPhase plus the fraction
// counts steps of 5.625 degrees, and the sine is scaled by 8. For example, 11 + 5 = 16 steps is 90
// degrees, giving 8. Since 64 * 5.625 = 360, the offset repeats every 64 tics.
TEST_F(ActorHealthTest, FloatBobRepeatsEvery64Tics)
{
	AActor *mo = Make();
	mo->FloatBobPhase = 5;
	EXPECT_EQ(mo->GetBobOffset(), 0.);
	mo->flags2 |= MF2_FLOATBOB;
	level.maptime = 11;
	EXPECT_EQ(mo->GetBobOffset(), 8.); // a quarter turn: the top
	EXPECT_EQ(mo->GetBobOffset(0.5), 8 * DAngle(16.5 * 5.625).Sin());
	for (int t : {0, 7, 30})
	{
		level.maptime = t;
		double first = mo->GetBobOffset(0.25);
		level.maptime = t + 64;
		EXPECT_EQ(mo->GetBobOffset(0.25), first);
	}
}

// A class whose states under the labels last a while, so that entering one
// runs nothing after it.
PClassActor *LastingClass(const char *name, std::vector<const char *> labels)
{
	if (PClass *cls = PClass::FindClass(name))
		return static_cast<PClassActor *>(cls);
	PClass *cls = RUNTIME_CLASS(AActor)->CreateDerivedClass(name, RUNTIME_CLASS(AActor)->Size);
	cls->InitializeDefaults();
	auto *actorcls = static_cast<PClassActor *>(cls);
	FState *states = HealthTestStates(labels.size() + 1);
	FStateDefinitions statedef;
	for (size_t i = 0; i <= labels.size(); i++)
	{
		// Nonzero tics make a state change stop at the entered state instead of running on through
		// successors.
		states[i].Tics = 5;
		states[i].UseFlags = SUF_ACTOR;
		// Each state loops to itself, so no state ever leads to a null successor.
		states[i].NextState = &states[i];
	}
	statedef.SetStateLabel("Spawn", &states[labels.size()]);
	for (size_t i = 0; i < labels.size(); i++)
		statedef.SetStateLabel(labels[i], &states[i]);
	statedef.InstallStates(actorcls, reinterpret_cast<AActor *>(cls->DefaultInstance));
	return actorcls;
}

// Slam always returns false, zeroes the velocity and clears MF_SKULLFLY. A dead skull does nothing
// more. A dormant skull deals no damage, enters Idle and freezes with tics of -1. Otherwise it
// calls P_DamageMobj with Melee damage and then enters SeeState, or Idle when SeeState is null.
TEST_F(ActorHealthTest, ASlamStopsTheChargeAndHurtsWhatItHit)
{
	PClassActor *cls = LastingClass("HealthTestSkull", {"Idle", "See"});
	FState *idle = Defaults(cls)->FindState(FName("Idle"));
	FState *see = Defaults(cls)->FindState(FName("See"));
	ASSERT_NE(idle, nullptr);
	ASSERT_NE(see, nullptr);
	FScopedFunctions functions;
	auto *seven = new VMNativeFunction(ReturnSeven, FName("SlamSeven"));
	AActor *victim = Make();
	victim->flags |= MF_SHOOTABLE;
	victim->health = 1000;
	victim->SetTag("victim");

	struct Case
	{
		const char *name;
		int health;
		bool dormant;
		int damage;        // negative: the damage function gives 7
		double factor;     // the victim's damage factor: how much is dealt
		bool hasseestate;
		bool hurts;
		FState *after;     // null: the state is not changed
	};
	const Case cases[] = {
	    {"dead", 0, false, 3, 0., true, false, nullptr},
	    {"dormant", 50, true, 3, 0., true, false, idle},
	    {"drawn damage, none dealt", 50, false, 3, 0., true, true, see},
	    {"drawn damage, some dealt", 50, false, 3, 0.5, true, true, see},
	    {"damage function", 50, false, -1, 0., false, true, idle},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *skull = Make(cls);
		skull->SetTag("skull");
		skull->health = c.health;
		skull->flags |= MF_SKULLFLY;
		skull->Vel = DVector3(10, -4, 2);
		skull->flags2 = c.dormant ? uint32_t(MF2_DORMANT) : 0u;
		skull->Damage = c.damage;
		skull->DamageFunction = seven;
		skull->SeeState = c.hasseestate ? see : nullptr;
		// A local resting frame shows whether Slam changed the state. curstate is nulled at the
		// end of each pass because this frame goes out of scope.
		FState resting = {};
		skull->curstate = &resting;
		skull->tics = 9;
		TakeFullDamage(skull);
		victim->DamageFactor = c.factor;
		victim->health = 1000;
		// The generator is seeded as for the prediction, so Slam's draw equals draw. For example,
		// Damage 3 deals ((draw & 7) + 1) * 3.
		pr_missiledamage.Init(11);
		const int draw = pr_missiledamage();
		pr_missiledamage.Init(11);
		HeardLog().Clear();
		const int d = c.damage >= 0 ? ((draw & 7) + 1) * c.damage : 7;
		// The victim's DamageFactor scales what is dealt. With 0 the call still happens and is
		// logged, but health stays at 1000.
		const int dealt = TruncToInt32(d * c.factor);
		// The victim bleeds decals by what was dealt, else by the damage.
		const int decals = BleedCount(dealt > 0 ? dealt : d, 5);

		EXPECT_FALSE(skull->Slam(victim));
		EXPECT_EQ(skull->Vel, DVector3(0, 0, 0));
		EXPECT_FALSE(skull->flags & MF_SKULLFLY);
		if (c.hurts)
		{
			std::vector<std::string> calls;
			for (const FString &line : HeardLog())
				calls.push_back(line.GetChars());
			const std::vector<std::string> rest = WithoutBleedTraces(calls, victim);
			ASSERT_EQ(rest.size(), 1u);
			EXPECT_EQ(rest[0], StandInCall("P_DamageMobj", victim, skull, skull, d, FName("Melee"), 0, DAngle(0.)).GetChars());
			EXPECT_EQ(BleedTraces(calls, victim), decals);
			EXPECT_EQ(victim->health, 1000 - dealt);
		}
		else
		{
			EXPECT_EQ(HeardLog().Size(), 0u);
			EXPECT_EQ(victim->health, 1000);
		}
		EXPECT_EQ(skull->curstate, c.after != nullptr ? c.after : &resting);
		if (c.dormant)
		{
			EXPECT_EQ(skull->tics, -1);
		}
		skull->curstate = nullptr;
	}
}

TEST_F(ActorHealthTest, ReviveUnlinksAndRelinksWhenTheLinkFlagsChange)
{
	GridLevel grid;
	PClassActor *linked = TestClass("HealthTestLinkedCorpse", RUNTIME_CLASS(AActor));
	Defaults(linked)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	Defaults(linked)->health = 60;
	PClassActor *unlinked = TestClass("HealthTestUnlinkedCorpse", RUNTIME_CLASS(AActor));
	Defaults(unlinked)->flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
	Defaults(unlinked)->health = 60;

	struct Case
	{
		const char *name;
		PClassActor *cls;
		uint32_t corpseflags; // the link flags while dead
		bool linkedafter;
	};
	const Case cases[] = {
	    {"relinked into sector and blockmap", linked, MF_NOSECTOR | MF_NOBLOCKMAP, true},
	    {"taken out of sector and blockmap", unlinked, 0, false},
	    {"unchanged links", linked, 0, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *mo = Make(c.cls);
		mo->radius = 16;
		mo->Height = 40;
		// Only the link flags are replaced by the case's, so the corpse starts linked exactly when
		// corpseflags is 0.
		mo->flags = (mo->flags & ~(MF_NOSECTOR | MF_NOBLOCKMAP)) | c.corpseflags | MF_CORPSE;
		mo->health = -10;
		// SetOrigin links the actor by its current flags into cell (1, 0), which is why the
		// before-checks expect links only for a corpseflags of 0.
		mo->SetOrigin(grid.CenterX(1), grid.CenterY(0), 0, false);
		sector_t *sector = grid.Cell(1, 0);
		ASSERT_EQ(mo->Sector, sector);
		// Walks the sector's thing list, since membership there shows the sector link.
		auto inSector = [&] {
			bool found = false;
			for (AActor *other = sector->thinglist; other != nullptr; other = other->snext)
				found |= other == mo;
			return found;
		};
		const bool linkedbefore = c.corpseflags == 0;
		ASSERT_EQ(inSector(), linkedbefore);
		ASSERT_EQ(mo->BlockLinks != nullptr, linkedbefore);
		// Saved so that a revive without a change of link flags can be shown to keep the same node
		// list.
		const msecnode_t *touching = mo->touchingSectors;

		mo->Revive();
		EXPECT_EQ(inSector(), c.linkedafter);
		EXPECT_EQ(mo->BlockLinks != nullptr, c.linkedafter);
		EXPECT_EQ(mo->Sector, sector);
		EXPECT_EQ(mo->health, 60);
		EXPECT_FALSE(mo->flags & MF_CORPSE);
		// Without a change of the link flags the links stay as they were.
		if (linkedbefore == c.linkedafter)
		{
			EXPECT_EQ(mo->touchingSectors, touching);
		}
		mo->Destroy();
	}
}

TEST_F(ActorHealthTest, RestoreSpecialPositionPutsTheItemBackOnItsSpot)
{
	GridLevelDesc desc;
	// The expected heights show cell (1, 0) with floor 16 and ceiling 200, and cell (1, 1) with
	// floor 0 and ceiling 40.
	desc.heights = {{0, 128}, {16, 200}, {0, 128}, {0, 128}, {0, 40}, {0, 128}};
	GridLevel grid(desc);
	struct Case
	{
		const char *name;
		int column, row;
		uint32_t flags, flags2;
		double spawnz;
		double z;          // NaN: drawn between the bounds below
		double low, high;
	};
	const double drawn = std::nan("");
	// The spawn height is added to the floor: 16 + 8 = 24. MF_SPAWNCEILING hangs the item below
	// the ceiling: 200 - 20 - 4 = 176. MF2_SPAWNFLOAT draws a height from 40 above the floor up to
	// the room left, or uses the floor when space is too short. Only a solid item is lowered to
	// fit under the ceiling: 40 - 20 = 20.
	const Case cases[] = {
	    {"on the floor plus the spawn height", 1, 0, 0, 0, 8, 24, 0, 0},
	    {"hanging from the ceiling", 1, 0, MF_SPAWNCEILING, 0, 4, 200 - 20 - 4, 0, 0},
	    {"floating in room to spare", 1, 0, 0, MF2_SPAWNFLOAT, 0, drawn, 16 + 40, 200 - 20},
	    {"floating without room", 1, 1, 0, MF2_SPAWNFLOAT, 0, 0, 0, 0},
	    {"solid and too tall for the ceiling", 1, 1, MF_SOLID, 0, 30, 40 - 20, 0, 0},
	    {"not solid, left above the ceiling", 1, 1, 0, 0, 30, 30, 0, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *mo = Make();
		mo->radius = 10;
		mo->Height = 20;
		mo->flags = (mo->flags & ~(MF_NOSECTOR | MF_NOBLOCKMAP)) | c.flags;
		mo->flags2 = c.flags2;
		mo->SetOrigin(grid.CenterX(0), grid.CenterY(0), 0, false);
		// Prev and angle are set to values the restore must replace, so the checks show that Prev
		// is snapped to the new position and the yaw is copied.
		mo->Prev = DVector3(1, 2, 3);
		mo->angle = DAngle(77.);
		mo->SpawnPoint = DVector3(grid.CenterX(c.column), grid.CenterY(c.row), c.spawnz);
		pr_restore.Init(3);
		// The masked draw lies in 0..255, so the floating height stays below floorz + 40 + (space
		// - 40). For example, space is 200 - 20 - 16 = 164 in cell (1, 0).
		const int draw = pr_restore() & 255;
		pr_restore.Init(3);

		mo->RestoreSpecialPosition();
		sector_t *sector = grid.Cell(c.column, c.row);
		EXPECT_EQ(mo->Sector, sector);
		EXPECT_EQ(mo->pos.X, grid.CenterX(c.column));
		EXPECT_EQ(mo->pos.Y, grid.CenterY(c.row));
		if (std::isnan(c.z))
		{
			const double space = mo->ceilingz - mo->Height - mo->floorz;
			EXPECT_EQ(mo->pos.Z, mo->floorz + 40 + draw * (space - 40) / 256);
			EXPECT_GE(mo->pos.Z, c.low);
			EXPECT_LE(mo->pos.Z, c.high);
		}
		else
		{
			EXPECT_EQ(mo->pos.Z, c.z);
		}
		EXPECT_EQ(mo->Prev, mo->pos);
		EXPECT_EQ(mo->PrevAngles.Yaw.Degrees, 77.);
		EXPECT_EQ(mo->PrevPortalGroup, sector->PortalGroup);
		mo->Destroy();
	}
}

} // namespace
