// Removing, killing, damaging and raising relatives.

#include <string>
#include <vector>

#include "actors/actorptrselect.h"
#include "mapspecials/p_things.h"
#include "support/attack_fixture.h"

namespace
{

using AFamilyLog = std::vector<std::string>;

enum Kind
{
	Decoration = 0,
	Monster = 1,
	Missile = 2,
	MonsterMissile = 3,
};

class FamilyTest : public AttackTest
{
protected:
	AActor *Make(const char *tag, Kind kind = Decoration, int health = 100)
	{
		AActor *mo = MakeActor(Thing, tag);
		if (kind & Monster)
			mo->flags3 |= MF3_ISMONSTER;
		if (kind & Missile)
			mo->flags |= MF_MISSILE;
		mo->health = health;
		return mo;
	}
	void Call(const char *name, const std::vector<VMValue> &args, int declared)
	{
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(declared));
	}
	static bool Gone(AActor *mo) { return (mo->ObjFlags & ObjDestroyed) != 0; }
};

TEST_F(FamilyTest, RemovalRulesApplyInOrderOfPriority)
{
	struct Case
	{
		Kind What;
		int Flags;
		bool Removed;
	};
	const Case cases[] = {
	    {Monster, 0, true},
	    {Missile, 0, false},
	    {Decoration, 0, false},
	    {Monster, 0x2, false},
	    {Monster, 0x2 | 0x4, true},
	    {Monster, 0x2 | 0x8, true},
	    {Missile, 0x1, true},
	    {Decoration, 0x4, true},
	    {MonsterMissile, 0x4, true},        // the monster rule removes it
	    {MonsterMissile, 0x4 | 0x2, false}, // 0x4 spares it, 0x2 spares the monster
	    {MonsterMissile, 0x4 | 0x2 | 0x1, true},
	    {Decoration, 0x8, true},
	};
	for (const Case &c : cases)
	{
		AActor *victim = Make("victim", c.What);
		Self->target = victim;
		StandInLog.Calls.Clear();
		Call("A_RemoveTarget", {VMValue(c.Flags)}, 3);
		EXPECT_EQ(Gone(victim), c.Removed) << c.What << " flags " << c.Flags;
		const AFamilyLog removal = {ExpectCall("P_RemoveThing", victim)};
		EXPECT_EQ(StandInCalls(), c.Removed ? removal : AFamilyLog{}) << c.Flags;
	}
}

TEST_F(FamilyTest, FiltersByExactClassAndSpeciesWithInversions)
{
	PClassActor *other = NamedClass("FamilyOther");
	struct Case
	{
		PClassActor *Filter;
		const char *Species;
		int Flags;
		bool Removed;
	};
	const Case cases[] = {
	    {nullptr, "None", 0, true},
	    {other, "None", 0, false},          // exact class only
	    {other, "None", 0x10, true},        // inverted class test
	    {nullptr, "Ghoul", 0, true},
	    {nullptr, "Wisp", 0, false},
	    {nullptr, "Wisp", 0x20, true},
	    {other, "Ghoul", 0, false},         // both must pass
	    {other, "Ghoul", 0x40, true},       // either suffices
	    {other, "Wisp", 0x40, false},
	};
	for (const Case &c : cases)
	{
		AActor *victim = Make("victim", Monster);
		victim->Species = FName("Ghoul");
		Self->target = victim;
		Call("A_RemoveTarget", {VMValue(c.Flags), ClassCell(c.Filter), NameCell(FName(c.Species))}, 3);
		EXPECT_EQ(Gone(victim), c.Removed) << c.Species << " flags " << c.Flags;
	}
}

TEST_F(FamilyTest, RemovalSparesAPlayersBodyAndFollowsTheSelector)
{
	MakeShooterPlayer();
	Self->tracer = Player;
	Call("A_Remove", {VMValue(AAPTR_TRACER), VMValue(0x8)}, 4);
	EXPECT_FALSE(Gone(Player));
	EXPECT_EQ(StandInCalls(), AFamilyLog{ExpectCall("P_RemoveThing", Player)});

	AActor *master = Make("master", Monster);
	Self->master = master;
	Call("A_Remove", {VMValue(AAPTR_MASTER)}, 4);
	EXPECT_TRUE(Gone(master));
}

TEST_F(FamilyTest, KillExplodesMissilesAndDealsTheirHealth)
{
	struct Case
	{
		int Flags;
		int Extra; // flags of the victim: 1 invulnerable, 2 buddha, 4 no damage
		bool Explodes;
		int DamageFlags; // -1: no damage
	};
	const Case cases[] = {
	    {0, 0, false, 0x11},
	    {0x2, 0, true, 0x11},
	    {0x2 | 0x4, 0, true, -1},
	    {0x2, 1, false, 0x11},
	    {0x2 | 0x1, 1, true, 0x51},
	    {0x2, 2, false, 0x11},
	    {0x2 | 0x8, 2, true, 0x91},
	    {0x2 | 0x1 | 0x8, 4, false, 0xd1},
	};
	for (const Case &c : cases)
	{
		AActor *master = Make("master", Missile, 40);
		if (c.Extra & 1)
			master->flags2 |= MF2_INVULNERABLE;
		if (c.Extra & 2)
			master->flags7 |= MF7_BUDDHA;
		if (c.Extra & 4)
			master->flags5 |= MF5_NODAMAGE;
		Self->master = master;
		StandInLog.Calls.Clear();
		Call("A_KillMaster", {NameCell(FName("Fire")), VMValue(c.Flags)}, 6);
		// Without a death state the explosion removes the missile.
		EXPECT_EQ(Gone(master), c.Explodes) << c.Flags << " " << c.Extra;
		AFamilyLog expected;
		if (c.DamageFlags >= 0)
			expected.push_back(
			    ExpectCall("P_DamageMobj", master, Self, Self, 40, FName("Fire"), c.DamageFlags, DAngle(0.)));
		EXPECT_EQ(StandInCalls(), expected) << c.Flags << " " << c.Extra;
	}
}

