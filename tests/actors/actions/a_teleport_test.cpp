// Warping next to another actor, teleporting to special spots, and
// respawning at the spawn spot.

#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "combat/a_specialspot.h"
#include "playsim/p_map.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"
#include "video/gi.h"

namespace
{

using ATeleportLog = std::vector<std::string>;

class TeleportTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		LoadLevel();
		Label = VMValue(StateLabels.AddPointer(&Landed));
		Self->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
		Self->Height = 56;
		// The spots are real: the spot state hands them out.
		if (RUNTIME_CLASS(ASpecialSpot)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ASpecialSpot)->InitializeDefaults();
		SpotRoot = static_cast<PClassActor *>(RUNTIME_CLASS(ASpecialSpot));
		SpotClass = NamedClass("TeleportSpot", SpotRoot);
		Spot = MakeActor(SpotClass, "spot");
		Spot->SetOrigin(DVector3(Grid->CenterX(2), Grid->CenterY(1), 0.), false);
		Spot->angle = DAngle(45.);
		Spot->Height = 16;
		DSpotState::GetSpotState()->AddSpot(static_cast<ASpecialSpot *>(Spot));
		HeardLog().Clear();
	}
	void TearDown() override
	{
		StateLabels.Clear();
		AttackTest::TearDown();
	}
	struct Result
	{
		FState *Jump = nullptr;
		int Ok = -1;
	};
	Result Call(const char *name, std::vector<VMValue> args, int ndefaults)
	{
		Result result;
		result.Jump = &Unset;
		VMReturn rets[2];
		rets[0].PointerAt(reinterpret_cast<void **>(&result.Jump));
		rets[1].IntAt(&result.Ok);
		Caller.CallAction("AActor", name, Self, Self, &OnActor, args, ZeroCells(ndefaults), rets, 2);
		return result;
	}
	// A_Teleport(label, spot class, fog class, flags, mindist, maxdist, ptr)
	Result Teleport(VMValue label, PClassActor *spotclass, PClassActor *fog, int flags, std::vector<VMValue> more = {})
	{
		std::vector<VMValue> args = {label, ClassCell(spotclass), ClassCell(fog), VMValue(flags)};
		args.insert(args.end(), more.begin(), more.end());
		return Call("A_Teleport", args, 7);
	}

	// The live actors of exactly the class, newest first, destroyed as they
	// are taken so that the next look finds only new ones.
	static std::vector<AActor *> TakeLive(PClass *cls)
	{
		std::vector<AActor *> found;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls && !(obj->ObjFlags & ObjDestroyed))
				found.push_back(static_cast<AActor *>(obj));
		}
		for (AActor *actor : found)
			actor->Destroy();
		return found;
	}

	// The recorded calls that start with the prefix.
	static ATeleportLog Matching(const char *prefix)
	{
		ATeleportLog found;
		for (const std::string &line : StandInCalls())
		{
			if (line.rfind(prefix, 0) == 0)
				found.push_back(line);
		}
		return found;
	}
	// A shootable solid actor standing at the point, in the way of a
	// teleport that does not telefrag.
	AActor *Occupy(const DVector3 &at)
	{
		AActor *occupant = MakeActor(Thing, "occupant");
		occupant->flags |= MF_SOLID | MF_SHOOTABLE;
		occupant->radius = 20;
		occupant->Height = 56;
		occupant->SetOrigin(at, false);
		return occupant;
	}

	FState Landed = {}, Unset = {};
	VMValue Label;
	AActor *Spot = nullptr;
	PClassActor *SpotRoot = nullptr;
	PClassActor *SpotClass = nullptr;
};

