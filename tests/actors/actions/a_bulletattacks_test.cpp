// Hitscan actions: draw order, constants and the missile sent to the puff,
// shot in a generated room at a victim standing in the way.

#include <cmath>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using ABulletattacksLog = std::vector<std::string>;

class BulletAttackTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		BulletPuff = ShowsPuffs(NamedClass("BulletPuff"));
		// A room of 600 by 600 around the origin, for the shooter's aim.
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 600;
		room.originx = room.originy = -200;
		room.ceiling = 256;
		LoadLevel(room);
		Stand(Self, 0., 0.);
		Self->angle = DAngle(30.);
		Self->AttackSound = FSoundID(7);
		UseLevelShots();
		VictimInTheWay(Self, DAngle(30.));
		UseParticlePool();
	}

	static void Append(std::vector<std::string> &log, const std::vector<std::string> &more)
	{
		log.insert(log.end(), more.begin(), more.end());
	}

	// The victim 60 ahead of the shooter along its angle 30, its feet 10
	// lower, where the aim finds it; the pitch of that aim.
	DAngle VictimAhead()
	{
		Stand(Victim, Self->pos.X + 60. * DAngle(30.).Cos(), Self->pos.Y + 60. * DAngle(30.).Sin(), Self->pos.Z - 10.);
		Victim->flags6 &= ~MF6_NOTAUTOAIMED;
		Victim->flags |= MF_SHOOTABLE;
		// Where the shooter ends up facing when it turns to the victim:
		// 30 degrees, up to the rounding of the placement.
		Self->angle = Self->AngleTo(Victim);
		FTranslatedLineTarget t;
		const DAngle pitch = P_AimLineAttack(Self, Self->angle, 2048., &t);
		EXPECT_EQ(t.linetarget, Victim);
		EXPECT_GT(pitch, DAngle(0.));
		HeardLog().Clear();
		return pitch;
	}

	// Signed difference and byte draws, as the stream gives them.
	static int Diff(FRandom &stream) { return stream.Random2(); }
	static int Byte(FRandom &stream) { return stream(); }

	void FireBullets(AActor *self, FStateParamInfo *info, double sxy, double sz, int count, int damage, int flags,
	    PClassActor *missile = nullptr, PClassActor *puff = nullptr)
	{
		Caller.CallAction("AStateProvider", "A_FireBullets", self, Weapon, info,
		    {VMValue(sxy), VMValue(sz), VMValue(count), VMValue(damage), ClassCell(puff), VMValue(flags),
		        VMValue(0.), ClassCell(missile), VMValue(0.), VMValue(0.)},
		    {});
	}

	// The shooting player stands in the room at the origin, where its
	// hitscan aim looks for targets.
	void MakeAimingPlayer()
	{
		// A pawn of an earlier case would stand in the way of the shots.
		if (Player != nullptr)
			Player->Destroy();
		MakeShooterPlayer();
		Player->DamageMultiply = 1;
		// Linked only: its size stays, which the missile spawn measures.
		Player->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Player->SetOrigin(0., 0., 0., false);
	}

	PClassActor *BulletPuff = nullptr;
};

TEST_F(BulletAttackTest, BulletAttackDrawsAngleThenDamagePerBullet)
{
	Self->Damage = 3;
	const DAngle slope = VictimAhead();
	pr_cabullet.Init(11);
	ABulletattacksLog expected = {ExpectCall("S_Sound", Self, 1, FSoundID(7), 1., 1.)};
	int dealt = 0;
	for (int i = 0; i < 3; i++)
	{
		DAngle angle = Self->angle + DAngle(Diff(pr_cabullet) * 5.625 / 256);
		int damage = (Byte(pr_cabullet) % 5 + 1) * 3;
		EXPECT_TRUE(damage == 3 || damage == 6 || damage == 9 || damage == 12 || damage == 15);
		Append(expected, ExpectShot(Self, angle, 2048., slope, damage, NAME_Hitscan, BulletPuff, 0));
		dealt += damage;
	}
	pr_cabullet.Init(11);
	Caller.CallMethod("AActor", "A_BulletAttack", Self, {}, {});
	EXPECT_EQ(StandInCalls(), expected);
	ExpectSprays();
	// Every bullet hurt the victim.
	EXPECT_EQ(Victim->health, 1000 - dealt);

	// Without a target nothing at all.
	ResetWorldStandIns();
	UseLevelShots();
	Self->target = nullptr;
	Caller.CallMethod("AActor", "A_BulletAttack", Self, {}, {});
	EXPECT_EQ(StandInCalls(), ABulletattacksLog{});
	ExpectSprays();
}

