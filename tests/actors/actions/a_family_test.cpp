// Removing, killing, damaging and raising relatives.

#include <string>
#include <vector>

#include "actors/actorptrselect.h"
#include "mapspecials/p_things.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"

namespace
{

using AFamilyLog = std::vector<std::string>;

// Bits read by Make: Monster sets MF3_ISMONSTER and Missile sets MF_MISSILE, so MonsterMissile
// gets both and Decoration neither.
enum Kind
{
	Decoration = 0,
	Monster = 1,
	Missile = 2,
	MonsterMissile = 3,
};

// Fixture for the family actions, all called on Self through Call. Relatives are linked by setting
// master, target or tracer by hand, and Corpse, Raised and Sounds set up and check raises.
class FamilyTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
	}

	// Make("m", Missile, 40) gives a missile with 40 health, which A_KillMaster then deals as
	// damage.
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
	// declared is the method's parameter count, passed to ZeroCells; args may hold fewer values,
	// as A_RemoveTarget gets only its flags in the first test.
	void Call(const char *name, const std::vector<VMValue> &args, int declared)
	{
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(declared));
	}
	static bool Gone(AActor *mo) { return (mo->ObjFlags & ObjDestroyed) != 0; }

	// A corpse of a class with a raise state, lying in the cell: raised, it
	// comes back with 50 health in its "Raise" state.
	AActor *Corpse(const char *tag, int column, int row)
	{
		// Every corpse shares this class; its states and defaults are set only on the first call,
		// while no Raise state exists yet, and later corpses reuse them.
		PClassActor *cls = NamedClass("FamilyCorpse");
		if (cls->FindStateByString("Raise", true) == nullptr)
		{
			DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
			                      {.Label = "Raise", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR}});
			// These defaults are the living form a raise restores, so Raised looks for health 50,
			// while the corpse itself lies with health 0 and height 8.
			AActor *defaults = GetDefaultByType(cls);
			defaults->flags = MF_SOLID | MF_SHOOTABLE;
			defaults->health = 50;
			defaults->Height = 56;
			defaults->radius = 20;
		}
		AActor *corpse = MakeActor(cls, tag);
		// Raised compares curstate with the Raise state, so a corpse starting in Spawn only passes
		// once an action has moved it.
		corpse->SetState(cls->FindStateByString("Spawn", true));
		corpse->flags = MF_CORPSE;
		corpse->health = 0;
		corpse->Height = 8;
		// Each corpse stands at the centre of its own cell, apart from the others.
		corpse->SetOrigin(DVector3(Grid->CenterX(column), Grid->CenterY(row), 0.), false);
		return corpse;
	}
	static bool Raised(AActor *mo)
	{
		// A raise that is refused and undone keeps health 0 and MF_CORPSE, so it fails here.
		return mo->health == 50 && !(mo->flags & MF_CORPSE) && mo->curstate == mo->FindState(FName("Raise"));
	}
	// The raise sound the corpse made, in the log's words.
	static std::string RaiseSound(AActor *mo)
	{
		return ExpectCall("S_Sound", mo, 4, FSoundID("vile/raise"), 1., double(1.001f));
	}
	static AFamilyLog Sounds()
	{
		AFamilyLog sounds;
		// rfind at position 0 is a prefix test: only entries starting with S_Sound( are kept, in
		// logged order.
		for (const std::string &call : StandInCalls())
			if (call.rfind("S_Sound(", 0) == 0)
				sounds.push_back(call);
		return sounds;
	}
};

TEST_F(FamilyTest, RemovalRulesApplyInOrderOfPriority)
{
	struct Case
	{
		Kind What;
		int Flags;
		bool Removed;
	};
	// Read the rows in order: a plain monster goes with flags 0, but with 0x2 alone it stays until
	// 0x4 or 0x8 is added; a missile needs 0x1, and a decoration 0x4 or 0x8.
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
		HeardLog().Clear();
		Call("A_RemoveTarget", {VMValue(c.Flags)}, 3);
		EXPECT_EQ(Gone(victim), c.Removed) << c.What << " flags " << c.Flags;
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
	// The victim is a Thing with species Ghoul, so FamilyOther never matches its class; a None
	// species filters nothing, as the first row passes.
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
	// A_Remove takes the selector first; even with 0x8 the player's body stays and remains the
	// player's mo.
	Call("A_Remove", {VMValue(AAPTR_TRACER), VMValue(0x8)}, 4);
	EXPECT_FALSE(Gone(Player));
	EXPECT_EQ(Player->player->mo, Player);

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
	// Damage flags start at 0x11; the caller's 0x1 adds 0x40 and 0x8 adds 0x80, so 0x2|0x1|0x8
	// logs 0xd1. With 0x2 the missile explodes unless it is invulnerable without 0x1, buddha
	// without 0x8, or no-damage; 0x4 drops the damage call.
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
		HeardLog().Clear();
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
	// The source selector AAPTR_TARGET resolves from Self to Victim and the default inflictor
	// selector keeps Self, giving the logged order tracer, Self, Victim.
	Call("A_DamageTracer", {VMValue(7), NameCell(NAME_None), VMValue(0), ClassCell(nullptr), NameCell(NAME_None),
	                           VMValue(AAPTR_TARGET), VMValue(AAPTR_DEFAULT)}, 7);
	EXPECT_EQ(StandInCalls(),
	    AFamilyLog{ExpectCall("P_DamageMobj", tracer, Self, Victim, 7, NAME_None, 0x1, DAngle(0.))});
}

