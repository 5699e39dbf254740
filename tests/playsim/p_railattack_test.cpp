// Rails: the actors pierced in order, the limits, puffs, damage, decals,
// splashes and the trail, on generated levels with the level's trace and
// damage: a room, and walled columns joined by a line portal.

#include <algorithm>
#include <string>
#include <vector>

#include "actors/actions/a_attacks.h"
#include "combat/p_trace.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/portal.h"
#include "support/attack_fixture.h"
#include "support/decal_probe.h"
#include "support/shifting_portal.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "support/splash_table.h"

namespace
{

using PRailattackLog = std::vector<std::string>;

class RailTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		Puff = ShowsPuffs(NewActorClass(RootActorClass(), "RailPuff"));
		Self->Height = 56;
		Self->FloatSpeed = 4;
		Self->DamageMultiply = 1;
		Room(400.);
		for (int i = 0; i < 3; i++)
		{
			Monsters[i] = MakeActor(Thing, i == 0 ? "first" : i == 1 ? "second" : "third");
			Monsters[i]->flags |= MF_NOBLOOD;
			Monsters[i]->health = 1000;
			Monsters[i]->DamageFactor = 1;
		}
	}
	void TearDown() override
	{
		DestroyTestDecals();
		linePortals.Clear();
		AttackTest::TearDown();
	}

	// Swaps the level for that one, Self standing at (x, y) in it.
	void Relevel(const GridLevelDesc &desc, double x, double y)
	{
		if (Grid != nullptr)
		{
			// The old level goes before the new one loads, and the decals
			// on its walls before it.
			DestroyTestDecals();
			Self->UnlinkFromWorld(nullptr);
			// What the shots spawned goes with the level it is linked into.
			for (sector_t &sector : level.sectors)
			{
				while (sector.thinglist != nullptr)
					sector.thinglist->Destroy();
			}
			Grid.reset();
		}
		LoadLevel(desc);
		Stand(Self, x, y);
		// Decal generators told apart by number, in the walls' texture of
		// this level.
		const FTextureID pic = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		Decal3 = NumberedDecal(3, pic);
		Decal7 = NumberedDecal(7, pic);
	}
	// A room 800 square around Self, which stands at the origin, its east
	// wall at eastx; extra sectors after it, which no leaf holds.
	void Room(double eastx, int extraSectors = 0)
	{
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 800;
		room.originx = int16_t(eastx - 800);
		room.originy = -400;
		room.ceiling = 256;
		room.extraSectors = extraSectors;
		Relevel(room, 0., 0.);
	}
	// The room's east wall.
	line_t *EastWall() const
	{
		for (line_t &l : level.lines)
		{
			if (l.v1->x == l.v2->x && l.v1->x > 0)
				return &l;
		}
		return nullptr;
	}
	// Empties the log and the particle pool and puts the level's trace and
	// damage back.
	void Reset()
	{
		ResetWorldStandIns();
		UseLevelDamage();
		DestroyTestDecals();
		UseParticlePool();
	}

	AActor *PuffDefaults() { return GetDefaultByType(Puff); }

	// The three monsters with the fronts of their boxes at 100, 200 and 300
	// along the ray east, then the room's wall at 400.
	void LineUp()
	{
		for (int i = 0; i < 3; i++)
		{
			Stand(Monsters[i], 120. + 100. * i, 0.);
			Monsters[i]->flags |= MF_SHOOTABLE;
		}
	}
	// What the level's trace reports as portal crossings (its start and end
	// among them) on a rail's ray from start along dir.
	struct RailPortalReport
	{
		DVector3 HitPos, ContPos, OutDir;
	};
	std::vector<RailPortalReport> PortalReports(
	    const DVector3 &start, const DVector3 &dir, AActor *source = nullptr, double distance = 1000.)
	{
		if (source == nullptr)
			source = Self;
		std::vector<RailPortalReport> reports;
		const TArray<FString> saved = HeardLog();
		FTraceResults res;
		Trace(start, source->Sector, dir, distance, MF_SHOOTABLE, ML_BLOCKEVERYTHING, source, res,
		    RAY_NOTIFY_PORTALS,
		    [](FTraceResults &r, void *data) {
			    if (r.HitType == TRACE_CrossingPortal)
				    static_cast<std::vector<RailPortalReport> *>(data)->push_back({r.HitPos, r.SrcFromTarget, r.HitVector});
			    return r.HitType == TRACE_HitActor ? TRACE_Skip : TRACE_Stop;
		    },
		    &reports);
		HeardLog() = saved;
		return reports;
	}

	FRailParams Rail(int flags = 0, int limit = 0)
	{
		FRailParams p;
		p.source = Self;
		p.damage = 30;
		p.flags = flags;
		p.puff = Puff;
		p.distance = 1000;
		p.limit = limit;
		return p;
	}

	static PRailattackLog Calls(const char *service)
	{
		PRailattackLog found;
		const std::string prefix = std::string(service) + "(";
		for (const std::string &call : StandInCalls())
		{
			if (call.compare(0, prefix.size(), prefix) == 0)
				found.push_back(call);
		}
		return found;
	}

	// The trail of the rail p fired, expected after the sprays: its particles
	// along the path the level's trace reports for the rail's ray, from its
	// start (lowered by the float speed, raised by the attack height) along
	// the source's angle and pitch.
	void ExpectTrail(const FRailParams &p)
	{
		AActor *source = p.source;
		const DAngle angle = source->angle + p.angleOffset;
		const DAngle pitch = source->pitch + p.pitchOffset;
		const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		double z = source->pos.Z + source->Height / 2 - source->FloatSpeed + p.offsetZ - source->Floorclip;
		z += source->player != nullptr
		         ? static_cast<APlayerPawn *>(source)->AttackZOffset * source->player->crouchfactor
		         : 8.;
		const DAngle side = angle - DAngle(90.);
		const DVector3 start(source->pos.X + p.offsetXY * side.Cos(), source->pos.Y + p.offsetXY * side.Sin(), z);
		TArray<SPortalHit> path;
		for (const RailPortalReport &r : PortalReports(start, dir, source, p.distance))
			path.Push({r.HitPos, r.ContPos, r.OutDir});
		EXPECT_GE(path.Size(), 2u);
		ExpectTrailParticles([p, source, path, angle, pitch]() mutable {
			P_DrawRailTrail(source, path, p.color1, p.color2, p.maxDiff, p.flags, p.spawnClass, angle, p.duration,
			    p.sparsity, p.trailWander, p.spiralOffset, pitch);
		});
	}
	// The spray of a puff that draws no height, kind 1, its particles to the
	// right of a ray east.
	void ExpectExactPuff(const DVector3 &at)
	{
		ExpectSplash(32, at, DAngle(-90.), 1, 1);
	}

	// Each actor of the class that is not among the known ones, newest
	// first: where it is, which way it faces and whose it is.
	static std::vector<std::string> NewActorsOf(PClass *cls, const std::vector<DObject *> &known)
	{
		std::vector<std::string> found;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() != cls || (obj->ObjFlags & ObjDestroyed) ||
			    std::find(known.begin(), known.end(), obj) != known.end())
				continue;
			const AActor *a = static_cast<const AActor *>(obj);
			found.push_back(ExpectCall("Spawned", a->pos, a->angle, a->pitch, a->target.ForceGet()));
		}
		return found;
	}
	static std::vector<DObject *> ObjectsOf(PClass *cls)
	{
		std::vector<DObject *> found;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls)
				found.push_back(obj);
		}
		return found;
	}

	// The actors damaged, in order.
	static std::vector<std::string> Damaged()
	{
		std::vector<std::string> names;
		for (const std::string &call : Calls("P_DamageMobj"))
			names.push_back(call.substr(13, call.find(',') - 13));
		return names;
	}

	// The rail's inflictor: the newest puff spawned into the level.
	AActor *Inflictor() { return NewestOf(Puff); }

	// Self's rail height: half its height, less its float speed, and 8.
	const double StartZ = 28. - 4. + 8.;
	PClassActor *Puff = nullptr;
	AActor *Monsters[3] = {};
	FDecalTemplate Decal3, Decal7;
};

