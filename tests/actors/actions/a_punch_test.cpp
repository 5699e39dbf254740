// The weapon's melee attack. No class named "BulletPuff" exists in this
// program, so the blows run without a puff.

#include <algorithm>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "support/attack_fixture.h"

namespace
{

using Log = std::vector<std::string>;

class PunchTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		MakeShooterPlayer();
		Player->angle = DAngle(10.);
		Weapon->AttackSound = FSoundID(6);
		AimStandIn.Pitch = DAngle(1.5);
	}

	void Punch(FStateParamInfo *info, std::vector<VMValue> args)
	{
		Caller.CallAction("AStateProvider", "A_CustomPunch", Player, Weapon, info, args, ZeroCells(10));
	}
};

TEST_F(PunchTest, DrawsMultiplierThenAngleAndMissesWithTheMissSound)
{
	for (bool norandom : {false, true})
	{
		StandInLog.Calls.Clear();
		pr_cwpunch.Init(9);
		int damage = norandom ? 4 : 4 * ((pr_cwpunch() & 7) + 1);
		EXPECT_TRUE(damage >= 4 && damage <= 32);
		DAngle angle = DAngle(10.) + DAngle(pr_cwpunch.Random2() * 5.625 / 256);
		pr_cwpunch.Init(9);
		Punch(&OnWeapon, {VMValue(4), VMValue(norandom ? 1 : 0), VMValue(0x1 | 0x8), ClassCell(nullptr), VMValue(0.),
		                     VMValue(0.), VMValue(0), ClassCell(nullptr), VMValue(0), VMValue(5)});
		// Nothing hit: no ammunition, the miss sound, no turn. The blow's ray
		// is the first call of a shot.
		const Log shot = ExpectShot(Player, angle, 64., DAngle(1.5), damage, NAME_Melee, nullptr, 3);
		EXPECT_EQ(StandInCalls(),
		    (Log{ExpectCall("P_AimLineAttack", Player, angle, 64., DAngle(0.), 2, nullptr), shot[0],
		        ExpectCall("S_Sound", Player, 1, FSoundID(5), 1., 1.)}))
		    << norandom;
		EXPECT_EQ(Player->angle, DAngle(10.));

		// The same draws with the victim in reach: the blow's damage arrives.
		StandInLog.Calls.Clear();
		AimAtVictim();
		pr_cwpunch.Init(9);
		Punch(&OnWeapon, {VMValue(4), VMValue(norandom ? 1 : 0), VMValue(0x1 | 0x8), ClassCell(nullptr), VMValue(0.),
		                     VMValue(0.), VMValue(0), ClassCell(nullptr), VMValue(0), VMValue(5)});
		const Log calls = StandInCalls();
		EXPECT_NE(std::find(calls.begin(), calls.end(), shot[3]), calls.end()) << norandom;
		TraceStandIn = FTraceStandIn();
		Player->angle = DAngle(10.);
	}
}

TEST_F(PunchTest, AHitSpendsAmmoStealsLifeTurnsAndAlerts)
{
	AimStandIn.Target = Victim;
	AimAtVictim();
	CombatStandIn.DamageDealt = 15;
	// 33 degrees off from the player.
	Victim->pos = DVector3(DAngle(33.).Cos() * 100, DAngle(33.).Sin() * 100, 0.);
	const DAngle facing = Player->AngleTo(Victim);
	Player->health = players[0].health = 20;
	Punch(&OnWeapon, {VMValue(4), VMValue(1), VMValue(0x1 | 0x2 | 0x4), ClassCell(nullptr), VMValue(80.), VMValue(0.5),
	                     VMValue(40), ClassCell(nullptr), VMValue(0), VMValue(5)});
	// The angle draw itself is checked with the miss.
	DAngle angle = AimStandIn.Angle;
	Log expected = {ExpectCall("P_AimLineAttack", Player, angle, 80., DAngle(0.), 2, nullptr),
	    ExpectCall("AWeapon::DepleteAmmo", Weapon, false, true, -1)};
	for (const std::string &line : ExpectShot(Player, angle, 80., DAngle(1.5), 4, NAME_Melee, nullptr, 1))
		expected.push_back(line);
	expected.push_back(ExpectCall("S_Sound", Player, 1, FSoundID(6), 1., 1.));
	expected.push_back(ExpectCall("P_DaggerAlert", Player, Victim));
	EXPECT_EQ(StandInCalls(), expected);
	// Half of the 15 dealt, to at most 40.
	EXPECT_EQ(Player->health, 27);
	EXPECT_EQ(players[0].health, 27);
	EXPECT_EQ(Player->angle, facing);
	EXPECT_TRUE(Player->flags & MF_JUSTATTACKED);

	// Failed ammunition ends the blow after the aim; off a weapon layer no
	// ammunition is asked for.
	StandInLog.Calls.Clear();
	PlayerStandIn.AmmoDepleted = false;
	Punch(&OnWeapon, {VMValue(4), VMValue(1), VMValue(0x1)});
	EXPECT_EQ(StandInCalls().size(), 2u);
	StandInLog.Calls.Clear();
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x1 | 0x10)});
	// The aim, the shot's five calls (a temporary puff carries the damage)
	// and the sound.
	EXPECT_EQ(StandInCalls().size(), 7u);
	EXPECT_EQ(Player->angle, facing);

	// No life from a victim that cannot be drained.
	StandInLog.Calls.Clear();
	Victim->flags5 = MF5_DONTDRAIN;
	Player->health = players[0].health = 20;
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0), ClassCell(nullptr), VMValue(0.), VMValue(2.)});
	EXPECT_EQ(Player->health, 20);
	EXPECT_EQ(players[0].health, 20);
}

