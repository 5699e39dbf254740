// Autoaim on generated levels: the window of pitches, walls with windows,
// smart aiming, only-this-target aims and line portals.

#include <cmath>
#include <string>

#include "support/shifting_portal.h"
#include "console/c_cvars.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/aim_testing.h"
#include "playsim/p_traverse.h"
#include "support/native_lookup.h"
#include "support/net_command_runner.h"

namespace
{

TEST_F(AimTest, ANonPlayerOnFlatGroundAimsAtTheMiddleOfTheTarget)
{
	LoadRoom();
	AActor *shooter = Shooter(-200., 0.);
	shooter->pitch = DAngle(3.);
	AActor *target = Monster(100., 0., 24.);
	FTranslatedLineTarget t;
	const DAngle pitch = P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	ASSERT_EQ(t.linetarget, target);
	// Aimed from the middle plus 8, at 280 (where the path enters the
	// target's box), halfway between the target's top and feet.
	const double shootz = 28 + 8;
	EXPECT_NEAR(pitch.Degrees, (PitchTo(shootz, 80., 280.) + PitchTo(shootz, 24., 280.)) / 2, 1e-9);
	EXPECT_EQ(t.sourceAngle, DAngle(0.));
	EXPECT_EQ(t.attackAngle, DAngle(0.));
	EXPECT_FALSE(t.unlinkedPortal);

	// Nothing along another angle: the shooter's own pitch, no actor.
	EXPECT_EQ(P_AimLineAttack(shooter, DAngle(90.), 1024., &t), DAngle(3.));
	EXPECT_EQ(t.linetarget, nullptr);
	// Out of range.
	EXPECT_EQ(P_AimLineAttack(shooter, DAngle(0.), 250., &t), DAngle(3.));
	EXPECT_EQ(t.linetarget, nullptr);
}

TEST_F(AimTest, ThePlayersWindowFollowsFreeLookWeaponAndAutoaim)
{
	LoadRoom();
	// The player's shot starts at 128; the monster's box, entered 180 away,
	// spans the pitches 21.8 (top) to 35.4 (feet) below it.
	AActor *pawn = PlacePlayer(-200., 0., 0, 100.);
	AActor *target = Monster(0., 0.);
	auto *weapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	Made.push_back(weapon);
	const double top = PitchTo(128., 56., 180.), feet = PitchTo(128., 0., 180.);

	struct Case
	{
		const char *what;
		float autoaim;
		int dmflags, dmflags2;
		bool noautoaimweapon;
		double vrange;    // 0: none found
	};
	const Case cases[] = {
	    {"autoaim 35", 35, 0, 0, false, 35},
	    {"autoaim 25 narrows the window", 25, 0, 0, false, 25},
	    {"autoaim 10", 10, 0, 0, false, 0},
	    {"autoaim 0 gives 0.5", 0, 0, 0, false, 0},
	    {"autoaim 100 gives 35", 100, 0, 0, false, 35},
	    {"autoaim -1 gives 35", -1, 0, 0, false, 35},
	    {"free look forbidden gives 35", 0, DF_NO_FREELOOK, 0, false, 35},
	    {"sv_noautoaim", 35, 0, DF2_NO_AUTOAIM, false, 0},
	    {"a NOAUTOAIM weapon", 35, 0, 0, true, 0},
	};
	for (const Case &c : cases)
	{
		SetAutoaim(c.autoaim);
		SetServerVar(dmflags, c.dmflags);
		SetServerVar(dmflags2, c.dmflags2);
		weapon->WeaponFlags = c.noautoaimweapon ? uint32_t(WIF_NOAUTOAIM) : 0u;
		players[0].ReadyWeapon = weapon;
		FTranslatedLineTarget t;
		const DAngle pitch = P_AimLineAttack(pawn, DAngle(0.), 1024., &t);
		if (c.vrange == 0)
		{
			EXPECT_EQ(t.linetarget, nullptr) << c.what;
			EXPECT_EQ(pitch, DAngle(0.)) << c.what;
			continue;
		}
		EXPECT_EQ(t.linetarget, target) << c.what;
		EXPECT_NEAR(pitch.Degrees, (top + std::min(c.vrange, feet)) / 2, 1e-9) << c.what;
	}

	// A range given by the caller is taken as it is.
	SetAutoaim(0);
	SetServerVar(dmflags, 0);
	SetServerVar(dmflags2, 0);
	weapon->WeaponFlags = 0;
	FTranslatedLineTarget t;
	P_AimLineAttack(pawn, DAngle(0.), 1024., &t, DAngle(25.));
	EXPECT_EQ(t.linetarget, target);
}

TEST_F(AimTest, AWindowInAWallShowsOnlyWhatIsAboveItsSill)
{
	// Cell 1 is the wall's thickness: sill 64, lintel 100.
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.heights = {{0, 128}, {64, 100}, {0, 128}};
	LoadTwoSided(desc);
	// From 76 high at x -280 the sill's far edge, 236 away, hides what
	// stands on the floor of cell 2; an actor standing 50 high is seen.
	AActor *shooter = Shooter(-280., Grid->CenterY(0), 40.);
	AActor *high = Monster(40., Grid->CenterY(0), 50.);
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, high);