TEST_F(RailTest, PiercesInOrderUpToTheLimit)
{
	using Names = std::vector<std::string>;
	struct Case
	{
		const char *Name;
		int Flags;
		int Limit;
		Names Expected;
	} cases[] = {
	    {"all three", 0, 0, {"first", "second", "third"}},
	    {"no pierce", RAIL_NO_PIERCE, 0, {"first"}},
	    {"limit two", 0, 2, {"first", "second"}},
	    {"no pierce beats the limit", RAIL_NO_PIERCE, 2, {"first"}},
	};
	for (const Case &c : cases)
	{
		Reset();
		LineUp();
		FRailParams p = Rail(c.Flags, c.Limit);
		P_RailAttack(&p);
		EXPECT_EQ(Damaged(), c.Expected) << c.Name;
	}
}

TEST_F(RailTest, TraceStartMasksAndFlags)
{
	Reset();
	FRailParams p = Rail();
	P_RailAttack(&p);
	EXPECT_EQ(Calls("Trace"), (PRailattackLog{ExpectCall("Trace", DVector3(0., 0., StartZ), DVector3(1., 0., -0.), 1000., 4,
	                               0x8000, Self, 16 | 2 | 4)}));

	// Centred: no attack height; shifted to the right and raised.
	Reset();
	Self->angle = DAngle(90.);
	p = Rail(RAIL_CENTER_Z);
	p.offsetXY = 10;
	p.offsetZ = 5;
	P_RailAttack(&p);
	const DAngle side = DAngle(0.);
	const DVector3 dir(DAngle(90.).Cos(), DAngle(90.).Sin(), -0.);
	EXPECT_EQ(Calls("Trace"), (PRailattackLog{ExpectCall("Trace", DVector3(10. * side.Cos(), 10. * side.Sin(), 28. - 4. + 5.), dir,
	                               1000., 4, 0x8000, Self, 16 | 2 | 4)}));

	// A puff that triggers nothing.
	Reset();
	Self->angle = DAngle(0.);
	PuffDefaults()->flags6 = MF6_NOTRIGGER;
	p = Rail();
	P_RailAttack(&p);
	ASSERT_EQ(Calls("Trace").size(), 1u);
	EXPECT_NE(Calls("Trace")[0].find(", 16)"), std::string::npos);
}

