// The hit roll by distance.

#include <string>
#include <vector>

#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_effects.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/particle_redraw.h"

namespace
{

using AKelvanmoorLog = std::vector<std::string>;

class KelvanmoorTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		// Puffs and blood are spawned into it.
		LoadLevel(Range());
		// Sight passes between the cells.
		Grid->MarkTwoSided();
		Stand(Self, 0., 0.);
		Victim->radius = 20;
		Victim->Height = 56;
		// Drawn, so that sight finds it (a bare actor has no style at all).
		for (AActor *actor : {Self, Victim})
		{
			actor->RenderStyle = FRenderStyle(STYLE_Normal);
			actor->Alpha = 1;
		}
	}

	// A strip of seven cells from x -100 to 796 and two rows from y -120
	// to 136, the shooter at the origin; a short wall 4 north of it
	// hides what stands straight north.
	static GridLevelDesc Range()
	{
		GridLevelDesc desc;
		desc.columns = 7;
		desc.originx = -100;
		desc.originy = -120;
		desc.diagonals.push_back({.column = 0, .row = 0, .x1 = -40, .y1 = 4, .x2 = 20, .y2 = 4, .wall = true});
		return desc;
	}

	// flags, sound 8, snipe 1, maximum, block size, point-blank 50, long range 100, run speed.
	void Attack(int flags, int maxdamage, int blocksize, double runspeed)
	{
		Caller.CallMethod("AActor", "A_KelvanmoorAttack", Self,
		    {VMValue(flags), VMValue(8), VMValue(1.), VMValue(maxdamage), VMValue(blocksize), VMValue(50), VMValue(100),
		        VMValue(runspeed), ClassCell(nullptr)},
		    {});
	}

	AKelvanmoorLog Looks()
	{
		return {ExpectCall("P_CheckSight", Self, Victim, 0), ExpectCall("P_CheckSight", Victim, Self, 0)};
	}

	// The stream's position after the action, as the number of draws made.
	static int DrawsMade(uint32_t seed)
	{
		const uint32_t next = pr_cabullet.GenRand32();
		pr_cabullet.Init(seed);
		for (int n = 0; n < 8; n++)
		{
			if (pr_cabullet.GenRand32() == next)
				return n;
		}
		return -1;
	}

	FParticleRedraw Pool;
};

TEST_F(KelvanmoorTest, TwentyBlocksAtBaseChanceAlwaysMiss)
{
	Stand(Victim, 640., 0.);
	Victim->angle = DAngle(0.); // facing away: no dodge
	pr_cabullet.Init(1);
	Attack(0, 30, 32, 0.);
	AKelvanmoorLog expected = Looks();
	expected.push_back(ExpectCall("S_Sound", Self, 1, FSoundID(8), 1., 1.));
	EXPECT_EQ(StandInCalls(), expected);
	EXPECT_EQ(DrawsMade(1), 1);
}

