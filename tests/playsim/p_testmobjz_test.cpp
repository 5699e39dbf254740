// The vertical fit among actors: who stands in an actor's height range,
// what it would land on after a tic, and the simulated vertical move.

#include <gtest/gtest.h>

#include <vector>

#include "objects/symbols.h"
#include "playsim/move_testing.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "support/virtual_slots.h"

namespace
{

// The actors a script CanCollideWith was asked about, and what it refuses.
std::vector<AActor *> AskedAbout;
AActor *Refused = nullptr;

int PTestmobjzCanCollideWithOverride(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *other = static_cast<AActor *>(static_cast<DObject *>(params[1].a));
	AskedAbout.push_back(other);
	if (numrets > 0)
		rets[0].SetInt(other != Refused);
	return numrets > 0 ? 1 : 0;
}

// The base actor declares CanCollideWith in slot 0, as the engine's scripts
// would, before the first collision looks it up.
void DeclareCanCollideWith()
{
	if (RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("CanCollideWith"), false) == nullptr)
	{
		auto *impl = new VMNativeFunction([](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; },
		    FName("CanCollideWith"));
		impl->VirtualIndex = 0;
		auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("CanCollideWith"));
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);
	}
}

// A class whose CanCollideWith refuses Refused.
PClass *VetoingClass()
{
	PClass *cls = PClass::FindClass("VerticalVetoActor");
	if (cls == nullptr)
	{
		PClass *base = RUNTIME_CLASS(AActor);
		cls = base->CreateDerivedClass(FName("VerticalVetoActor"), base->Size);
		cls->VirtualTable.Push(new VMNativeFunction(PTestmobjzCanCollideWithOverride, FName("CanCollideWith")));
	}
	return cls;
}

class TestMobjZTest : public MoveTest
{
protected:
	void SetUp() override
	{
		MoveTest::SetUp();
		DeclareCanCollideWith();
	}

	double X() const { return Grid->CenterX(0); }
	double Y() const { return Grid->CenterY(0); }

	// The collision virtual is looked up in this case's declaration.
	FVirtualSlotsScope VirtualSlots;
};

TEST_F(TestMobjZTest, TheSkipRulesOfTheVerticalFit)
{
	struct Case
	{
		const char *what;
		double dx, z, height;               // the other actor, height 56 by default
		uint32_t flags, flags2, flags4;     // added to the other actor
		uint32_t clearflags;                // taken from the other actor
		uint32_t testerflags, testerflags2, testerflags6;
		bool targeted;                      // the other is the tester's target
		bool blocked;
	};
	const Case cases[] = {
	    {"overlapping", 10, 20, 56, 0, 0, 0, 0, 0, 0, 0, false, true},
	    {"at the box edge", 40, 20, 56, 0, 0, 0, 0, 0, 0, 0, false, false},
	    {"inside the box", 39.5, 20, 56, 0, 0, 0, 0, 0, 0, 0, false, true},
	    {"no clipping tester", 10, 20, 56, 0, 0, 0, 0, MF_NOCLIP, 0, 0, false, false},
	    {"through actors", 10, 20, 56, 0, MF2_THRUACTORS, 0, 0, 0, 0, 0, false, false},
	    {"tester through actors", 10, 20, 56, 0, 0, 0, 0, 0, MF2_THRUACTORS, 0, false, false},
	    {"same species", 10, 20, 56, 0, 0, 0, 0, 0, 0, MF6_THRUSPECIES, false, false},
	    {"not solid", 10, 20, 56, 0, 0, 0, MF_SOLID, 0, 0, 0, false, false},
	    {"a pickup", 10, 20, 56, MF_SPECIAL, 0, 0, 0, 0, 0, 0, false, false},
	    {"no clipping other", 10, 20, 56, MF_NOCLIP, 0, 0, 0, 0, 0, 0, false, false},
	    {"a corpse", 10, 20, 56, MF_CORPSE, 0, 0, 0, 0, 0, 0, false, false},
	    {"a corpse under ice", 10, 20, 56, MF_CORPSE, 0, 0, 0, MF_ICECORPSE, 0, 0, false, true},
	    {"a pickup tester", 10, 20, 56, 0, 0, 0, 0, MF_SPECIAL, 0, 0, false, false},
	    {"a pickup tester on a bridge", 10, 20, 56, 0, 0, MF4_ACTLIKEBRIDGE, 0, MF_SPECIAL, 0, 0, false, true},
	    {"a missile's shooter", 10, 20, 56, 0, 0, 0, 0, MF_MISSILE, 0, 0, true, false},
	    {"a missile's other", 10, 20, 56, 0, 0, 0, 0, MF_MISSILE, 0, 0, false, true},
	    {"a target of no missile", 10, 20, 56, 0, 0, 0, 0, 0, 0, 0, true, true},
	    {"on the tester's top", 10, 56, 56, 0, 0, 0, 0, 0, 0, 0, false, false},
	    {"just below the top", 10, 55.5, 56, 0, 0, 0, 0, 0, 0, 0, false, true},
	};
	for (const Case &c : cases)
	{
		Load();
		AActor *tester = Walker(X(), Y());
		tester->flags |= c.testerflags;
		tester->flags2 |= c.testerflags2;
		tester->flags6 |= c.testerflags6;
		AActor *other = Solid(X() + c.dx, Y(), 20., c.z);
		other->Height = c.height;
		other->flags |= c.flags;
		other->flags &= ~c.clearflags;
		other->flags2 |= c.flags2;
		other->flags4 |= c.flags4;
		if (c.targeted)
			tester->target = other;
		AActor *found = tester;
		EXPECT_EQ(P_TestMobjZ(tester, true, &found), !c.blocked) << c.what;
		EXPECT_EQ(found, c.blocked ? other : nullptr) << c.what;
		TearDown();
		SetUp();
	}
}

