// Rails of weapons and of any actor.

#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "support/attack_fixture.h"

namespace
{

using Log = std::vector<std::string>;

class RailAttackTest : public AttackTest
{
protected:
	std::vector<VMValue> RailArgs(int flags, double range, double sparsity)
	{
		return {VMValue(40), VMValue(7), VMValue(1), VMValue(0xFF0000), VMValue(0x00FF00), VMValue(flags), VMValue(2.5),
		    ClassCell(Thing), VMValue(9.), VMValue(4.), VMValue(range), VMValue(35), VMValue(sparsity), VMValue(0.5),
		    ClassCell(nullptr), VMValue(-3.), VMValue(12), VMValue(5)};
	}
};

TEST_F(RailAttackTest, RailAttackFillsTheRecordInOrder)
{
	MakeShooterPlayer();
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
		EXPECT_EQ(StandInCalls(),
		    (Log{ExpectCall("AWeapon::DepleteAmmo", Weapon, false, true, -1),
		        ExpectCall("P_RailAttack", Player, 40, 7., -3., 0xFF0000, 0x00FF00, 2.5, flags, Thing, angleoffset,
		            pitchoffset, 8192., 35, 1., 0.5, nullptr, 12, 5)}))
		    << flags;
	}

	// Failed ammunition: no rail.
	StandInLog.Calls.Clear();
	PlayerStandIn.AmmoDepleted = false;
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnWeapon, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls().size(), 1u);
	// Ammunition only on a weapon layer.
	StandInLog.Calls.Clear();
	Caller.CallAction("AStateProvider", "A_RailAttack", Player, Weapon, &OnActor, RailArgs(0x4, 100., 3.), {});
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_RailAttack", Player, 40, 7., -3., 0xFF0000, 0x00FF00, 2.5, 4, Thing,
	                              DAngle(9.), DAngle(4.), 100., 35, 3., 0.5, nullptr, 12, 5)}));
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
		Log calls = StandInCalls();
		ASSERT_EQ(calls.size(), 1u);
		// The 18th argument is never read: limit 0.
		EXPECT_EQ(calls[0], ExpectCall("P_RailAttack", Self, 25, 0., 0., 1, 2, 0., 0, nullptr, angleoffset, pitchoffset,
		                        8192., 0, 1., 0., nullptr, 0, 0))
		    << c.Aim;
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
	EXPECT_EQ(StandInCalls(), Log{});
}

} // namespace