TEST_F(KelvanmoorTest, AHitAtCloseRangeOnADodgingTarget)
{
	Stand(Victim, 64., 0.);
	Victim->angle = DAngle(180.); // facing the shooter
	// 256 for a fast shooter, less 2 blocks x 16 for the dodge.
	uint32_t seed = 1;
	for (;; seed++)
	{
		pr_cabullet.Init(seed);
		if (pr_cabullet() < 224)
			break;
	}
	const int damage = ((pr_cabullet() % 30) + 1) >> 1; // past point-blank
	pr_cabullet.Init(seed);
	Victim->flags |= MF_SHOOTABLE;
	Victim->health = 100;
	const int decals = damage > 0 ? BleedCount(damage, 3) : 0;
	Pool.Restart();
	Attack(0, 30, 32, 10.);
	EXPECT_EQ(Victim->health, 100 - damage);
	DVector3 hitpos = Victim->pos + DVector3(20 * DAngle(180.).Cos(), 20 * DAngle(180.).Sin(), 28.);
	AKelvanmoorLog expected = Looks();
	if (damage > 0)
		expected.push_back(ExpectCall("P_DamageMobj", Victim, Self, Self, damage, NAME_None, 4, DAngle(0.)));
	expected.push_back(ExpectCall("S_Sound", Self, 1, FSoundID(8), 1., 1.));
	// The blood decals of the damage, from the victim's middle.
	EXPECT_EQ(WithoutBleedTraces(StandInCalls(), Victim), expected);
	EXPECT_EQ(BleedTraces(StandInCalls(), Victim), decals);
	// The blood's spray at the hit, its height moved by the "SpawnBlood"
	// draw, in the victim's blood colour, sprayed above the point.
	const AKelvanmoorLog made = FParticleRedraw::Made();
	EXPECT_EQ(made.size(), damage > 0 ? 40u : 0u);
	const DVector3 bloodpos = hitpos + DVector3(0., 0., damage > 0 ? BloodDraws.Diff() / 64. : 0.);
	const PalEntry c = Victim->BloodColor;
	const int colour = int(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
	EXPECT_EQ(made, Pool.Redrawn([&] {
		if (damage > 0)
			P_DrawSplash2(40, bloodpos, DAngle(180.), 2, colour);
	}));
}

TEST_F(KelvanmoorTest, ChanceAgainstTheRoll)
{
	Stand(Victim, 64., 0.);
	struct Case
	{
		double VictimAngle;
		uint32_t VictimFlags;
		double RunSpeed;
		int Chance;
	} cases[] = {
	    {0., 0, 0., 160 - 16},                // two blocks, no dodge
	    {180., 0, 0., 160 - 32},              // dodging
	    {180., 0, 1., 256 - 32},              // a faster shooter
	    {180., MF_SHADOW, 1., (256 - 32) >> 2},
	};
	for (const Case &c : cases)
	{
		Victim->angle = DAngle(c.VictimAngle);
		Victim->flags = c.VictimFlags | MF_NOBLOOD;
		// Seeds on both sides of the chance.
		for (bool hit : {true, false})
		{
			uint32_t seed = 1;
			for (;; seed++)
			{
				pr_cabullet.Init(seed);
				if ((pr_cabullet() < c.Chance) == hit)
					break;
			}
			HeardLog().Clear();
			pr_cabullet.Init(seed);
			Attack(0x1, 40, 32, c.RunSpeed);
			EXPECT_EQ(StandInCalls().size(), hit ? 4u : 3u) << c.Chance << " " << hit;
		}
	}
}

TEST_F(KelvanmoorTest, NoBlockSizeOrNoMaximumFireNothingButTheSound)
{
	Stand(Victim, 64., 0.);
	AKelvanmoorLog expected = Looks();
	expected.push_back(ExpectCall("S_Sound", Self, 1, FSoundID(8), 1., 1.));
	pr_cabullet.Init(3);
	Attack(0, 30, 0, 10.);
	EXPECT_EQ(StandInCalls(), expected);
	EXPECT_EQ(DrawsMade(3), 0);

	// The hit roll is made before the maximum is found wanting.
	HeardLog().Clear();
	uint32_t seed = 1;
	for (;; seed++)
	{
		pr_cabullet.Init(seed);
		if (pr_cabullet() < 240)
			break;
	}
	pr_cabullet.Init(seed);
	Attack(0, 0, 32, 10.);
	EXPECT_EQ(StandInCalls(), expected);
	EXPECT_EQ(DrawsMade(seed), 1);
}

TEST_F(KelvanmoorTest, NothingWithoutSight)
{
	// Straight north, behind the wall.
	Stand(Victim, 0., 100.);
	Attack(0, 30, 32, 0.);
	EXPECT_EQ(StandInCalls(), (AKelvanmoorLog{ExpectCall("P_CheckSight", Self, Victim, 0)}));
}

} // namespace