	high->SetOrigin(40., Grid->CenterY(0), 0., false);
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
}

TEST_F(AimTest, ASolid3DFloorFillingTheWindowEndsTheAim)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.heights = {{0, 128}, {64, 100}, {0, 128}};
	LoadTwoSided(desc);
	AActor *shooter = Shooter(-280., Grid->CenterY(0), 40.);
	AActor *target = Monster(40., Grid->CenterY(0), 50.);

	// A slab in the target's cell, from bottom to top.
	struct Case
	{
		double bottom, top;
		bool found;
	};
	// 20 to 120 covers the whole window seen at its far edge; 30 to 40 lies
	// below it.
	const Case cases[] = {{20, 120, false}, {30, 40, true}};
	for (const Case &c : cases)
	{
		secplane_t topplane, bottomplane;
		topplane.set(0, 0, 1, -c.top);
		bottomplane.set(0, 0, -1, c.bottom);
		F3DFloor slab;
		slab.top.plane = &topplane;
		slab.bottom.plane = &bottomplane;
		slab.flags = 0x1 | 0x2 | 0x4;
		sector_t *sec = Grid->Cell(2, 0);
		sec->e->XFloor.ffloors.Push(&slab);
		FTranslatedLineTarget t;
		P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, c.found ? target : nullptr) << c.bottom << " " << c.top;
		// Shots pass a slab flagged so; it is see-through as well, since the
		// aim also asks sight whether a target beyond a 3D floor is hidden.
		slab.flags |= 0x4000000 | 0x2000000;
		P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, target) << c.bottom << " " << c.top;
		sec->e->XFloor.ffloors.Clear();
	}
}

TEST_F(AimTest, Check3DFindsATargetBelowWhoseFarEdgeEntersTheWindow)
{
	LoadRoom();
	// The shot starts at 236; the target's top, 56, lies 35.9 degrees down
	// where the path enters its box (230 away) and 33.7 where it leaves it
	// (270 away): outside the default window of 35 at the near edge only.
	AActor *shooter = Shooter(-250., 0., 200.);
	AActor *target = Monster(0., 0.);
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
	const DAngle pitch = P_AimLineAttack(shooter, DAngle(0.), 1024., &t, DAngle(0.), AIM_CHECK_3D);
	EXPECT_EQ(t.linetarget, target);
	// Halfway between the top at the far edge and the window's bottom.
	EXPECT_NEAR(pitch.Degrees, (PitchTo(236., 56., 270.) + 35.) / 2, 1e-9);
	// Within a range of 275 along the floor, but 278 away along the pitch
	// of about 34.4: beyond the range in three dimensions, so not found.
	P_AimLineAttack(shooter, DAngle(0.), 300., &t, DAngle(0.), AIM_CHECK_3D);
	EXPECT_EQ(t.linetarget, target);
	P_AimLineAttack(shooter, DAngle(0.), 275., &t, DAngle(0.), AIM_CHECK_3D);
	EXPECT_EQ(t.linetarget, nullptr);
}

TEST_F(AimTest, SmartAimPrefersMonstersOverFriendsAndObjects)
{
	LoadRoom();
	AActor *shooter = Shooter(-200., 0.);
	shooter->flags |= MF_FRIENDLY;
	AActor *friendly = Monster(-100., 0., 0., MF_SHOOTABLE | MF_FRIENDLY);
	AActor *monster = Monster(100., 0.);

	struct Case
	{
		int smartaim;
		bool withmonster;
		AActor *expected;
	};
	const Case cases[] = {
	    {0, true, friendly},
	    {1, true, monster},
	    {2, true, monster},
	    {1, false, friendly},
	    {2, false, nullptr},
	    {3, false, nullptr},
	};
	for (const Case &c : cases)
	{
		SetServerVar(sv_smartaim, c.smartaim);
		monster->flags = c.withmonster ? (monster->flags | MF_SHOOTABLE) : (monster->flags & ~MF_SHOOTABLE);
		FTranslatedLineTarget t;
		P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, c.expected) << c.smartaim << c.withmonster;
		// AIM_NO_SMART takes the first in the way.
		P_AimLineAttack(shooter, DAngle(0.), 1024., &t, DAngle(0.), AIM_NO_SMART);
		EXPECT_EQ(t.linetarget, friendly) << c.smartaim;
	}

	// A shootable thing that is no monster is a fallback below 3.
	monster->flags3 &= ~MF3_ISMONSTER;
	monster->flags |= MF_SHOOTABLE;
	friendly->flags &= ~MF_SHOOTABLE;
	for (int smartaim : {1, 2, 3})
	{
		SetServerVar(sv_smartaim, smartaim);
		FTranslatedLineTarget t;
		P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, smartaim < 3 ? monster : nullptr) << smartaim;
	}

	// AIM_NO_FRIENDS skips the friend whatever smart aim says.
	SetServerVar(sv_smartaim, 0);
	monster->flags3 |= MF3_ISMONSTER;
	friendly->flags |= MF_SHOOTABLE;
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t, DAngle(0.), AIM_NO_FRIENDS);
	EXPECT_EQ(t.linetarget, monster);
}

