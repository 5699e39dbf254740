// Rails of weapons and of any actor.

#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "support/attack_fixture.h"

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
	}

	std::vector<VMValue> RailArgs(int flags, double range, double sparsity)
	{
		return {VMValue(40), VMValue(7), VMValue(1), VMValue(0xFF0000), VMValue(0x00FF00), VMValue(flags), VMValue(2.5),
		    ClassCell(Thing), VMValue(9.), VMValue(4.), VMValue(range), VMValue(35), VMValue(sparsity), VMValue(0.5),
		    ClassCell(nullptr), VMValue(-3.), VMValue(12), VMValue(5)};
	}

	// Six times the bloodless victim on the ray, 16 apart from 64 on.
	void LineUpVictims()
	{
		Victim->flags |= MF_NOBLOOD;
		for (int i = 0; i < 6; i++)
			TraceStandIn.Add(TRACE_HitActor, 64. + 16 * i, Victim);
	}

	// What a rail with these fields records against the victims of
	// LineUpVictims: its ray from the lowered and shifted start, the
	// callback's answers up to the limit, a puff on and damage to each
	// victim, and the trail.
	ARailattacksLog ExpectRail(const FRailParams &p, AActor *inflictor)
	{
		AActor *source = p.source;
		const DAngle angle = source->angle + p.angleOffset;
		const DAngle pitch = source->pitch + p.pitchOffset;
		const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		double z = source->pos.Z + source->Height / 2 - source->FloatSpeed + p.offsetZ - source->Floorclip;
		if (!(p.flags & 16))
			z += source->player != nullptr
			         ? static_cast<APlayerPawn *>(source)->AttackZOffset * source->player->crouchfactor
			         : 8.;
		const DAngle side = angle - DAngle(90.);
		const DVector3 start(source->pos.X + p.offsetXY * side.Cos(), source->pos.Y + p.offsetXY * side.Sin(), z);
		const DAngle rayangle = DAngle::FromRadians(c_atan2(dir.Y, dir.X));
		ARailattacksLog calls = {ExpectCall("Trace", start, dir, p.distance, 4, 0x8000, source, 16 | 2 | 4)};
		int hits = 0;
		while (hits < 6 && 64. + 16 * hits <= p.distance)
			hits++;
		if (p.limit > 0 && p.limit < hits)
			hits = p.limit;
		for (int i = 0; i < hits; i++)
			calls.push_back(ExpectCall("TraceCallback", Victim, i + 1 == p.limit ? 0 : 1));
		const int dmgflags = 0x202 | (source->player != nullptr ? 0x20 : 0);
		for (int i = 0; i < hits; i++)
		{
			const DVector3 at = start + dir * (64. + 16 * i);
			if (p.puff != nullptr)
				ExpectPuff(calls, at, rayangle - DAngle(90.), 1, 1 | ((p.flags & 32) ? 16 : 0));
			calls.push_back(ExpectCall("P_DamageMobj", Victim, inflictor, source, p.damage, NAME_Railgun, dmgflags,
			    rayangle));
		}
		calls.push_back(ExpectCall("P_DrawRailTrail", source, "", p.color1, p.color2, p.maxDiff, p.flags,
		    static_cast<const PClass *>(p.spawnClass), angle, p.duration, p.sparsity, p.trailWander, p.spiralOffset,
		    pitch));
		return calls;
	}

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
	// The rail spawns its puff into the level.
	LoadLevel();
	LineUpVictims();
	MakeShooterPlayer();
	LoadWeapon(2, 2);
	for (int flags : {0, 0x4})
	{
		StandInLog.Calls.Clear();
		pr_crailgun.Init(17);
		DAngle angleoffset = DAngle(9.), pitchoffset = DAngle(4.);
		if (!(flags & 0x4))
		{
			angleoffset = DAngle(pr_crailgun.Random2() * 9. / 255);
			pitchoffset = DAngle(pr_crailgun.Random2() * 4. / 255);
		}
		pr_crailgun.Init(17);
		Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnWeapon, RailArgs(flags, 0., 0.), {});
		EXPECT_EQ(StandInCalls(), ExpectRail(WeaponRail(flags, angleoffset, pitchoffset, 8192., 1.), NewestOf(Thing)))
		    << flags;
		// One of the primary fire's: the last attack was not the alternate.
		EXPECT_EQ(Weapon->Ammo1->Amount, flags == 0 ? 1 : 0);
		EXPECT_EQ(Weapon->Ammo2->Amount, 2);
	}

	// Failed ammunition: no rail.
	StandInLog.Calls.Clear();
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnWeapon, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls(), ARailattacksLog{});
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	// Ammunition only on a weapon layer.
	StandInLog.Calls.Clear();
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnActor, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls(), ExpectRail(WeaponRail(4, DAngle(9.), DAngle(4.), 100., 3.), NewestOf(Thing)));
}

TEST_F(RailAttackTest, CustomRailgunAimsLeadsAndRestores)
{
	GridLevelDesc room;
	room.columns = 4;
	LoadLevel(room);
	Self->Height = 50;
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
	LineUpVictims();

	struct Case
	{
		int Aim;
		int Offset;
	} cases[] = {{1, 0}, {2, 30}};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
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
		pr_crailgun.Init(4);
		std::vector<VMValue> args = {VMValue(25), VMValue(c.Offset), VMValue(1), VMValue(2), VMValue(0), VMValue(c.Aim),
		    VMValue(0.), ClassCell(nullptr), VMValue(6.), VMValue(3.), VMValue(0.), VMValue(0), VMValue(0.),
		    VMValue(0.), ClassCell(nullptr), VMValue(0.), VMValue(0), VMValue(999), VMValue(2.)};
		Caller.CallMethod("AActor", "A_CustomRailgun", Self, args, {});
		ARailattacksLog calls = StandInCalls();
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
		// target's middle, and for the direct aim moved by the offset.
		const DAngle restored = Self->angle;
		Self->angle = aimed;
		Self->pitch = DAngle::FromRadians(-c_atan2(0., 100.));
		if (c.Aim == 2)
			Self->pos = DVector3(lead.Cos() * 30, lead.Sin() * 30, 0.);
		const ARailattacksLog rail = ExpectRail(p, Self);
		Self->angle = restored;
		Self->pitch = DAngle(7.);
		Self->pos = DVector3(0., 0., 0.);
		EXPECT_EQ(calls, rail) << c.Aim;
		EXPECT_EQ(Self->pos, DVector3(0., 0., 0.));
		EXPECT_EQ(Self->pitch, DAngle(7.));
		EXPECT_EQ(Self->angle, lead);
		EXPECT_EQ(Self->visdir, 1);
		EXPECT_FALSE(Self->flags & MF_AMBUSH);
	}

	// Aiming without a target: nothing.
	StandInLog.Calls.Clear();
	Self->target = nullptr;
	Caller.CallMethod("AActor", "A_CustomRailgun", Self, {VMValue(25), VMValue(0), VMValue(0), VMValue(0), VMValue(0), VMValue(1)},
	    ZeroCells(19));
	EXPECT_EQ(StandInCalls(), ARailattacksLog{});
}

} // namespace
