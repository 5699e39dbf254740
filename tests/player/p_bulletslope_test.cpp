// Hitscan aim: straight ahead, then slightly to either side, or a single
// try for a player who looks freely with autoaim off.

#include <string>

#include "actors/actorptrselect.h"
#include "player/d_player.h"
#include "playsim/aim_testing.h"

namespace
{

// A target 300 ahead of a shooter at the origin, along the angle: outside
// the straight-ahead ray unless the angle is 0.
class BulletSlopeTest : public AimTest
{
protected:
	AActor *TargetAt(double degrees)
	{
		const DAngle a(degrees);
		return Monster(300. * a.Cos(), 300. * a.Sin());
	}
};

TEST_F(BulletSlopeTest, AMonsterTriesAheadThenRightThenLeft)
{
	LoadRoom();
	struct Case
	{
		double TargetAngle; // 1000: no target
		bool Found;
	} cases[] = {{0., true}, {5.625, true}, {-5.625, true}, {20., false}, {1000., false}};
	for (const Case &c : cases)
	{
		AActor *shooter = Shooter(0., 0.);
		shooter->pitch = DAngle(4.);
		AActor *target = c.TargetAngle < 999 ? TargetAt(c.TargetAngle) : nullptr;
		FTranslatedLineTarget t;
		const DAngle pitch = P_BulletSlope(shooter, &t);
		EXPECT_EQ(t.linetarget, c.Found ? target : nullptr) << c.TargetAngle;
		if (c.Found)
		{
			FTranslatedLineTarget direct;
			EXPECT_EQ(pitch, P_AimLineAttack(shooter, DAngle(c.TargetAngle), 1024., &direct)) << c.TargetAngle;
		}
		else
		{
			// The last try found nothing: the shooter's own pitch.
			EXPECT_EQ(pitch, DAngle(4.)) << c.TargetAngle;
		}
		shooter->Destroy();
		if (target != nullptr)
			target->Destroy();
	}
}

TEST_F(BulletSlopeTest, APlayerWithAutoaimOffMakesOneTry)
{
	LoadRoom();
	AActor *pawn = PlacePlayer(0., 0., 0, 0.);
	AActor *aside = TargetAt(5.625);
	struct Case
	{
		const char *What;
		float Autoaim;
		int Dmflags, Dmflags2;
		bool Found;
	} cases[] = {
	    {"autoaim 35", 35, 0, 0, true},
	    {"autoaim 0", 0, 0, 0, false},
	    {"autoaim 0.5", 0.5f, 0, 0, false},
	    {"autoaim 100 counts as 35", 100, 0, 0, true},
	    {"autoaim -1 counts as 35", -1, 0, 0, true},
	    {"sv_noautoaim", 35, 0, DF2_NO_AUTOAIM, false},
	    {"free look forbidden", 0, DF_NO_FREELOOK, 0, true},
	};
	for (const Case &c : cases)
	{
		SetAutoaim(c.Autoaim);
		SetServerVar(dmflags, c.Dmflags);
		SetServerVar(dmflags2, c.Dmflags2);
		FTranslatedLineTarget t;
		P_BulletSlope(pawn, &t);
		EXPECT_EQ(t.linetarget, c.Found ? aside : nullptr) << c.What;
	}

	// A target straight ahead is found by the one try as well.
	SetAutoaim(0);
	SetServerVar(dmflags, 0);
	SetServerVar(dmflags2, 0);
	aside->Destroy();
	AActor *ahead = TargetAt(0.);
	FTranslatedLineTarget t;
	P_BulletSlope(pawn, &t);
	EXPECT_EQ(t.linetarget, ahead);
}

TEST_F(BulletSlopeTest, TheAimPointerSelectorsTakeWhatTheAimFinds)
{
	LoadRoom();
	AActor *pawn = PlacePlayer(0., 0., 0, 0.);
	AActor *aside = TargetAt(-5.625);
	// The player's aim target, alone and with the actor group's target.
	EXPECT_EQ(COPY_AAPTR(pawn, 0x10), aside);
	EXPECT_EQ(COPY_AAPTR(pawn, 0x10 | 0x2), aside);
	// Any actor's own aim.
	AActor *shooter = Shooter(0., -100.);
	AActor *ahead = Monster(300., -100.);
	EXPECT_EQ(COPY_AAPTR(shooter, 0x8000), ahead);
}

} // namespace