TEST_F(RailTest, InvulnerableStopsUnlessFoiled)
{
	Reset();
	Monsters[0]->flags2 |= MF2_INVULNERABLE;
	LineUp();
	FRailParams p = Rail();
	P_RailAttack(&p);
	EXPECT_TRUE(Calls("P_DamageMobj").empty());

	Reset();
	LineUp();
	PuffDefaults()->flags3 = MF3_FOILINVUL;
	P_RailAttack(&p);
	EXPECT_EQ(Damaged(), (std::vector<std::string>{"first", "second", "third"}));
	EXPECT_NE(Calls("P_DamageMobj")[0].find(", 578, "), std::string::npos); // 2 | 0x200 | 0x40
}

TEST_F(RailTest, PassesOwnSpeciesAndFilteredActors)
{
	Self->Species = FName("Imp");
	Monsters[1]->Species = FName("Imp");
	Monsters[0]->Species = Monsters[2]->Species = FName("Other");
	struct Case
	{
		const char *Name;
		uint32_t Flags2, Flags3, Flags6, Flags7;
		std::vector<std::string> Expected;
	} cases[] = {
	    {"own species", 0, 0, MF6_MTHRUSPECIES, 0, {"first", "third"}},
	    {"own species with allowthruflags", 0, 0, MF6_MTHRUSPECIES, MF7_ALLOWTHRUFLAGS, {"first", "third"}},
	    {"thruactors needs allowthruflags", MF2_THRUACTORS, 0, 0, 0, {"first", "second", "third"}},
	    {"thruactors", MF2_THRUACTORS, 0, 0, MF7_ALLOWTHRUFLAGS, {}},
	};
	for (const Case &c : cases)
	{
		Reset();
		LineUp();
		PuffDefaults()->flags2 = c.Flags2;
		PuffDefaults()->flags6 = c.Flags6;
		PuffDefaults()->flags7 = c.Flags7;
		FRailParams p = Rail();
		P_RailAttack(&p);
		EXPECT_EQ(Damaged(), c.Expected) << c.Name;
	}

	// Ghosts pass with a ghost-passing puff only under allowthruflags.
	Reset();
	Monsters[0]->flags3 |= MF3_GHOST;
	PuffDefaults()->flags2 = MF2_THRUGHOST;
	PuffDefaults()->flags6 = 0;
	PuffDefaults()->flags7 = MF7_ALLOWTHRUFLAGS;
	LineUp();
	FRailParams p = Rail();
	P_RailAttack(&p);
	EXPECT_EQ(Damaged(), (std::vector<std::string>{"second", "third"}));
}

