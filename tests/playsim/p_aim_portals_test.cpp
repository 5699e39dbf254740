// Autoaim through portals: sector portals above and below the shot, the
// height a portal plane must clear, line portals seen from either side, and
// the trace the aim prints when asked to.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/shifting_portal.h"
#include "console/c_cvars.h"
#include "mapspecials/portal.h"
#include "playsim/aim_testing.h"
#include "playsim/p_maputl.h"
#include "support/net_command_runner.h"

namespace
{

// The text the format gives, as the console prints it.
__attribute__((format(printf, 1, 2))) std::string Text(const char *format, ...)
{
	char buffer[512];
	va_list args;
	va_start(args, format);
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	return buffer;
}

class AimPortalTest : public AimTest
{
protected:
	// What the aim prints with aimdebug on.
	static std::string Traced(AActor *shooter, DAngle angle, FTranslatedLineTarget *t = nullptr)
	{
		aimdebug = true;
		testing::internal::CaptureStdout();
		P_AimLineAttack(shooter, angle, 1024., t);
		aimdebug = false;
		return testing::internal::GetCapturedStdout();
	}

	static bool Has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

	// Makes the line between cells (0, 0) and (1, 0) a portal to the line
	// between cells (1, 1) and (2, 1): what crosses it westward comes out
	// 128 further east and 128 further north, going on west into (1, 1).
	line_t *MakeLinePortal(int type, int flags)
	{
		line_t *portalLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		linePortals.Resize(1);
		linePortals[0] = FLinePortal();
		linePortals[0].mOrigin = portalLine;
		linePortals[0].mDestination = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
		linePortals[0].mType = type;
		linePortals[0].mFlags = flags;
		MakeShiftingPortal(linePortals[0], DVector2(128., 128.));
		portalLine->portalindex = 0;
		return portalLine;
	}
};

// The shooter stands under a linked ceiling portal: the part of the shot
// that rises goes on in the space above, which lies in cell (2, 1).
TEST_F(AimPortalTest, AShotRisingUnderACeilingPortalGoesOnAbove)
{
	LoadTwoSided();
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), dx, dy, 128);
	AActor *shooter = Shooter(Grid->CenterX(0) - 40, Grid->CenterY(0));
	// 70 east of the shot's start above, its feet 70 high: inside the
	// window from 36 at the near edge of its box, 50 away.
	AActor *above = Monster(Grid->CenterX(2) + 30, Grid->CenterY(1), 70.);

	struct Case
	{
		double planez;
		bool found;
	};
	// The plane must be at or above the height the shot starts from.
	const Case cases[] = {{128, true}, {36, true}, {35.5, false}};
	for (const Case &c : cases)
	{
		level.sectorPortals[Grid->Cell(0, 0)->Portals[sector_t::ceiling]].mPlaneZ = c.planez;
		FTranslatedLineTarget t;
		const DAngle pitch = P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, c.found ? above : nullptr) << c.planez;
		if (!c.found)
		{
			EXPECT_EQ(pitch, DAngle(0.)) << c.planez;
			continue;
		}
		// Above, the window keeps its top and is cut at level: only the
		// actor's feet narrow it.
		EXPECT_NEAR(pitch.Degrees, (-35. + PitchTo(36., 70., 50.)) / 2, 1e-9) << c.planez;
		EXPECT_FALSE(t.unlinkedPortal);
		EXPECT_EQ(t.sourceAngle, DAngle(0.));
	}

	// A portal that does not let actors pass is not followed.
	level.sectorPortals[Grid->Cell(0, 0)->Portals[sector_t::ceiling]].mPlaneZ = 128;
	Grid->Cell(0, 0)->planes[sector_t::ceiling].Flags |= PLANEF_NOPASS;
	FTranslatedLineTarget t;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
	Grid->Cell(0, 0)->planes[sector_t::ceiling].Flags &= ~PLANEF_NOPASS;

	// What lies wholly below the start of the shot is not aimed at above
	// the portal, though the same actor in the room itself is.
	above->SetOrigin(Grid->CenterX(2) + 30, Grid->CenterY(1), 0., false);
	above->Height = 30;
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, nullptr);
	above->SetOrigin(Grid->CenterX(0) + 30, Grid->CenterY(0), 0., false);
	P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
	EXPECT_EQ(t.linetarget, above);
}

