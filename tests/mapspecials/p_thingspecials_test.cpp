// The thing specials through the special table on a grid level: their effect
// on real actors (health, flags, targets, goals, velocities, thing IDs,
// translations), the activator for thing ID 0, and hostile arguments.

#include <algorithm>
#include <climits>
#include <cmath>

#include "actors/dehacked/dehinfo.h"
#include "mapspecials/p_thingspecials.h"
#include "mapspecials/p_things.h"
#include "mapspecials/thing_specials_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_tidhash.h"
#include "support/fixed_class.h"
#include "support/item_scripts.h"
#include "support/sound_harness.h"

namespace
{

using ThingSpecialTable = ThingSpecialTest;

// Drives the thing specials by number through the special table on actors placed on the grid level
// by the fixture's Thing, Player and With helpers, checking both each handler's boolean result and
// what it leaves on those actors. Each test calls Run with the special number, an activator or
// null, and the arguments, and many pair a form that names a thing ID with the form where ID 0
// means the activator. Case tables feed extreme values such as INT_MIN and INT_MAX into the same
// calls, and tests that share actors across rows reset the fields under test before each row.
// Sound and damage calls are read back through the heard log, which is cleared before a check so
// that only the call under test is counted.
TEST_F(ThingSpecialTable, EverySlotHoldsItsHandler)
{
	// Each slot must sit in LineSpecials at its own number, and the two direct checks pin slots 49
	// and 177 to their handlers by name, so a slot filed under the wrong number fails here.
	for (const FSpecialSlot &slot : ThingSpecialSlots)
		EXPECT_EQ(LineSpecials[slot.number], slot.handler) << slot.number;
	EXPECT_EQ(LineSpecials[49], &LS_GlassBreak);
	EXPECT_EQ(LineSpecials[177], &LS_Thing_Hate);
}

TEST_F(ThingSpecialTable, ActivationUpdatesTheSwitchBitsFirst)
{
	struct Case
	{
		int special;
		int before, after;
	};
	// Special 130 turns Activate|Switch into Deactivate|Switch, clears a bare Activate to 0, and
	// leaves Deactivate alone; 131 mirrors this, and a value without either bit, such as
	// ThingActs, passes through unchanged.
	const Case cases[] = {
	    {130, THINGSPEC_Activate | THINGSPEC_Switch, THINGSPEC_Deactivate | THINGSPEC_Switch},
	    {130, THINGSPEC_Activate, 0},
	    {130, THINGSPEC_Deactivate, THINGSPEC_Deactivate},
	    {131, THINGSPEC_Deactivate | THINGSPEC_Switch, THINGSPEC_Activate | THINGSPEC_Switch},
	    {131, THINGSPEC_Deactivate, 0},
	    {131, THINGSPEC_ThingActs, THINGSPEC_ThingActs},
	};
	for (const Case &c : cases)
	{
		AActor *a = Thing(Monster(), 5, 0);
		AActor *b = Thing(Monster(), 5, 1);
		a->activationtype = b->activationtype = c.before;
		EXPECT_TRUE(Run(c.special, nullptr, 5)) << c.special;
		EXPECT_EQ(a->activationtype, c.after) << c.special << " " << c.before;
		EXPECT_EQ(b->activationtype, c.after) << c.special << " " << c.before;
		// Taking the pair out of the ID hash leaves the next row's fresh pair as the only actors
		// with ID 5; without it, earlier pairs would be toggled again and the row's result would
		// still hold for the new pair.
		a->RemoveFromHash();
		b->RemoveFromHash();
	}
	// The activator for 0; nobody to act on gives false.
	AActor *self = Thing(Monster(), 0, 2);
	self->activationtype = THINGSPEC_Activate | THINGSPEC_Switch;
	EXPECT_TRUE(Run(130, self, 0));
	EXPECT_EQ(self->activationtype, THINGSPEC_Deactivate | THINGSPEC_Switch);
	// ID 0 without an activator, an ID nobody carries, and the extremes of int all find no actor,
	// so both specials must report false.
	for (int tid : {0, 99, -1, INT_MIN, INT_MAX})
	{
		EXPECT_FALSE(Run(130, nullptr, tid)) << tid;
		EXPECT_FALSE(Run(131, nullptr, tid)) << tid;
	}
}

TEST_F(ThingSpecialTable, DormantMonstersWakeAndSleep)
{
	AActor *m = Thing(Monster(), 8);
	// The same actor is woken by 130 and put back to sleep by 131, so the flag has to flip in both
	// directions.
	m->flags2 |= MF2_DORMANT;
	ASSERT_TRUE(Run(130, nullptr, 8));
	EXPECT_FALSE(m->flags2 & MF2_DORMANT);
	ASSERT_TRUE(Run(131, nullptr, 8));
	EXPECT_TRUE(m->flags2 & MF2_DORMANT);
}

TEST_F(ThingSpecialTable, HateTypesSetTheHuntingFlags)
{
	struct Case
	{
		int type;
		bool nosight, hunt, spare;
	};
	// Types 0, 1 and 7 clear all three flags, 2 sets no-sight-check, 3 sets hunt-players, 4 sets
	// both, 5 sets no-hate-players, and 6 sets no-sight-check with no-hate-players.
	const Case cases[] = {
	    {0, false, false, false}, {1, false, false, false}, {2, true, false, false}, {3, false, true, false},
	    {4, true, true, false}, {5, false, false, true}, {6, true, false, true}, {7, false, false, false},
	};
	AActor *hater = Thing(Monster(), 10, 0);
	AActor *hatee = Thing(Monster(), 20, 2);
	for (const Case &c : cases)
	{
		// The hater is shared by every row, so all three flags are set first and the target and
		// TIDtoHate cleared, which makes any flag a type clears show up as false.
		hater->flags3 |= MF3_NOSIGHTCHECK | MF3_HUNTPLAYERS;
		hater->flags4 |= MF4_NOHATEPLAYERS;
		hater->target = nullptr;
		hater->TIDtoHate = 0;
		EXPECT_TRUE(Run(177, nullptr, 10, 20, c.type)) << c.type;
		EXPECT_EQ(bool(hater->flags3 & MF3_NOSIGHTCHECK), c.nosight) << c.type;
		EXPECT_EQ(bool(hater->flags3 & MF3_HUNTPLAYERS), c.hunt) << c.type;
		EXPECT_EQ(bool(hater->flags4 & MF4_NOHATEPLAYERS), c.spare) << c.type;
		EXPECT_EQ(hater->TIDtoHate, c.type == 0 ? 0 : 20) << c.type;
		// Type 0 retargets at once; the others only with a goal to leave.
		EXPECT_EQ(hater->target.Get(), c.type == 0 ? hatee : nullptr) << c.type;
	}
}

TEST_F(ThingSpecialTable, HateZeroRetargetsAndEntersTheSeeState)
{
	AActor *hater = Thing(Monster(), 10, 0);
	AActor *old = Thing(Monster(), 30, 1);
	// The dead monster carries the hatee ID and sits earlier than the living one, so the expected
	// target proves that the chain walk skips actors with no health.
	AActor *dead = Thing(Monster(), 20, 1, 1);
	dead->health = 0;
	AActor *hatee = Thing(Monster(), 20, 2);
	hater->target = old;
	ASSERT_TRUE(Run(177, nullptr, 10, 20, 0));
	EXPECT_EQ(hater->target.Get(), hatee) << "the first living shootable one";
	EXPECT_EQ(hater->lastenemy.Get(), old);
	EXPECT_EQ(hater->curstate, hater->SeeState);

	// A dormant hater is retargeted but stays where it is.
	AActor *sleeper = Thing(Monster(), 11, 1);
	sleeper->flags2 |= MF2_DORMANT;
	FState *before = sleeper->curstate;
	ASSERT_TRUE(Run(177, nullptr, 11, 20, 0));
	EXPECT_EQ(sleeper->target.Get(), hatee);
	EXPECT_EQ(sleeper->curstate, before);

	// Without a "See" state nothing changes.
	AActor *blind = Thing(Scenery(), 12, 2, 1);
	ASSERT_TRUE(Run(177, nullptr, 12, 20, 4));
	EXPECT_EQ(blind->target.Get(), nullptr);
	EXPECT_FALSE(blind->flags3 & MF3_NOSIGHTCHECK);
}

TEST_F(ThingSpecialTable, HateActivatorForms)
{
	// The player is the activator in the forms below where a hater or hatee ID of 0 stands for the
	// activator.
	AActor *mo = Player(Grid->CenterX(1), Grid->CenterY(1));
	AActor *hater = Thing(Monster(), 10, 0);
	// A player's attitude cannot be set; no activator hates nothing.
	EXPECT_FALSE(Run(177, mo, 0, 10, 0));
	EXPECT_TRUE(Run(177, nullptr, 0, 10, 0));
	// Hatee 0 is the activator.
	ASSERT_TRUE(Run(177, mo, 10, 0, 0));
	EXPECT_EQ(hater->target.Get(), mo);
	// The activator as hater, hating itself: skipped.
	hater->target = nullptr;
	ASSERT_TRUE(Run(177, hater, 0, 0, 0));
	EXPECT_EQ(hater->target.Get(), nullptr);
	// Nothing with the hatee ID: flags change, the target does not.
	ASSERT_TRUE(Run(177, nullptr, 10, 99, 2));
	EXPECT_TRUE(hater->flags3 & MF3_NOSIGHTCHECK);
	EXPECT_EQ(hater->target.Get(), nullptr);
	EXPECT_TRUE(Run(177, nullptr, 98, 10, 0)) << "no hater is still true";
}

TEST_F(ThingSpecialTable, HateChainsHandOutTheNextHateeInTurn)
{
	for (int count : {1, 2, 3})
	{
		std::vector<AActor *> hatees;
		for (int i = 0; i < count; i++)
			hatees.push_back(Thing(Monster(), 40 + count, i, 1));
		std::vector<AActor *> haters;
		for (int i = 0; i < 3; i++)
		{
			AActor *hater = Thing(Monster(), 50 + count, i, 0);
			// Every hater starts with the first hatee as its goal, which gives type 1 the goal to
			// leave that it needs before it retargets.
			hater->goal = hatees[0];
			haters.push_back(hater);
		}
		ASSERT_TRUE(Run(177, nullptr, 50 + count, 40 + count, 1)) << count;
		// The chain is walked from after the first hatee, wrapping.
		hatees.clear();
		for (AActor *probe = SingleActorFromTID(40 + count, nullptr); probe != nullptr; probe = probe->tidnext)
		{
			if (probe->tid == 40 + count)
				hatees.push_back(probe);
		}
		haters.clear();
		for (AActor *probe = SingleActorFromTID(50 + count, nullptr); probe != nullptr; probe = probe->tidnext)
		{
			if (probe->tid == 50 + count)
				haters.push_back(probe);
		}
		std::vector<AActor *> got;
		for (AActor *hater : haters)
			got.push_back(hater->target);
		for (size_t i = 0; i < haters.size(); i++)
			EXPECT_EQ(got[i], hatees[(i + 1) % count]) << count << " hater " << i;
	}
}

// A hater that is the only worthy member of the hatee chain finds nobody
// after one turn of the chain, instead of searching for ever.
TEST_F(ThingSpecialTable, HateOfTheOwnChainEnds)
{
	AActor *alone = Thing(Monster(), 5, 0);
	AActor *other = Thing(Monster(), 6, 1);
	alone->goal = other;
	// The corpse is the only other actor with ID 5 and its health is -5, so the walk of the hatee
	// chain meets nobody worth targeting besides the hater itself.
	AActor *corpse = Thing(Monster(), 5, 2);
	corpse->health = -5;
	EXPECT_TRUE(Run(177, nullptr, 5, 5, 1));
	EXPECT_EQ(alone->target.Get(), nullptr);
	EXPECT_EQ(alone->TIDtoHate, 5);
	EXPECT_TRUE(Run(177, nullptr, 5, 5, 0)) << "type 0 takes the first, which is the hater: skipped";
	EXPECT_EQ(alone->target.Get(), nullptr);
}

TEST_F(ThingSpecialTable, ThrustRowsMoveTheActors)
{
	AActor *a = Thing(Monster(), 7, 0);
	AActor *b = Thing(Monster(), 7, 1);
	struct Case
	{
		int angle, force, nolimit;
		double x, y;
	};
	// Angles are in 256ths of a turn, so 64 is +Y, 256 + 64 wraps to the same direction, and -64
	// is -Y; without nolimit each axis is held to 30 separately, which is why angle 32 at INT_MAX
	// expects 30 on both X and Y.
	const Case cases[] = {
	    {0, 100, 0, 30, 0},     {64, 100, 0, 0, 30},    {128, 10, 0, -10, 0},    {0, 100, 1, 100, 0},
	    {256 + 64, 5, 0, 0, 5}, {-64, 100, 1, 0, -100}, {0, -100, 0, -30, 0},    {32, INT_MAX, 0, 30, 30},
	    {0, INT_MIN, 0, -30, 0},
	};
	for (const Case &c : cases)
	{
		a->Vel = b->Vel = DVector3(0, 0, 0);
		EXPECT_TRUE(Run(72, nullptr, c.angle, c.force, c.nolimit, 7)) << c.angle << " " << c.force;
		for (AActor *actor : {a, b})
		{
			EXPECT_NEAR(actor->Vel.X, c.x, 1e-3) << c.angle << " " << c.force;
			EXPECT_NEAR(actor->Vel.Y, c.y, 1e-3) << c.angle << " " << c.force;
		}
	}
	// The activator form.
	a->Vel = DVector3(0, 0, 0);
	EXPECT_FALSE(Run(72, nullptr, 0, 10, 0, 0));
	// The trailing true runs the special from the back side, which is accepted until
	// LEVEL2_OLDMAPDEFINITION is set below.
	EXPECT_TRUE(Run(72, a, 0, 10, 0, 0, 0, nullptr, true));
	EXPECT_DOUBLE_EQ(a->Vel.X, 10);
	level.flags2 |= LEVEL2_OLDMAPDEFINITION;
	EXPECT_FALSE(Run(72, a, 0, 10, 0, 0, 0, nullptr, true)) << "the back side in an old-style map";
	// The front side still works in the old-style map, and X reaches 20 from 10, so the thrust
	// adds to the velocity already there.
	EXPECT_TRUE(Run(72, a, 0, 10, 0, 0));
	EXPECT_DOUBLE_EQ(a->Vel.X, 20);
	EXPECT_TRUE(Run(72, nullptr, 0, 10, 0, 99)) << "an unmatched tid is still true";

	struct ZCase
	{
		int speed, negate, add;
		double before, after;
	};
	// The speed is divided by 4, so 8 gives 2; negate flips its sign, and add keeps the old 5,
	// giving 7 or 3 instead of replacing it with 2 or -2.
	const ZCase zcases[] = {{8, 0, 0, 5, 2}, {8, 1, 0, 5, -2}, {8, 0, 1, 5, 7}, {8, 1, 1, 5, 3},
	    {INT_MIN, 0, 0, 0, INT_MIN * 0.25}, {INT_MIN, 1, 0, 0, -(INT_MIN * 0.25)}};
	for (const ZCase &c : zcases)
	{
		b->Vel.Z = c.before;
		EXPECT_TRUE(Run(128, nullptr, 7, c.speed, c.negate, c.add)) << c.speed;
		EXPECT_DOUBLE_EQ(b->Vel.Z, c.after) << c.speed << " " << c.negate << " " << c.add;
	}
	EXPECT_FALSE(Run(128, nullptr, 0, 8));
	EXPECT_TRUE(Run(128, a, 0, 8));
	EXPECT_DOUBLE_EQ(a->Vel.Z, 2);

	a->Vel = DVector3(1, 2, 3);
	b->Vel = DVector3(1, 2, 3);
	// Special 19 zeroes all three velocity components of every actor with the ID, but it reports
	// false when the ID finds nobody.
	EXPECT_TRUE(Run(19, nullptr, 7));
	EXPECT_EQ(a->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(b->Vel, DVector3(0, 0, 0));
	EXPECT_FALSE(Run(19, nullptr, 99));
	EXPECT_FALSE(Run(19, nullptr, 0));
	AActor *mo = Player(Grid->CenterX(2), Grid->CenterY(1));
	mo->Vel = DVector3(4, 4, 4);
	// A player has its own two-dimensional velocity, and the stop must clear that as well as the
	// body's.
	mo->player->Vel = DVector2(3, 3);
	EXPECT_TRUE(Run(19, mo, 0));
	EXPECT_EQ(mo->player->Vel, DVector2(0, 0));
}

TEST_F(ThingSpecialTable, DamageAndHealRows)
{
	struct Case
	{
		int before, amount;
		int after;
	};
	// DamageThing on a monster: 0 kills, a negative amount heals up to its
	// spawn health.
	const Case cases[] = {
	    {100, -10, 100}, {50, -10, 60}, {95, -10, 100}, {50, INT_MIN, 100}, {150, -1, 100},
	    {100, 30, 70},   {100, 0, -999900},
	};
	// 50 healed by 10 gives 60, while 95 and INT_MIN are capped at the spawn health of 100, and
	// 150 healed by 1 also ends at 100.
	for (const Case &c : cases)
	{
		AActor *m = Thing(Monster(), 0);
		m->health = c.before;
		EXPECT_TRUE(Run(73, m, c.amount)) << c.amount;
		// A zero amount kills, but only the sign of the resulting health is checked, not its exact
		// value.
		if (c.amount == 0)
			EXPECT_LE(m->health, 0);
		else
			EXPECT_EQ(m->health, c.after) << c.before << " " << c.amount;
	}
	EXPECT_FALSE(Run(73, nullptr, 10));

	// The damage type of the means of death.
	AActor *m = Thing(Monster(), 0);
	// The log is cleared so the single P_DamageMobj call counted below is the one made with damage
	// type 14, whose text must mention Fire.
	HeardLog().Clear();
	ASSERT_TRUE(Run(73, m, 5, 14));
	ASSERT_EQ(CallsOf("P_DamageMobj").size(), 1u);
	EXPECT_NE(CallsOf("P_DamageMobj")[0].find("Fire"), std::string::npos) << CallsOf("P_DamageMobj")[0];

	// Thing_Damage forwards to the thing operation: the monsters with the tid.
	AActor *t1 = Thing(Monster(), 9, 1);
	AActor *t2 = Thing(Monster(), 9, 2);
	// Both monsters with ID 9 start at 100 and lose 25, ending at 75; an unmatched ID still
	// returns true.
	EXPECT_TRUE(Run(119, nullptr, 9, 25, 0));
	EXPECT_EQ(t1->health, 75);
	EXPECT_EQ(t2->health, 75);
	EXPECT_TRUE(Run(119, nullptr, 99, 25, 0));

	// HealThing on a player: limit 1 is the game's soulsphere maximum.
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(1));
	// deh is shared by every test, so its soulsphere maximum is saved here and restored after the
	// rows.
	const int savedMax = deh.MaxSoulsphere;
	deh.MaxSoulsphere = 200;
	struct HealCase
	{
		int before, amount, limit, after;
	};
	// With limit 1 the cap is 200, so 100 + 150 and 100 + INT_MAX both end at 200; health already
	// at 250 is not lowered, limit 120 caps at 120, limit -5 leaves 100 unchanged, and a negative
	// amount takes 10 down to -10.
	const HealCase heals[] = {
	    {100, 150, 1, 200}, {100, 50, 1, 150}, {250, 10, 1, 250}, {100, 50, 120, 120},
	    {100, INT_MAX, 1, 200}, {100, 10, -5, 100}, {10, -20, 50, -10},
	};
	for (const HealCase &c : heals)
	{
		mo->health = mo->player->health = c.before;
		EXPECT_TRUE(Run(248, mo, c.amount, c.limit)) << c.amount << " " << c.limit;
		EXPECT_EQ(mo->health, c.after) << c.before << " " << c.amount << " " << c.limit;
		EXPECT_EQ(mo->player->health, c.after);
	}
	deh.MaxSoulsphere = savedMax;
	EXPECT_FALSE(Run(248, nullptr, 10));
	// Without a limit (or without a player) the body's own rule: up to the
	// spawn health.
	AActor *hurt = Thing(Monster(), 0);
	hurt->health = 40;
	// The monster at 40 gains 30, and limit 200 plays no part; adding 300 with limit 0 then stops
	// at the spawn health of 100.
	EXPECT_TRUE(Run(248, hurt, 30, 200));
	EXPECT_EQ(hurt->health, 70);
	EXPECT_TRUE(Run(248, hurt, 300, 0));
	EXPECT_EQ(hurt->health, 100);
}

TEST_F(ThingSpecialTable, ForceFieldHurtsAndPushesBack)
{
	AActor *m = Thing(Monster(), 0);
	// Facing 90 degrees, the monster loses 16 health and is pushed along -Y, against its facing,
	// with nothing on X.
	m->angle = DAngle(90.);
	ASSERT_TRUE(Run(33, m));
	EXPECT_EQ(m->health, 84);
	EXPECT_NEAR(m->Vel.X, 0, 1e-3);
	EXPECT_NEAR(m->Vel.Y, -7.8125, 1e-3);
	EXPECT_TRUE(Run(33, nullptr));
}

TEST_F(ThingSpecialTable, DestroyKillsByTidTagOrEveryMonster)
{
	// Tags only take effect once HashTags rebuilds the tag hash after the sector tag is added.
	tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 12);
	tagManager.HashTags();
	AActor *inTag = Thing(Monster(), 3, 1, 0);
	AActor *outTag = Thing(Monster(), 3, 2, 0);
	AActor *untagged = Thing(Monster(), 0, 0, 1);
	AActor *killer = Thing(Monster(), 0, 2, 1);
	HeardLog().Clear();
	// The killer is the activator and must appear in the logged P_DamageMobj call, which shows it
	// is passed on as the damage source.
	ASSERT_TRUE(Run(133, killer, 3, 0, 12));
	EXPECT_LE(inTag->health, 0);
	EXPECT_EQ(outTag->health, 100);
	ASSERT_FALSE(CallsOf("P_DamageMobj").empty());
	EXPECT_NE(CallsOf("P_DamageMobj")[0].find(StandInText(killer).GetChars()), std::string::npos);

