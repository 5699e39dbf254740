// Spawning from state code and the set-up that gives a spawn its spawner's
// side, pointers and looks.

#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "playsim/p_map.h"
#include "playsim/p_tidhash.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"

namespace
{

using ASpawnitemLog = std::vector<std::string>;

// Fixture for A_SpawnItemEx and A_SpawnItem: three fresh classes under the root actor, told apart
// only by their default flags, and helpers that collect the action's two results.
class SpawnItemTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		LoadLevel();
		Item = NewActorClass(RootActorClass(), "Item");
		Monster = NewActorClass(RootActorClass(), "Monster");
		// These default flags alone make Monster count as a monster and Missile as a missile in
		// the tests below; Item has neither.
		Defaults(Monster)->flags3 |= MF3_ISMONSTER;
		Missile = NewActorClass(RootActorClass(), "Missile");
		Defaults(Missile)->flags |= MF_MISSILE;
	}
	// Writing through this changes what later spawns of the class start with, as the tests do for
	// flags, size, speed and DONTTRANSLATE.
	static AActor *Defaults(PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance); }
	static bool Gone(AActor *mo) { return (mo->ObjFlags & ObjDestroyed) != 0; }

	struct Result
	{
		// -1 means the action wrote no answer; Spawn stays null when the second slot is not filled
		// or nothing spawned.
		int Ok = -1;
		AActor *Spawn = nullptr;
	};
	// A_SpawnItemEx with the class and the arguments after it.
	Result SpawnEx(AActor *self, PClassActor *cls, std::vector<VMValue> rest = {})
	{
		// The class comes first and the rest follow in the action's order, with ZeroCells(11)
		// passed for its declared parameters.
		std::vector<VMValue> args = {ClassCell(cls)};
		args.insert(args.end(), rest.begin(), rest.end());
		return Call(2, [&](VMReturn *rets, int n) {
			Caller.CallMethod("AActor", "A_SpawnItemEx", self, args, ZeroCells(11), rets, n);
		});
	}
	// A_SpawnItemEx with only the flags after the class.
	Result SpawnWithFlags(AActor *self, PClassActor *cls, int flags)
	{
		// Seven zeros for the offsets, velocity and angle put the flags in the eighth slot after
		// the class.
		return SpawnEx(self, cls, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.),
		                              VMValue(0.), VMValue(flags)});
	}
	Result SpawnItem(AActor *self, FStateParamInfo *info, std::vector<VMValue> args)
	{
		return Call(2, [&](VMReturn *rets, int n) {
			Caller.CallAction("AActor", "A_SpawnItem", self, self, info, args, ZeroCells(5), rets, n);
		});
	}
	template<class F>
	static Result Call(int n, F call)
	{
		// Slot 0 takes the int answer, slot 1 the spawned actor; n tells the call how many of them
		// to fill, so with n at 1 Spawn stays null.
		Result result;
		void *spawn = nullptr;
		VMReturn rets[2];
		rets[0].IntAt(&result.Ok);
		rets[1].PointerAt(&spawn);
		call(rets, n);
		result.Spawn = static_cast<AActor *>(spawn);
		return result;
	}

	PClassActor *Item = nullptr;
	PClassActor *Monster = nullptr;
	PClassActor *Missile = nullptr;
};

TEST_F(SpawnItemTest, WithoutAClassNothingSpawnsAndTheAnswerIsFalse)
{
	Result r = SpawnEx(Self, nullptr);
	EXPECT_EQ(r.Ok, 0);
	EXPECT_EQ(r.Spawn, nullptr);
	r = SpawnItem(Self, &OnActor, {ClassCell(nullptr)});
	EXPECT_EQ(r.Ok, 0);
	EXPECT_EQ(r.Spawn, nullptr);
}

TEST_F(SpawnItemTest, TheChanceAndTheMassacreRuleSkipTheSpawnButAnswerTrue)
{
	pr_spawnitemex.Init(5);
	int draws[4];
	for (int &draw : draws)
		draw = pr_spawnitemex();
	struct Case
	{
		int Chance;
		bool Spawns;
	};
	// Each case but the last takes one draw; below the chance skips, so
	// 256 always skips and 0 never draws.
	const Case cases[] = {{256, false}, {draws[1] + 1, false}, {draws[2], true}, {0, true}};
	// Reseeding with the same value replays the recorded draws for the action.
	pr_spawnitemex.Init(5);
	for (const Case &c : cases)
	{
		Result r = SpawnEx(Self, Item, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.),
		                                   VMValue(0.), VMValue(0), VMValue(c.Chance)});
		EXPECT_EQ(r.Ok, 1) << c.Chance;
		EXPECT_EQ(r.Spawn != nullptr, c.Spawns) << c.Chance;
	}
	// The next draw being the fourth shows the four cases took exactly three draws.
	EXPECT_EQ(pr_spawnitemex(), draws[3]);

	// With the Massacre damage type a monster is not spawned, yet the answer is true; an item
	// still spawns, and A_SpawnItem keeps the same rule.
	Self->DamageType = NAME_Massacre;
	Result r = SpawnEx(Self, Monster);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn, nullptr);
	EXPECT_NE(SpawnEx(Self, Item).Spawn, nullptr);
	r = SpawnItem(Self, &OnActor, {ClassCell(Monster)});
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn, nullptr);
}

