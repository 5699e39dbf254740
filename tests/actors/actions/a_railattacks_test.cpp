// Rails of weapons and of any actor, through a row of victims on a
// generated level.

#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using ARailattacksLog = std::vector<std::string>;

class RailAttackTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// The rails' puffs are of the test's thing class.
		ShowsPuffs(Thing);
		UseLevelDamage();
		UseParticlePool();
	}

	std::vector<VMValue> RailArgs(int flags, double range, double sparsity)
	{
		return {VMValue(40), VMValue(7), VMValue(1), VMValue(0xFF0000), VMValue(0x00FF00), VMValue(flags), VMValue(2.5),
		    ClassCell(Thing), VMValue(9.), VMValue(4.), VMValue(range), VMValue(35), VMValue(sparsity), VMValue(0.5),
		    ClassCell(nullptr), VMValue(-3.), VMValue(12), VMValue(5)};
	}

	// The ray of a rail with these fields: from the lowered and shifted
	// start along the source's angle and pitch with the offsets.
	static void RailRay(const FRailParams &p, DVector3 &start, DVector3 &dir)
	{
		AActor *source = p.source;
		const DAngle angle = source->angle + p.angleOffset;
		const DAngle pitch = source->pitch + p.pitchOffset;
		dir = DVector3(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		double z = source->pos.Z + source->Height / 2 - source->FloatSpeed + p.offsetZ - source->Floorclip;
		if (!(p.flags & 16))
			z += source->player != nullptr
			         ? static_cast<APlayerPawn *>(source)->AttackZOffset * source->player->crouchfactor
			         : 8.;
		const DAngle side = angle - DAngle(90.);
		start = DVector3(source->pos.X + p.offsetXY * side.Cos(), source->pos.Y + p.offsetXY * side.Sin(), z);
	}

	// Six bloodless, shootable victims on the ray of a rail with these
	// fields, their middles 24 apart from 72 on, all tagged "victim" so that
	// the log names each alike. The target stays where it is.
	void LineUpVictims(const FRailParams &p)
	{
		DVector3 start, dir;
		RailRay(p, start, dir);
		for (int i = 0; i < 6; i++)
		{
			if (Victims.size() <= size_t(i))
			{
				AActor *victim = MakeActor(Thing, "victim");
				victim->radius = 8;
				victim->Height = 56;
				victim->flags |= MF_SHOOTABLE | MF_NOBLOOD;
				victim->health = 1000;
				victim->DamageFactor = 1;
				Victims.push_back(victim);
			}
			const DVector3 at = start + dir * (72. + 24 * i);
			Stand(Victims[size_t(i)], at.X, at.Y, at.Z - 28);
		}
	}

	// Where the level's ray of the rail meets each actor it may hurt, in
	// order, and how it ends.
	struct RailScan
	{
		std::vector<DVector3> Hits;
		int End = TRACE_HitNone;
		DVector3 EndPos;
	};
	static ETraceStatus ScanRailHit(FTraceResults &res, void *data)
	{
		if (res.HitType != TRACE_HitActor)
			return res.HitType == TRACE_CrossingPortal ? TRACE_Continue : TRACE_Stop;
		static_cast<RailScan *>(data)->Hits.push_back(res.HitPos);
		return TRACE_Continue;
	}
	static RailScan ScanRail(AActor *source, const DVector3 &start, const DVector3 &dir, double distance)
	{
		RailScan scan;
		const TArray<FString> saved = HeardLog();
		FTraceResults res;
		Trace(start, source->Sector, dir, distance, MF_SHOOTABLE, ML_BLOCKEVERYTHING, source, res, 0, ScanRailHit,
		    &scan);
		HeardLog() = saved;
		scan.End = res.HitType;
		scan.EndPos = res.HitPos;
		return scan;
	}

	// What a rail with these fields records against the victims of
	// LineUpVictims: its ray from the lowered and shifted start, the
	// callback's answers to the start, to the victims up to the limit, to
	// the wall or plane that ends it and to the end, a puff on and damage
	// to each victim; the puffs' sprays and then the trail through the start
	// and the end join the expected particles.
	ARailattacksLog ExpectRail(const FRailParams &p, AActor *inflictor)
	{
		AActor *source = p.source;
		const DAngle angle = source->angle + p.angleOffset;
		const DAngle pitch = source->pitch + p.pitchOffset;
		DVector3 start, dir;
		RailRay(p, start, dir);
		const DAngle rayangle = DAngle::FromRadians(c_atan2(dir.Y, dir.X));
		const RailScan scan = ScanRail(source, start, dir, p.distance);
		ARailattacksLog calls = {ExpectCall("Trace", start, dir, p.distance, 4, 0x8000, source, 16 | 2 | 4)};
		AActor *none = nullptr;
		calls.push_back(ExpectCall("TraceCallback", none, 1));
		int hits = int(scan.Hits.size());
		if (p.limit > 0 && p.limit < hits)
			hits = p.limit;
		for (int i = 0; i < hits; i++)
			calls.push_back(ExpectCall("TraceCallback", Victims[0], i + 1 == p.limit ? 0 : 1));
		// The record keeps the last victim through the reports after it.
		AActor *kept = hits > 0 ? Victims[0] : nullptr;
		const bool limited = p.limit > 0 && hits == p.limit;
		// A ray that ran out past its last victim keeps that victim as its
		// result; one that ended on a wall or plane reported it.
		const bool onTheWorld =
		    scan.End == TRACE_HitWall || scan.End == TRACE_HitFloor || scan.End == TRACE_HitCeiling;
		if (!limited && onTheWorld)
			calls.push_back(ExpectCall("TraceCallback", kept, 0));
		calls.push_back(ExpectCall("TraceCallback", kept, 1));
		const int dmgflags = 0x202 | (source->player != nullptr ? 0x20 : 0);
		for (int i = 0; i < hits; i++)
		{
			if (p.puff != nullptr)
				ExpectPuff(scan.Hits[size_t(i)], rayangle - DAngle(90.), 1, 1 | ((p.flags & 32) ? 16 : 0));
			ExpectDamageAfterSprays();
			calls.push_back(ExpectCall("P_DamageMobj", Victims[0], inflictor, source, p.damage, NAME_Railgun, dmgflags,
			    rayangle));
		}
		// The trail runs through the start and where the ray ended.
		const DVector3 end = limited ? scan.Hits[size_t(hits - 1)] : scan.EndPos;
		ExpectTrailParticles([p, source, start, end, dir, angle, pitch] {
			TArray<SPortalHit> path;
			path.Push({start, start, dir});
			path.Push({end, end, dir});
			P_DrawRailTrail(source, path, p.color1, p.color2, p.maxDiff, p.flags, p.spawnClass, angle, p.duration,
			    p.sparsity, p.trailWander, p.spiralOffset, pitch);
		});
		return calls;
	}

	std::vector<AActor *> Victims;

	// The fields RailArgs gives, with the weapon's range.
	FRailParams WeaponRail(int flags, DAngle angleoffset, DAngle pitchoffset, double range, double sparsity) const
	{
		FRailParams p;
		p.source = Player;
		p.damage = 40;
		p.offsetXY = 7;
		p.offsetZ = -3;
		p.color1 = 0xFF0000;
		p.color2 = 0x00FF00;
		p.maxDiff = 2.5;
		p.flags = flags;
		p.puff = Thing;
		p.angleOffset = angleoffset;
		p.pitchOffset = pitchoffset;
		p.distance = range;
		p.duration = 35;
		p.sparsity = sparsity;
		p.trailWander = 0.5;
		p.spiralOffset = 12;
		p.limit = 5;
		return p;
	}
};