TEST_F(TeleportTest, WarpJumpsOrAnswersTrue)
{
	// The target, 8 tall and 10 wide, in the far cell.
	Victim->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP | MF_SOLID);
	Victim->Height = 8;
	Victim->radius = 10;
	Victim->SetOrigin(DVector3(Grid->CenterX(2), Grid->CenterY(1), 0.), false);
	Self->angle = DAngle(0.);
	// Offsets (1, 2) turned by the caller's yaw + 90, one radius further
	// along, 3 + 5 heights up; the pitch grows by 7.
	Result r = Call("A_Warp", {VMValue(2), VMValue(1.), VMValue(2.), VMValue(3.), VMValue(90.), VMValue(4), Label,
	                              VMValue(5.), VMValue(1.), VMValue(7.)},
	    10);
	EXPECT_EQ(r.Jump, &Landed);
	EXPECT_EQ(r.Ok, 0);
	EXPECT_NEAR(Self->pos.X, Victim->pos.X + 2, 1e-9);
	EXPECT_NEAR(Self->pos.Y, Victim->pos.Y + 1 + 10, 1e-9);
	EXPECT_EQ(Self->pos.Z, 3. + 5 * 8);
	EXPECT_EQ(Self->angle, DAngle(90.));
	EXPECT_EQ(Self->pitch, DAngle(7.));
	// No label: the bool, on the target's spot facing its way.
	r = Call("A_Warp", {VMValue(2)}, 10);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(Self->pos, Victim->pos);
	// A failed warp (its top through the ceiling), a missing destination:
	// neither, and the caller stays.
	r = Call("A_Warp", {VMValue(2), VMValue(0.), VMValue(0.), VMValue(500.)}, 10);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(r.Ok, 0);
	EXPECT_EQ(Self->pos, Victim->pos);
	r = Call("A_Warp", {VMValue(4)}, 10);
	EXPECT_EQ(r.Ok, 0);
	// By thing ID with 0x2000.
	Self->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
	Victim->tid = 77;
	Victim->AddToHash();
	r = Call("A_Warp", {VMValue(77), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0x2000)}, 10);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(Self->pos, Victim->pos);
	Victim->RemoveFromHash();
}

TEST_F(TeleportTest, TeleportMovesToTheSpotAndJumps)
{
	PClassActor *spotclass = NamedClass("TeleportSpot");
	Self->Vel = DVector3(1., 2., 3.);
	const DVector3 from = Self->pos;
	Result r = Teleport(Label, spotclass, nullptr, 0, {VMValue(10.), VMValue(500.)});
	EXPECT_EQ(r.Jump, &Landed);
	EXPECT_EQ(r.Ok, 0);
	EXPECT_EQ(Self->pos.XY(), Spot->pos.XY());
	EXPECT_EQ(Self->Sector, Grid->Cell(2, 1));
	EXPECT_EQ(Self->angle, DAngle(45.));
	EXPECT_EQ(Self->Vel, DVector3(0., 0., 0.));

	// Kept angle and velocity, no jump with 0x200, telefrag with 1: what
	// stands at the spot takes the telefrag damage from the mover.
	AActor *occupant = Occupy(Spot->pos);
	Self->SetOrigin(from, false);
	Self->angle = DAngle(0.);
	Self->Vel = DVector3(1., 2., 3.);
	HeardLog().Clear();
	r = Teleport(Label, spotclass, nullptr, 0x200 | 0x10 | 0x8 | 1);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(r.Ok, 1);
	EXPECT_EQ(Self->pos.XY(), Spot->pos.XY());
	EXPECT_EQ(Self->angle, DAngle(0.));
	EXPECT_EQ(Self->Vel, DVector3(1., 2., 3.));
	EXPECT_EQ(Matching("P_DamageMobj("),
	    ATeleportLog{ExpectCall("P_DamageMobj", occupant, Self, Self, 1000000, FName("Telefrag"), 4, DAngle(0.))});
	occupant->Destroy();

	// Without a label the caller's own "Teleport" state; none: no jump.
	r = Teleport(VMValue(0), spotclass, nullptr, 0);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(r.Ok, 0);

	// The distance band reaches the search: the spot is 286 away.
	Self->SetOrigin(from, false);
	r = Teleport(Label, spotclass, nullptr, 0, {VMValue(10.), VMValue(200.)});
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(Self->pos, from);
	r = Teleport(Label, spotclass, nullptr, 0, {VMValue(300.), VMValue(0.)});
	EXPECT_EQ(r.Jump, nullptr);
	r = Teleport(Label, spotclass, nullptr, 0, {VMValue(280.), VMValue(0.)});
	EXPECT_EQ(r.Jump, &Landed);
}

