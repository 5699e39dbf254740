// Projectiles, grenades, fragments, particles and weaving, through the
// recording missile, particle and movement services.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "combat/p_particles.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/p_map.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using AProjectilesLog = std::vector<std::string>;

class ProjectileTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// One open room of 1024 by 1024 around the origin, or the default
		// grid of cells.
		GridLevelDesc room;
		if (!OnGrid)
		{
			room.columns = room.rows = 1;
			room.cellsize = 1024;
			room.originx = room.originy = -300;
			room.ceiling = 512;
		}
		LoadLevel(room);
		MissileClass = NewActorClass(RootActorClass(), "Rocket");
		AActor *defaults = reinterpret_cast<AActor *>(MissileClass->DefaultInstance);
		defaults->flags |= MF_MISSILE | MF_NOGRAVITY;
		defaults->Speed = 10;
		defaults->radius = 4;
		defaults->Height = 8;
		if (!OnGrid)
		{
			Stand(Self, 0., 0.);
			// Straight north of the shooter and high up: aimed at from the
			// shooter's feet, the missile climbs 4 for every 3 ahead.
			Stand(Victim, 0., 300., 400.);
		}
		Self->angle = DAngle(90.);
		HeardLog().Clear();
	}
	AActor *MissileDefaults() const { return reinterpret_cast<AActor *>(MissileClass->DefaultInstance); }
	// A_SpawnProjectile(class, height, sideways, angle, flags, pitch, ptr)
	AActor *Spawn(AActor *self, int flags, std::vector<VMValue> more = {}, int ptr = 2)
	{
		std::vector<VMValue> args = {ClassCell(MissileClass), VMValue(32.), VMValue(10.)};
		args.insert(args.end(), more.begin(), more.end());
		while (args.size() < 4)
			args.push_back(VMValue(0.));
		args.push_back(VMValue(flags));
		if (args.size() < 6)
			args.push_back(VMValue(0.));
		args.push_back(VMValue(ptr));
		AActor *result = Victim;
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&result));
		Caller.CallMethod("AActor", "A_SpawnProjectile", self, args, ZeroCells(7), &ret);
		return result;
	}
	int Live(PClass *cls) const
	{
		int n = 0;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
			n += obj->GetClass() == cls && !(obj->ObjFlags & ObjDestroyed);
		return n;
	}

	PClassActor *MissileClass = nullptr;
	bool OnGrid = false;
};

TEST_F(ProjectileTest, AimModesSpawnFromTheSideOffsetAndPutTheShooterBack)
{
	// Facing north, 10 to the right is east.
	for (int mode : {0, 1, 2})
	{
		AActor *missile = Spawn(Self, mode);
		ASSERT_NE(missile, nullptr) << mode;
		EXPECT_EQ(missile->SpawnPoint, DVector3(10., 0., 32.)) << mode;
		EXPECT_EQ(missile->target.Get(), Self) << mode;
		EXPECT_EQ(Self->pos, DVector3(0., 0., 0.)) << mode;
		if (mode == 2)
		{
			// Along the shooter's angle at the class's speed.
			EXPECT_NEAR(missile->Vel.X, 0., 1e-9);
			EXPECT_NEAR(missile->Vel.Y, 10., 1e-9);
			EXPECT_EQ(missile->Vel.Z, 0.);
		}
		else
		{
			// Aimed at the victim: from the side offset (mode 0 stands the
			// shooter there) or from the shooter (mode 1).
			const DVector3 from(mode == 0 ? 10. : 0., 0., 0.);
			const DVector3 aim = Victim->pos - from;
			// Turned by the steering through the angle tables: not exact.
			EXPECT_NEAR(missile->Vel.X, aim.X * 10 / aim.Length(), 1e-6) << mode;
			EXPECT_NEAR(missile->Vel.Z, aim.Z * 10 / aim.Length(), 1e-6) << mode;
		}
	}

	// No aim actor: nothing but in mode 2; no class: nothing.
	const int before = Live(MissileClass);
	EXPECT_EQ(Spawn(Self, 0, {}, 4), nullptr);
	EXPECT_EQ(Spawn(Self, 1, {}, 4), nullptr);
	EXPECT_EQ(Live(MissileClass), before);
	EXPECT_EQ(StandInCalls(), AProjectilesLog{});
	EXPECT_NE(Spawn(Self, 2, {}, 4), nullptr);
}

