// Explosions on a small level: who is hurt by how much, who is pushed how
// far, and who is left alone.

#include <algorithm>
#include <string>
#include <vector>

#include "support/world_standins.h"
#include "console/c_cvars.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_lnspec.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/net_command_runner.h"

EXTERN_CVAR(Float, splashfactor)

namespace
{

using PRadiusattackLog = std::vector<std::string>;

class RadiusAttackTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		// The splash factor's callback keeps the self-thrust scale.
		FBaseCVar::EnableCallbacks();
		LoadLevel(WalledLevel());
		// Sight passes between the cells.
		Grid->MarkTwoSided();
		Spot = MakeActor(Thing, "spot");
		// A rocket's body, which the targets look at.
		Spot->radius = 6;
		Spot->Height = 8;
		Link(Spot, 0., 0.);
	}
	void TearDown() override
	{
		SetServerVar(splashfactor, 1.f);
		FBaseCVar::DisableCallbacks();
		AttackTest::TearDown();
	}

	// The default level with a wall 30 west of the spot, across the spot's
	// row: what stands behind it cannot see the spot.
	static GridLevelDesc WalledLevel()
	{
		GridLevelDesc desc;
		desc.diagonals.push_back({.column = 0, .row = 1, .x1 = -180, .y1 = -71, .x2 = -180, .y2 = 40, .wall = true});
		return desc;
	}

	// Linked at (x, y, z) from the spot, which stands at (-150, -70, 0)
	// in the middle of the level.
	static void Link(AActor *actor, double dx, double dy, double z = 0.)
	{
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(-150. + dx, -70. + dy, z, false);
	}

	// A bloodless shootable target of radius 10 and height 40 whose box
	// edge is gap east of the spot.
	AActor *Target(const char *tag, double gap, double z = 0., double dy = 0., PClassActor *cls = nullptr)
	{
		AActor *actor = MakeActor(cls != nullptr ? cls : Thing, tag);
		actor->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		actor->radius = 10;
		actor->Height = 40;
		actor->Mass = 100;
		actor->health = 1000;
		actor->RadiusDamageFactor = 1;
		Link(actor, gap + 10, dy, z);
		return actor;
	}

	// Puts the stand-ins back between cases, the damage staying the
	// level's.
	static void ResetStandIns()
	{
		ResetWorldStandIns();
		UseLevelDamage();
	}

	static PRadiusattackLog Calls(const char *service)
	{
		PRadiusattackLog found;
		const std::string prefix = std::string(service) + "(";
		for (const std::string &call : StandInCalls())
		{
			if (call.compare(0, prefix.size(), prefix) == 0)
				found.push_back(call);
		}
		return found;
	}

	static std::string Damage(AActor *target, AActor *spot, AActor *source, int damage, FName type = FName("Blast"))
	{
		return ExpectCall("P_DamageMobj", target, spot, source, damage, type, 0, DAngle(0.));
	}

	int Blast(int damage, int distance, int flags = 0, int full = 0, AActor *source = nullptr)
	{
		return P_RadiusAttack(Spot, source, damage, distance, FName("Blast"), flags, full);
	}

	AActor *Spot = nullptr;
};

TEST_F(RadiusAttackTest, DamageFallsWithTheDistance)
{
	struct Case
	{
		const char *Name;
		double Gap;
		int Distance;
		int Full;
		int Expected; // -1: not damaged
	} cases[] = {
	    {"edge on the spot", 0., 100, 0, 100},
	    {"inside the box", -5., 100, 0, 100},
	    {"halfway", 50., 100, 0, 50},
	    {"within the full distance", 20., 100, 30, 100},
	    {"beyond the full distance", 65., 100, 30, 50},
	    {"full distance clamped to distance - 1", 99.5, 100, 500, 50},
	    {"negative full distance is 0", 50., 100, -20, 50},
	    {"a quarter of a unit in", 99.75, 100, 0, -1}, // 0.25 points: none
	    {"three quarters of a unit in", 99.25, 100, 0, -1}, // 0.75 points: none
	    {"exactly at the distance", 100., 100, 0, -1},
	    {"beyond", 120., 100, 0, -1},
	};
	for (const Case &c : cases)
	{
		ResetStandIns();
		AActor *target = Target("target", c.Gap);
		const int count = Blast(100, c.Distance, 0, c.Full);
		if (c.Expected < 0)
		{
			EXPECT_TRUE(Calls("P_DamageMobj").empty()) << c.Name;
			EXPECT_EQ(count, 0) << c.Name;
		}
		else
		{
			EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, c.Expected)}) << c.Name;
			EXPECT_EQ(Calls("P_CheckSight"), (PRadiusattackLog{ExpectCall("P_CheckSight", target, Spot, 9)})) << c.Name;
			EXPECT_EQ(count, 1) << c.Name;
		}
		target->Destroy();
	}
}