TEST_F(TeleportTest, NothingHappensWithoutASpotOrRoom)
{
	const DVector3 start = Self->pos;
	// No class and no "BossSpot" class (unless another test of this
	// program made one).
	Result r;
	if (PClass::FindClass("BossSpot") == nullptr)
	{
		r = Teleport(Label, nullptr, nullptr, 0);
		EXPECT_EQ(r.Jump, nullptr);
	}
	// No spot found.
	DSpotState::GetSpotState()->RemoveSpot(static_cast<ASpecialSpot *>(Spot));
	r = Teleport(Label, SpotClass, nullptr, 0);
	EXPECT_EQ(r.Jump, nullptr);
	DSpotState::GetSpotState()->AddSpot(static_cast<ASpecialSpot *>(Spot));
	// NOTELEPORT unless 0x400.
	Self->flags2 |= MF2_NOTELEPORT;
	r = Teleport(Label, SpotClass, nullptr, 0);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(Self->pos, start);
	r = Teleport(Label, SpotClass, nullptr, 0x400);
	EXPECT_EQ(r.Jump, &Landed);
	Self->flags2 &= ~MF2_NOTELEPORT;

	// A taken spot ends it unless 0x4 places the actor anyway.
	Self->SetOrigin(start, false);
	AActor *occupant = Occupy(Spot->pos);
	HeardLog().Clear();
	r = Teleport(Label, SpotClass, nullptr, 0);
	EXPECT_EQ(r.Jump, nullptr);
	EXPECT_EQ(Self->pos, start);
	EXPECT_EQ(Self->Sector, Grid->Cell(0, 0));
	r = Teleport(Label, SpotClass, nullptr, 4);
	EXPECT_EQ(r.Jump, &Landed);
	EXPECT_EQ(Self->pos.XY(), Spot->pos.XY());
	EXPECT_EQ(Self->Sector, Grid->Cell(2, 1));
	EXPECT_EQ(Matching("P_DamageMobj("), ATeleportLog{}); // no telefrag without 1
	occupant->Destroy();

	// Room: the spot's floor and ceiling (0 and 128) against the height.
	Self->Height = 200;
	r = Teleport(Label, SpotClass, nullptr, 0x800 | 4);
	EXPECT_EQ(r.Jump, nullptr);
	Self->Height = 100;
	r = Teleport(Label, SpotClass, nullptr, 0x800 | 4);
	EXPECT_EQ(r.Jump, &Landed);
	Spot->pos.Z = 40; // the spot's own height: 40 + 100 is above the ceiling
	r = Teleport(Label, SpotClass, nullptr, 0x800 | 0x20 | 4);
	EXPECT_EQ(r.Jump, nullptr);
	Spot->pos.Z = 20;
	r = Teleport(Label, SpotClass, nullptr, 0x800 | 0x20 | 4);
	EXPECT_EQ(r.Jump, &Landed);
	EXPECT_EQ(Self->pos.Z, 20.); // at the spot's height with 0x20
}

TEST_F(TeleportTest, TheBossSpotAndTheFogs)
{
	const DVector3 from = Self->pos;
	// Without a class the boss spots are searched.
	PClassActor *boss = NamedClass("BossSpot", SpotRoot);
	AActor *bossSpot = MakeActor(boss, "boss spot");
	bossSpot->SetOrigin(Spot->pos, false);
	DSpotState::GetSpotState()->AddSpot(static_cast<ASpecialSpot *>(bossSpot));
	DSpotState::GetSpotState()->RemoveSpot(static_cast<ASpecialSpot *>(Spot));
	PClassActor *fog = NamedClass("TeleportMist");
	EXPECT_EQ(Teleport(Label, nullptr, fog, 0).Jump, &Landed);
	int fogs = 0;
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (obj->GetClass() == fog && !(obj->ObjFlags & ObjDestroyed))
		{
			fogs++;
			EXPECT_EQ(static_cast<AActor *>(obj)->target.Get(), Self);
		}
	}
	EXPECT_EQ(fogs, 2);
	EXPECT_EQ(NewestOf(fog)->pos.XY(), Spot->pos.XY()); // the last one where it arrived
	DSpotState::GetSpotState()->AddSpot(static_cast<ASpecialSpot *>(Spot));

	// The actor's own fogs, at both ends or one.
	PClassActor *ownSource = NamedClass("TeleportOwnSourceFog");
	PClassActor *ownDest = NamedClass("TeleportOwnDestFog");
	Self->TeleFogSourceType = ownSource;
	Self->TeleFogDestType = ownDest;
	struct Case
	{
		int Flags;
		size_t SourceFogs, DestFogs;
	};
	const Case cases[] = {
	    {0x100, 1, 1}, {0x100 | 0x40, 0, 1}, {0x100 | 0x80, 1, 0}, {0x100 | 0x40 | 0x80, 0, 0}, {0, 0, 0}};
	for (const Case &c : cases)
	{
		Self->SetOrigin(from, false);
		Teleport(Label, SpotClass, nullptr, c.Flags);
		EXPECT_EQ(TakeLive(ownSource).size(), c.SourceFogs) << c.Flags;
		EXPECT_EQ(TakeLive(ownDest).size(), c.DestFogs) << c.Flags;
	}
	// The source fog where it left, lifted by the game's fog height.
	Self->SetOrigin(from, false);
	Teleport(Label, SpotClass, nullptr, 0x100 | 0x80);
	const std::vector<AActor *> left = TakeLive(ownSource);
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0]->pos, from + DVector3(0, 0, gameinfo.telefogheight));
	EXPECT_EQ(left[0]->target.Get(), Self);
}

