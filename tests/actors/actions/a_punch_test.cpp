// The weapon's melee attack, in a generated level at a victim in reach. No
// class named "BulletPuff" exists in this program, so the blows run without
// a puff.

#include <algorithm>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "support/attack_fixture.h"
#include "support/default_skill.h"
#include "support/item_scripts.h"
#include "support/sound_harness.h"

namespace
{

using APunchLog = std::vector<std::string>;

class PunchTest : public AttackTest
{
protected:
	// Healing and spawn health go through the skill's factors.
	FDefaultSkillScope SkillScope;

	void SetUp() override
	{
		AttackTest::SetUp();
		MakeShooterPlayer();
		LoadLevel();
		Stand(Player, 0., 0.);
		Player->angle = DAngle(10.);
		// What a blow that finds nothing fires at.
		Player->pitch = DAngle(1.5);
		Weapon->AttackSound = FSoundID(6);
		InstallItemScripts();
		UseLevelShots();
	}

	// The victim 50 ahead along the angle (the player's unless given), its
	// middle 10 below the blow's height, where the aim finds it.
	void VictimInReach(DAngle at = DAngle(10.))
	{
		Stand(Victim, 50. * at.Cos(), 50. * at.Sin(), -10.);
	}
	// Far from every blow, in the level's other corner.
	void VictimOutOfReach() { Stand(Victim, -250., -150.); }
	// The victim takes this much of the blow's 4: what the life steal
	// and the armour are measured by.
	void VictimTakes(int damage) { Victim->DamageFactor = damage / 4.; }

	// The pitch the blow's aim gives along the angle within range, with the
	// victim found.
	DAngle AimAtVictim(DAngle angle, double range)
	{
		FTranslatedLineTarget t;
		const DAngle pitch = P_AimLineAttack(Player, angle, range, &t, DAngle(0.), AIM_CHECK_3D);
		EXPECT_EQ(t.linetarget, Victim);
		// Downward, toward its middle.
		EXPECT_GT(pitch, DAngle(0.));
		HeardLog().Clear();
		return pitch;
	}