// The shooter stands on the floor of the space above: the part of the shot
// that falls goes on below the floor portal, in the room of cell (0, 0) and
// the cells east of it.
TEST_F(AimPortalTest, AShotFallingOverAFloorPortalGoesOnBelow)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {128, 256}};
	LoadTwoSided(desc);
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), dx, dy, 128);
	// The shot starts at 164.
	AActor *shooter = Shooter(Grid->CenterX(2) - 40, Grid->CenterY(1), 128.);
	// 220 east of the start below; the lintel of the line between cells
	// (0, 0) and (1, 0), 104 away, closes the window's top.
	AActor *below = Monster(Grid->CenterX(0) + 180, Grid->CenterY(0));

	struct Case
	{
		double planez;
		bool found;
	};
	// The plane must be at or below the height the shot starts from.
	const Case cases[] = {{128, true}, {164, true}, {164.5, false}};
	for (const Case &c : cases)
	{
		level.sectorPortals[Grid->Cell(2, 1)->Portals[sector_t::floor]].mPlaneZ = c.planez;
		FTranslatedLineTarget t;
		const DAngle pitch = P_AimLineAttack(shooter, DAngle(0.), 1024., &t);
		EXPECT_EQ(t.linetarget, c.found ? below : nullptr) << c.planez;
		if (c.found)
		{
			// From its top at the near edge of its box to the bottom of
			// the window.
			EXPECT_NEAR(pitch.Degrees, (PitchTo(164., 56., 200.) + 35.) / 2, 1e-9) << c.planez;
		}
	}
}

// A sector with a ceiling portal entered across a line continues the aim
// above from the crossing on, and the trace says so.
TEST_F(AimPortalTest, ASectorEnteredAcrossALineOpensItsCeilingPortal)
{
	LoadTwoSided();
	// The space above cell (1, 0) is cell (1, 1).
	Grid->LinkCeilingPortal(Grid->Cell(1, 0), Grid->Cell(1, 1), 0., 128., 128);
	AActor *shooter = Shooter(Grid->CenterX(0), Grid->CenterY(0));
	AActor *above = Monster(Grid->CenterX(1) + 20, Grid->CenterY(1), 80.);

	FTranslatedLineTarget t;
	const std::string out = Traced(shooter, DAngle(0.), &t);
	EXPECT_EQ(t.linetarget, above);
	const std::string entering = Text("-----Entering ceiling portal from sector %d to sector %d\n",
	    Grid->Cell(1, 0)->sectornum, Grid->Cell(1, 1)->sectornum);
	const size_t enter = out.find(entering);
	const size_t hit = out.find(Text("Hit target Actor at %f,%f,%f\n", above->pos.X, above->pos.Y, 80.));
	const size_t exit = out.find("-----Exiting ceiling portal\n");
	ASSERT_NE(enter, std::string::npos) << out;
	ASSERT_NE(hit, std::string::npos) << out;
	ASSERT_NE(exit, std::string::npos) << out;
	// The aim above starts past the crossing and reports its own start.
	EXPECT_LT(enter, hit);
	EXPECT_LT(hit, exit);
	EXPECT_TRUE(Has(out.substr(enter),
	    Text("Start AimTraverse, start = %f,%f,%f, vect = %f,%f\n", shooter->pos.X, shooter->pos.Y + 128, 0., 1024., 0.)))
	    << out;
	// The lintel 64 away lies above the window, and the window above ends
	// at level: the actor's feet, where the path enters its box, narrow it.
	EXPECT_NEAR(P_AimLineAttack(shooter, DAngle(0.), 1024.).Degrees, (-35. + PitchTo(36., 80., 128.)) / 2, 1e-9);

	// Without the portal's pass the aim stays below and finds nothing.
	Grid->Cell(1, 0)->planes[sector_t::ceiling].Flags |= PLANEF_NOPASS;
	EXPECT_FALSE(Has(Traced(shooter, DAngle(0.), &t), "-----Entering ceiling portal"));
	EXPECT_EQ(t.linetarget, nullptr);
}