	// Every actor of the level in a tagged sector: ID 0 with a tag.
	AActor *inTag2 = Thing(Monster(), 0, 1, 0);
	ASSERT_TRUE(Run(133, nullptr, 0, 1, 12));
	EXPECT_LE(inTag2->health, 0);
	EXPECT_EQ(untagged->health, 100);

	// ID 0 and tag 0: the massacre of every monster.
	ASSERT_TRUE(Run(133, nullptr, 0, 0, 0));
	// ID 0 with tag 0 kills every monster regardless of sector, the activator-less killer
	// included.
	EXPECT_LE(untagged->health, 0);
	EXPECT_LE(outTag->health, 0);
	EXPECT_LE(killer->health, 0);
	EXPECT_TRUE(Run(133, nullptr, INT_MIN, 1, INT_MAX));
}

TEST_F(ThingSpecialTable, SpecialsTidsAndRemoval)
{
	AActor *a = Thing(Monster(), 14, 0);
	AActor *b = Thing(Monster(), 14, 1);
	// Special 127 sets the special and its first three arguments on each actor with ID 14.
	ASSERT_TRUE(Run(127, nullptr, 14, 80, 1, 2, 3));
	for (AActor *actor : {a, b})
	{
		EXPECT_EQ(actor->special, 80);
		EXPECT_EQ(actor->args[0], 1);
		EXPECT_EQ(actor->args[1], 2);
		EXPECT_EQ(actor->args[2], 3);
	}
	ASSERT_TRUE(Run(176, nullptr, 14, 15));
	EXPECT_EQ(a->tid, 15);
	EXPECT_EQ(b->tid, 15);
	EXPECT_EQ(SingleActorFromTID(14, nullptr), nullptr);
	EXPECT_NE(SingleActorFromTID(15, nullptr), nullptr);
	// With ID 0, the activator alone gets the new ID 16.
	ASSERT_TRUE(Run(176, a, 0, 16));
	EXPECT_EQ(SingleActorFromTID(16, nullptr), a);
	EXPECT_TRUE(Run(176, nullptr, 0, 16)) << "no activator";
	// INT_MIN is accepted as a new ID, and the actor can be found under it afterwards.
	ASSERT_TRUE(Run(176, nullptr, 16, INT_MIN));
	EXPECT_EQ(SingleActorFromTID(INT_MIN, nullptr), a);

	// At this point a carries INT_MIN and b still carries 15, so only b is removed.
	ASSERT_TRUE(Run(132, nullptr, 15));
	EXPECT_TRUE(b->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(a->ObjFlags & ObjDestroyed);
	ASSERT_TRUE(Run(132, a, 0));
	EXPECT_TRUE(a->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(Run(132, nullptr, 0));
}

TEST_F(ThingSpecialTable, TranslationsByArgument)
{
	AActor *source = Thing(Monster(), 0, 2);
	source->Translation = 0x10005;
	GetDefaultByType(Monster())->Translation = 0x20003;
	struct Case
	{
		int arg;
		uint32_t want;
	};
	// Arguments 1 to 65534 become 0x40000 plus the argument minus 1; -1 copies the activator's
	// translation, and 0, 65535, -2 and INT_MIN fall back to the class default.
	const Case cases[] = {
	    {-1, 0x10005}, {1, 0x40000}, {65534, 0x40000 + 65533}, {0x100007, 0x30007},
	    {0, 0x20003},  {65535, 0x20003}, {-2, 0x20003}, {INT_MIN, 0x20003},
	};
	AActor *t = Thing(Monster(), 21, 0);
	for (const Case &c : cases)
	{
		// Each row starts from 0, so a row whose handler leaves the translation untouched cannot
		// pass on the previous row's value.
		t->Translation = 0;
		EXPECT_TRUE(Run(180, source, 21, c.arg)) << c.arg;
		EXPECT_EQ(t->Translation, c.want) << c.arg;
	}
	// -1 without an activator is the class default.
	EXPECT_TRUE(Run(180, nullptr, 21, -1));
	EXPECT_EQ(t->Translation, 0x20003u);
	EXPECT_FALSE(Run(180, nullptr, 0, 5));
	EXPECT_FALSE(Run(180, nullptr, 99, 5));
}

TEST_F(ThingSpecialTable, GoalsArePatrolPointsOnly)
{
	PClassActor *patrol = Named("PatrolPoint", RootActorClass());
	// The plain spot shares ID 31 and is created first, so the goal the monster gets shows that
	// actors other than patrol points are passed over.
	AActor *notPatrol = With(Spot, 31, Grid->CenterX(2), Grid->CenterY(0));
	AActor *point = With(patrol, 31, Grid->CenterX(2), Grid->CenterY(1));
	AActor *m = Thing(Monster(), 30, 0);
	AActor *blind = Thing(Monster(), 30, 1);
	blind->flags &= ~MF_SHOOTABLE;
	// This monster already has a target, so it takes the new goal but keeps its reaction time.
	AActor *busy = Thing(Monster(), 30, 0, 1);
	AActor *enemy = Thing(Monster(), 0, 1, 1);
	busy->target = enemy;
	m->goal = notPatrol;
	m->target = notPatrol;
	// A reaction argument of 3 becomes 105, while INT_MAX below is expected to stay INT_MAX rather
	// than wrap.
	ASSERT_TRUE(Run(229, nullptr, 30, 31, 3, 1));
	EXPECT_EQ(m->goal.Get(), point);
	EXPECT_EQ(m->target.Get(), nullptr) << "the old goal as target is dropped";
	EXPECT_TRUE(m->flags5 & MF5_CHASEGOAL);
	EXPECT_EQ(m->reactiontime, 105);
	EXPECT_EQ(blind->goal.Get(), nullptr) << "only shootable actors";
	EXPECT_EQ(busy->target.Get(), enemy);
	EXPECT_NE(busy->reactiontime, 105) << "a hunting actor keeps its reaction time";
	ASSERT_TRUE(Run(229, nullptr, 30, 99, INT_MAX, 0));
	EXPECT_EQ(m->goal.Get(), nullptr);
	EXPECT_FALSE(m->flags5 & MF5_CHASEGOAL);
	EXPECT_EQ(m->reactiontime, INT_MAX);
	EXPECT_FALSE(Run(229, nullptr, 0, 31)) << "no thing has ID 0";
	EXPECT_FALSE(Run(229, nullptr, 99, 31));
}

TEST_F(ThingSpecialTable, SpawnAndProjectileRowsReachTheSpots)
{
	PClassActor *thing = Class("ThingSpecSpawned");
	// Spawn number 5 now names the test class, and the specials below look classes up by that
	// number.
	SpawnableThings[5] = thing;
	With(Spot, 60, Grid->CenterX(1), Grid->CenterY(0), 0, 45);
	// The angle argument of 64 is in 256ths of a turn, giving 90 degrees, and 61 is the ID given
	// to the spawned actor.
	ASSERT_TRUE(Run(137, nullptr, 60, 5, 64, 61));
	AActor *spawned = SingleActorFromTID(61, nullptr);
	ASSERT_NE(spawned, nullptr);
	EXPECT_EQ(spawned->GetClass(), thing);
	EXPECT_DOUBLE_EQ(spawned->angle.Degrees, 90.);
	ASSERT_TRUE(Run(139, nullptr, 60, 5, 1, 62));
	AActor *facing = SingleActorFromTID(62, nullptr);
	ASSERT_NE(facing, nullptr);
	EXPECT_DOUBLE_EQ(facing->angle.Degrees, 45.) << "the spot's own facing";
	EXPECT_FALSE(Run(135, nullptr, 60, 77, 0, 63)) << "no class for the spawn number";
	EXPECT_FALSE(Run(135, nullptr, 99, 5, 0, 63)) << "no spot";

	PClassActor *missile = Class("ThingSpecMissile");
	// The class default is marked as a missile with no gravity, so the fired copy keeps its launch
	// velocity when it is read back.
	GetDefaultByType(missile)->flags |= MF_MISSILE | MF_NOGRAVITY;
	SpawnableThings[6] = missile;
	With(Spot, 70, Grid->CenterX(0), Grid->CenterY(1), 16);
	// Speed 80 and vertical speed 16 come out as X 10 and Z 2, an eighth of each.
	ASSERT_TRUE(Run(134, nullptr, 70, 6, 0, 80, 16, nullptr));
	std::vector<AActor *> fired = All(missile);
	ASSERT_EQ(fired.size(), 1u);
	EXPECT_NEAR(fired[0]->Vel.X, 10, 1e-6);
	EXPECT_NEAR(fired[0]->Vel.Z, 2, 1e-6);
	EXPECT_FALSE(Run(134, nullptr, 99, 6, 0, 80));

	// Thing_Move: onto the spot, and false without one.
	AActor *m = Thing(Monster(), 0, 2, 1);
	With(Spot, 71, Grid->CenterX(2), Grid->CenterY(0));
	// With ID 0 it is the activator that moves onto the spot with ID 71.
	ASSERT_TRUE(Run(125, m, 0, 71, 1));
	EXPECT_DOUBLE_EQ(m->pos.X, Grid->CenterX(2));
	EXPECT_FALSE(Run(125, m, 0, 99));
	EXPECT_FALSE(Run(125, nullptr, 0, 71));
}

TEST_F(ThingSpecialTable, PuzzleItemsThatFailToUsePlayTheFailSound)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_FALSE(Run(129, nullptr, 1));
	HeardLog().Clear();
	EXPECT_FALSE(Run(129, mo, 1)) << "no puzzle class at all";
	// The expected fail sound is built once, so the later checks can compare it against the logged
	// sound calls.
	const std::string fail = ExpectCall("S_Sound", mo, 2, FSoundID("*puzzfail"), 1.0, double(1.001f));
	ASSERT_EQ(CallsOf("S_Sound").size(), 1u);
	EXPECT_EQ(CallsOf("S_Sound")[0], fail);

	// A puzzle base class with a PuzzleItemNumber field is built at run time, and the piece
	// derives from it so it is found as a puzzle item.
	PClassActor *puzzle = FixedClass("PuzzleItem", RUNTIME_CLASS(AInventory), {{"PuzzleItemNumber", TypeSInt32}});
	PClassActor *piece = FixedClass("ThingSpecPuzzlePiece", puzzle);
	auto *item = static_cast<AInventory *>(piece->CreateNew());
	*static_cast<int *>(item->ScriptVar(FName("PuzzleItemNumber"), TypeSInt32)) = 4;
	// The piece carries number 4 but an amount of 0, so it is found yet has nothing to use.
	item->Amount = 0;
	mo->AddInventory(item);
	HeardLog().Clear();
	EXPECT_FALSE(Run(129, mo, 3)) << "another number";
	EXPECT_EQ(CallsOf("S_Sound").size(), 1u);
	HeardLog().Clear();
	EXPECT_FALSE(Run(129, mo, 4)) << "found, but none left to use";
	EXPECT_EQ(CallsOf("S_Sound").size(), 1u);

	// The item's own use decides.
	InstallItemScripts();
	item->Amount = 2;
	HeardLog().Clear();
	EXPECT_TRUE(Run(129, mo, 4));
	const std::vector<std::string> sounds = CallsOf("S_Sound");
	EXPECT_EQ(std::count(sounds.begin(), sounds.end(), fail), 0) << "only the item's own use sound";
	EXPECT_EQ(CallsOf("AInventory::CallUse"), std::vector<std::string>{ExpectCall("AInventory::CallUse", item, false)});
	EXPECT_EQ(item->Amount, 1);
	// A failed use plays the fail sound and leaves the amount at 1, where the successful use above
	// took it down from 2.
	ItemScripts.Used = false;
	HeardLog().Clear();
	EXPECT_FALSE(Run(129, mo, 4));
	EXPECT_EQ(CallsOf("S_Sound"), std::vector<std::string>{fail});
	EXPECT_EQ(item->Amount, 1);
}

TEST_F(ThingSpecialTable, ConversationRowsRefuseWithoutATalker)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *talker = Thing(Monster(), 40, 1);
	// No dialogue on the talker, no tid, no player.
	EXPECT_FALSE(Run(18, mo, 40));
	EXPECT_FALSE(Run(18, mo, 0));
	EXPECT_FALSE(Run(18, nullptr, 40));
	EXPECT_FALSE(Run(18, talker, 40));

	// The talker is given a dialogue root of 3, so the refusal below can be seen leaving that
	// value untouched.
	talker->ConversationRoot = 3;
	EXPECT_FALSE(Run(79, nullptr, 40, 12345)) << "no dialogue with that ID";
	EXPECT_EQ(talker->ConversationRoot, 3);
	ASSERT_TRUE(Run(79, nullptr, 40, 0));
	EXPECT_EQ(talker->ConversationRoot, -1);
	EXPECT_EQ(talker->Conversation, nullptr);
	EXPECT_TRUE(Run(79, nullptr, 0, 0)) << "no activator";
}

} // namespace
