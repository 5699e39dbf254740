// The actions of monster states on a grid level: the pain sound by kind,
// health and damage type with its fallbacks, the death, gib and active
// sounds, a detonation through the real radius damage, a monster's rail
// led ahead of its target, and the class boss health of cooperative games.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/a_monsterreactions.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "player/d_player.h"
#include "playsim/p_playdefs.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "spawned_actors.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"

namespace
{

class MonsterReactionTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		Grid->MarkTwoSided();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		SavedSounds = S_sfx;
		S_sfx.Clear();
		S_AddSoundLump("{ no sound }", -1);
		for (const char *name : {"*pain25", "*pain50", "*pain75", "*pain100", "*pain75-Fire", "*pain-Ice",
		         "*gibbed", "misc/gibbed", "grunt/pain", "grunt/death", "grunt/active"})
			S_AddSoundLump(name, -1);
		S_HashSounds();
		HeardSounds.AllPlayable();
		HeardLog().Clear();
	}
	void TearDown() override
	{
		S_sfx = SavedSounds;
		multiplayer = false;
		SetServerVar(deathmatch, 0);
		players[0] = player_t();
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	AActor *Grunt(double x = 0)
	{
		AActor *grunt = Spawn(Class("ReactionGrunt"), Grid->CenterX(1) + x, Grid->CenterY(0));
		grunt->PainSound = S_FindSound("grunt/pain");
		grunt->DeathSound = S_FindSound("grunt/death");
		grunt->ActiveSound = S_FindSound("grunt/active");
		// Classes made in code start with no damage factors at all.
		grunt->DamageFactor = 1;
		grunt->RadiusDamageFactor = 1;
		grunt->DamageMultiply = 1;
		return grunt;
	}

	static std::vector<std::string> Sounds()
	{
		std::vector<std::string> sounds;
		for (const std::string &call : StandInCalls())
			if (call.rfind("S_Sound", 0) == 0)
				sounds.push_back(call);
		HeardLog().Clear();
		return sounds;
	}
	static std::string Voice(AActor *actor, const char *sound, double attenuation = 1.)
	{
		return ExpectCall("S_Sound", actor, CHAN_VOICE, S_FindSound(sound), 1., attenuation);
	}

	TArray<sfxinfo_t> SavedSounds;
};

TEST_F(MonsterReactionTest, APlayersPainSoundGoesByHealthAndTheLastDamageType)
{
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
	struct Case
	{
		int health;
		const char *type;  // the last damage type; null none
		const char *sound; // what plays
	} const cases[] = {
	    {10, nullptr, "*pain25"}, {24, nullptr, "*pain25"}, {25, nullptr, "*pain50"}, {49, nullptr, "*pain50"},
	    {60, nullptr, "*pain75"}, {75, nullptr, "*pain100"}, {200, nullptr, "*pain100"},
	    // The type's own sound at that health, then the type's, then the plain one.
	    {60, "Fire", "*pain75-Fire"}, {90, "Fire", "*pain100"}, {60, "Ice", "*pain-Ice"}, {10, "Ice", "*pain-Ice"},
	    {60, "Acid", "*pain75"},
	};
	for (const Case &c : cases)
	{
		players[0].health = c.health;
		players[0].LastDamageType = c.type != nullptr ? FName(c.type) : NAME_None;
		A_Pain(body);
		EXPECT_EQ(Sounds(), (std::vector<std::string>{Voice(body, c.sound)})) << c.health << " " << (c.type ? c.type : "");
	}
	// A morphed player cries with its body's own sound, if it has one.
	players[0].morphTics = 100;
	A_Pain(body);
	EXPECT_TRUE(Sounds().empty());
	body->PainSound = S_FindSound("grunt/pain");
	A_Pain(body);
	EXPECT_EQ(Sounds(), (std::vector<std::string>{Voice(body, "grunt/pain")}));
	body->player = nullptr;
}