TEST_F(RadiusAttackTest, NothingForADistanceBelowOne)
{
	Target("target", 0.);
	EXPECT_EQ(Blast(100, 0), 0);
	EXPECT_EQ(Blast(100, -5), 0);
	EXPECT_EQ(StandInCalls(), PRadiusattackLog{});
}

TEST_F(RadiusAttackTest, ZeroDamageOnlyWhenForced)
{
	AActor *target = Target("target", 100.);
	Blast(100, 100);
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	Spot->flags7 |= MF7_FORCEZERORADIUSDMG;
	EXPECT_EQ(Blast(100, 100), 0);
	EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, 0)});
}

TEST_F(RadiusAttackTest, HeightCountsAboveAndBelow)
{
	struct Case
	{
		const char *Name;
		double Gap, Z, SpotZ;
		int Expected;
	} cases[] = {
	    // Box distance 40 and 30 up: 50 of 100.
	    {"above", 40., 30., 0., 50},
	    // Its top 30 below the spot: the same.
	    {"below", 40., -70., 0., 50},
	    // The spot within its height: only the box distance.
	    {"level", 40., -10., 0., 60},
	    // Straight above the spot (the spot within its radius): the height.
	    {"over the spot", -15., 25., 0., 75},
	};
	for (const Case &c : cases)
	{
		ResetStandIns();
		AActor *target = Target("target", c.Gap, c.Z);
		Blast(100, 100);
		EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, c.Expected)}) << c.Name;
		target->Destroy();
	}
}

TEST_F(RadiusAttackTest, PushAwayFromTheSpot)
{
	// 30 east and 40 north of the spot's box edge: a gap of 30 on the box.
	AActor *target = Target("target", 30., 0., 40.);
	Blast(100, 100);
	// Box distance 40 less radius 10: points 70, thrust 70 / 2 / 100,
	// along the angle from the spot, and half of it times the height of its
	// middle above the spot upward.
	const DAngle angle = Spot->AngleTo(target);
	const double thrust = 70. * 0.5 / 100;
	EXPECT_DOUBLE_EQ(target->Vel.X, angle.Cos() * thrust);
	EXPECT_DOUBLE_EQ(target->Vel.Y, angle.Sin() * thrust);
	EXPECT_DOUBLE_EQ(target->Vel.Z, 20. * thrust * 0.5);

	// No push for these.
	struct Case
	{
		const char *Name;
		uint32_t Flags, Flags7;
		uint32_t SpotFlags2, SourceFlags2;
		int Mass;
	} cases[] = {
	    {"dontthrust", 0, MF7_DONTTHRUST, 0, 0, 100},
	    {"ice corpse", MF_ICECORPSE, 0, 0, 0, 100},
	    {"spot without damage thrust", 0, 0, MF2_NODAMAGETHRUST, 0, 100},
	    {"source without damage thrust", 0, 0, 0, MF2_NODAMAGETHRUST, 100},
	    {"massless", 0, 0, 0, 0, 0},
	};
	AActor *source = MakeActor(Thing, "source");
	for (const Case &c : cases)
	{
		target->Vel = DVector3(0., 0., 0.);
		target->flags = MF_SHOOTABLE | MF_NOBLOOD | c.Flags;
		target->flags7 = c.Flags7;
		target->Mass = c.Mass;
		Spot->flags2 = c.SpotFlags2;
		source->flags2 = c.SourceFlags2;
		Blast(100, 100, 0, 0, source);
		EXPECT_EQ(target->Vel, DVector3(0., 0., 0.)) << c.Name;
	}

	// A negative mass pulls.
	target->flags = MF_SHOOTABLE | MF_NOBLOOD;
	target->flags7 = 0;
	target->Mass = -100;
	Spot->flags2 = 0;
	target->Vel = DVector3(0., 0., 0.);
	Blast(100, 100);
	EXPECT_DOUBLE_EQ(target->Vel.X, -angle.Cos() * thrust);
}