TEST_F(PunchTest, ArmourLifeStealMultipliesTheSaveAmount)
{
	LoadLevel();
	AimStandIn.Target = Victim;
	AimAtVictim();
	CombatStandIn.DamageDealt = 9;
	PClassActor *armorclass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Plate");
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
	armorclass->AddNativeField(NAME_SaveAmount, TypeSInt32, offsetof(AInventory, Amount));
	armorclass->AddNativeField(FName("MaxSaveAmount"), TypeSInt32, offsetof(AInventory, MaxAmount));
	_Pragma("GCC diagnostic pop");
	auto *defaults = reinterpret_cast<AInventory *>(armorclass->DefaultInstance);
	defaults->Amount = 3;
	defaults->MaxAmount = 100;
	defaults->flags = MF_COUNTITEM;

	for (bool taken : {true, false})
	{
		StandInLog.Calls.Clear();
		PlayerStandIn.PickedUp = taken;
		Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x20 | 0x10), ClassCell(nullptr), VMValue(0.), VMValue(1.5),
		                    VMValue(250), ClassCell(armorclass)});
		// The armour spawns where the class says, without replacement.
		AActor *armor = NewestOf(armorclass);
		ASSERT_NE(armor, nullptr);
		EXPECT_EQ(armor->GetClass(), armorclass);
		EXPECT_EQ(armor->SpawnPoint, DVector3(0., 0., 0.));
		Log expected = {ExpectCall("P_AimLineAttack", Player, AimStandIn.Angle, 64., DAngle(0.), 2, nullptr)};
		for (const std::string &line : ExpectShot(Player, AimStandIn.Angle, 64., DAngle(1.5), 4, NAME_Melee, nullptr, 1))
			expected.push_back(line);
		expected.push_back(ExpectCall("AInventory::CallTryPickup", armor, Player));
		expected.push_back(ExpectCall("S_Sound", Player, 1, FSoundID(6), 1., 1.));
		EXPECT_EQ(StandInCalls(), expected);
		// 3 times the whole part of 9 x 1.5.
		EXPECT_EQ(static_cast<AInventory *>(armor)->Amount, 39);
		EXPECT_EQ(static_cast<AInventory *>(armor)->MaxAmount, 250);
		EXPECT_TRUE(armor->flags & MF_DROPPED);
		EXPECT_FALSE(armor->flags & MF_COUNTITEM);
		EXPECT_EQ((armor->ObjFlags & ObjDestroyed) != 0, !taken);
		// Counted at its spawn, uncounted again before it is offered.
		EXPECT_EQ(level.total_items, 0);
	}
}

TEST_F(PunchTest, ArmourLifeStealWithoutAnArmourClassGivesNothing)
{
	AimStandIn.Target = Victim;
	AimAtVictim();
	CombatStandIn.DamageDealt = 9;
	Player->health = players[0].health = 20;
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x20), ClassCell(nullptr), VMValue(0.), VMValue(1.5)});
	for (const std::string &line : StandInCalls())
		EXPECT_EQ(line.find("CallTryPickup"), std::string::npos);
	EXPECT_EQ(Player->health, 20);
	EXPECT_EQ(players[0].health, 20);
}

} // namespace