TEST_F(RailAttackTest, RailAttackFillsTheRecordInOrder)
{
	// The rail spawns its puff into the level, a room 1200 square around
	// the player.
	GridLevelDesc room;
	room.columns = room.rows = 1;
	room.cellsize = 1200;
	room.originx = room.originy = -600;
	room.ceiling = 256;
	LoadLevel(room);
	MakeShooterPlayer();
	Player->DamageMultiply = 1;
	Stand(Player, 0., 0.);
	LoadWeapon(2, 2);
	for (int flags : {0, 0x4})
	{
		HeardLog().Clear();
		UseParticlePool();
		pr_crailgun.Init(17);
		DAngle angleoffset = DAngle(9.), pitchoffset = DAngle(4.);
		if (!(flags & 0x4))
		{
			angleoffset = DAngle(pr_crailgun.Random2() * 9. / 255);
			pitchoffset = DAngle(pr_crailgun.Random2() * 4. / 255);
		}
		pr_crailgun.Init(17);
		const FRailParams rail = WeaponRail(flags, angleoffset, pitchoffset, 8192., 1.);
		LineUpVictims(rail);
		Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnWeapon, RailArgs(flags, 0., 0.), {});
		EXPECT_EQ(StandInCalls(), ExpectRail(rail, NewestOf(Thing))) << flags;
		ExpectSprays("flags " + std::to_string(flags));
		// One of the primary fire's: the last attack was not the alternate.
		EXPECT_EQ(Weapon->Ammo1->Amount, flags == 0 ? 1 : 0);
		EXPECT_EQ(Weapon->Ammo2->Amount, 2);
	}

	// Failed ammunition: no rail.
	HeardLog().Clear();
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnWeapon, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls(), ARailattacksLog{});
	ExpectSprays("no ammunition");
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	// Ammunition only on a weapon layer.
	HeardLog().Clear();
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnActor, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls(), ExpectRail(WeaponRail(4, DAngle(9.), DAngle(4.), 100., 3.), NewestOf(Thing)));
	ExpectSprays("on an actor state");
	// The first victim took all three rails; the sixth, beyond the limit
	// of five, none.
	EXPECT_EQ(Victims[0]->health, 1000 - 3 * 40);
	EXPECT_EQ(Victims[5]->health, 1000);
}