TEST_F(BulletAttackTest, FireBulletsExactShotOrSpreadByCountAndRefire)
{
	MakeAimingPlayer();
	Player->angle = DAngle(90.);
	Weapon->AttackSound = FSoundID(9);
	Player->pitch = DAngle(2.); // nothing to aim at: the view pitch
	const ABulletattacksLog preamble = {ExpectCall("APlayerPawn::PlayAttacking2", Player),
	    ExpectCall("S_Sound", Player, 1, FSoundID(9), 1., 1.)};

	struct Case
	{
		int Count;
		int Refire;
		int Shots;      // 0: the one exact shot
	} cases[] = {{0, 0, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 1}, {-3, 0, 1}, {-3, 2, 1}, {3, 0, 3}};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		UseLevelShots();
		MakeAimingPlayer();
		Player->angle = DAngle(90.);
		VictimInTheWay(Player, DAngle(90.));
		Weapon->AttackSound = FSoundID(9);
		Player->pitch = DAngle(2.); // nothing to aim at: the view pitch
		players[0].refire = int16_t(c.Refire);
		UseParticlePool();

		pr_cwbullet.Init(21);
		ABulletattacksLog expected = preamble;
		int dealt = 0;
		if (c.Shots == 0)
		{
			int damage = 5 * (Byte(pr_cwbullet) % 3 + 1);
			Append(expected, ExpectShot(Player, DAngle(90.), 8192., DAngle(2.), damage, NAME_Hitscan, BulletPuff, 0));
			dealt += damage;
		}
		for (int i = 0; i < c.Shots; i++)
		{
			DAngle angle = DAngle(90.) + DAngle(Diff(pr_cwbullet) / 255. * 6.);
			DAngle pitch = DAngle(2.) + DAngle(Diff(pr_cwbullet) / 255. * 3.);
			int damage = 5 * (Byte(pr_cwbullet) % 3 + 1);
			Append(expected, ExpectShot(Player, angle, 8192., pitch, damage, NAME_Hitscan, BulletPuff, 0));
			dealt += damage;
		}
		pr_cwbullet.Init(21);
		FireBullets(Player, &OnWeapon, 6., 3., c.Count, 5, 0);
		EXPECT_EQ(StandInCalls(), expected) << c.Count << " refire " << c.Refire;
		ExpectSprays("count " + std::to_string(c.Count) + " refire " + std::to_string(c.Refire));
		EXPECT_EQ(Victim->health, 1000 - dealt) << c.Count << " refire " << c.Refire;
	}
}