TEST_F(ProjectileTest, PitchFlagsSteerTheMissile)
{
	struct Case
	{
		int Flags;
		double Pitch;     // expected, in degrees
		double SignZ;     // of the vertical speed against -sin(pitch)
	};
	const double elevation = std::atan2(4., 3.) * 180 / M_PI;
	const Case cases[] = {
	    {0x10 | 0x40, 10., 1.},
	    {0x20 | 0x40, 10. + elevation, 1.},
	    {0x20 | 0x100 | 0x40, 10. - elevation, -1.},
	};
	for (const Case &c : cases)
	{
		std::vector<VMValue> args = {ClassCell(MissileClass), VMValue(32.), VMValue(0.), VMValue(0.),
		    VMValue(c.Flags), VMValue(10.), VMValue(2)};
		AActor *missile = nullptr;
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&missile));
		Caller.CallMethod("AActor", "A_SpawnProjectile", Self, args, ZeroCells(7), &ret);
		ASSERT_NE(missile, nullptr) << c.Flags;
		const double p = c.Pitch * M_PI / 180;
		EXPECT_NEAR(missile->pitch.Degrees, c.Pitch, 1e-9) << c.Flags;
		EXPECT_NEAR(missile->Vel.Z, -c.SignZ * std::sin(p) * 10, 1e-6) << c.Flags;
		EXPECT_NEAR(missile->Vel.Y, std::fabs(std::cos(p) * 10), 1e-6) << c.Flags;
		EXPECT_NEAR(missile->Vel.X, 0., 1e-6) << c.Flags;
	}
	// Without pitch flags the horizontal speed is kept, turned to the
	// absolute angle with 0x80.
	std::vector<VMValue> args = {ClassCell(MissileClass), VMValue(32.), VMValue(0.), VMValue(180.), VMValue(0x80),
	    VMValue(0.), VMValue(2)};
	AActor *missile = nullptr;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&missile));
	Caller.CallMethod("AActor", "A_SpawnProjectile", Self, args, ZeroCells(7), &ret);
	ASSERT_NE(missile, nullptr);
	EXPECT_NEAR(missile->Vel.X, -10. * 3 / 5, 1e-9);
	EXPECT_NEAR(missile->Vel.Y, 0., 1e-9);
	EXPECT_NEAR(missile->Vel.Z, 10. * 4 / 5, 1e-9);
}

TEST_F(ProjectileTest, AMissileFiredByAMissileBelongsToTheFirstShooter)
{
	AActor *shooter = MakePlayer(0, Pawn, "shooter");
	AActor *middle = MakeActor(Thing, "middle");
	middle->flags |= MF_MISSILE;
	middle->target = shooter;
	Self->flags |= MF_MISSILE;
	Self->target = middle;
	Self->tracer = Victim;
	MissileDefaults()->flags2 |= MF2_SEEKERMISSILE;
	MissileDefaults()->flags4 |= MF4_SPECTRAL;
	AActor *missile = Spawn(Self, 2);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), shooter);
	EXPECT_EQ(missile->tracer.Get(), nullptr); // the shooter does not seek
	EXPECT_EQ(missile->FriendPlayer, 1);
	Self->flags2 |= MF2_SEEKERMISSILE;
	missile = Spawn(Self, 2);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->tracer.Get(), Victim);

	// A loop of missiles ends at the last one reached before it closes.
	middle->target = Self;
	missile = Spawn(Self, 2);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->target.Get(), middle);
	EXPECT_EQ(missile->FriendPlayer, 0);

	// Fired by a monster, a seeker homes on the monster's target.
	Self->flags &= ~MF_MISSILE;
	Self->target = Victim;
	missile = Spawn(Self, 0);
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->tracer.Get(), Victim);
}