TEST_F(MonsterReactionTest, MonstersPlayTheirOwnSounds)
{
	AActor *grunt = Grunt();
	A_Pain(grunt);
	A_Scream(grunt);
	A_ActiveSound(grunt);
	A_XScream(grunt);
	grunt->flags2 |= MF2_BOSS;
	A_Scream(grunt);
	EXPECT_EQ(Sounds(), (std::vector<std::string>{Voice(grunt, "grunt/pain"), Voice(grunt, "grunt/death"),
	                        Voice(grunt, "grunt/active"), Voice(grunt, "misc/gibbed"), Voice(grunt, "grunt/death", 0.)}));
	// Without sounds of its own, nothing plays.
	AActor *mute = Spawn(Class("ReactionMute"), Grid->CenterX(1), Grid->CenterY(0));
	A_Pain(mute);
	A_Scream(mute);
	A_ActiveSound(mute);
	EXPECT_TRUE(Sounds().empty());
	// A player's gibs are its own.
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
	A_XScream(body);
	EXPECT_EQ(Sounds(), (std::vector<std::string>{Voice(body, "*gibbed")}));
	body->player = nullptr;
}

TEST_F(MonsterReactionTest, ClassBossHealthGrowsOnceInCooperativeGamesOnly)
{
	struct Case
	{
		bool multi;
		int deathmatch;
		int health;
	} const cases[] = {{false, 0, 40}, {true, 1, 40}, {true, 0, 200}};
	for (const Case &c : cases)
	{
		multiplayer = c.multi;
		SetServerVar(deathmatch, c.deathmatch);
		AActor *boss = Grunt();
		boss->health = 40;
		A_ClassBossHealth(boss);
		A_ClassBossHealth(boss);
		EXPECT_EQ(boss->health, c.health) << c.multi << c.deathmatch;
		EXPECT_EQ(boss->special1, c.health == 200 ? 1 : 0);
	}
}

TEST_F(MonsterReactionTest, ADetonationHurtsAroundByItsMissileDamage)
{
	UseLevelDamage();
	AActor *barrel = Grunt();
	barrel->Damage = 64;
	AActor *near = Grunt(40);
	near->flags |= MF_SHOOTABLE;
	near->health = 500;
	AActor *far = Grunt(100);
	far->flags |= MF_SHOOTABLE;
	far->health = 500;
	A_Detonate(barrel);

	// 64 over 64 units: the near one, 40 away less its radius, is hurt; the
	// far one is out of reach.
	EXPECT_LT(near->health, 500);
	EXPECT_GT(near->health, 500 - 64);
	EXPECT_EQ(far->health, 500);
}

TEST_F(MonsterReactionTest, TheRailLeadsAMovingTargetAndKeepsThePitch)
{
	UseLevelDamage();
	AActor *gunner = Grunt(-100);
	gunner->Damage = 5;
	gunner->pitch = DAngle(7.);
	gunner->flags |= MF_AMBUSH;
	AActor *target = Spawn(Class("ReactionTarget"), Grid->CenterX(1) + 100, Grid->CenterY(0));
	target->DamageFactor = 1;
	target->flags |= MF_SHOOTABLE | MF_SOLID;
	target->health = 100;
	gunner->target = target;
	// Still: the rail goes straight at it and hurts it by the missile
	// damage.
	A_MonsterRail(gunner);
	EXPECT_EQ(target->health, 95);
	EXPECT_NEAR(gunner->angle.Degrees, 0., 1e-9);
	EXPECT_EQ(gunner->pitch, DAngle(7.));
	EXPECT_FALSE(gunner->flags & MF_AMBUSH);

	// Moving sideways: the aim is where it was three tics ago.
	target->Vel = DVector3(0, 10, 0);
	A_MonsterRail(gunner);
	EXPECT_NEAR(gunner->angle.Degrees, -atan2(30., 200.) * 180 / M_PI, 1e-6);

	// A shadow target draws two bytes of fuzz, unless the gunner sees it.
	FRandom &face = *FRandom::StaticFindRNG("RailFace");
	target->Vel = DVector3(0, 0, 0);
	target->flags |= MF_SHADOW;
	for (bool sees : {false, true})
	{
		gunner->flags6 = sees ? uint32_t(MF6_SEEINVISIBLE) : 0u;
		const int before = face.GetIndex();
		A_MonsterRail(gunner);
		const int size = FRandom::GetMinArraySize32();
		EXPECT_EQ(((face.GetIndex() - before) % size + size) % size, sees ? 0 : 2) << sees;
	}
	// No target, no rail.
	gunner->target = nullptr;
	gunner->pitch = DAngle(3.);
	A_MonsterRail(gunner);
	EXPECT_EQ(gunner->pitch, DAngle(3.));
}

} // namespace