TEST_F(SpawnItemTest, OffsetsAndVelocityTurnWithTheAngle)
{
	// Worked first case: facing 90 points forward along +Y and right along +X, so 3 forward and 10
	// right take (-100,-50) to (-90,-47), and velocity 1 forward, 2 right becomes (2,1). Height is
	// 20 + 8 - Floorclip 4 = 24.
	Self->pos = DVector3(-100., -50., 20.);
	Self->Floorclip = 4;
	Self->angle = DAngle(90.);
	struct Case
	{
		double Angle;
		int Flags;
		DVector2 Pos;
		double Facing;
		DVector2 Vel;
	};
	// x offset 3 forward, y offset 10 to the right; velocity 1 forward, 2
	// to the right.
	const Case cases[] = {
	    {0., 0, {-90., -47.}, 90., {2., 1.}},
	    {90., 0x4, {-90., -47.}, 90., {2., 1.}},
	    {90., 0, {-103., -40.}, 180., {-1., 2.}},
	    {0., 0x2, {-97., -40.}, 90., {2., 1.}},
	    {0., 0x8, {-90., -47.}, 90., {1., 2.}},
	};
	// The angle argument adds to the facing: 90 makes 180, where forward is -X and right +Y,
	// giving (-103,-40) and velocity (-1,2). With 0x4 the result equals the first case; 0x2 leaves
	// the offsets unturned, (-100+3,-50+10), and 0x8 leaves the velocity unturned, (1,2).
	for (const Case &c : cases)
	{
		Result r = SpawnEx(Self, Item, {VMValue(3.), VMValue(10.), VMValue(8.), VMValue(1.), VMValue(2.), VMValue(5.),
		                                   VMValue(c.Angle), VMValue(c.Flags)});
		ASSERT_NE(r.Spawn, nullptr);
		EXPECT_NEAR(r.Spawn->pos.X, c.Pos.X, 1e-9) << c.Flags << " " << c.Angle;
		EXPECT_NEAR(r.Spawn->pos.Y, c.Pos.Y, 1e-9) << c.Flags << " " << c.Angle;
		EXPECT_EQ(r.Spawn->pos.Z, 24.);
		EXPECT_EQ(r.Spawn->angle, DAngle(c.Facing));
		EXPECT_NEAR(r.Spawn->Vel.X, c.Vel.X, 1e-9) << c.Flags << " " << c.Angle;
		EXPECT_NEAR(r.Spawn->Vel.Y, c.Vel.Y, 1e-9) << c.Flags << " " << c.Angle;
		EXPECT_EQ(r.Spawn->Vel.Z, 5.);
	}
}

TEST_F(SpawnItemTest, ThingIdSpeedAndReplacement)
{
	PClassActor *better = NewActorClass(RootActorClass(), "BetterItem");
	Defaults(better)->Speed = 3;
	Item->Replacement = better;
	// The replacement class spawns instead; under 0x2000 the velocity (1,0,2) ends as (3,0,6),
	// three times over with the replacement's Speed 3, and 77 becomes its thing ID.
	Result r = SpawnEx(Self, Item, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(1.), VMValue(0.), VMValue(2.),
	                                   VMValue(0.), VMValue(0x2000), VMValue(0), VMValue(77)});
	// Cleared right after the call, before the ASSERT that could end the test early.
	Item->Replacement = nullptr;
	ASSERT_NE(r.Spawn, nullptr);
	EXPECT_EQ(r.Spawn->GetClass(), better);
	EXPECT_EQ(SingleActorFromTID(77, nullptr), r.Spawn);
	EXPECT_EQ(r.Spawn->Vel, DVector3(3., 0., 6.));
}