TEST_F(RailTest, DamageTypeFlagsPuffsAndBlood)
{
	// The puff takes what it hits as its target; its sound tells the hit
	// flag, and a "Death.Extreme" state the bleed flag.
	PuffDefaults()->flags7 = MF7_HITTARGET;
	PuffDefaults()->SeeSound = FSoundID(21);
	PuffDefaults()->AttackSound = FSoundID(22);
	DefineStates(Puff, {{.Label = "Spawn", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR},
	                       {.Label = "Death.Extreme", .Frames = "TNT1 B 5", .UseFlags = SUF_ACTOR}});
	Reset();
	Stand(Monsters[0], 120., 0.);
	Monsters[0]->flags |= MF_SHOOTABLE;
	FRailParams p = Rail(RAIL_NO_RANDOM_PUFF_Z);
	P_RailAttack(&p);
	const DVector3 at(100., 0., StartZ);
	// A bloodless victim: a puff with the hit flag and the spray kind 1 at
	// the exact hit, its particles to the right of the ray; no blood; then
	// the trail.
	ExpectExactPuff(at);
	ExpectTrail(p);
	ExpectSprays();
	EXPECT_EQ(Calls("P_DamageMobj"),
	    (PRailattackLog{ExpectCall("P_DamageMobj", Monsters[0], Inflictor(), Self, 30, NAME_Railgun, 0x202, DAngle(0.))}));
	// The puff on the victim, the newest, stays; the inflictor puff before
	// it is gone after the rail.
	std::vector<AActor *> spawned;
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (obj->GetClass() == Puff)
			spawned.push_back(static_cast<AActor *>(obj));
	}
	ASSERT_EQ(spawned.size(), 2u);
	AActor *onVictim = spawned[0];
	EXPECT_EQ(onVictim->pos, at);
	EXPECT_EQ(onVictim->angle, DAngle(180.));
	EXPECT_EQ(onVictim->target.ForceGet(), Monsters[0]);
	EXPECT_EQ(onVictim->curstate, onVictim->SpawnState);
	EXPECT_FALSE(onVictim->ObjFlags & ObjDestroyed);
	const PRailattackLog sounds = Calls("S_Sound");
	EXPECT_NE(std::find(sounds.begin(), sounds.end(), ExpectCall("S_Sound", onVictim, 4, FSoundID(21), 1., 1.)),
	    sounds.end());
	EXPECT_TRUE(spawned[1]->ObjFlags & ObjDestroyed);

	// A bleeding victim with an always-puffing puff of its own damage type,
	// foiling buddha, from a player.
	Reset();
	cl_bloodsplats = false;
	MakeShooterPlayer();
	Player->Height = 56;
	Player->DamageMultiply = 1;
	Stand(Player, 0., 0.);
	Monsters[0]->flags &= ~MF_NOBLOOD;
	PuffDefaults()->flags3 = MF3_ALWAYSPUFF;
	PuffDefaults()->flags7 = MF7_FOILBUDDHA | MF7_HITTARGET;
	PuffDefaults()->DamageType = FName("Plasma");
	PClassActor *blood = BloodWithSteps();
	// Takes 6 of the 30.
	Monsters[0]->DamageFactor = 0.2;
	p = Rail();
	p.source = Player;
	// Short of the wall, where the always-puffing puff would puff again.
	p.distance = 200;
	P_RailAttack(&p);
	// One puff, on the bleeding victim: its "Death.Extreme" state. Its
	// spray, then the trail; the blood draws no particles.
	AActor *puff = Inflictor();
	ASSERT_NE(puff, nullptr);
	EXPECT_EQ(puff->target.ForceGet(), Monsters[0]);
	EXPECT_EQ(puff->curstate, puff->FindState(NAME_Death, NAME_Extreme, true));
	ExpectExactPuff(puff->pos);
	ExpectTrail(p);
	ExpectSprays();
	const PRailattackLog damage = Calls("P_DamageMobj");
	ASSERT_EQ(damage.size(), 1u);
	EXPECT_NE(damage[0].find(", Plasma, 674, "), std::string::npos); // 2 | 0x200 | 0x80 | 0x20
	// The blood bleeds the damage dealt, 6 (in the Calvur game 8: two
	// states on), not the 30 given (no step).
	EXPECT_EQ(BloodStep(blood), 2);
	EXPECT_EQ(NewestOf(blood)->pos.XY(), DVector2(100., 0.));
	cl_bloodsplats = true;
}