TEST_F(RadiusAttackTest, ThrustOnly)
{
	AActor *target = Target("target", 50.);
	struct Case
	{
		const char *Name;
		int Flags;
		bool Player;
		bool Blasted;
		bool Up;
	} cases[] = {
	    {"plain", RADIUS_NO_DAMAGE, false, true, false},
	    {"upward too", RADIUS_NO_DAMAGE | RADIUS_THRUST_Z, false, true, true},
	    {"no impact", RADIUS_NO_DAMAGE | RADIUS_NO_IMPACT, false, false, false},
	    {"a player is never marked", RADIUS_NO_DAMAGE, true, false, false},
	};
	for (const Case &c : cases)
	{
		ResetStandIns();
		target->Vel = DVector3(0., 0., 0.);
		target->flags2 = 0;
		target->player = c.Player ? &players[2] : nullptr;
		EXPECT_EQ(Blast(100, 100, c.Flags), 0) << c.Name;
		EXPECT_TRUE(Calls("P_DamageMobj").empty()) << c.Name;
		EXPECT_EQ((target->flags2 & MF2_BLASTED) != 0, c.Blasted) << c.Name;
		EXPECT_DOUBLE_EQ(target->Vel.X, 50. * 0.5 / 100) << c.Name;
		EXPECT_DOUBLE_EQ(target->Vel.Z, c.Up ? 20. * (50. * 0.5 / 100) * 0.5 : 0.) << c.Name;
		target->player = nullptr;
	}
}

TEST_F(RadiusAttackTest, BehindAWallNeitherHurtNorPushed)
{
	// Its box edge 40 west of the spot, the wall between them.
	AActor *target = Target("target", -60.);
	EXPECT_EQ(Blast(100, 100), 0);
	EXPECT_EQ(Calls("P_CheckSight"), (PRadiusattackLog{ExpectCall("P_CheckSight", target, Spot, 9)}));
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	EXPECT_EQ(target->Vel, DVector3(0., 0., 0.));
}

TEST_F(RadiusAttackTest, TheSourceAndItsKin)
{
	// The rocket's shooter stands on the spot.
	AActor *shooter = Target("shooter", -10.);
	SetServerVar(splashfactor, 0.5f);
	EXPECT_EQ(Blast(100, 100, 0, 0, shooter), 0);
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	EXPECT_EQ(shooter->Vel, DVector3(0., 0., 0.));

	// Hurt by its own blast: damage scaled by the splash factor, the push
	// not, and lifted by 0.8 of it.
	ResetStandIns();
	EXPECT_EQ(Blast(100, 100, RADIUS_HURT_SOURCE, 0, shooter), 1);
	EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(shooter, Spot, shooter, 50)});
	const double thrust = 50. * 0.5 / 100 * (1. / 0.5);
	EXPECT_DOUBLE_EQ(shooter->Vel.Z, 20. * thrust * 0.8);

	// The spot as its own source.
	ResetStandIns();
	shooter->Destroy();
	AActor *other = Target("other", 10.);
	Blast(100, 100, RADIUS_SOURCE_IS_SPOT, 0, nullptr);
	EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(other, Spot, Spot, 90)});
}

TEST_F(RadiusAttackTest, SplashFactorOfZeroOrLessReadsOne)
{
	SetServerVar(splashfactor, 0.f);
	EXPECT_FLOAT_EQ(float(splashfactor), 1.f);
	SetServerVar(splashfactor, -2.f);
	EXPECT_FLOAT_EQ(float(splashfactor), 1.f);
}