TEST_F(SpawnItemTest, AMissileCreditsItsShooterUnlessItIsTheOriginator)
{
	AActor *shooter = MakeActor(Thing, "shooter");
	AActor *rocket = MakeActor(Missile, "rocket");
	AActor *split = MakeActor(Thing, "split");
	split->flags |= MF_MISSILE;
	split->target = rocket;
	rocket->target = shooter;
	// A missile by class default counts although its own flag is off.
	rocket->flags &= ~MF_MISSILE;

	// The walk goes from split to its target rocket, a missile by class, then to shooter, the
	// first non-missile: that originator becomes the target. 0x800000 makes the spawner itself the
	// target, and 0x10 gives the originator as master.
	EXPECT_EQ(SpawnWithFlags(split, Item, 0).Spawn->target, shooter);
	EXPECT_EQ(SpawnWithFlags(split, Item, 0x800000).Spawn->target, split);
	EXPECT_EQ(SpawnWithFlags(split, Item, 0x10).Spawn->master, shooter);
	// A chain that ends at a missile has no originator: the spawner is the
	// target, and the originator's pointers are null.
	rocket->target = nullptr;
	Result r = SpawnWithFlags(split, Item, 0x10 | 0x100000 | 0x200000);
	EXPECT_EQ(r.Spawn->target, nullptr);
	EXPECT_EQ(r.Spawn->master, nullptr);
	EXPECT_EQ(SpawnWithFlags(split, Item, 0).Spawn->target, split);
}

TEST_F(SpawnItemTest, AMissileLoopEndsTheWalkWithoutAnOriginator)
{
	AActor *one = MakeActor(Missile, "one");
	AActor *two = MakeActor(Missile, "two");
	AActor *three = MakeActor(Missile, "three");
	one->target = two;
	two->target = three;
	three->target = two;
	// one to two to three and back to two forms a loop; the action still answers 1, with the
	// spawner one as target and no master.
	Result r = SpawnWithFlags(one, Item, 0x10);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn->target, one);
	EXPECT_EQ(r.Spawn->master, nullptr);
	// A missile that is its own target.
	one->target = one;
	EXPECT_EQ(SpawnWithFlags(one, Item, 0x100000).Spawn->target, nullptr);
}

TEST_F(SpawnItemTest, AMonsterThatDoesNotFitIsRemoved)
{
	// A solid, shootable occupant fills the spot the spawns come to.
	AActor *occupant = AActor::StaticSpawn(Thing, Self->pos, NO_REPLACE);
	ASSERT_NE(occupant, nullptr);
	FLinkContext ctx;
	// Flags, radius and height change between unlink and relink, so the occupant is linked with
	// its new values.
	occupant->UnlinkFromWorld(&ctx);
	occupant->flags &= ~(MF_NOBLOCKMAP | MF_NOSECTOR);
	occupant->flags |= MF_SOLID | MF_SHOOTABLE;
	occupant->radius = 20;
	occupant->Height = 56;
	occupant->LinkToWorld(&ctx);
	occupant->health = 100;
	// Solid monsters of a size are stopped by it.
	Defaults(Monster)->flags |= MF_SOLID;
	Defaults(Monster)->radius = 20;
	Defaults(Monster)->Height = 56;
	HeardLog().Clear();

	// The monster is created and returned, but destroyed for not fitting, and the answer is 0.
	Result r = SpawnWithFlags(Self, Monster, 0);
	EXPECT_EQ(r.Ok, 0);
	ASSERT_NE(r.Spawn, nullptr);
	EXPECT_TRUE(Gone(r.Spawn));
	// The placement test found the occupant in its way and hurt nobody.
	EXPECT_EQ(r.Spawn->BlockingMobj, occupant);
	EXPECT_EQ(StandInCalls(), ASpawnitemLog{});

	// Without the placement test, or when telefragging, it stays.
	r = SpawnWithFlags(Self, Monster, 0x20);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_FALSE(Gone(r.Spawn));
	HeardLog().Clear();
	r = SpawnWithFlags(Self, Monster, 0x40);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_FALSE(Gone(r.Spawn));
	// The teleport move to its own spot telefrags the occupant.
	EXPECT_EQ(StandInCalls(), ASpawnitemLog{ExpectCall("P_DamageMobj", occupant, r.Spawn, r.Spawn, 1000000, FName("Telefrag"), 4,
	                              DAngle(0.))});
	EXPECT_EQ(r.Spawn->pos, Self->pos);
	// Things that are no monsters are never tested.
	HeardLog().Clear();
	r = SpawnWithFlags(Self, Item, 0);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_FALSE(Gone(r.Spawn));
	EXPECT_EQ(StandInCalls(), ASpawnitemLog{});
}