TEST_F(TeleportTest, HealthDecidesWithFlag2)
{
	struct Case
	{
		int SpawnHealth, Health;
		int Entry;
	};
	// Entry k of 192, 120, 120, 120, 64, 64, 32, 16, 0 by health / (spawn / 8).
	const int chances[] = {192, 120, 120, 120, 64, 64, 32, 16, 0};
	const Case cases[] = {
	    {80, 80, 8}, {80, 10, 1}, {80, 5, 0}, {80, 79, 7}, {80, -10, 8}, {4, 3, 3}, {4, 9, 8}, {-16, 4, 8},
	    {-16, -4, 2},
	};
	for (const Case &c : cases)
	{
		for (int seed = 1; seed <= 12; seed++)
		{
			Self->StartHealth = c.SpawnHealth;
			Self->health = c.Health;
			ASSERT_EQ(Self->SpawnHealth(), c.SpawnHealth);
			pr_teleport.Init(seed);
			const bool expected = pr_teleport() < chances[c.Entry];
			pr_teleport.Init(seed);
			Result r = Teleport(Label, SpotClass, nullptr, 2 | 4);
			EXPECT_EQ(r.Jump != nullptr, expected) << c.SpawnHealth << " " << c.Health << " " << seed;
		}
	}
}

class RespawnTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		Respawner = NewActorClass(RootActorClass(), "Respawner");
		DefineStates(Respawner, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
		AActor *defs = reinterpret_cast<AActor *>(Respawner->DefaultInstance);
		defs->Height = 56;
		defs->radius = 20;
		defs->health = 100;
		defs->flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
		defs->flags2 = 0x10;
		defs->flags3 = 0x1;
		defs->flags4 = 0x2;
		Body = MakeActor(Respawner, "body");
		Body->SpawnPoint = DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.);
		Body->SetOrigin(DVector3(Grid->CenterX(2), Grid->CenterY(0), 0.), false);
		Body->Height = 10;
		Body->radius = 5;
		Body->health = 0;
		Body->flags = MF_CORPSE;
		Body->flags2 = 0x20;
		Body->flags3 = 0x80 | 0x80000000u | 0x4;
		Body->flags4 = 0x1 | 0x4;
		Body->renderflags = RF_INVISIBLE;
		Body->target = Victim;
		Body->lastenemy = Body;
		RespawnSourceFog = NamedClass("RespawnSourceFog");
		RespawnDestFog = NamedClass("RespawnDestFog");
		Body->TeleFogSourceType = RespawnSourceFog;
		Body->TeleFogDestType = RespawnDestFog;
		HeardLog().Clear();
	}
	void Respawn(int flags) { Caller.CallMethod("AActor", "A_Respawn", Body, {VMValue(flags)}, ZeroCells(1)); }

	PClassActor *Respawner = nullptr;
	PClassActor *RespawnSourceFog = nullptr, *RespawnDestFog = nullptr;
	AActor *Body = nullptr;
};

