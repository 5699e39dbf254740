// Collision between actors during a position check: blocking distance,
// bridges, players separating, passing over and under, the script veto,
// prediction, touchy things, bumps, slams, blasts, missiles, rippers,
// pushing and pickups.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "objects/symbols.h"
#include "playsim/actor_random.h"
#include "playsim/checkposition_testing.h"
#include "mapspecials/p_lnspec.h"
#include "support/default_skill.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "support/virtual_slots.h"
#include "playsim/p_thingspecial.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "support/particle_redraw.h"
#include "support/standins_restorer.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"

EXTERN_CVAR(Int, cl_bloodtype)

namespace
{

struct FCollideCall
{
	AActor *self;
	AActor *other;
	int passive;
};
std::vector<FCollideCall> CollideCalls;
int CollideAnswer = 1;

int CanCollideWithOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *rets, int numrets)
{
	EXPECT_EQ(numparams, 3);
	CollideCalls.push_back({static_cast<AActor *>(static_cast<DObject *>(params[0].a)),
	    static_cast<AActor *>(static_cast<DObject *>(params[1].a)), params[2].i});
	if (numrets > 0)
		rets[0].SetInt(CollideAnswer);
	return numrets > 0 ? 1 : 0;
}

class CheckThingTest : public CheckPositionTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	// Every special records its call in place of running.
	FSpecialRecorder SpecialRecording;
	// The collision virtual is looked up in this case's declaration.
	FVirtualSlotsScope VirtualSlots;
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		CollideCalls.clear();
		CollideAnswer = 1;
		SpecialResult = 0;
		SpecialCallCount = 0;
		// The base actor declares the virtual in slot 0, as the engine's
		// scripts would, before the first collision looks it up.
		if (RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("CanCollideWith"), false) == nullptr)
		{
			auto *impl = new VMNativeFunction(
			    [](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; }, FName("CanCollideWith"));
			impl->VirtualIndex = 0;
			auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("CanCollideWith"));
			TArray<uint32_t> flags;
			TArray<FName> argnames;
			symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
			RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);
		}
		Load();
		x = Grid->CenterX(1);
		y = Grid->CenterY(0);
	}
	void TearDown() override
	{
		SpecialResult = 0;
		SpecialCallCount = 0;
		CheckPositionTest::TearDown();
	}

	// A script class whose CanCollideWith answers CollideAnswer.
	static PClass *VetoClass()
	{
		PClass *cls = PClass::FindClass("CollideVetoActor");
		if (cls == nullptr)
		{
			PClass *base = RUNTIME_CLASS(AActor);
			cls = base->CreateDerivedClass(FName("CollideVetoActor"), base->Size);
			cls->VirtualTable.Push(new VMNativeFunction(CanCollideWithOverride, FName("CanCollideWith")));
		}
		return cls;
	}

	bool Check(AActor *mover, double tx, double ty)
	{
		FCheckPosition tm;
		return P_CheckPosition(mover, DVector2(tx, ty), tm, true);
	}

	AActor *Missile(double mx, double my, double z = 0)
	{
		AActor *missile = Place(mx, my, 8, z);
		missile->Height = 8;
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->Damage = 1;
		return missile;
	}

	double x = 0, y = 0;
};

TEST_F(CheckThingTest, ActorsBlockWithinTheSumOfTheirRadii)
{
	struct Case
	{
		double dx, dy;
		bool fits;
	};
	const Case cases[] = {{40, 0, true}, {40 - 1 / 256., 0, false}, {0, 40, true}, {0, -39.5, false}, {39, 39, false}};
	AActor *thing = Solid(x, y);
	AActor *mover = Solid(x - 60, y);
	for (const Case &c : cases)
	{
		EXPECT_EQ(Check(mover, x + c.dx, y + c.dy), c.fits) << c.dx << "," << c.dy;
		EXPECT_EQ(mover->BlockingMobj, c.fits ? nullptr : thing);
	}
	// A thing that is neither solid, shootable, special nor touchy is no
	// obstacle.
	thing->flags &= ~MF_SOLID;
	EXPECT_TRUE(Check(mover, x, y));
}