TEST_F(SpawnItemTest, AMonsterTakesItsOriginatorsSide)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	AActor *attacker = MakeActor(Thing, "attacker");
	players[0].attacker = attacker;
	// The pawn of players[0] spawns a friendly monster with FriendPlayer 1, and the player's
	// attacker becomes both its target and LastHeard.
	Result r = SpawnWithFlags(pawn, Monster, 0);
	EXPECT_TRUE(r.Spawn->flags & MF_FRIENDLY);
	EXPECT_EQ(r.Spawn->FriendPlayer, 1);
	EXPECT_EQ(r.Spawn->target, attacker);
	EXPECT_EQ(r.Spawn->LastHeard, attacker);
	// A friendly attacker is no target.
	attacker->flags |= MF_FRIENDLY;
	r = SpawnWithFlags(pawn, Monster, 0);
	EXPECT_EQ(r.Spawn->target, nullptr);
	// No pointers: no side either.
	r = SpawnWithFlags(pawn, Monster, 0x400000);
	EXPECT_FALSE(r.Spawn->flags & MF_FRIENDLY);
	EXPECT_EQ(r.Spawn->FriendPlayer, 0);

	// A monster originator passes on its own side.
	AActor *ally = MakeActor(Monster, "ally");
	ally->flags |= MF_FRIENDLY;
	ally->FriendPlayer = 3;
	// The ally's friendly flag and FriendPlayer 3 are copied to the spawn.
	r = SpawnWithFlags(ally, Monster, 0);
	EXPECT_TRUE(r.Spawn->flags & MF_FRIENDLY);
	EXPECT_EQ(r.Spawn->FriendPlayer, 3);
	EXPECT_EQ(r.Spawn->target, nullptr);
}

TEST_F(SpawnItemTest, PointerFlagsInTheirOrder)
{
	AActor *master = MakeActor(Thing, "master");
	AActor *tracer = MakeActor(Thing, "tracer");
	Self->master = master;
	Self->tracer = tracer;
	struct Case
	{
		int Flags;
		AActor *Target, *Master, *Tracer;
	};
	const Case cases[] = {
	    {0, Self, nullptr, nullptr},
	    {0x400, Victim, master, tracer},
	    {0x400 | 0x400000, nullptr, nullptr, nullptr},
	    {0x400000 | 0x10 | 0x200000, nullptr, Self, Self},
	    {0x100000, Self, nullptr, nullptr},
	};
	// 0 makes the spawner the target; 0x400 copies its three links; 0x400000 clears all three and
	// wins over 0x400; after that clearing, 0x10 and 0x200000 point master and tracer at the
	// originator, Self; 0x100000 alone makes that originator the target.
	for (const Case &c : cases)
	{
		Result r = SpawnWithFlags(Self, Item, c.Flags);
		EXPECT_EQ(r.Spawn->target, c.Target) << c.Flags;
		EXPECT_EQ(r.Spawn->master, c.Master) << c.Flags;
		EXPECT_EQ(r.Spawn->tracer, c.Tracer) << c.Flags;
	}
	// The spawner's own pointers become the spawn.
	Result r = SpawnWithFlags(Self, Item, 0x4000000 | 0x10000000);
	EXPECT_EQ(Self->target, r.Spawn);
	EXPECT_EQ(Self->master, master);
	EXPECT_EQ(Self->tracer, r.Spawn);
	r = SpawnWithFlags(Self, Item, 0x8000000);
	EXPECT_EQ(Self->master, r.Spawn);
}