	// The angle of the next blow without a random damage: the punch's
	// spread drawn from the seed.
	static DAngle BlowAngle(int seed)
	{
		pr_cwpunch.Init(seed);
		const DAngle angle = DAngle(10.) + DAngle(pr_cwpunch.Random2() * 5.625 / 256);
		pr_cwpunch.Init(seed);
		return angle;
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
		HeardLog().Clear();
		pr_cwpunch.Init(9);
		int damage = norandom ? 4 : 4 * ((pr_cwpunch() & 7) + 1);
		EXPECT_TRUE(damage >= 4 && damage <= 32);
		DAngle angle = DAngle(10.) + DAngle(pr_cwpunch.Random2() * 5.625 / 256);
		pr_cwpunch.Init(9);
		Punch(&OnWeapon, {VMValue(4), VMValue(norandom ? 1 : 0), VMValue(0x1 | 0x8), ClassCell(nullptr), VMValue(0.),
		                     VMValue(0.), VMValue(0), ClassCell(nullptr), VMValue(0), VMValue(5)});
		// Nothing hit: no ammunition, the miss sound, no turn. The blow's ray
		// is the first call of a shot.
		const APunchLog shot = ExpectShot(Player, angle, 64., DAngle(1.5), damage, NAME_Melee, nullptr, 3);
		EXPECT_EQ(StandInCalls(),
		    (APunchLog{shot[0],
		        ExpectCall("S_Sound", Player, 1, FSoundID(5), 1., 1.)}))
		    << norandom;
		EXPECT_EQ(Player->angle, DAngle(10.));

		// The same draws with the victim in reach: the blow's damage arrives.
		HeardLog().Clear();
		VictimInReach();
		pr_cwpunch.Init(9);
		Punch(&OnWeapon, {VMValue(4), VMValue(norandom ? 1 : 0), VMValue(0x1 | 0x8), ClassCell(nullptr), VMValue(0.),
		                     VMValue(0.), VMValue(0), ClassCell(nullptr), VMValue(0), VMValue(5)});
		const APunchLog calls = StandInCalls();
		EXPECT_NE(std::find(calls.begin(), calls.end(), shot.back()), calls.end()) << norandom;
		EXPECT_EQ(shot.back().compare(0, 13, "P_DamageMobj("), 0);
		VictimOutOfReach();
		Player->angle = DAngle(10.);
	}
}

TEST_F(PunchTest, AHitSpendsAmmoStealsLifeTurnsAndAlerts)
{
	// Off the blow's line by a few degrees, so that the turn shows.
	VictimInReach(DAngle(16.));
	VictimTakes(15);
	const DAngle facing = Player->AngleTo(Victim);
	const DAngle angle = BlowAngle(12);
	const DAngle pitch = AimAtVictim(angle, 80.);
	Player->health = players[0].health = 20;
	LoadWeapon(1, 1);
	Punch(&OnWeapon, {VMValue(4), VMValue(1), VMValue(0x1 | 0x2 | 0x4), ClassCell(nullptr), VMValue(80.), VMValue(0.5),
	                     VMValue(40), ClassCell(nullptr), VMValue(0), VMValue(5)});
	// The primary fire's ammunition: the last attack was not the alternate.
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	EXPECT_EQ(Weapon->Ammo2->Amount, 1);
	APunchLog expected;
	for (const std::string &line : ExpectShot(Player, angle, 80., pitch, 4, NAME_Melee, nullptr, 1))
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
	HeardLog().Clear();
	Punch(&OnWeapon, {VMValue(4), VMValue(1), VMValue(0x1)});
	EXPECT_EQ(StandInCalls(), APunchLog{});
	EXPECT_EQ(Weapon->Ammo1->Amount, 0);
	HeardLog().Clear();
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x1 | 0x10)});
	// The shot's three calls (without a puff class no puff is spawned, so
	// none carries the damage) and the sound.
	EXPECT_EQ(StandInCalls().size(), 4u);
	EXPECT_EQ(Player->angle, facing);

	// No life from a victim that cannot be drained.
	HeardLog().Clear();
	Victim->flags5 = MF5_DONTDRAIN;
	Player->health = players[0].health = 20;
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0), ClassCell(nullptr), VMValue(0.), VMValue(2.)});
	EXPECT_EQ(Player->health, 20);
	EXPECT_EQ(players[0].health, 20);
}

TEST_F(PunchTest, ArmourLifeStealMultipliesTheSaveAmount)
{
	VictimInReach();
	VictimTakes(9);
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
		const DAngle angle = BlowAngle(13);
		const DAngle pitch = AimAtVictim(angle, 64.);
		HeardLog().Clear();
		ItemScripts.PickedUp = taken;
		Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x20 | 0x10), ClassCell(nullptr), VMValue(0.), VMValue(1.5),
		                    VMValue(250), ClassCell(armorclass)});
		// The armour spawns where the class says, without replacement.
		AActor *armor = NewestOf(armorclass);
		ASSERT_NE(armor, nullptr);
		EXPECT_EQ(armor->GetClass(), armorclass);
		EXPECT_EQ(armor->SpawnPoint, DVector3(0., 0., 0.));
		APunchLog expected = ExpectShot(Player, angle, 64., pitch, 4, NAME_Melee, nullptr, 1);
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
	VictimInReach();
	VictimTakes(9);
	Player->health = players[0].health = 20;
	Punch(&OnActor, {VMValue(4), VMValue(1), VMValue(0x20), ClassCell(nullptr), VMValue(0.), VMValue(1.5)});
	for (const std::string &line : StandInCalls())
		EXPECT_EQ(line.find("CallTryPickup"), std::string::npos);
	EXPECT_EQ(Player->health, 20);
	EXPECT_EQ(players[0].health, 20);
}

} // namespace