TEST_F(AimTest, AnAimTargetIgnoresEveryOtherActor)
{
	LoadRoom();
	SetServerVar(sv_smartaim, 1);
	AActor *shooter = Shooter(-200., 0.);
	shooter->flags |= MF_FRIENDLY;
	AActor *friendly = Monster(100., 0., 0., MF_SHOOTABLE | MF_FRIENDLY);
	AActor *front = Monster(-100., 0.);
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t, DAngle(0.), 0, friendly);
	EXPECT_EQ(t.linetarget, friendly);
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, front);
}

TEST_F(AimTest, NotAutoaimedActorsNeedTheClientSetting)
{
	LoadRoom();
	AActor *shooter = Shooter(-200., 0.);
	AActor *target = Monster(0., 0.);
	target->flags6 |= MF6_NOTAUTOAIMED;
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
	cl_doautoaim = true;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, target);

	// A non-shootable actor only with AIM_NONSHOOTABLE.
	target->flags &= ~MF_SHOOTABLE;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t, DAngle(0.), AIM_NONSHOOTABLE);
	EXPECT_EQ(t.linetarget, target);
}

TEST_F(AimTest, LinePortalsContinueTheAim)
{
	LoadTwoSided();
	// The line between cells 0 and 1 of row 0 shows the line between cells
	// 1 and 2 of row 1; a shot westward from cell (1, 0) comes out of the
	// line into cell (1, 1).
	line_t *portalLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *dest = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mDestination = dest;
	linePortals[0].mFlags = PortalFlagPassable;
	MakeShiftingPortal(linePortals[0], DVector2(128., 128.));
	portalLine->portalindex = 0;
	AActor *shooter = Shooter(Grid->CenterX(1), Grid->CenterY(0));
	ASSERT_EQ(P_PointOnLineSide(shooter->pos.XY(), portalLine), 0);
	AActor *target = Monster(Grid->CenterX(1), Grid->CenterY(1));

	struct Case
	{
		int type, flags;
		bool found, unlinked;
	};
	const Case cases[] = {
	    {LinePortalLinked, 0, true, false},
	    {LinePortalTeleport, 0, true, true},
	    {LinePortalLinked, AIM_PORTAL_RESTRICT, true, false},
	    {LinePortalTeleport, AIM_PORTAL_RESTRICT, false, false},
	};
	for (const Case &c : cases)
	{
		linePortals[0].mType = c.type;
		FTranslatedLineTarget t;
		P_AimLineAttack(shooter, DAngle(180.), 1024., &t, DAngle(0.), c.flags);
		EXPECT_EQ(t.linetarget, c.found ? target : nullptr) << c.type << " " << c.flags;
		EXPECT_EQ(t.unlinkedPortal, c.unlinked) << c.type << " " << c.flags;
	}
}

TEST_F(AimTest, AimDebugPrintsTheTrace)
{
	LoadRoom();
	AActor *shooter = Shooter(-200., 0.);
	Monster(100., 0.);
	aimdebug = true;
	testing::internal::CaptureStdout();
	P_AimLineAttack(shooter, DAngle(0.), 1024.);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Start AimTraverse, start = -200.000000,0.000000,0.000000, vect = 1024.000000,0.000000\n"),
	    std::string::npos)
	    << out;
	EXPECT_NE(out.find("Hit target Actor at 100.000000,0.000000,0.000000\n"), std::string::npos) << out;
}

TEST_F(AimTest, TheScriptNativeAimsAsTheEngineDoes)
{
	LoadRoom();
	AActor *shooter = Shooter(-200., 0.);
	AActor *target = Monster(100., 0., 24.);
	Monster(0., 100.);
	const AFuncDesc *desc = FindNativeRecord("AActor", "AimLineAttack");
	ASSERT_NE(desc, nullptr);
	FTranslatedLineTarget t;
	std::vector<VMValue> params = {VMValue(static_cast<DObject *>(shooter)), VMValue(0.), VMValue(1024.),
	    VMValue(static_cast<void *>(&t)), VMValue(0.), VMValue(0), VMValue(static_cast<DObject *>(nullptr)),
	    VMValue(static_cast<DObject *>(nullptr))};
	TArray<VMValue> defaults;
	defaults.Resize(unsigned(params.size()));
	for (unsigned i = 0; i < params.size(); i++)
		defaults[i] = params[i];
	double pitch = 0;
	VMReturn ret;
	ret.FloatAt(&pitch);
	EXPECT_EQ(desc->Function(params.data(), defaults, int(params.size()), &ret, 1), 1);
	EXPECT_EQ(t.linetarget, target);
	EXPECT_EQ(pitch, P_AimLineAttack(shooter, DAngle(0.), 1024.).Degrees);
}

} // namespace