TEST_F(TestMobjZTest, StandingExactlyOnTopOfAnotherIsNoOverlap)
{
	Load();
	AActor *below = Walker(X(), Y());
	AActor *above = Walker(X() + 5, Y(), 56.);
	EXPECT_TRUE(P_TestMobjZ(above));
	EXPECT_TRUE(P_TestMobjZ(below));
	above->pos.Z = 55.5;
	EXPECT_FALSE(P_TestMobjZ(above));
	EXPECT_FALSE(P_TestMobjZ(below));
}

TEST_F(TestMobjZTest, TheFullSearchFindsTheHighestTopTheQuickOneTheFirst)
{
	Load();
	AActor *tester = Walker(X(), Y(), 30.);
	AActor *high = Solid(X() + 10, Y(), 20., 0.);
	high->Height = 50;
	AActor *low = Solid(X() - 10, Y(), 20., 0.);
	low->Height = 40;
	AActor *found = nullptr;
	EXPECT_FALSE(P_TestMobjZ(tester, false, &found));
	EXPECT_EQ(found, high);
	// The quick search stops at whichever it meets first: the one linked
	// last heads the cell's chain.
	EXPECT_FALSE(P_TestMobjZ(tester, true, &found));
	EXPECT_EQ(found, low);
}

TEST_F(TestMobjZTest, AScriptMayRefuseTheCollision)
{
	Load();
	AskedAbout.clear();
	AActor *tester = PlaceOf(VetoingClass(), X(), Y(), 20., 30.);
	// Linked first, so met last: after the highest.
	AActor *lowest = Solid(X(), Y() + 10, 20., 0.);
	lowest->Height = 35;
	AActor *high = Solid(X() + 10, Y(), 20., 0.);
	high->Height = 50;
	AActor *low = Solid(X() - 10, Y(), 20., 0.);
	low->Height = 40;

	// The higher one refused, the full search settles for the lower.
	Refused = high;
	AActor *found = nullptr;
	EXPECT_FALSE(P_TestMobjZ(tester, false, &found));
	EXPECT_EQ(found, low);
	// The quick search passes the refused one and stops at the next.
	Refused = low;
	EXPECT_FALSE(P_TestMobjZ(tester, true, &found));
	EXPECT_EQ(found, high);

	// An actor lower than the candidate so far is never asked about.
	Refused = nullptr;
	AskedAbout.clear();
	EXPECT_FALSE(P_TestMobjZ(tester, false, &found));
	EXPECT_EQ(found, high);
	EXPECT_EQ(AskedAbout, std::vector<AActor *>({low, high}));

	// With every one refused nothing is in the way.
	Refused = high;
	low->flags &= ~MF_SOLID;
	lowest->flags &= ~MF_SOLID;
	EXPECT_TRUE(P_TestMobjZ(tester, false, &found));
	EXPECT_EQ(found, nullptr);
	Refused = nullptr;
}

TEST_F(TestMobjZTest, TheFakeVerticalMoveFloatsBobsAndClamps)
{
	struct Case
	{
		const char *what;
		double z, velz;
		uint32_t flags;
		int targetdz; // 1 above, -1 below, 0 none
		bool player;
		double expected;
	};
	const double bob = DAngle(90.).Sin();
	const Case cases[] = {
	    {"falls", 10, -3, 0, 0, false, 7},
	    {"onto the floor", 10, -20, 0, 0, false, 0},
	    {"under the ceiling", 70, 5, 0, 0, false, 72},
	    {"floats up", 10, 0, MF_FLOAT, 1, false, 14},
	    {"floats down", 60, 0, MF_FLOAT, -1, false, 56},
	    {"not while charging", 10, 0, MF_FLOAT | MF_SKULLFLY, 1, false, 10},
	    {"not while floating", 10, 0, MF_FLOAT | MF_INFLOAT, 1, false, 10},
	    {"a flying player bobs", 10, 0, MF_NOGRAVITY, 0, true, 10 + bob},
	    {"not on the floor", 0, 0, MF_NOGRAVITY, 0, true, 0},
	};
	for (const Case &c : cases)
	{
		Load();
		level.maptime = 20;
		AActor *mover = c.player ? PlacePlayer(X(), Y(), 0, c.z) : Walker(X(), Y(), c.z);
		mover->Height = 56;
		mover->floorz = 0;
		mover->ceilingz = 128;
		mover->Vel.Z = c.velz;
		mover->flags |= c.flags;
		mover->FloatSpeed = 4;
		if (c.targetdz != 0)
			mover->target = Place(X() + 30, Y(), 10., c.targetdz > 0 ? 72. : 0.);
		P_FakeZMovement(mover);
		EXPECT_EQ(mover->pos.Z, c.expected) << c.what;
		TearDown();
		SetUp();
	}
	// The bob is the whole table sine, with no further scaling.
	EXPECT_EQ(bob, 1.);
}

TEST_F(TestMobjZTest, TheBlockerAfterATicIsFoundAndTheHeightKept)
{
	Load();
	AActor *crate = Solid(X() + 10, Y());
	AActor *faller = Walker(X(), Y(), 60.);
	faller->floorz = 0;
	faller->ceilingz = 128;
	faller->Vel.Z = 0;
	EXPECT_EQ(P_CheckOnmobj(faller), nullptr);
	faller->Vel.Z = -5;
	EXPECT_EQ(P_CheckOnmobj(faller), crate);
	EXPECT_EQ(faller->pos.Z, 60);
}

} // namespace