TEST_F(FamilyTest, ChildrenAreWalkedInStatusListOrderAndIncludeASelfMaster)
{
	LoadLevel();
	Self->flags |= MF_FRIENDLY;
	AActor *late = Corpse("late", 0, 0);
	AActor *early = Corpse("early", 1, 0);
	// Status list 40 is walked before late's list, so early is raised first though it was made
	// second.
	early->ChangeStatNum(40);
	AActor *stranger = Corpse("stranger", 2, 0);
	stranger->master = Victim;
	late->master = Self;
	early->master = Self;

	// Raised in status list order, on the caller's side with 0x1.
	HeardLog().Clear();
	// With 0x1 each raised child takes the caller's MF_FRIENDLY, set just above.
	Call("A_RaiseChildren", {VMValue(0x1)}, 1);
	EXPECT_EQ(Sounds(), (AFamilyLog{RaiseSound(early), RaiseSound(late)}));
	for (AActor *child : {early, late})
	{
		EXPECT_TRUE(Raised(child)) << child->GetTag();
		EXPECT_TRUE(child->flags & MF_FRIENDLY) << child->GetTag();
	}
	EXPECT_FALSE(Raised(stranger));

	// Again as corpses, with a self master and 0x2: nobody's side, and the
	// caller, a corpse too, is among the children.
	HeardLog().Clear();
	AActor *earlyAgain = Corpse("early again", 1, 1);
	earlyAgain->ChangeStatNum(40);
	AActor *lateAgain = Corpse("late again", 0, 1);
	earlyAgain->master = lateAgain->master = Self;
	Self->master = Self;
	// Self, now its own master, counts as a child but has no Raise state, so it makes no sound and
	// is not raised.
	Self->ChangeStatNum(41);
	Call("A_RaiseChildren", {VMValue(0x2)}, 1);
	EXPECT_EQ(Sounds(), (AFamilyLog{RaiseSound(earlyAgain), RaiseSound(lateAgain)}));
	EXPECT_FALSE(earlyAgain->flags & MF_FRIENDLY);
	EXPECT_FALSE(Raised(Self)) << "no raise state: nothing happens";
}

TEST_F(FamilyTest, SiblingsExcludeTheCallerAndNeedAMaster)
{
	LoadLevel();
	AActor *master = Make("master");
	AActor *sister = Corpse("sister", 1, 1);
	sister->master = master;
	HeardLog().Clear();
	Call("A_RaiseSiblings", {}, 1);
	EXPECT_TRUE(StandInCalls().empty());
	EXPECT_FALSE(Raised(sister));

	Self->master = master;
	Call("A_RaiseSiblings", {}, 1);
	EXPECT_EQ(Sounds(), AFamilyLog{RaiseSound(sister)});
	EXPECT_TRUE(Raised(sister));
	// Back to the health the kill below deals.
	sister->health = 100;

	HeardLog().Clear();
	// The kill reaches both master and sister but not Self, though Self's master is master too;
	// each takes its 100 health as damage.
	master->master = master; // the master is its own child, and so a sibling
	Call("A_KillSiblings", {}, 6);
	EXPECT_EQ(StandInCalls(), (AFamilyLog{ExpectCall("P_DamageMobj", master, Self, Self, 100, NAME_None, 0x11, DAngle(0.)),
	                              ExpectCall("P_DamageMobj", sister, Self, Self, 100, NAME_None, 0x11, DAngle(0.))}));
}

TEST_F(FamilyTest, RemovingChildrenSparesTheLivingUnlessAllAndSurvivesEachRemoval)
{
	std::vector<AActor *> children;
	// Healths 0, 10, -5 and 20: without flag 1 only the two at or below zero are removed, in one
	// call.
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

	HeardLog().Clear();
	Call("A_RemoveChildren", {VMValue(1)}, 4);
	EXPECT_TRUE(Gone(children[1]));
	EXPECT_TRUE(Gone(children[3]));
}

TEST_F(FamilyTest, RaiseMasterPassesTheRaiserAndTheCheckFlag)
{
	LoadLevel();
	Call("A_RaiseMaster", {VMValue(0x3)}, 1);
	EXPECT_TRUE(StandInCalls().empty());
	Self->flags |= MF_FRIENDLY;
	AActor *master = Corpse("master", 1, 1);
	// Something solid stands on the corpse: only the skipped check raises it.
	AActor *blocker = Make("blocker");
	// Solid and as tall and wide as a raised corpse; clearing these flags lets it be linked where
	// the raise check finds it.
	blocker->flags |= MF_SOLID;
	blocker->radius = 20;
	blocker->Height = 56;
	blocker->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	blocker->SetOrigin(master->pos, false);
	Self->master = master;
	// 0x1 alone fails on the blocker, and the corpse is left with MF_CORPSE and height 8.
	Call("A_RaiseMaster", {VMValue(0x1)}, 1);
	EXPECT_FALSE(Raised(master));
	EXPECT_TRUE(master->flags & MF_CORPSE) << "put back as it was";
	EXPECT_EQ(master->Height, 8.);
	// Adding 0x2 raises it despite the blocker, and the raised master takes Self's MF_FRIENDLY.
	Call("A_RaiseMaster", {VMValue(0x3)}, 1);
	EXPECT_TRUE(Raised(master));
	EXPECT_TRUE(master->flags & MF_FRIENDLY);
	EXPECT_EQ(Sounds(), AFamilyLog{RaiseSound(master)});
}

} // namespace