TEST_F(ProjectileTest, NoAimActorReturnsToTheSeeState)
{
	PClassActor *monster = NewActorClass(RootActorClass(), "Chaser");
	DefineStates(monster, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                         {.Label = "See", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR}});
	AActor *mo = MakeActor(monster, "chaser");
	mo->SeeState = mo->FindState(FName("See"));
	mo->health = 10;
	mo->flags3 |= MF3_ISMONSTER;
	mo->target = nullptr;
	EXPECT_EQ(Spawn(mo, 0x8), nullptr);
	EXPECT_EQ(mo->curstate, mo->SeeState);
	// A dead monster stays.
	mo->curstate = nullptr;
	mo->health = 0;
	EXPECT_EQ(Spawn(mo, 0x8), nullptr);
	EXPECT_EQ(mo->curstate, nullptr);
}

TEST_F(ProjectileTest, FireProjectileOnlyForPlayers)
{
	AActor *result = Victim;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&result));
	auto fire = [&](AActor *self, std::vector<VMValue> args) {
		result = Victim;
		Caller.CallAction("AStateProvider", "A_FireProjectile", self, self, &OnWeapon, args, ZeroCells(7), &ret);
		return result;
	};
	const int before = Live(MissileClass);
	EXPECT_EQ(fire(Self, {ClassCell(MissileClass)}), nullptr);
	EXPECT_EQ(Live(MissileClass), before);
	EXPECT_EQ(StandInCalls(), AProjectilesLog{});

	// The player west of the shooter facing east, a shootable victim ahead
	// on the floor, where the autoaim finds it.
	MakeShooterPlayer();
	Stand(Player, -200., 0.);
	Stand(Victim, 200., 0.);
	Victim->flags |= MF_SHOOTABLE;
	Player->angle = DAngle(0.);
	Player->pitch = DAngle(3.);
	Player->Translation = 9;
	MissileDefaults()->flags2 |= MF2_SEEKERMISSILE;
	const double attackz = Player->Height / 2 + static_cast<APlayerPawn *>(Player)->AttackZOffset;
	// Angle 90 turns the missile after the spawn; flags 2 and 4: without
	// autoaim it flies at the pitch raised by the argument for the spawn.
	AActor *missile = fire(Player, {ClassCell(MissileClass), VMValue(90.), VMValue(0), VMValue(0.), VMValue(8.),
	                                  VMValue(2 | 4), VMValue(5.)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->SpawnPoint, DVector3(-200., 0., 8. + attackz));
	EXPECT_EQ(Player->pitch, DAngle(3.)); // and restored
	EXPECT_EQ(missile->Translation, 9u);
	EXPECT_EQ(missile->tracer.Get(), nullptr);
	EXPECT_EQ(missile->angle, DAngle(90.));
	EXPECT_NEAR(missile->Vel.X, 0., 1e-9);
	EXPECT_NEAR(missile->Vel.Y, 10. * DAngle(8.).Cos(), 1e-9);
	EXPECT_NEAR(missile->Vel.Z, -10. * DAngle(8.).Sin(), 1e-9);
	// Without flag 2 the translation stays; with autoaim the seeker homes on
	// what the aim found, a missile that does not seek does not.
	missile = fire(Player, {ClassCell(MissileClass)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->Translation, 0u);
	EXPECT_EQ(missile->tracer.Get(), Victim);
	MissileDefaults()->flags2 &= ~MF2_SEEKERMISSILE;
	missile = fire(Player, {ClassCell(MissileClass)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->tracer.Get(), nullptr);
	// Flag 1 fires along the turned angle instead, where nothing is found.
	missile = fire(Player, {ClassCell(MissileClass), VMValue(90.), VMValue(0), VMValue(0.), VMValue(0.), VMValue(1)});
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->angle, DAngle(90.));
	EXPECT_NEAR(missile->Vel.X, 0., 1e-9);
	EXPECT_GT(missile->Vel.Y, 0.);
	// Spending the last of the ammunition on the weapon layer still fires;
	// out of it, nothing.
	LoadWeapon(1, 1);
	EXPECT_NE(fire(Player, {ClassCell(MissileClass), VMValue(0.), VMValue(1)}), nullptr);
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	EXPECT_EQ(fire(Player, {ClassCell(MissileClass), VMValue(0.), VMValue(1)}), nullptr);
	EXPECT_EQ(Weapon->Ammo2->Amount, 1);
}

class SpawningLevelTest : public ProjectileTest
{
protected:
	void SetUp() override
	{
		OnGrid = true;
		ProjectileTest::SetUp();
		Self->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
		HeardLog().Clear();
	}
	int CountOf(PClass *cls)
	{
		int n = 0;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
			n += obj->GetClass() == cls && !(obj->ObjFlags & ObjDestroyed);
		return n;
	}
};

TEST_F(SpawningLevelTest, GrenadesFlyFromTheThrower)
{
	PClassActor *grenadeclass = NewActorClass(RootActorClass(), "Grenade");
	reinterpret_cast<AActor *>(grenadeclass->DefaultInstance)->Speed = 20;
	Self->angle = DAngle(0.);
	Self->Vel = DVector3(2., 4., 0.);
	pr_grenade.Init(3);
	const int draw = pr_grenade() & 7;
	pr_grenade.Init(3);
	int ok = -1;
	AActor *grenade = nullptr;
	VMReturn rets[2];
	rets[0].IntAt(&ok);
	rets[1].PointerAt(reinterpret_cast<void **>(&grenade));
	Caller.CallAction("AActor", "A_ThrowGrenade", Self, Self, &OnActor,
	    {ClassCell(grenadeclass), VMValue(5.), VMValue(0.), VMValue(3.)}, ZeroCells(5), rets, 2);
	ASSERT_NE(grenade, nullptr);
	EXPECT_EQ(ok, 1);
	const DAngle angle((draw - 4) * 1.40625);
	EXPECT_EQ(grenade->angle, angle);
	EXPECT_EQ(grenade->pos.Z, 5. + 35.);
	EXPECT_NEAR(grenade->Vel.X, 1 + 20 * angle.Cos(), 1e-9);
	EXPECT_NEAR(grenade->Vel.Y, 2 + 20 * angle.Sin(), 1e-9);
	EXPECT_NEAR(grenade->Vel.Z, 3., 1e-9);
	EXPECT_EQ(grenade->target.Get(), Self);

	// Thrown into the wall it stands against, it bounces off in the spawn
	// check: true and no actor.
	AActor *defaults = reinterpret_cast<AActor *>(grenadeclass->DefaultInstance);
	defaults->radius = 8;
	defaults->Height = 8;
	defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	Self->SetOrigin(DVector3(Grid->Desc.originx + 2., Grid->CenterY(0), 0.), false);
	Self->angle = DAngle(180.);
	Caller.CallAction("AActor", "A_ThrowGrenade", Self, Self, &OnActor, {ClassCell(grenadeclass)}, ZeroCells(5), rets, 2);
	EXPECT_EQ(ok, 1);
	EXPECT_EQ(grenade, nullptr);
	// A player on a weapon layer without a weapon throws nothing.
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	const int before = CountOf(grenadeclass);
	Caller.CallAction("AActor", "A_ThrowGrenade", pawn, pawn, &OnWeapon, {ClassCell(grenadeclass)}, ZeroCells(5), rets, 2);
	EXPECT_EQ(ok, 1);
	EXPECT_EQ(CountOf(grenadeclass), before);
}

// A player's seeker homes on what its aim found, unless the aim found it
// through a portal that teleports: there is no straight way to follow it.
TEST_F(SpawningLevelTest, AnAimFoundThroughATeleportingPortalGivesNoTracer)
{
	for (line_t &line : level.lines)
	{
		if (line.backsector != nullptr)
			line.flags |= ML_TWOSIDED;
	}
	// Crossed westward from cell (1, 0), the line to cell (0, 0) leads out
	// of the line between cells (2, 1) and (1, 1), on west into (1, 1).
	line_t *portalLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	// The exit runs down, against the entry, so that the portal does not
	// turn: facing (1, 1) it is entered from (2, 1).
	line_t *exit = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
	std::swap(exit->v1, exit->v2);
	exit->dx = -exit->dx;
	exit->dy = -exit->dy;
	std::swap(exit->frontsector, exit->backsector);
	std::swap(exit->sidedef[0], exit->sidedef[1]);
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mDestination = exit;
	linePortals[0].mType = LinePortalTeleport;
	linePortals[0].mKindFlags = 7;
	portalLine->portalindex = 0;
	P_UpdatePortal(&linePortals[0]);
	ASSERT_NEAR(linePortals[0].mRotationCos, 1., 1e-12);
	linePortals[0].mFlags = PortalFlagPassable;

	MakeShooterPlayer();
	Stand(Player, Grid->CenterX(1), Grid->CenterY(0));
	Stand(Victim, Grid->CenterX(1), Grid->CenterY(1));
	Victim->flags |= MF_SHOOTABLE;
	Player->angle = DAngle(180.);
	Player->pitch = DAngle(0.);
	MissileDefaults()->flags2 |= MF2_SEEKERMISSILE;
	ASSERT_EQ(P_PointOnLineSide(Player->pos.XY(), portalLine), 0);
	FTranslatedLineTarget t;
	P_AimLineAttack(Player, Player->angle, 1024., &t);
	ASSERT_EQ(t.linetarget, Victim);
	ASSERT_TRUE(t.unlinkedPortal);

	AActor *result = nullptr;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&result));
	Caller.CallAction("AStateProvider", "A_FireProjectile", Player, Player, &OnWeapon, {ClassCell(MissileClass)},
	    ZeroCells(7), &ret);
	ASSERT_NE(result, nullptr);
	EXPECT_EQ(result->tracer.Get(), nullptr);

	// The same victim in the shooter's own cell is homed on.
	linePortals[0].mFlags = 0;
	Stand(Victim, Grid->CenterX(1) - 40., Grid->CenterY(0));
	result = nullptr;
	Caller.CallAction("AStateProvider", "A_FireProjectile", Player, Player, &OnWeapon, {ClassCell(MissileClass)},
	    ZeroCells(7), &ret);
	ASSERT_NE(result, nullptr);
	EXPECT_EQ(result->tracer.Get(), Victim);
}