TEST_F(RailTest, WallPuffAndDecal)
{
	Room(250.);
	Reset();
	Self->DecalGenerator = &Decal7;
	PuffDefaults()->flags3 = MF3_ALWAYSPUFF;
	line_t *wallLine = EastWall();
	ASSERT_NE(wallLine, nullptr);
	wallLine->special = 9;
	FRailParams p = Rail();
	P_RailAttack(&p);
	// On a horizon the puff goes again, after its spray; the decal still
	// comes from the shooter.
	ExpectPuff(DVector3(250., 0., StartZ), DAngle(-90.), 1, 0);
	ExpectTrail(p);
	ExpectSprays();
	AActor *marker = NewestOf(Puff);
	ASSERT_NE(marker, nullptr);
	EXPECT_EQ(marker->angle, DAngle(180.));
	EXPECT_TRUE(marker->ObjFlags & ObjDestroyed);
	EXPECT_EQ(ImpactDecals(),
	    (PRailattackLog{ExpectDecal(7, DVector3(250., 0., StartZ), wallLine->sidedef[0]->Index, false, 0)}));
	EXPECT_EQ(DecalsOnSide(wallLine->sidedef[0]), ImpactDecals());

	// A sky-exploding puff stays; a forced puff decal wins.
	Reset();
	PuffDefaults()->flags3 = MF3_ALWAYSPUFF | MF3_SKYEXPLODE;
	PuffDefaults()->flags7 = MF7_FORCEDECAL;
	PuffDefaults()->DecalGenerator = &Decal3;
	P_RailAttack(&p);
	AActor *kept = NewestOf(Puff);
	ASSERT_NE(kept, marker);
	EXPECT_FALSE(kept->ObjFlags & ObjDestroyed);
	const PRailattackLog decals = ImpactDecals();
	ASSERT_EQ(decals.size(), 1u);
	EXPECT_EQ(decals[0].substr(0, 8), "Decal(3,");
}