TEST_F(AimPortalTest, TheFloorPortalIsNamedInTheTrace)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {128, 256}};
	LoadTwoSided(desc);
	const double dx = Grid->CenterX(2) - Grid->CenterX(0), dy = Grid->CenterY(1) - Grid->CenterY(0);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), dx, dy, 128);
	AActor *shooter = Shooter(Grid->CenterX(2) - 40, Grid->CenterY(1), 128.);
	const std::string out = Traced(shooter, DAngle(0.));
	const size_t enter = out.find(Text("-----Entering floor portal from sector %d to sector %d\n",
	    Grid->Cell(2, 1)->sectornum, Grid->Cell(0, 0)->sectornum));
	const size_t below = out.find(Text("Start AimTraverse, start = %f,%f,%f, vect = %f,%f\n", shooter->pos.X - dx,
	    shooter->pos.Y - dy, 128., 1024., 0.));
	const size_t exit = out.find("-----Exiting floor portal\n");
	ASSERT_NE(enter, std::string::npos) << out;
	EXPECT_LT(enter, below) << out;
	EXPECT_NE(below, std::string::npos) << out;
	EXPECT_LT(below, exit) << out;
	EXPECT_NE(exit, std::string::npos) << out;
	EXPECT_FALSE(Has(out, "ceiling portal")) << out;
}

// Only a passable portal crossed from its front carries the aim through;
// from behind, or when it does not let anything pass, it is an ordinary
// two-sided line.
TEST_F(AimPortalTest, OnlyAPassablePortalCrossedFromTheFrontCarriesTheAim)
{
	LoadTwoSided();
	line_t *portalLine = MakeLinePortal(LinePortalTeleport, PortalFlagPassable);
	// Beyond the portal, and in the cell west of the portal line.
	AActor *behind = Monster(Grid->CenterX(1), Grid->CenterY(1));
	AActor *west = Monster(Grid->CenterX(0) - 40, Grid->CenterY(0));
	AActor *east = Monster(Grid->CenterX(1) + 40, Grid->CenterY(0));
	AActor *front = Shooter(Grid->CenterX(1), Grid->CenterY(0));
	AActor *back = Shooter(Grid->CenterX(0) + 20, Grid->CenterY(0));
	ASSERT_EQ(P_PointOnLineSide(front->pos.XY(), portalLine), 0);
	ASSERT_EQ(P_PointOnLineSide(back->pos.XY(), portalLine), 1);

	struct Case
	{
		const char *what;
		int type, flags, aimflags;
		AActor *shooter;
		DAngle angle;
		AActor *found;
	};
	const Case cases[] = {
	    {"from the front", LinePortalTeleport, PortalFlagPassable, 0, front, DAngle(180.), behind},
	    {"from the back", LinePortalTeleport, PortalFlagPassable, 0, back, DAngle(0.), east},
	    {"from the back, restricted", LinePortalTeleport, PortalFlagPassable, AIM_PORTAL_RESTRICT, back, DAngle(0.), east},
	    {"visible only", LinePortalTeleport, PortalFlagVisible, 0, front, DAngle(180.), west},
	    {"interactive, restricted", LinePortalInteractive, PortalFlagPassable, AIM_PORTAL_RESTRICT, front, DAngle(180.),
	        nullptr},
	    {"interactive", LinePortalInteractive, PortalFlagPassable, 0, front, DAngle(180.), behind},
	};
	for (const Case &c : cases)
	{
		linePortals[0].mType = c.type;
		linePortals[0].mFlags = c.flags;
		FTranslatedLineTarget t;
		P_AimLineAttack(c.shooter, c.angle, 1024., &t, DAngle(0.), c.aimflags);
		EXPECT_EQ(t.linetarget, c.found) << c.what;
		EXPECT_EQ(t.unlinkedPortal, c.found == behind) << c.what;
	}
}