namespace
{

TEST_F(KelvanmoorTest, PuffAndGhostRules)
{
	Stand(Victim, 64., 0.);
	PClassActor *puffclass = ShowsPuffs(NewActorClass(RootActorClass(), "Spark"));
	PClassActor *blood = BloodWithSteps();
	auto *puffdefaults = reinterpret_cast<AActor *>(puffclass->DefaultInstance);
	puffdefaults->DamageType = FName("Shock");
	const DVector3 hitpos = Victim->pos + DVector3(20 * DAngle(180.).Cos(), 20 * DAngle(180.).Sin(), 28.);
	// The puff's height moves by its "SpawnPuff" draw, seeded 5 for each case.
	const DVector3 puffpos = hitpos + DVector3(0., 0., FStreamTwin(pr_spawnpuff, 5).Diff() / 64.);
	struct Case
	{
		const char *Name;
		int Flags;
		uint32_t Flags2Puff, VictimFlags, VictimFlags3;
		AKelvanmoorLog Tail;
		int Bled; // the damage the victim bleeds decals by; 0 none
		int Step; // the blood's states past its spawn state; -1 no blood
		bool Puff;
		bool Spray; // the puff's
	};
	// Exact maximum damage 40, halved past point-blank: 20.
	const Case cases[] = {
	    // The blood's steps show the damage it was spawned for.
	    {"puff type on a bleeder", 0x1 | 0x2, 0, 0, 0,
	        {ExpectCall("P_DamageMobj", Victim, Self, Self, 20, FName("Shock"), 4, DAngle(0.))}, 20, 0, false, false},
	    // The puff's spray is drawn at the hit, along the attack's angle, in
	    // the up-down mode 0.
	    {"a puff where no blood comes", 0x1 | 0x2, 0, MF_NOBLOOD, 0,
	        {ExpectCall("P_DamageMobj", Victim, Self, Self, 20, FName("Shock"), 4, DAngle(0.))}, 0, -1, true, true},
	    {"a ghost-passing puff on a ghost that bleeds", 0x1 | 0x2, MF2_THRUGHOST, 0, MF3_GHOST, {}, 0, -1, false,
	        false},
	    {"a ghost takes a quarter without the puff", 0x1, 0, 0, MF3_GHOST,
	        {ExpectCall("P_DamageMobj", Victim, Self, Self, 5, NAME_None, 4, DAngle(0.))}, 5, 2, false, false},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		puffdefaults->flags2 = c.Flags2Puff;
		Victim->flags = c.VictimFlags;
		Victim->flags3 = c.VictimFlags3;
		uint32_t seed = 1;
		for (;; seed++)
		{
			pr_cabullet.Init(seed);
			if (pr_cabullet() < 256 - 16)
				break;
		}
		pr_cabullet.Init(seed);
		const int decals = c.Bled != 0 ? BleedCount(c.Bled, 3) : 0;
		pr_spawnpuff.Init(5);
		Pool.Restart();
		AActor *const bloodBefore = NewestOf(blood);
		Caller.CallMethod("AActor", "A_KelvanmoorAttack", Self,
		    {VMValue(c.Flags), VMValue(8), VMValue(1.), VMValue(40), VMValue(32), VMValue(50), VMValue(100), VMValue(10.),
		        ClassCell(puffclass)},
		    {});
		AKelvanmoorLog expected = Looks();
		expected.insert(expected.end(), c.Tail.begin(), c.Tail.end());
		expected.push_back(ExpectCall("S_Sound", Self, 1, FSoundID(8), 1., 1.));
		EXPECT_EQ(WithoutBleedTraces(StandInCalls(), Victim), expected) << c.Name;
		EXPECT_EQ(BleedTraces(StandInCalls(), Victim), decals) << c.Name;
		const AKelvanmoorLog made = FParticleRedraw::Made();
		EXPECT_EQ(made.size(), c.Spray ? 32u : 0u) << c.Name;
		EXPECT_EQ(made, Pool.Redrawn([&] {
			if (c.Spray)
				P_DrawSplash2(32, puffpos, DAngle(180.), 0, 1);
		})) << c.Name;
		EXPECT_EQ(NewestOf(blood) != bloodBefore ? BloodStep(blood) : -1, c.Step) << c.Name;
		if (c.Puff)
		{
			AActor *puff = NewestOf(puffclass);
			ASSERT_NE(puff, nullptr) << c.Name;
			EXPECT_EQ(puff->pos, puffpos) << c.Name;
			EXPECT_EQ(puff->angle, DAngle(180.) + DAngle(180.)) << c.Name;
			puff->Destroy();
		}
	}
}

} // namespace