TEST_F(FamilyTest, SourceAndInflictorAreTakenFromTheCaller)
{
	AActor *tracer = Make("tracer");
	Self->tracer = tracer;
	Call("A_DamageTracer", {VMValue(7), NameCell(NAME_None), VMValue(0), ClassCell(nullptr), NameCell(NAME_None),
	                           VMValue(AAPTR_TARGET), VMValue(AAPTR_DEFAULT)}, 7);
	EXPECT_EQ(StandInCalls(),
	    AFamilyLog{ExpectCall("P_DamageMobj", tracer, Self, Victim, 7, NAME_None, 0x1, DAngle(0.))});
}

TEST_F(FamilyTest, ChildrenAreWalkedInStatusListOrderAndIncludeASelfMaster)
{
	AActor *late = Make("late");
	AActor *early = Make("early");
	early->ChangeStatNum(40);
	AActor *stranger = Make("stranger");
	stranger->master = Victim;
	late->master = Self;
	early->master = Self;

	Call("A_RaiseChildren", {VMValue(0x1)}, 1);
	EXPECT_EQ(StandInCalls(), (AFamilyLog{ExpectCall("P_Thing_Raise", early, Self, 0),
	                              ExpectCall("P_Thing_Raise", late, Self, 0)}));

	StandInLog.Calls.Clear();
	Self->master = Self;
	Self->ChangeStatNum(41);
	Call("A_RaiseChildren", {VMValue(0x2)}, 1);
	EXPECT_EQ(StandInCalls(), (AFamilyLog{ExpectCall("P_Thing_Raise", early, nullptr, 2),
	                              ExpectCall("P_Thing_Raise", Self, nullptr, 2),
	                              ExpectCall("P_Thing_Raise", late, nullptr, 2)}));
}

TEST_F(FamilyTest, SiblingsExcludeTheCallerAndNeedAMaster)
{
	AActor *master = Make("master");
	AActor *sister = Make("sister");
	sister->master = master;
	Call("A_RaiseSiblings", {}, 1);
	EXPECT_TRUE(StandInCalls().empty());

	Self->master = master;
	Call("A_RaiseSiblings", {}, 1);
	EXPECT_EQ(StandInCalls(), AFamilyLog{ExpectCall("P_Thing_Raise", sister, nullptr, 0)});

	StandInLog.Calls.Clear();
	master->master = master; // the master is its own child, and so a sibling
	Call("A_KillSiblings", {}, 6);
	EXPECT_EQ(StandInCalls(), (AFamilyLog{ExpectCall("P_DamageMobj", master, Self, Self, 100, NAME_None, 0x11, DAngle(0.)),
	                              ExpectCall("P_DamageMobj", sister, Self, Self, 100, NAME_None, 0x11, DAngle(0.))}));
}

TEST_F(FamilyTest, RemovingChildrenSparesTheLivingUnlessAllAndSurvivesEachRemoval)
{
	std::vector<AActor *> children;
	for (int health : {0, 10, -5, 20})
	{
		AActor *child = Make("child", Monster, health);
		child->master = Self;
		children.push_back(child);
	}
	Call("A_RemoveChildren", {}, 4);
	EXPECT_TRUE(Gone(children[0]));
	EXPECT_FALSE(Gone(children[1]));
	EXPECT_TRUE(Gone(children[2]));
	EXPECT_FALSE(Gone(children[3]));

	StandInLog.Calls.Clear();
	Call("A_RemoveChildren", {VMValue(1)}, 4);
	EXPECT_TRUE(Gone(children[1]));
	EXPECT_TRUE(Gone(children[3]));
	EXPECT_EQ(StandInCalls(),
	    (AFamilyLog{ExpectCall("P_RemoveThing", children[1]), ExpectCall("P_RemoveThing", children[3])}));
}

TEST_F(FamilyTest, RaiseMasterPassesTheRaiserAndTheCheckFlag)
{
	Call("A_RaiseMaster", {VMValue(0x3)}, 1);
	EXPECT_TRUE(StandInCalls().empty());
	AActor *master = Make("master", Monster, 0);
	Self->master = master;
	Call("A_RaiseMaster", {VMValue(0x3)}, 1);
	EXPECT_EQ(StandInCalls(), AFamilyLog{ExpectCall("P_Thing_Raise", master, Self, 2)});
}

} // namespace