TEST_F(CheckThingTest, MonstersStandOnBridges)
{
	AActor *bridge = Solid(x, y);
	bridge->Height = 16;
	bridge->flags4 |= MF4_ACTLIKEBRIDGE;
	AActor *mover = Solid(x - 60, y, 20, 16);
	mover->flags3 |= MF3_ISMONSTER;
	FCheckPosition tm;
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(x - 10, y), tm));
	EXPECT_EQ(tm.stepthing, bridge);
	// The bridge's top is where the monster would drop to.
	EXPECT_EQ(tm.dropoffz, 16);

	mover->flags3 &= ~MF3_ISMONSTER;
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(x - 10, y), tm));
	EXPECT_EQ(tm.stepthing, nullptr);
	EXPECT_EQ(tm.dropoffz, 0);
}

TEST_F(CheckThingTest, PlayersInsideEachOtherMayWalkApartButNotFurtherIn)
{
	AActor *one = PlacePlayer(x, y, 0);
	AActor *two = PlacePlayer(x + 10, y, 1);
	EXPECT_TRUE(Check(one, x - 5, y));
	EXPECT_FALSE(Check(one, x + 5, y));
	EXPECT_EQ(one->BlockingMobj, two);
	// Standing still counts as walking apart.
	EXPECT_TRUE(Check(one, x, y));
	// A monster record from player movement unblocks the same way.
	AActor *monster = Solid(x, y + 30);
	AActor *other = Solid(x + 10, y + 30);
	FCheckPosition tm;
	EXPECT_FALSE(P_CheckPosition(monster, DVector2(x - 5, y + 30), tm, true));
	tm.FromPMove = true;
	EXPECT_TRUE(P_CheckPosition(monster, DVector2(x - 5, y + 30), tm, true));
	EXPECT_FALSE(P_CheckPosition(monster, DVector2(x + 5, y + 30), tm, true));
	EXPECT_EQ(monster->BlockingMobj, other);
}

TEST_F(CheckThingTest, ACanPassMoverPassesOverAndUnderButTouchesAnItemItMeets)
{
	struct Case
	{
		double itemz;
		bool touched;
	};
	// The mover stands at 50, 56 tall; the item is 10 tall. Touching its
	// top from above is contact, below it is not.
	const Case cases[] = {{40, true}, {40 - 1 / 256., false}, {106, false}, {106 + 1 / 256., false}, {70, true}};
	AActor *mover = Solid(x - 60, y, 20, 50);
	mover->flags2 |= MF2_CANPASS;
	mover->flags |= MF_PICKUP;
	for (const Case &c : cases)
	{
		AActor *item = Place(x, y, 20, c.itemz);
		item->Height = 10;
		item->flags |= MF_SPECIAL;
		HeardLog().Clear();
		EXPECT_TRUE(Check(mover, x - 10, y));
		EXPECT_EQ(Recorded(StandInCall("P_TouchSpecialThing", item, mover)), c.touched) << c.itemz;
		item->Destroy();
	}
	// A solid actor below is passed over; one reaching into the mover is
	// not.
	AActor *below = Solid(x, y, 20, 0);
	below->Height = 50;
	EXPECT_TRUE(Check(mover, x - 10, y));
	below->Height = 51;
	EXPECT_FALSE(Check(mover, x - 10, y));
}

TEST_F(CheckThingTest, AScriptMayVetoACollision)
{
	AActor *thing = PlaceOf(VetoClass(), x, y);
	AActor *mover = PlaceOf(VetoClass(), x - 60, y);
	CollideAnswer = 1;
	EXPECT_FALSE(Check(mover, x - 10, y));
	// The mover is asked first, then the thing, passively.
	ASSERT_EQ(CollideCalls.size(), 2u);
	EXPECT_EQ(CollideCalls[0].self, mover);
	EXPECT_EQ(CollideCalls[0].other, thing);
	EXPECT_EQ(CollideCalls[0].passive, 0);
	EXPECT_EQ(CollideCalls[1].self, thing);
	EXPECT_EQ(CollideCalls[1].other, mover);
	EXPECT_EQ(CollideCalls[1].passive, 1);

	CollideCalls.clear();
	CollideAnswer = 0;
	EXPECT_TRUE(Check(mover, x - 10, y));
	// The mover's veto ends the question.
	EXPECT_EQ(CollideCalls.size(), 1u);
	EXPECT_FALSE(P_CanCollideWith(mover, thing));
	// Classes without the function always collide.
	AActor *plain = Solid(x, y + 200);
	EXPECT_TRUE(P_CanCollideWith(plain, Solid(x + 100, y + 200)));
}