TEST_F(RailAttackTest, CustomRailgunAimsLeadsAndRestores)
{
	GridLevelDesc room;
	room.columns = 4;
	LoadLevel(room);
	Self->Height = 50;
	Self->DamageMultiply = 1;
	Stand(Self, 0., 0.);
	Self->angle = DAngle(200.);
	Self->pitch = DAngle(7.);
	Self->flags = MF_STEALTH | MF_AMBUSH;
	Victim->Height = 50;
	// Not shootable: the aim, which may find only the target, finds
	// nothing, and the rail aims from centre to centre.
	Stand(Victim, 100., 0.);
	Victim->Vel = DVector3(0., 10., 0.);
	Victim->flags = MF_SHADOW;

	struct Case
	{
		int Aim;
		int Offset;
	} cases[] = {{1, 0}, {2, 30}};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		UseParticlePool();
		Self->angle = DAngle(200.);
		pr_crailgun.Init(4);
		// Led by velocity x 2: aimed at (100, -20) from the start point or
		// from the offset point.
		DAngle lead = DAngle::FromRadians(c_atan2(-20., 100.));
		DAngle aimed = lead;
		if (c.Aim == 2)
			aimed = DAngle::FromRadians(c_atan2(-20. - lead.Sin() * 30, 100. - lead.Cos() * 30));
		aimed += DAngle(pr_crailgun.Random2() * 45. / 256);
		DAngle angleoffset = DAngle(pr_crailgun.Random2() * 6. / 255);
		DAngle pitchoffset = DAngle(pr_crailgun.Random2() * 3. / 255);
		// The 18th argument is never read: limit 0, so all six victims are
		// hit. No class "BulletPuff" exists here: no puff, and the shooter
		// is the inflictor. The rail leaves from the turned shooter.
		FRailParams p;
		p.source = Self;
		p.damage = 25;
		p.color1 = 1;
		p.color2 = 2;
		p.angleOffset = angleoffset;
		p.pitchOffset = pitchoffset;
		p.distance = 8192.;
		p.sparsity = 1.;
		// As the shooter stands while it fires: turned, pitched level at the
		// target's middle, and for the direct aim moved by the offset. The
		// victims line up along that rail before it fires.
		auto asItFires = [&] {
			Self->angle = aimed;
			Self->pitch = DAngle::FromRadians(-c_atan2(0., 100.));
			if (c.Aim == 2)
				Self->pos = DVector3(lead.Cos() * 30, lead.Sin() * 30, 0.);
		};
		auto asBefore = [&] {
			Self->angle = DAngle(200.);
			Self->pitch = DAngle(7.);
			Self->pos = DVector3(0., 0., 0.);
		};
		asItFires();
		LineUpVictims(p);
		asBefore();

		pr_crailgun.Init(4);
		std::vector<VMValue> args = {VMValue(25), VMValue(c.Offset), VMValue(1), VMValue(2), VMValue(0), VMValue(c.Aim),
		    VMValue(0.), ClassCell(nullptr), VMValue(6.), VMValue(3.), VMValue(0.), VMValue(0), VMValue(0.),
		    VMValue(0.), ClassCell(nullptr), VMValue(0.), VMValue(0), VMValue(999), VMValue(2.)};
		Caller.CallMethod("AActor", "A_CustomRailgun", Self, args, {});
		ARailattacksLog calls = StandInCalls();
		const DAngle restored = Self->angle;
		asItFires();
		const ARailattacksLog rail = ExpectRail(p, Self);
		asBefore();
		Self->angle = restored;
		EXPECT_EQ(calls, rail) << c.Aim;
		ExpectSprays("aim " + std::to_string(c.Aim));
		EXPECT_EQ(Self->pos, DVector3(0., 0., 0.));
		EXPECT_EQ(Self->pitch, DAngle(7.));
		EXPECT_EQ(Self->angle, lead);
		EXPECT_EQ(Self->visdir, 1);
		EXPECT_FALSE(Self->flags & MF_AMBUSH);
	}

	// Aiming without a target: nothing.
	HeardLog().Clear();
	Self->target = nullptr;
	Caller.CallMethod("AActor", "A_CustomRailgun", Self, {VMValue(25), VMValue(0), VMValue(0), VMValue(0), VMValue(0), VMValue(1)},
	    ZeroCells(19));
	EXPECT_EQ(StandInCalls(), ARailattacksLog{});
	ExpectSprays("no target");
}

} // namespace