TEST_F(BulletAttackTest, FireBulletsFlags)
{
	struct Case
	{
		const char *Name;
		int Flags;
		FStateParamInfo *Info;
		bool AmmoOk;
		bool Fires;
		bool Ammo, Animation, Slope, Multiplier, Exact;
		int LineFlags;
	};
	const Case cases[] = {
	    {"ammo spent on a weapon layer", 0x1, &OnWeapon, true, true, true, true, true, true, false, 0},
	    {"no ammo, no shot", 0x1, &OnWeapon, false, false, true, false, false, false, false, 0},
	    {"no ammo on an actor state", 0x1, &OnActor, false, true, false, true, true, true, false, 0},
	    {"no ammo without state information", 0x1, nullptr, false, true, false, true, true, true, false, 0},
	    {"no multiplier", 0x2, &OnWeapon, true, true, false, true, true, false, false, 0},
	    {"exact spreads", 0x4, &OnWeapon, true, true, false, true, true, true, true, 0},
	    {"no pitch", 0x8, &OnWeapon, true, true, false, true, false, true, false, 0},
	    {"no animation", 0x10, &OnWeapon, true, true, false, false, true, true, false, 0},
	    {"no random puff height", 0x20, &OnWeapon, true, true, false, true, true, true, false, 2},
	};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		UseLevelShots();
		MakeAimingPlayer();
		VictimInTheWay(Player, DAngle(0.));
		Weapon->AttackSound = FSoundID(4);
		// The last attack was the alternate one: its ammunition is the second.
		LoadWeapon(1, c.AmmoOk ? 1 : 0);
		Player->pitch = DAngle(1.); // nothing to aim at: the view pitch
		Weapon->bAltFire = true;
		UseParticlePool();
		pr_cwbullet.Init(3);
		ABulletattacksLog expected;
		if (c.Fires)
		{
			if (c.Animation)
				expected.push_back(ExpectCall("APlayerPawn::PlayAttacking2", Player));
			expected.push_back(ExpectCall("S_Sound", Player, 1, Weapon->AttackSound, 1., 1.));
			DAngle angle = DAngle(4.), pitch = DAngle(c.Slope ? 1. : 0.) + DAngle(2.);
			if (!c.Exact)
			{
				angle = DAngle(Diff(pr_cwbullet) / 255. * 4.);
				pitch = DAngle(c.Slope ? 1. : 0.) + DAngle(Diff(pr_cwbullet) / 255. * 2.);
			}
			int damage = c.Multiplier ? 10 * (Byte(pr_cwbullet) % 3 + 1) : 10;
			Append(expected, ExpectShot(Player, angle, 8192., pitch, damage, NAME_Hitscan, BulletPuff, c.LineFlags));
		}
		// One bullet while the trigger is held: a spread shot.
		players[0].refire = 1;
		pr_cwbullet.Init(3);
		FireBullets(Player, c.Info, 4., 2., 1, 10, c.Flags);
		EXPECT_EQ(StandInCalls(), expected) << c.Name;
		ExpectSprays(c.Name);
		EXPECT_EQ(Weapon->Ammo2->Amount, c.AmmoOk && !c.Ammo ? 1 : 0) << c.Name;
		EXPECT_EQ(Weapon->Ammo1->Amount, 1) << c.Name;
	}
}

} // namespace