TEST_F(RadiusAttackTest, FiltersOfTargets)
{
	PClassActor *imp = NewActorClass(RootActorClass(), "Imp");
	AActor *source = MakeActor(imp, "source");
	source->Species = FName("Demon");
	AActor *sameclass = MakeActor(imp, "sameclass");
	AActor *samespecies = MakeActor(Thing, "samespecies");
	samespecies->Species = FName("Demon");
	sameclass->Species = FName("Other");
	AActor *hero = MakePlayer(3, Pawn, "hero");
	AActor *vulnerable = MakeActor(Thing, "vulnerable");
	AActor *noradius = MakeActor(Thing, "noradius");
	hero->Species = FName("Demon");
	double dy = -40;
	for (AActor *a : {sameclass, samespecies, hero, vulnerable, noradius})
	{
		a->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		a->radius = 10;
		a->Height = 40;
		// Enough to outlive every case's blast.
		a->health = 1000;
		a->RadiusDamageFactor = 1;
		Link(a, 20., dy);
		dy += 20;
	}
	vulnerable->flags &= ~MF_SHOOTABLE;
	vulnerable->flags6 |= MF6_VULNERABLE;
	noradius->flags3 |= MF3_NORADIUSDMG;

	struct Case
	{
		const char *Name;
		uint32_t Flags4, Flags6;
		bool Force;
		std::vector<AActor *> Hurt;
	} cases[] = {
	    {"all", 0, 0, false, {sameclass, samespecies, hero, vulnerable}},
	    {"dontharmclass", MF4_DONTHARMCLASS, 0, false, {samespecies, hero, vulnerable}},
	    {"dontharmspecies", 0, MF6_DONTHARMSPECIES, false, {sameclass, hero, vulnerable}},
	    {"forced on noradiusdmg", 0, 0, true, {sameclass, samespecies, hero, vulnerable, noradius}},
	};
	for (const Case &c : cases)
	{
		ResetStandIns();
		playeringame[3] = true;
		players[3].mo = static_cast<APlayerPawn *>(hero);
		hero->player = &players[3];
		players[3].health = hero->health;
		source->flags4 = c.Flags4;
		source->flags6 = c.Flags6;
		Spot->flags4 = c.Force ? uint32_t(MF4_FORCERADIUSDMG) : 0u;
		Blast(100, 100, 0, 0, source);
		std::vector<std::string> hurt;
		for (const std::string &call : Calls("P_DamageMobj"))
			hurt.push_back(call.substr(call.find('(') + 1, call.find(',') - call.find('(') - 1));
		std::vector<std::string> expected;
		for (AActor *a : c.Hurt)
			expected.push_back(a->GetTag());
		std::sort(hurt.begin(), hurt.end());
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(hurt, expected) << c.Name;
	}
}

TEST_F(RadiusAttackTest, RadiusDamageFactorScalesDamageAndPush)
{
	AActor *target = Target("target", 50.);
	target->RadiusDamageFactor = 0.3;
	Blast(100, 100);
	// 50 x 0.3 = 15, the push by the unrounded 15.
	EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, 15)});
	EXPECT_DOUBLE_EQ(target->Vel.X, 50. * 0.3 * 0.5 / 100);
}