TEST_F(SpawningLevelTest, BurstMakesChunksByItsSizeAndIsGone)
{
	PClassActor *big = NewActorClass(RootActorClass(), "Breakable");
	reinterpret_cast<AActor *>(big->DefaultInstance)->Height = 56;
	PClassActor *chunk = NewActorClass(RootActorClass(), "Chunk");
	// What the breakable leaves as it stops blocking.
	PClassActor *loot = NewActorClass(RootActorClass(), "BurstLoot");
	FDropItem drop = {nullptr, loot->TypeIdent, 255, -1};
	big->SetDropItems(&drop);
	AActor *mo = MakeActor(big, "breakable");
	mo->SetOrigin(DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.), false);
	mo->radius = 16;
	mo->Height = 10; // back to the class's 56
	mo->flags4 |= MF4_BOSSDEATH;
	pr_burst.Init(11);
	const int d = pr_burst.Random2();
	const int count = std::max(24, 28 + d % 7);
	pr_burst.Init(11);
	HeardLog().Clear();
	// A boss death of any class ends the level while a player lives.
	playeringame[0] = true;
	players[0].health = 100;
	level.flags = LEVEL_BARONSPECIAL;
	level.flags3 = 0;
	i_compatflags = COMPATF_ANYBOSSDEATH;
	gameaction = EGameAction::Nothing;
	Caller.CallMethod("AActor", "A_Burst", mo, {ClassCell(chunk)}, ZeroCells(1));
	const bool exited = gameaction == EGameAction::Completed && (level.flags3 & LEVEL3_EXITNORMALUSED);
	gameaction = EGameAction::Nothing;
	i_compatflags = 0;
	level.flags = level.flags3 = 0;
	players[0].health = 0;
	playeringame[0] = false;
	EXPECT_TRUE(exited);
	EXPECT_EQ(CountOf(chunk), count + 1);
	EXPECT_GE(count + 1, 25);
	EXPECT_LE(count + 1, 35);
	EXPECT_NE(mo->ObjFlags & ObjDestroyed, 0u);
	EXPECT_EQ(CountOf(loot), 1);
	big->SetDropItems(nullptr);
}