TEST_F(SpawnItemTest, CopiesOfTheSpawnersLooks)
{
	Self->Translation = 11;
	Self->BloodTranslation = 12;
	Self->Scale = DVector2(2., 3.);
	Self->flags |= MF_AMBUSH;
	Self->pitch = DAngle(20.);
	Self->special = 80;
	Self->args[4] = 9;
	Self->fillcolor = 0x123456;
	Self->Alpha = 0.25;
	Self->sprite = 5;
	Self->frame = 6;
	Self->roll = DAngle(7.);
	Self->angle = DAngle(45.);
	Self->tid = 33;
	// Hashed under tid 33 so the lookup below can show the spawner has left the hash.
	Self->AddToHash();

	// Without flags only the facing, 45, is inherited; the flag set on the second spawn copies
	// each look checked below.
	AActor *plain = SpawnWithFlags(Self, Item, 0).Spawn;
	AActor *all = SpawnWithFlags(Self, Item, 0x1 | 0x4000 | 0x100 | 0x200 | 0x8000 | 0x20000 | 0x40000 | 0x1000000 |
	                                             0x2000000 | 0x1000 | 0x10000)
	                  .Spawn;
	EXPECT_EQ(plain->Translation, 0u);
	EXPECT_EQ(plain->pitch, DAngle(0.));
	EXPECT_EQ(plain->angle, DAngle(45.));
	EXPECT_EQ(all->Translation, 11u);
	EXPECT_EQ(all->Scale, DVector2(2., 3.));
	EXPECT_TRUE(all->flags & MF_AMBUSH);
	EXPECT_EQ(all->pitch, DAngle(20.));
	EXPECT_EQ(all->special, 80);
	EXPECT_EQ(all->args[4], 9);
	EXPECT_EQ(all->fillcolor, 0x123456u);
	EXPECT_EQ(all->Alpha, 0.25);
	EXPECT_EQ(all->sprite, 5);
	EXPECT_EQ(all->frame, 6);
	EXPECT_EQ(all->roll, DAngle(7.));
	// The spawner gave its special away and left the hash.
	EXPECT_EQ(Self->special, 0);
	EXPECT_EQ(Self->args[4], 0);
	EXPECT_EQ(Self->tid, 0);
	EXPECT_EQ(SingleActorFromTID(33, nullptr), nullptr);

	// 0x800 gives the blood translation 12, but with 0x1 as well the plain translation 11 wins; a
	// class default of DONTTRANSLATE keeps 0 even with 0x1.
	EXPECT_EQ(SpawnWithFlags(Self, Item, 0x800).Spawn->Translation, 12u);
	EXPECT_EQ(SpawnWithFlags(Self, Item, 0x801).Spawn->Translation, 11u);
	Defaults(Item)->flags2 |= MF2_DONTTRANSLATE;
	EXPECT_EQ(SpawnWithFlags(Self, Item, 0x1).Spawn->Translation, 0u);
}

TEST_F(SpawnItemTest, SpawnItemPlacesAlongTheFacingAndSpendsAmmo)
{
	MakeShooterPlayer();
	Player->pos = DVector3(-100., -50., 10.);
	Player->angle = DAngle(180.);
	Player->Floorclip = 2;
	Player->Translation = 4;
	// Facing 180 is -X, so distance 30 moves X from -100 to -130, and height is 10 + 16 -
	// Floorclip 2 = 24; the last argument 1 carries over Translation 4.
	Result r = SpawnItem(Player, &OnWeapon, {ClassCell(Item), VMValue(30.), VMValue(16.), VMValue(0), VMValue(1)});
	EXPECT_EQ(r.Ok, 1);
	ASSERT_NE(r.Spawn, nullptr);
	EXPECT_NEAR(r.Spawn->pos.X, -130., 1e-9);
	EXPECT_NEAR(r.Spawn->pos.Y, -50., 1e-9);
	EXPECT_EQ(r.Spawn->pos.Z, 24.);
	EXPECT_EQ(r.Spawn->Translation, 4u);
	EXPECT_EQ(r.Spawn->master, nullptr);
	EXPECT_EQ(r.Spawn->target, Player);

	// Spending ammunition (the primary fire's: the last attack was not
	// the alternate one) makes the player the master.
	LoadWeapon(1, 1);
	r = SpawnItem(Player, &OnWeapon, {ClassCell(Item), VMValue(0.), VMValue(0.), VMValue(1)});
	EXPECT_EQ(r.Spawn->master, Player);
	// This call leaves out the argument that copied the translation, so it stays 0.
	EXPECT_EQ(r.Spawn->Translation, 0u);
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	EXPECT_EQ(Weapon->Ammo2->Amount, 1);

	// Without enough ammunition, or without a weapon in hand: true, no spawn.
	r = SpawnItem(Player, &OnWeapon, {ClassCell(Item), VMValue(0.), VMValue(0.), VMValue(1)});
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn, nullptr);
	// An actor state spends nothing.
	EXPECT_NE(SpawnItem(Player, &OnActor, {ClassCell(Item), VMValue(0.), VMValue(0.), VMValue(1)}).Spawn, nullptr);
	EXPECT_EQ(Weapon->Ammo2->Amount, 1);
	players[0].ReadyWeapon = nullptr;
	r = SpawnItem(Player, &OnWeapon, {ClassCell(Item)});
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn, nullptr);
}

TEST_F(SpawnItemTest, OneResultSlotGetsOnlyTheAnswer)
{
	// With one slot the call reports one result, the true answer, and Spawn stays null although
	// NewestOf shows an Item was made.
	Result r = Call(1, [&](VMReturn *rets, int n) {
		EXPECT_EQ(Caller.CallMethod("AActor", "A_SpawnItemEx", Self, {ClassCell(Item)}, ZeroCells(11), rets, n), 1);
	});
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(r.Spawn, nullptr);
	EXPECT_NE(NewestOf(Item), nullptr);
}

} // namespace