namespace
{

TEST_F(BulletAttackTest, WeaponActionsNeedAPlayer)
{
	FireBullets(Self, &OnWeapon, 1., 1., 3, 5, 0x1);
	Caller.CallAction("AStateProvider", "A_CustomPunch", Self, Self, &OnWeapon, {VMValue(5)}, ZeroCells(10));
	Caller.CallAction("AStateProvider", "A_RailAttack", Self, Self, &OnWeapon, {VMValue(5)}, ZeroCells(18));
	EXPECT_EQ(StandInCalls(), ABulletattacksLog{});
}

TEST_F(BulletAttackTest, AMissileGoesToATemporaryPuffThatIsDestroyed)
{
	MakeAimingPlayer();
	Weapon->AttackSound = FSoundID(9);
	Player->angle = DAngle(0.);
	PClassActor *rocketclass = NewActorClass(RootActorClass(), "Rocket");
	// The spawn keeps the class's pitch until the missile turns to the puff.
	reinterpret_cast<AActor *>(rocketclass->DefaultInstance)->Speed = 20;
	reinterpret_cast<AActor *>(rocketclass->DefaultInstance)->pitch = DAngle(-10.);
	Player->pitch = DAngle(3.); // nothing to aim at: the view pitch
	// The shot meets nothing and leaves no puff; the marking shot leaves a
	// puff at the end of its ray. Only the rays' lines of the expected
	// shots are read, so where they would meet the victim does not matter.
	Stand(Victim, 300., -150.);
	LevelShots = false;

	pr_cwbullet.Init(8);
	int damage = 4 * (Byte(pr_cwbullet) % 3 + 1);
	pr_cwbullet.Init(8);
	Caller.CallAction("AStateProvider", "A_FireBullets", Player, Weapon, &OnWeapon,
	    {VMValue(0.), VMValue(0.), VMValue(0), VMValue(4), ClassCell(nullptr), VMValue(0x20 | 0x40), VMValue(100.),
	        ClassCell(rocketclass), VMValue(12.), VMValue(5.)},
	    {});
	DAngle side = DAngle(-90.);
	ABulletattacksLog expected = {ExpectCall("APlayerPawn::PlayAttacking2", Player),
	    ExpectCall("S_Sound", Player, 1, Weapon->AttackSound, 1., 1.)};
	const ABulletattacksLog shot = ExpectShot(Player, DAngle(0.), 100., DAngle(3.), damage, NAME_Hitscan, BulletPuff, 2);
	expected.push_back(shot[0]);
	// The missile's spawn sound is no sound: nothing is heard.
	AActor *rocket = NewestOf(rocketclass);
	ASSERT_NE(rocket, nullptr);
	// Spawned without autoaim from the side offset, 12 above the attack
	// height, along the player's angle.
	EXPECT_EQ(rocket->pos, DVector3(side.Cos() * 5., side.Sin() * 5.,
	                           12. + Player->Height / 2 + static_cast<APlayerPawn *>(Player)->AttackZOffset));
	const ABulletattacksLog mark = ExpectShot(Player, DAngle(0.), 100., DAngle(3.), 0, NAME_Hitscan, BulletPuff, 2 | 8);
	expected.push_back(mark[0]);
	const DVector3 dir(DAngle(3.).Cos(), 0., -DAngle(3.).Sin());
	const DVector3 end = DVector3(0., 0., Player->Height / 2 + static_cast<APlayerPawn *>(Player)->AttackZOffset) +
	                     dir * 100.;
	// Of the expected shots only their rays' lines count: the one spray is
	// the marking shot's puff at the end of its ray, and nothing is hurt.
	ExpectedEffects.clear();
	ExpectedParticlesAtDamage.clear();
	ExpectPuff(end, DAngle(0.), 2, 16);
	EXPECT_EQ(StandInCalls(), expected);
	ExpectSprays();
	AActor *marker = NewestOf(BulletPuff);
	ASSERT_NE(marker, nullptr);
	EXPECT_EQ(marker->pos, end);
	// Turned to the puff's foot and sent there at its speed, and not
	// linked to a puff that is gone.
	const DVector2 toend = end.XY() - rocket->pos.XY();
	EXPECT_NEAR((rocket->angle - DAngle::FromRadians(std::atan2(toend.Y, toend.X))).Normalized180().Degrees, 0., 1e-9);
	// Within the precision of the fast sine table.
	EXPECT_NEAR(rocket->Vel.Length(), 20., 1e-5);
	EXPECT_NEAR(rocket->Vel.X * toend.Y - rocket->Vel.Y * toend.X, 0., 1e-5);
	EXPECT_GT(rocket->Vel.X, 0.);
	EXPECT_LT(rocket->Vel.Z, 0.);
	EXPECT_LT(rocket->pitch.Degrees, 90.);
	EXPECT_GT(rocket->pitch.Degrees, 0.);
	EXPECT_EQ(rocket->target.ForceGet(), Player);
	EXPECT_TRUE(marker->ObjFlags & ObjDestroyed);
}

TEST_F(BulletAttackTest, ARealPuffBecomesTheMissilesLinksByFlag)
{
	PClassActor *rocketclass = NewActorClass(RootActorClass(), "Rocket");
	// The monster form's values 0x20, 0x40, 0x80: target and tracer here.
	Caller.CallMethod("AActor", "A_CustomBulletAttack", Self,
	    {VMValue(0.), VMValue(0.), VMValue(1), VMValue(3), ClassCell(nullptr), VMValue(0.), VMValue(0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x80),
	        VMValue(0), ClassCell(rocketclass), VMValue(0.), VMValue(0.)},
	    {});
	// The puff the shot left on the victim.
	AActor *puff = NewestOf(BulletPuff);
	ASSERT_NE(puff, nullptr);
	AActor *rocket = NewestOf(rocketclass);
	ASSERT_NE(rocket, nullptr);
	EXPECT_EQ(rocket->target, puff);
	EXPECT_EQ(rocket->master, nullptr);
	EXPECT_EQ(rocket->tracer, puff);
	EXPECT_FALSE(puff->ObjFlags & ObjDestroyed);
}

TEST_F(BulletAttackTest, CustomBulletAttackFacesSoundsAndSpawnsAlongTheShot)
{
	Stand(Self, 100., 200., 10.);
	// A quarter of the way through the bob: its top, 8 up.
	Self->flags2 |= MF2_FLOATBOB;
	Self->FloatBobPhase = 16;
	const DAngle slope = VictimAhead();
	PClassActor *rocketclass = NewActorClass(RootActorClass(), "Rocket");
	reinterpret_cast<AActor *>(rocketclass->DefaultInstance)->Speed = 15;

	pr_cwbullet.Init(40);
	pr_cabullet.Init(41);
	DAngle angle = Self->angle + DAngle(Diff(pr_cwbullet) / 255. * 8.);
	DAngle pitch = slope + DAngle(Diff(pr_cwbullet) / 255. * 4.);
	int damage = 6 * (Byte(pr_cabullet) % 3 + 1);
	pr_cwbullet.Init(40);
	pr_cabullet.Init(41);
	Caller.CallMethod("AActor", "A_CustomBulletAttack", Self,
	    {VMValue(8.), VMValue(4.), VMValue(1), VMValue(6), ClassCell(nullptr), VMValue(0.), VMValue(0), VMValue(2),
	        ClassCell(rocketclass), VMValue(20.), VMValue(10.)},
	    {});
	DVector3 spawnpoint(100. + angle.Cos() * 10., 200. + angle.Sin() * 10., 10.);
	ABulletattacksLog expected = {ExpectCall("S_Sound", Self, 1, FSoundID(7), 1., 1.)};
	Append(expected, ExpectShot(Self, angle, 2048., pitch, damage, NAME_Hitscan, BulletPuff, 0));
	AActor *rocket = NewestOf(rocketclass);
	ASSERT_NE(rocket, nullptr);
	// The missile is then sent to the puff the shot left.
	ASSERT_NE(NewestOf(BulletPuff), nullptr);
	EXPECT_EQ(StandInCalls(), expected);
	ExpectSprays();
	EXPECT_EQ(Self->pos, DVector3(100., 200., 10.));
	// The missile starts at the point along the shot, at the shooter's
	// height plus its bob and the spawn height, owned by the shooter, and
	// turned to the puff.
	EXPECT_EQ(rocket->pos, DVector3(spawnpoint.X, spawnpoint.Y, 10. + 8. + 20.));
	EXPECT_NEAR((rocket->angle - rocket->AngleTo(NewestOf(BulletPuff))).Normalized180().Degrees, 0., 1e-9);
	EXPECT_EQ(rocket->target.Get(), Self);
}

TEST_F(BulletAttackTest, CustomBulletAttackWithoutAimActorOrBullets)
{
	// No aim actor and no facing flag: nothing.
	Caller.CallMethod("AActor", "A_CustomBulletAttack", Self,
	    {VMValue(0.), VMValue(0.), VMValue(1), VMValue(6), ClassCell(nullptr), VMValue(0.), VMValue(0), VMValue(4)},
	    ZeroCells(11));
	EXPECT_EQ(StandInCalls(), ABulletattacksLog{});

	// A count of 0 still faces and plays the sound.
	Caller.CallMethod("AActor", "A_CustomBulletAttack", Self,
	    {VMValue(0.), VMValue(0.), VMValue(0), VMValue(6)},
	    {VMValue(0.), VMValue(0.), VMValue(0), VMValue(0), ClassCell(nullptr), VMValue(0.), VMValue(0x8), VMValue(2),
	        ClassCell(nullptr), VMValue(0.), VMValue(0.)});
	EXPECT_EQ(StandInCalls(),
	    (ABulletattacksLog{ExpectCall("S_Sound", Self, 1, FSoundID(7), 1., 1.)}));
}

} // namespace