TEST_F(SpawningLevelTest, DebrisAsManyAsTheClassesHealth)
{
	PClassActor *debris = NewActorClass(RootActorClass(), "Debris");
	Caller.CallMethod("AActor", "A_SpawnDebris", Self, {ClassCell(debris)}, ZeroCells(4));
	EXPECT_EQ(CountOf(debris), 0);
	reinterpret_cast<AActor *>(debris->DefaultInstance)->health = 3;
	Self->Translation = 6;
	Caller.CallMethod("AActor", "A_SpawnDebris", Self, {ClassCell(debris), VMValue(1), VMValue(0.), VMValue(-2.)},
	    ZeroCells(4));
	EXPECT_EQ(CountOf(debris), 3);
	AActor *piece = NewestOf(debris);
	EXPECT_EQ(piece->Translation, 6u);
	// Multipliers of 0 or less are 1: the rise is 5 to 12.
	EXPECT_GE(piece->Vel.Z, 5.);
	EXPECT_LE(piece->Vel.Z, 12.);
}

TEST_F(ProjectileTest, ParticlesClampAndNeedALifetime)
{
	auto particle = [this](std::vector<VMValue> args) {
		Caller.CallMethod("AActor", "A_SpawnParticle", Self, args, ZeroCells(17));
	};
	P_InitParticles();
	// colour, flags, lifetime, size, angle, offsets, velocities,
	// accelerations, start alpha, fade step, size step
	particle({VMValue(0xFF0000), VMValue(0), VMValue(0)});
	EXPECT_EQ(ActiveParticles, NO_PARTICLE);
	particle({VMValue(0xFF0000), VMValue(0x1 | 0x2 | 0x10 | 0x100), VMValue(10), VMValue(-3.), VMValue(0.), VMValue(4.),
	    VMValue(2.), VMValue(1.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0.),
	    VMValue(2.), VMValue(5.), VMValue(0.5)});
	// Facing north, 4 ahead and 2 to the right; the flag byte only, whose
	// bit 1 is full bright and which lacks the freeze bit 32.
	ASSERT_NE(ActiveParticles, NO_PARTICLE);
	const particle_t &made = Particles[ActiveParticles];
	EXPECT_EQ(made.NextInPool, NO_PARTICLE);
	EXPECT_EQ(made.Position, DVector3(2., 4., 1.));
	EXPECT_EQ(made.PaletteColor & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ(made.Opacity, 1.f);
	EXPECT_EQ(made.TicsLeft, 10);
	EXPECT_EQ(made.DrawSize, 3.);
	EXPECT_EQ(made.OpacityStep, 1.f);
	EXPECT_EQ(made.DrawSizeStep, 0.5);
	EXPECT_EQ(made.FullBright, 1);
	EXPECT_EQ(made.IgnoresFreeze, 0);
	P_DeinitParticles();
}

TEST_F(SpawningLevelTest, WeaveOfAFullTurnStaysInPlace)
{
	const DVector3 start = Self->pos;
	Self->angle = DAngle(0.);
	Self->WeaveIndexXY = 16;
	Self->WeaveIndexZ = 10;
	Caller.CallMethod("AActor", "A_Weave", Self, {VMValue(64), VMValue(64), VMValue(2.), VMValue(2.)}, ZeroCells(4));
	EXPECT_EQ(Self->WeaveIndexXY, 16);
	EXPECT_EQ(Self->WeaveIndexZ, 10);
	EXPECT_NEAR(Self->pos.X, start.X, 1e-9);
	EXPECT_NEAR(Self->pos.Y, start.Y, 1e-9);
	EXPECT_NEAR(Self->pos.Z, 0., 1e-12);
	EXPECT_EQ(Self->Sector, Grid->Cell(0, 0));

	// One step: the index advances by the speed modulo 64, the height by
	// the difference of the two offsets.
	Caller.CallMethod("AActor", "A_Weave", Self, {VMValue(0), VMValue(60), VMValue(0.), VMValue(1.)}, ZeroCells(4));
	EXPECT_EQ(Self->WeaveIndexZ, (10 + 60) & 63);
	EXPECT_NEAR(Self->pos.Z, 8 * (std::sin(6 * 5.625 * M_PI / 180) - std::sin(10 * 5.625 * M_PI / 180)), 1e-6);
}

TEST_F(SpawningLevelTest, WeaveMovesSidewaysThroughTheMoveCheck)
{
	// Facing north the sideways direction is west; a quarter turn of the
	// index at distance 9 is 72 units.
	const DVector3 start = Self->pos;
	Self->flags |= MF_SOLID;
	Self->radius = 16;
	Self->Height = 16;
	Self->angle = DAngle(90.);
	Self->SetOrigin(start, false);
	auto weave = [this](int speed, double distance) {
		Caller.CallMethod("AActor", "A_Weave", Self, {VMValue(speed), VMValue(0), VMValue(distance), VMValue(0.)},
		    ZeroCells(4));
	};
	// Into the outer wall, 64 units west: blocked, the index stored anyway.
	Self->WeaveIndexXY = 0;
	weave(16, 9.);
	EXPECT_EQ(Self->pos, start);
	EXPECT_EQ(Self->WeaveIndexXY, 16);
	// Back east by the same amount: free, into the next cell.
	weave(16, 9.);
	EXPECT_EQ(Self->WeaveIndexXY, 32);
	EXPECT_NEAR(Self->pos.X, start.X + 72., 1e-9);
	EXPECT_NEAR(Self->pos.Y, start.Y, 1e-9);
	EXPECT_EQ(Self->Sector, Grid->Cell(1, 0));

	// A solid actor at the start blocks a moving weave back there, but not
	// one that does not interact, which is placed there unlinked from the
	// blockmap.
	AActor *blocker = MakeActor(Thing, "blocker");
	blocker->flags |= MF_SOLID;
	blocker->radius = 8;
	blocker->Height = 56;
	blocker->SetOrigin(start, false);
	const DVector3 before = Self->pos;
	weave(48, 9.);
	EXPECT_EQ(Self->pos, before);
	EXPECT_EQ(Self->WeaveIndexXY, 16);
	Self->flags5 |= MF5_NOINTERACTION;
	Self->WeaveIndexXY = 32;
	weave(48, 9.);
	EXPECT_EQ(Self->WeaveIndexXY, 16);
	EXPECT_NEAR(Self->pos.X, start.X, 1e-9);
	EXPECT_NE(Self->flags & MF_NOBLOCKMAP, 0u);
	EXPECT_EQ(Self->Sector, Grid->Cell(0, 0));
	bool listed = false;
	for (AActor *mo = Self->Sector->thinglist; mo != nullptr; mo = mo->snext)
		listed |= mo == Self;
	EXPECT_TRUE(listed);
}

} // namespace