TEST_F(RailTest, PortalHitsGoToTheTrail)
{
	// Three walled columns: the west wall of the shooter's cell shows the
	// space 128 east and 128 north of it, where the rail goes on west to
	// that cell's own west wall.
	GridLevelDesc columns;
	columns.walledColumns = true;
	Relevel(columns, -108., -136.);
	line_t *portalLine = nullptr;
	for (line_t &l : level.lines)
	{
		if (l.frontsector == Self->Sector && l.backsector == nullptr && l.v1->x == -172 && l.v2->x == -172)
			portalLine = &l;
	}
	ASSERT_NE(portalLine, nullptr);
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mFlags = PortalFlagPassable;
	linePortals[0].mType = LinePortalLinked;
	MakeShiftingPortal(linePortals[0], DVector2(128., 128.));
	portalLine->portalindex = 0;
	Reset();
	Self->angle = DAngle(180.);

	FRailParams p = Rail(0x40);
	p.color1 = 0x112233;
	p.color2 = 0x445566;
	p.maxDiff = 1.5;
	p.spawnClass = Thing;
	p.angleOffset = DAngle(10.);
	p.pitchOffset = DAngle(-2.);
	p.duration = 35;
	p.sparsity = 2.5;
	p.trailWander = 0.25;
	p.spiralOffset = 7;
	Self->pitch = DAngle(3.);
	// The trail's actors wander by "RailTrail" draws; drawn again from the
	// same seed, the same path gives the same actors.
	FRandom *trailDraws = FRandom::StaticFindRNG("RailTrail");
	ASSERT_NE(trailDraws, nullptr);
	const std::vector<DObject *> before = ObjectsOf(Thing);
	trailDraws->Init(5);
	P_RailAttack(&p);
	const std::vector<std::string> spawned = NewActorsOf(Thing, before);
	// The trail is the last thing the rail does: its actors are the newest
	// objects.
	{
		DObject *obj = GC::Root;
		for (size_t i = 0; i < spawned.size() && obj != nullptr; i++, obj = obj->NextObject)
			EXPECT_EQ(obj->GetClass(), Thing) << i;
	}
	const DAngle angle = DAngle(180.) + DAngle(10.), pitch(1.);
	const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
	const DVector3 start(-108., -136., StartZ);

	// The ray's portal reports, as the level's trace gives them to the same
	// ray: its start, the crossing 64 west, moved by the portal, and its end
	// on the far wall 128 further west.
	const std::vector<RailPortalReport> reports = PortalReports(start, dir);
	ASSERT_EQ(reports.size(), 3u);
	// Where the ray has gone that far west.
	const auto west = [&](double dx) { return dir * (dx / -dir.X); };
	const DVector3 crossing = start + west(64.);
	const DVector3 moved = crossing + DVector3(128., 128., 0.);
	const DVector3 end = moved + west(128.);
	const DVector3 expected[][2] = {{start, start}, {crossing, moved}, {end, end}};
	for (size_t i = 0; i < reports.size(); i++)
	{
		for (int k = 0; k < 2; k++)
		{
			const DVector3 &got = k == 0 ? reports[i].HitPos : reports[i].ContPos;
			EXPECT_NEAR(got.X, expected[i][k].X, 1e-9) << i << k;
			EXPECT_NEAR(got.Y, expected[i][k].Y, 1e-9) << i << k;
			EXPECT_NEAR(got.Z, expected[i][k].Z, 1e-9) << i << k;
		}
		EXPECT_EQ(reports[i].OutDir, dir) << i;
	}
	// The trail runs through them all, in order: its actors of the spawn
	// class, turned to the rail's angle and pitch and owned by the shooter,
	// are those of a trail along that path, 3 for every 2.5 units of its
	// 3-unit steps.
	TArray<SPortalHit> path;
	for (const RailPortalReport &r : reports)
		path.Push({r.HitPos, r.ContPos, r.OutDir});
	const double length = (crossing - start).Length() + (end - moved).Length();
	EXPECT_EQ(spawned.size(), size_t(3 * int(length / 3) / 2.5));
	for (DObject *obj : ObjectsOf(Thing))
	{
		if (std::find(before.begin(), before.end(), obj) == before.end())
			obj->Destroy();
	}
	const std::vector<DObject *> cleared = ObjectsOf(Thing);
	trailDraws->Init(5);
	P_DrawRailTrail(Self, path, 0x112233, 0x445566, 1.5, 0x40, Thing, angle, 35, 2.5, 0.25, 7, pitch);
	EXPECT_EQ(spawned, NewActorsOf(Thing, cleared));
	// No particles: the trail is made of actors.
	EXPECT_EQ(LiveParticleCount(), 0);
}