TEST_F(AimPortalTest, TheLinePortalIsNamedInTheTrace)
{
	LoadTwoSided();
	MakeLinePortal(LinePortalLinked, PortalFlagPassable);
	AActor *shooter = Shooter(Grid->CenterX(1), Grid->CenterY(0));
	AActor *behind = Monster(Grid->CenterX(1), Grid->CenterY(1));
	FTranslatedLineTarget t;
	const std::string out = Traced(shooter, DAngle(180.), &t);
	EXPECT_EQ(t.linetarget, behind);
	const size_t enter = out.find(Text("-----Entering line portal from sector %d to sector %d\n",
	    Grid->Cell(1, 0)->sectornum, Grid->Cell(1, 1)->sectornum));
	// The aim beyond starts from the shooter's place carried through.
	const size_t start = out.find(Text("Start AimTraverse, start = %f,%f,%f, vect = %f,%f\n", shooter->pos.X + 128,
	    shooter->pos.Y + 128, 0., DAngle(180.).Cos() * 1024, DAngle(180.).Sin() * 1024));
	const size_t hit = out.find(Text("Hit target Actor at %f,%f,%f\n", behind->pos.X, behind->pos.Y, 0.));
	ASSERT_NE(enter, std::string::npos) << out;
	ASSERT_NE(start, std::string::npos) << out;
	ASSERT_NE(hit, std::string::npos) << out;
	EXPECT_LT(enter, start);
	EXPECT_LT(start, hit);
	// A line portal prints no exit.
	EXPECT_FALSE(Has(out, "-----Exiting")) << out;
}

// Every line crossed prints the window before and after it; a wall prints
// the first only.
TEST_F(AimPortalTest, TheTraceShowsTheWindowAtEveryLine)
{
	LoadTwoSided();
	AActor *shooter = Shooter(Grid->CenterX(0), Grid->CenterY(0));
	const int first = LineBetween(0, 0, 1, 0), second = LineBetween(1, 0, 2, 0);
	// The east wall of the row.
	int wall = -1;
	for (const line_t &line : level.lines)
	{
		if (line.backsector == nullptr && line.v1->x == line.v2->x && line.v1->x > Grid->CenterX(2) &&
		    std::min(line.v1->y, line.v2->y) < Grid->CenterY(0) && std::max(line.v1->y, line.v2->y) > Grid->CenterY(0))
			wall = LineNumber(&line);
	}
	ASSERT_GE(wall, 0);
	const std::string out = Traced(shooter, DAngle(0.));

	// The openings are 0 to 128 high, 64 and 192 away.
	double top = -35, bottom = 35;
	std::string expected = Text("Start AimTraverse, start = %f,%f,%f, vect = %f,%f\n", shooter->pos.X,
	    shooter->pos.Y, 0., 1024., 0.);
	for (const auto &[line, d] : {std::pair{first, 64.}, std::pair{second, 192.}})
	{
		expected += Text("Found line %d: toppitch = %f, bottompitch = %f\n", line, top, bottom);
		top = std::max(top, PitchTo(36., 128., d));
		bottom = std::min(bottom, PitchTo(36., 0., d));
		expected += Text("After line %d: toppitch = %f, bottompitch = %f, planestocheck = %d\n", line, top, bottom, 3);
	}
	expected += Text("Found line %d: toppitch = %f, bottompitch = %f\n", wall, top, bottom);
	EXPECT_EQ(out, expected);
}

TEST_F(AimPortalTest, TheTraceNamesFriendsAndOtherThingsItPassesOver)
{
	GridLevelDesc desc;
	desc.columns = desc.rows = 1;
	desc.cellsize = 1024;
	desc.originx = desc.originy = -300;
	desc.ceiling = 512;
	Load(desc);
	SetServerVar(sv_smartaim, 1);
	AActor *shooter = Shooter(-200., 0.);
	shooter->flags |= MF_FRIENDLY;
	AActor *pal = Monster(-100., 0., 0., MF_SHOOTABLE | MF_FRIENDLY);
	AActor *barrel = Place(0., 0., 10.);
	barrel->flags |= MF_SHOOTABLE;
	AActor *monster = Monster(200., 10.);

	FTranslatedLineTarget t;
	const std::string out = Traced(shooter, DAngle(0.), &t);
	EXPECT_EQ(t.linetarget, monster);
	const size_t f = out.find(Text("Hit friend Actor at %f,%f,%f\n", -100., 0., 0.));
	const size_t o = out.find(Text("Hit other Actor at %f,%f,%f\n", 0., 0., 0.));
	const size_t m = out.find(Text("Hit target Actor at %f,%f,%f\n", 200., 10., 0.));
	ASSERT_NE(f, std::string::npos) << out;
	ASSERT_NE(o, std::string::npos) << out;
	ASSERT_NE(m, std::string::npos) << out;
	EXPECT_LT(f, o);
	EXPECT_LT(o, m);
	(void)pal;
	(void)barrel;

	// Nothing is printed without the switch.
	testing::internal::CaptureStdout();
	P_AimLineAttack(shooter, DAngle(0.), 1024.);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