TEST_F(RadiusAttackTest, OldFormula)
{
	struct Case
	{
		const char *Name;
		double Dx, Dy;
		int Full;
		bool OnSpot;
		double Factor;
		float Splash;
		int Expected; // -1 none
	} cases[] = {
	    // Box distance 50 less radius 10: 40; 100 x (100 - 40) / 100.
	    {"on the target", 50., 0., 0, false, 1., 1.f, 60},
	    {"on the spot", 50., 0., 0, true, 1., 1.f, 60},
	    // The larger of the two axes; no height.
	    {"diagonal", 30., -50., 0, false, 1., 1.f, 60},
	    // 40.7 less a full distance of 5: 35; 100 x 65 / 100.
	    {"full distance", 50.7, 0., 5, false, 1., 1.f, 65},
	    // 60 x 0.5 x 0.5 = 15.
	    {"factors", 50., 0., 0, false, 0.5, 0.5f, 15},
	    // 41 out: 59, times 0.7 is 41.3, whose integer part counts.
	    {"integer part", 51., 0., 0, false, 0.7, 1.f, 41},
	    {"beyond", 115., 0., 0, false, 1., 1.f, -1},
	};
	for (const Case &c : cases)
	{
		ResetStandIns();
		SetServerVar(splashfactor, c.Splash);
		AActor *target = MakeActor(Thing, "target");
		target->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		target->radius = 10;
		target->Height = 40;
		target->Mass = 100;
		target->health = 1000;
		target->RadiusDamageFactor = c.Factor;
		Link(target, c.Dx, c.Dy, 300.);
		if (c.OnSpot)
			Spot->flags5 |= MF5_OLDRADIUSDMG;
		else
			target->flags5 |= MF5_OLDRADIUSDMG;
		Blast(100, 100, 0, c.Full);
		if (c.Expected < 0)
			EXPECT_TRUE(Calls("P_DamageMobj").empty()) << c.Name;
		else
			EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, c.Expected)}) << c.Name;
		EXPECT_EQ(target->Vel, DVector3(0., 0., 0.)) << c.Name;
		Spot->flags5 = 0;
		target->Destroy();
	}

	// The product of damage and distance is taken in 64 bits.
	ResetStandIns();
	SetServerVar(splashfactor, 1.f);
	AActor *target = Target("target", 40.);
	target->flags5 |= MF5_OLDRADIUSDMG;
	P_RadiusAttack(Spot, nullptr, 50000000, 100, FName("Blast"), 0, 0);
	EXPECT_EQ(Calls("P_DamageMobj"), PRadiusattackLog{Damage(target, Spot, nullptr, 30000000)});
}

TEST_F(RadiusAttackTest, OldFormulaIsNotForThrustOnly)
{
	AActor *target = Target("target", 50.);
	target->flags5 |= MF5_OLDRADIUSDMG;
	Blast(100, 100, RADIUS_NO_DAMAGE);
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	EXPECT_DOUBLE_EQ(target->Vel.X, 50. * 0.5 / 100);
}

// Two barrels of which the death of either takes the other away (its death
// special removes it), as a barrel exploding at once would.
AActor *Pair[2];

TEST_F(RadiusAttackTest, ATargetDestroyedDuringTheBlastIsSkipped)
{
	PClassActor *barrel = NewActorClass(Thing, "Barrel");
	DefineStates(barrel, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                         {.Label = "Death", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
	const int removal = 132;
	const lnSpecFunc saved = LineSpecials[removal];
	LineSpecials[removal] = [](line_t *, AActor *, bool, int, int, int, int, int) {
		for (AActor *other : Pair)
		{
			if (!(other->ObjFlags & ObjDestroyed) && other->health > 0)
				other->Destroy();
		}
		return 1;
	};
	Pair[0] = Target("first", 10., 0., 0., barrel);
	Pair[1] = Target("second", 10., 0., 30., barrel);
	for (AActor *one : Pair)
	{
		one->health = 10;
		one->special = removal;
	}
	EXPECT_EQ(Blast(100, 100), 1);
	LineSpecials[removal] = saved;
	const PRadiusattackLog damaged = Calls("P_DamageMobj");
	ASSERT_EQ(damaged.size(), 1u);
	// The one left out was neither seen, hurt nor pushed.
	EXPECT_EQ(Calls("P_CheckSight").size(), 1u);
	ASSERT_NE(Pair[0]->ObjFlags & ObjDestroyed, Pair[1]->ObjFlags & ObjDestroyed);
	AActor *gone = (Pair[0]->ObjFlags & ObjDestroyed) ? Pair[0] : Pair[1];
	AActor *dead = gone == Pair[0] ? Pair[1] : Pair[0];
	EXPECT_NE(damaged[0].find(gone == Pair[0] ? "second" : "first"), std::string::npos);
	EXPECT_LE(dead->health, 0);
	EXPECT_EQ(gone->Vel, DVector3(0., 0., 0.));
}

} // namespace