TEST_F(RespawnTest, ComesBackWithTheDefaults)
{
	const DVector3 old = Body->pos;
	const int monsters = level.total_monsters;
	Respawn(1);
	const DVector3 spot(Grid->CenterX(1), Grid->CenterY(0), 0.);
	EXPECT_EQ(Body->pos, spot);
	EXPECT_EQ(Body->health, 100);
	EXPECT_EQ(Body->Height, 56.);
	EXPECT_EQ(Body->radius, 20.);
	EXPECT_EQ(Body->flags, uint32_t(MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL));
	EXPECT_EQ(Body->flags2, 0x10u);
	EXPECT_EQ(Body->flags3, 0x1u | 0x80u | 0x80000000u);
	EXPECT_EQ(Body->flags4, 0x2u | 0x1u);
	EXPECT_EQ(Body->renderflags & RF_INVISIBLE, 0u);
	EXPECT_EQ(Body->curstate, Body->FindState(FName("Spawn")));
	EXPECT_EQ(Body->target.Get(), nullptr);
	EXPECT_EQ(Body->lastenemy.Get(), nullptr);
	EXPECT_EQ(level.total_monsters, monsters + 1);
	// The body's fogs, where it lay and where it came back, lifted by the
	// game's fog height.
	const std::vector<AActor *> left = TakeLive(RespawnSourceFog), arrived = TakeLive(RespawnDestFog);
	ASSERT_EQ(left.size(), 1u);
	ASSERT_EQ(arrived.size(), 1u);
	EXPECT_EQ(left[0]->pos, old + DVector3(0, 0, gameinfo.telefogheight));
	EXPECT_EQ(arrived[0]->pos, spot + DVector3(0, 0, gameinfo.telefogheight));
	EXPECT_EQ(left[0]->target.Get(), Body);
	EXPECT_EQ(arrived[0]->target.Get(), Body);
}

TEST_F(RespawnTest, KeepsFriendlinessAndTargetsAsAsked)
{
	Body->flags |= MF_FRIENDLY;
	const int monsters = level.total_monsters;
	Respawn(2);
	EXPECT_NE(Body->flags & MF_FRIENDLY, 0u);
	EXPECT_EQ(level.total_monsters, monsters); // a friend is not counted
	EXPECT_EQ(Body->target.Get(), Victim);     // kept
	EXPECT_EQ(Body->lastenemy.Get(), nullptr); // itself: cleared
	EXPECT_EQ(StandInCalls(), ATeleportLog{});
}

TEST_F(RespawnTest, AnOccupiedSpotLeavesItNonSolidThere)
{
	Victim->flags |= MF_SOLID | MF_SHOOTABLE;
	Victim->radius = 20;
	Victim->Height = 56;
	Victim->SetOrigin(DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.), false);
	Respawn(0);
	EXPECT_EQ(Body->pos.XY(), Victim->pos.XY());
	EXPECT_EQ(Body->Sector, Grid->Cell(1, 0));
	EXPECT_EQ(Body->flags & MF_SOLID, 0u);
	EXPECT_EQ(Body->health, 0);
	EXPECT_EQ(StandInCalls(), ATeleportLog{});
	// Telefragging claims it: the occupant takes the telefrag damage and
	// the body stays where it is.
	Respawn(4);
	EXPECT_EQ(Body->health, 100);
	EXPECT_NE(Body->flags & MF_SOLID, 0u);
	EXPECT_EQ(Body->pos.XY(), Victim->pos.XY());
	EXPECT_EQ(Matching("P_DamageMobj("),
	    ATeleportLog{ExpectCall("P_DamageMobj", Victim, Body, Body, 1000000, FName("Telefrag"), 4, DAngle(0.))});
	// A refused claim: the occupant cannot be telefragged.
	Body->health = 0;
	Victim->flags6 |= MF6_NOTELEFRAG;
	HeardLog().Clear();
	Respawn(4);
	EXPECT_EQ(Body->health, 0);
	EXPECT_EQ(Body->flags & MF_SOLID, 0u);
	EXPECT_EQ(StandInCalls(), ATeleportLog{});
	// An empty spot is claimed without harm.
	Victim->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(1), 0.), false);
	Respawn(0);
	EXPECT_EQ(Body->health, 100);
	EXPECT_NE(Body->flags & MF_SOLID, 0u);
}

} // namespace