TEST_F(CheckThingTest, APredictingPlayerOnlyBumpsIntoSolids)
{
	AActor *body = PlacePlayer(x - 60, y);
	body->flags |= MF_PICKUP;
	players[0].cheats = CHEAT_PREDICTING;
	AActor *item = Place(x, y, 20);
	item->flags |= MF_SPECIAL;
	EXPECT_TRUE(Check(body, x - 10, y));
	EXPECT_EQ(CountCalls("P_TouchSpecialThing"), 0);
	item->flags |= MF_SOLID;
	EXPECT_FALSE(Check(body, x - 10, y));

	players[0].cheats = 0;
	item->flags &= ~MF_SOLID;
	EXPECT_TRUE(Check(body, x - 10, y));
	EXPECT_EQ(CountCalls("P_TouchSpecialThing"), 1);
}

TEST_F(CheckThingTest, ATouchyMineGoesOffUnlessTouchedByItsMaster)
{
	// Of another class than the mine: a mine does not go off for its kind.
	AActor *owner = PlaceOf(VetoClass(), x - 60, y);
	AActor *mine = Place(x, y, 10);
	mine->SetTag("mine");
	mine->flags6 |= MF6_TOUCHY | MF6_ARMED;
	mine->health = 10;
	mine->master = owner;
	EXPECT_TRUE(Check(owner, x - 15, y));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
	EXPECT_TRUE(mine->flags6 & MF6_ARMED);

	AActor *stranger = PlaceOf(VetoClass(), x + 60, y + 60);
	EXPECT_TRUE(Check(stranger, x + 15, y));
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", mine, nullptr, nullptr, 10, NAME_None, int(HURT_UNSTOPPABLE), DAngle(0.))));
	EXPECT_FALSE(mine->flags6 & MF6_ARMED);
}

TEST_F(CheckThingTest, ABumpSpecialFiresAtMostOnceIn35Tics)
{
	AActor *thing = Solid(x, y);
	thing->flags6 |= MF6_BUMPSPECIAL;
	thing->activationtype = 0x08;
	thing->special = 80;
	AActor *monster = Solid(x - 60, y);
	monster->flags3 |= MF3_ISMONSTER;
	SpecialResult = 1;
	level.maptime = 100;
	EXPECT_FALSE(Check(monster, x - 10, y));
	EXPECT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(LastSpecialCall.Activator, monster);
	EXPECT_EQ(thing->lastbump, 135);
	struct Case
	{
		int maptime;
		int calls;
	};
	const Case cases[] = {{110, 1}, {135, 1}, {136, 2}};
	for (const Case &c : cases)
	{
		level.maptime = c.maptime;
		Check(monster, x - 10, y);
		EXPECT_EQ(SpecialCallCount, c.calls) << c.maptime;
	}
	// A special that does not run leaves the time alone.
	SpecialResult = 0;
	level.maptime = 500;
	Check(monster, x - 10, y);
	EXPECT_EQ(thing->lastbump, 171);
	// Without the monster bit monsters do not bump.
	thing->activationtype = 0x10;
	Check(monster, x - 10, y);
	EXPECT_EQ(SpecialCallCount, 3);
}