TEST_F(RailTest, SplashWithTheInflictorPuff)
{
	PClassActor *drop = NewActorClass(RootActorClass(), "Drop");
	FTestSplashTable splashes(drop, FSoundID(6));
	// The room with a liquid 3D floor up to 8 that rails pass, over a floor
	// that is liquid as well: the 3D water splashes, not the floor. The
	// puff that carried the rail throws the splash, whatever its own height.
	Room(400., 1);
	sector_t *room = Self->Sector;
	sector_t *control = &level.sectors[1];
	FSolid3DFloor liquid(room, control, 0, 8);
	liquid.Floor.flags = F3D_EXISTS | F3D_LIQUID | F3D_SHOTPASS;
	FTestSplashTable::OnlyLiquid(room);
	control->terrainnum[sector_t::ceiling] = FTestSplashTable::LIQUID;
	Reset();
	// 10 degrees down: under 8 at 24 / sin(10) along, on the floor beyond.
	Self->pitch = DAngle(10.);
	FRailParams p = Rail();
	P_RailAttack(&p);
	const DAngle pitch(10.);
	const DVector3 surface =
	    DVector3(0., 0., StartZ) + DVector3(pitch.Cos(), 0., -pitch.Sin()) * ((StartZ - 8.) / pitch.Sin());
	const std::vector<FTestSplashTable::FChunk> chunks = splashes.TakeChunks();
	ASSERT_EQ(chunks.size(), 1u);
	EXPECT_NEAR(chunks[0].pos.X, surface.X, 1e-9);
	EXPECT_NEAR(chunks[0].pos.Y, surface.Y, 1e-9);
	EXPECT_NEAR(chunks[0].pos.Z, surface.Z, 1e-9);
	EXPECT_EQ(chunks[0].thrower, Inflictor());
	EXPECT_TRUE(Inflictor()->ObjFlags & ObjDestroyed);
}

TEST_F(RailTest, WithoutAnyPuffClass)
{
	// No class "BulletPuff" in this program and none given. The first
	// monster 100 along the ray, the wall at 300.
	Room(300.);
	Reset();
	Stand(Monsters[0], 120., 0.);
	Monsters[0]->flags |= MF_SHOOTABLE;
	Self->DecalGenerator = &Decal7;
	FRailParams p = Rail();
	p.puff = nullptr;
	P_RailAttack(&p);
	// The trail's particles only.
	ExpectTrail(p);
	ExpectSprays();
	EXPECT_EQ(NewestOf(Puff), nullptr);
	EXPECT_EQ(Calls("P_DamageMobj"),
	    (PRailattackLog{ExpectCall("P_DamageMobj", Monsters[0], Self, Self, 30, NAME_Railgun, 0x202, DAngle(0.))}));
	EXPECT_EQ(ImpactDecals().size(), 1u);
}

// The first monster's death takes the second away (its death special
// removes it), as a death's blast would.
AActor *Line[3];

TEST_F(RailTest, AVictimDestroyedByAnEarlierOneIsSkipped)
{
	Reset();
	DefineStates(Thing, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                        {.Label = "Death", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
	const int removal = 132;
	const lnSpecFunc saved = LineSpecials[removal];
	LineSpecials[removal] = [](line_t *, AActor *, bool, int, int, int, int, int) {
		if (!(Line[1]->ObjFlags & ObjDestroyed))
			Line[1]->Destroy();
		return 1;
	};
	for (int i = 0; i < 3; i++)
		Line[i] = Monsters[i];
	// The rail's 30 kill the first.
	Monsters[0]->health = 10;
	Monsters[0]->special = removal;
	LineUp();
	FRailParams p = Rail();
	P_RailAttack(&p);
	LineSpecials[removal] = saved;
	EXPECT_EQ(Damaged(), (std::vector<std::string>{"first", "third"}));
	EXPECT_LE(Monsters[0]->health, 0);
	EXPECT_TRUE(Monsters[1]->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Monsters[2]->health, 1000 - 30);
}

} // namespace