TEST_F(CheckThingTest, ASkullSlamsIntoWhatItHits)
{
	AActor *thing = Solid(x, y);
	AActor *skull = PlaceOf(RUNTIME_CLASS(ATestSlammer), x - 60, y);
	skull->flags |= MF_SKULLFLY;
	EXPECT_FALSE(Check(skull, x - 10, y));
	ASSERT_EQ(ATestSlammer::Slammed.size(), 1u);
	EXPECT_EQ(ATestSlammer::Slammed[0], thing);
	EXPECT_EQ(skull->BlockingMobj, nullptr);
	// The native slam of the plain actor stops it where it hit.
	AActor *plain = Solid(x - 60, y + 100);
	plain->flags |= MF_SKULLFLY;
	plain->Vel = DVector3(8, 0, 0);
	EXPECT_FALSE(Check(plain, x - 10, y));
	EXPECT_FALSE(plain->flags & MF_SKULLFLY);
	EXPECT_EQ(plain->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(plain->BlockingMobj, nullptr);
}

TEST_F(CheckThingTest, ABlastedActorHurtsTheMonsterItFliesInto)
{
	AActor *monster = Solid(x, y);
	monster->flags |= MF_SHOOTABLE;
	monster->flags3 |= MF3_ISMONSTER;
	monster->Mass = 800;
	monster->health = 100;
	monster->SetTag("monster");
	AActor *flier = Solid(x - 60, y);
	flier->SetTag("flier");
	flier->flags2 |= MF2_BLASTED;
	flier->Mass = 450;
	flier->health = 100;
	flier->Vel = DVector3(5, 0, 0);
	flier->DamageType = FName("Fire");
	EXPECT_FALSE(Check(flier, x - 10, y));
	EXPECT_EQ(monster->Vel.X, 5);
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", monster, flier, flier, 5, FName("Fire"), 0, DAngle(0.))));
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", flier, monster, monster, 2, FName("Fire"), 0, DAngle(0.))));

	// Too slow after the push: no damage, still stopped.
	HeardLog().Clear();
	monster->Vel = DVector3(-4, 0, 0);
	EXPECT_FALSE(Check(flier, x - 10, y));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
}

TEST_F(CheckThingTest, AMissilePassesAboveTheProjectilePassHeight)
{
	struct Case
	{
		double pass;
		bool missileclip;
		double z;
		bool hits;
	};
	const Case cases[] = {
	    {16, false, 20, false},
	    {16, false, 16, true},
	    {-16, false, 20, true},
	    {-16, true, 20, false},
	    {0, false, 56, true},
	    {0, false, 56 + 1 / 256., false},
	};
	AActor *thing = Solid(x, y);
	thing->flags |= MF_SHOOTABLE;
	thing->health = 100;
	for (const Case &c : cases)
	{
		thing->projectilepassheight = c.pass;
		i_compatflags = c.missileclip ? COMPATF_MISSILECLIP : 0;
		AActor *missile = Missile(x - 60, y, c.z);
		HeardLog().Clear();
		EXPECT_EQ(Check(missile, x - 20, y), !c.hits) << c.pass << " " << c.z;
		EXPECT_EQ(CountCalls("P_DamageMobj"), c.hits ? 1 : 0);
		missile->Destroy();
	}
}

TEST_F(CheckThingTest, AMissileSparesItsShooterAndMonstersOfItsKind)
{
	struct Case
	{
		int infight;
		bool sametid;
		bool hurts;
	};
	const Case cases[] = {{0, false, false}, {0, true, true}, {SKILLINFIGHT_TOTAL, false, true}, {SKILLINFIGHT_NONE, false, false}};
	// One skill of this case's, whose infighting each row sets; the skills
	// before come back when the case ends.
	FDefaultSkillScope skills;
	AActor *shooter = Solid(x + 200, y + 100);
	shooter->flags |= MF_SHOOTABLE;
	shooter->flags3 |= MF3_ISMONSTER;
	shooter->TIDtoHate = 7;
	AActor *victim = Solid(x, y);
	victim->flags |= MF_SHOOTABLE;
	victim->flags3 |= MF3_ISMONSTER;
	victim->health = 100;
	victim->StartHealth = 100;
	for (const Case &c : cases)
	{
		AllSkills[0].Infighting = c.infight;
		victim->tid = c.sametid ? 7 : 0;
		AActor *missile = Missile(x - 60, y, 10);
		missile->target = shooter;
		HeardLog().Clear();
		EXPECT_FALSE(Check(missile, x - 20, y));
		EXPECT_EQ(CountCalls("P_DamageMobj"), c.hurts ? 1 : 0) << c.infight << c.sametid;
		missile->Destroy();
	}
	// The shooter itself is flown through.
	AActor *missile = Missile(x + 200, y + 30, 10);
	missile->target = shooter;
	EXPECT_TRUE(Check(missile, x + 200, y + 90));
}

TEST_F(CheckThingTest, ARipperHurtsEachVictimOncePerRecord)
{
	AActor *victim = Solid(x, y);
	victim->flags |= MF_SHOOTABLE;
	victim->health = 100;
	AActor *ripper = Missile(x - 60, y, 10);
	ripper->flags2 |= MF2_RIPPER;
	// The victim's blood shows as its particles.
	const int savedBloodType = cl_bloodtype;
	cl_bloodtype = 1;
	FParticleRedraw pool;
	FStreamTwin ripperBlood(pr_ripperblood, 7);
	FCheckPosition tm;
	tm.DoRipping = true;
	spechit.Push({Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0)), DVector2(0, 0), DVector2(0, 0)});
	EXPECT_TRUE(P_CheckPosition(ripper, DVector2(x - 20, y), tm, true));
	EXPECT_TRUE(P_CheckPosition(ripper, DVector2(x - 10, y), tm, true));
	EXPECT_EQ(spechit.Size(), 0u);
	EXPECT_EQ(CountCalls("P_DamageMobj"), 1);
	// One spray of 28 of the victim's blood particles around the ripper,
	// facing away from the victim.
	const std::vector<std::string> made = FParticleRedraw::Made();
	EXPECT_EQ(made.size(), 28u);
	const double dx = ripperBlood.Diff() / 16., dy = ripperBlood.Diff() / 16., dz = ripperBlood.Diff() / 16.;
	EXPECT_EQ(made, pool.Redrawn([&] {
		P_DrawSplash2(28, ripper->pos + DVector3(dx, dy, dz), victim->AngleTo(ripper) + DAngle(180.), 0, 0);
	}));
	cl_bloodtype = savedBloodType;
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", ripper, 4, FSoundID("misc/ripslop"), 1., double(1.001f))));
	EXPECT_EQ(CountCalls("S_Sound"), 1);
	EXPECT_TRUE(tm.LastRipped.CheckKey(victim) != nullptr);
	// A new tic's record rips again.
	tm.ClearLastRipped();
	EXPECT_TRUE(P_CheckPosition(ripper, DVector2(x, y), tm, true));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 2);
	// Outside the victim's rip levels it is a plain hit.
	victim->RipLevelMin = 3;
	ripper->RipperLevel = 2;
	tm.ClearLastRipped();
	EXPECT_FALSE(P_CheckPosition(ripper, DVector2(x, y), tm, true));
}

TEST_F(CheckThingTest, AHitWithoutDamageHealsInstead)
{
	AActor *victim = Solid(x, y);
	victim->flags |= MF_SHOOTABLE;
	victim->health = 50;
	victim->StartHealth = 100;
	AActor *missile = Missile(x - 60, y, 10);
	missile->Damage = 0;
	EXPECT_FALSE(Check(missile, x - 20, y));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
	// Pain without damage still goes through the damage code.
	missile->flags6 |= MF6_FORCEPAIN;
	EXPECT_FALSE(Check(missile, x - 20, y));
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", victim, missile, nullptr, 0, NAME_None, 0, DAngle(0.))));
}

TEST_F(CheckThingTest, AReflectiveThingLetsThroughReflectMissilesPass)
{
	AActor *shooter = Solid(x + 200, y + 100);
	AActor *mirror = Solid(x, y);
	mirror->flags |= MF_SHOOTABLE;
	mirror->flags2 |= MF2_REFLECTIVE;
	mirror->flags7 |= MF7_THRUREFLECT;
	mirror->health = 100;
	// Of its own kind, so that the shooter's monsters do not spare it.
	mirror->Species = FName("Mirror");
	AActor *missile = Missile(x - 60, y, 10);
	missile->flags2 |= MF2_SEEKERMISSILE;
	missile->target = shooter;
	EXPECT_TRUE(Check(missile, x - 20, y));
	EXPECT_EQ(missile->target, mirror);
	EXPECT_EQ(missile->tracer, shooter);
}

TEST_F(CheckThingTest, APushableActorIsPushedOncePerPush)
{
	AActor *crate = Solid(x, y);
	crate->flags2 |= MF2_PUSHABLE;
	crate->pushfactor = 0.25;
	crate->lastpush = -1;
	AActor *mover = Solid(x - 60, y);
	mover->Vel = DVector3(8, 4, 0);
	FCheckPosition tm;
	tm.PushTime = 1;
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 30, y), tm, true));
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 30, y), tm, true));
	EXPECT_EQ(crate->Vel, DVector3(2, 1, 0));
	tm.PushTime = 2;
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 30, y), tm, true));
	EXPECT_EQ(crate->Vel, DVector3(4, 2, 0));
	mover->flags2 |= MF2_CANNOTPUSH;
	tm.PushTime = 3;
	P_CheckPosition(mover, DVector2(x - 30, y), tm, true);
	EXPECT_EQ(crate->Vel, DVector3(4, 2, 0));
}

} // namespace
