// Teleporting single actors: the move with its flag word (height, facing,
// fog, zoom, freeze, velocity), the destination search by thing ID and
// tag, and the teleporter line.

#include <cmath>
#include <set>

#include "core/m_random.h"
#include "maploader/compatibility.h"
#include "mapspecials/teleport_testing.h"

namespace
{

// Passed as the destination Z, this puts the actor on the destination floor: every case that uses
// it expects the floor height.
constexpr double OnFloor = TELEPORT_ONFLOORZ;

TEST_F(TeleportTest, TheFlagWordDecidesFogZoomFreezeAndVelocity)
{
	// Each row pairs a flag word with its expected effects. By the rows, zoom comes with
	// destination fog unless keep-velocity is set. Velocity stops only when neither keep-angle nor
	// keep-velocity is set. Freeze needs no keep-velocity, and, when keep-angle is set, it also
	// needs destination fog.
	struct Case
	{
		const char *what;
		int flags;
		bool sourceFog, destFog, zoom, freeze, stops, keepsYaw;
	} cases[] = {
	    {"plain teleport", TELEPORT_DESTFOG | TELEPORT_SOURCEFOG, true, true, true, true, true, false},
	    {"no fog", TELEPORT_KEEPANGLE, false, false, false, false, false, true},
	    {"no fog, new facing", 0, false, false, false, true, true, false},
	    {"keep velocity", TELEPORT_DESTFOG | TELEPORT_SOURCEFOG | TELEPORT_KEEPVELOCITY, true, true, false, false,
	        false, false},
	    {"dest fog, keep angle", TELEPORT_DESTFOG | TELEPORT_KEEPANGLE, false, true, true, true, false, true},
	    {"source fog only", TELEPORT_SOURCEFOG | TELEPORT_KEEPANGLE, true, false, false, false, false, true},
	};
	// With a fog height of 10, the source fog appears 10 above the start and the destination fog
	// at Z 10 over the floor at 0.
	gameinfo.telefogheight = 10;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
		mo->angle = DAngle(30.);
		mo->Vel = DVector3(3, 4, 0);
		players[0].Vel = DVector2(3, 4);
		players[0].FOV = 90;
		// Zeroed so that a freeze shows as 18 and no freeze leaves 0.
		mo->reactiontime = 0;
		const DVector3 from = mo->pos;
		DAngle angle(90.);
		const DVector3 to(Grid->CenterX(2), Grid->CenterY(1), OnFloor);
		ASSERT_TRUE(P_Teleport(mo, to, angle, c.flags));
		EXPECT_EQ(mo->pos, DVector3(to.X, to.Y, 0.));
		// The player's view lands at 41 in every row, whatever the flags.
		EXPECT_EQ(players[0].viewz, 41.);
		EXPECT_EQ(mo->angle, DAngle(c.keepsYaw ? 30. : 90.));
		// P_Teleport writes the facing it applied back into angle, so with keep-angle the 90
		// passed in comes back as 30.
		EXPECT_EQ(angle, mo->angle);

		// All lists the live actors of a class; the reset at the end of each row makes these
		// counts what this one teleport made.
		const std::vector<AActor *> sources = All(SourceFog), dests = All(DestFog);
		ASSERT_EQ(sources.size(), c.sourceFog ? 1u : 0u);
		ASSERT_EQ(dests.size(), c.destFog ? 1u : 0u);
		if (c.sourceFog)
		{
			EXPECT_EQ(sources[0]->pos, from + DVector3(0, 0, 10));
			EXPECT_EQ(sources[0]->target, mo);
		}
		if (c.destFog)
		{
			// 20 units ahead along the applied angle, lifted by the fog height.
			EXPECT_NEAR(dests[0]->pos.X, to.X + 20 * angle.Cos(), 1e-9);
			EXPECT_NEAR(dests[0]->pos.Y, to.Y + 20 * angle.Sin(), 1e-9);
			EXPECT_EQ(dests[0]->pos.Z, 10.);
			EXPECT_EQ(dests[0]->target, mo);
		}
		// A zoom takes the FOV of 90 to 135.
		EXPECT_EQ(players[0].FOV, c.zoom ? 135.f : 90.f);
		EXPECT_EQ(mo->reactiontime, c.freeze ? 18 : 0);
		EXPECT_EQ(mo->Vel, c.stops ? DVector3(0, 0, 0) : DVector3(3, 4, 0));
		EXPECT_EQ(players[0].Vel, c.stops ? DVector2(0, 0) : DVector2(3, 4));
		// Destroying every thinker and clearing Made lets the next row start with no player body
		// or fog left over.
		DThinker::DestroyAllThinkers();
		Made.clear();
	}
}

TEST_F(TeleportTest, ZoomStopsAt175AndFollowsTheSetting)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// With a desired FOV of 150 the zoom gives 175. With telezoom off, the same destination fog
	// leaves the FOV at 90.
	players[0].DesiredFOV = 150;
	DAngle angle(0.);
	ASSERT_TRUE(P_Teleport(mo, DVector3(Grid->CenterX(1), Grid->CenterY(0), OnFloor), angle, TELEPORT_DESTFOG));
	EXPECT_EQ(players[0].FOV, 175.f);
	telezoom = false;
	players[0].FOV = 90;
	ASSERT_TRUE(P_Teleport(mo, DVector3(Grid->CenterX(2), Grid->CenterY(0), OnFloor), angle, TELEPORT_DESTFOG));
	EXPECT_EQ(players[0].FOV, 90.f);
}

TEST_F(TeleportTest, HeightFollowsKeepHeightTheMarkerAndFlyingPlayers)
{
	GridLevelDesc desc;
	// The destination cell: floor 16, ceiling 80.
	desc.heights = {{0, 128}, {0, 128}, {16, 80}, {0, 128}, {0, 128}, {0, 128}};
	// The fixture's grid is dropped before the new description is loaded.
	Grid.reset();
	Load(desc);
	const double dx = Grid->CenterX(2), dy = Grid->CenterY(0);
	// Keep-height keeps the start's 12 above the floor (16 + 12 = 28) and does not use the given
	// 50. A flying player 4 up arrives at 20, and a missile 10 up at 26. A flying player 40 up
	// would reach 56 but is expected at 24, and a missile 60 up is expected at 48.
	struct Case
	{
		const char *what;
		bool player, flying, missile;
		double startz;
		double destz;
		int flags;
		double arrives;
	} cases[] = {
	    {"on the floor", true, false, false, 0, OnFloor, 0, 16},
	    {"a given height is kept", true, false, false, 0, 30, 0, 30},
	    {"keep height", true, false, false, 12, 50, TELEPORT_KEEPHEIGHT, 28},
	    {"a walking player 40 up lands", true, false, false, 40, OnFloor, 0, 16},
	    {"a flying player keeps 4 up", true, true, false, 4, OnFloor, 0, 20},
	    {"a flying player 40 up stays under the ceiling", true, true, false, 40, OnFloor, 0, 80 - 56},
	    {"a missile keeps its height", false, false, true, 10, OnFloor, 0, 26},
	    {"a missile under the ceiling", false, false, true, 60, OnFloor, 0, 80 - 32},
	    {"a thing lands", false, false, false, 30, OnFloor, 0, 16},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *mo;
		if (c.player)
			mo = Player(Grid->CenterX(0), Grid->CenterY(0), c.startz);
		else
			mo = Spawn(Class("TeleTestThing"), Grid->CenterX(0), Grid->CenterY(0), c.startz);
		// The start floor is set to 0 so that the start Z is also the height above the floor.
		mo->floorz = 0;
		if (c.flying)
			mo->flags |= MF_NOGRAVITY;
		if (c.missile)
			mo->flags |= MF_MISSILE | MF_NOGRAVITY;
		DAngle angle(0.);
		ASSERT_TRUE(P_Teleport(mo, DVector3(dx, dy, c.destz), angle, c.flags));
		EXPECT_EQ(mo->pos.Z, c.arrives);
		DThinker::DestroyAllThinkers();
		Made.clear();
		// The player's body was destroyed with the thinkers, so its pointer is cleared before the
		// next row spawns another.
		players[0].mo = nullptr;
	}
}

TEST_F(TeleportTest, AMissileIsReAimedAtItsOldSpeedWhateverTheFlags)
{
	// Every flag word, keep-velocity included, re-aims the missile. Its horizontal speed of 10,
	// from (6, 8), is turned to the new yaw, and its Z speed of -2 stays.
	for (int flags : {0, int(TELEPORT_KEEPANGLE), int(TELEPORT_KEEPVELOCITY), TELEPORT_DESTFOG | TELEPORT_SOURCEFOG})
	{
		AActor *missile = Spawn(Class("TeleTestMissile"), Grid->CenterX(0), Grid->CenterY(0), 20);
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->angle = DAngle(0.);
		missile->Vel = DVector3(6, 8, -2);
		DAngle angle(90.);
		ASSERT_TRUE(P_Teleport(missile, DVector3(Grid->CenterX(2), Grid->CenterY(1), OnFloor), angle, flags));
		// Keep-angle leaves the yaw at 0; otherwise the 90 passed in is applied.
		const DAngle yaw = (flags & TELEPORT_KEEPANGLE) ? DAngle(0.) : DAngle(90.);
		EXPECT_EQ(missile->angle, yaw) << flags;
		EXPECT_DOUBLE_EQ(missile->Vel.X, yaw.Cos() * 10) << flags;
		EXPECT_DOUBLE_EQ(missile->Vel.Y, yaw.Sin() * 10) << flags;
		EXPECT_EQ(missile->Vel.Z, -2.) << flags;
		missile->Destroy();
	}
}

TEST_F(TeleportTest, AHugeSpeedSurvivesTheReAim)
{
	AActor *missile = Spawn(Class("TeleTestFastMissile"), Grid->CenterX(0), Grid->CenterY(0), 20);
	missile->flags |= MF_MISSILE | MF_NOGRAVITY;
	// Its square overflows a double.
	missile->Vel = DVector3(3e200, 4e200, 0);
	DAngle angle(0.);
	// The test expects 5e200 along angle 0, the 3-4-5 length of the old velocity, even though
	// squaring 3e200 goes past a double's range.
	ASSERT_TRUE(P_Teleport(missile, DVector3(Grid->CenterX(2), Grid->CenterY(1), OnFloor), angle, 0));
	EXPECT_DOUBLE_EQ(missile->Vel.X, 5e200);
	EXPECT_EQ(missile->Vel.Y, 0.);
}

TEST_F(TeleportTest, DestinationsOffTheMapOrInAWallDoNotBreakTheMove)
{
	// A script may name any point: far off the map, on a wall's line, or at
	// a coordinate of a huge magnitude. The move answers; nothing breaks.
	const line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	const DVector3 points[] = {
	    DVector3(1e6, -1e6, OnFloor),
	    DVector3(wall->v1->x + wall->dx / 2, wall->v1->y + wall->dy / 2, OnFloor),
	    DVector3(-1e300, 1e300, 0),
	};
	for (const DVector3 &to : points)
	{
		AActor *thing = Spawn(Class("TeleTestWanderer"), Grid->CenterX(1), Grid->CenterY(0));
		DAngle angle(0.);
		// Either answer is accepted: a move lands exactly on the point's X and Y, and a refusal
		// leaves the thing at its start.
		if (P_Teleport(thing, to, angle, TELEPORT_KEEPANGLE))
			EXPECT_EQ(thing->pos.XY(), to.XY());
		else
			EXPECT_EQ(thing->pos.XY(), DVector2(Grid->CenterX(1), Grid->CenterY(0)));
		thing->Destroy();
	}
}

TEST_F(TeleportTest, ABlockedDestinationChangesNothing)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	mo->angle = DAngle(45.);
	mo->Vel = DVector3(1, 0, 0);
	AActor *blocker = Spawn(Class("TeleTestBlocker"), Grid->CenterX(2), Grid->CenterY(1));
	blocker->flags |= MF_SOLID | MF_SHOOTABLE;
	const DVector3 from = mo->pos;
	DAngle angle(90.);
	// A refused teleport leaves the actor's place, facing and velocity, the angle argument, the
	// fogs and the FOV as they were.
	EXPECT_FALSE(P_Teleport(mo, DVector3(Grid->CenterX(2), Grid->CenterY(1), OnFloor), angle,
	    TELEPORT_DESTFOG | TELEPORT_SOURCEFOG));
	EXPECT_EQ(mo->pos, from);
	EXPECT_EQ(mo->angle, DAngle(45.));
	EXPECT_EQ(angle, DAngle(90.));
	EXPECT_EQ(mo->Vel, DVector3(1, 0, 0));
	EXPECT_EQ(All(SourceFog).size() + All(DestFog).size(), 0u);
	EXPECT_EQ(players[0].FOV, 90.f);
}

TEST_F(TeleportTest, APredictedTeleportLeavesNoFogButStillZooms)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// With the predicting cheat no fog is spawned, yet the zoom to 135 and the freeze of 18 still
	// happen.
	players[0].cheats |= CHEAT_PREDICTING;
	DAngle angle(0.);
	ASSERT_TRUE(P_Teleport(mo, DVector3(Grid->CenterX(2), Grid->CenterY(0), OnFloor), angle,
	    TELEPORT_DESTFOG | TELEPORT_SOURCEFOG));
	EXPECT_EQ(All(SourceFog).size() + All(DestFog).size(), 0u);
	EXPECT_EQ(players[0].FOV, 135.f);
	EXPECT_EQ(mo->reactiontime, 18);
}

TEST_F(TeleportTest, AVoodooDollFreezesButNeitherZoomsNorMovesThePlayersView)
{
	// The player's own body is spawned first; the doll is a second actor that points at the same
	// player record.
	Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *doll = Spawn(Class("TeleTestDoll"), Grid->CenterX(1), Grid->CenterY(0));
	doll->player = &players[0];
	doll->Vel = DVector3(2, 0, 0);
	players[0].Vel = DVector2(2, 0);
	players[0].viewz = 7;
	DAngle angle(0.);
	ASSERT_TRUE(P_Teleport(doll, DVector3(Grid->CenterX(2), Grid->CenterY(0), OnFloor), angle, TELEPORT_DESTFOG));
	// The doll itself is frozen and stopped, while the player's FOV, view height and velocity keep
	// their values.
	EXPECT_EQ(doll->reactiontime, 18);
	EXPECT_EQ(players[0].FOV, 90.f);
	EXPECT_EQ(players[0].viewz, 7.);
	EXPECT_EQ(doll->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(players[0].Vel, DVector2(2, 0));
}

TEST_F(TeleportTest, FogFollowsTheClassesAndMissilesAreNotLifted)
{
	gameinfo.telefogheight = 16;
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// The call with true, false gives source fog with no target, lifted by 16 from 3 to 19. The
	// call with false, true gives destination fog with the actor as target, lifted from 6 to 22.
	P_SpawnTeleportFog(mo, DVector3(1, 2, 3), true, false);
	P_SpawnTeleportFog(mo, DVector3(4, 5, 6), false, true);
	ASSERT_EQ(All(SourceFog).size(), 1u);
	ASSERT_EQ(All(DestFog).size(), 1u);
	EXPECT_EQ(All(SourceFog)[0]->pos, DVector3(1, 2, 19));
	EXPECT_EQ(All(SourceFog)[0]->target, nullptr);
	EXPECT_EQ(All(DestFog)[0]->pos, DVector3(4, 5, 22));
	EXPECT_EQ(All(DestFog)[0]->target, mo);
	mo->flags |= MF_MISSILE;
	// Once the caller is a missile, the fog stays at the given Z of 9.
	P_SpawnTeleportFog(mo, DVector3(7, 8, 9), true, true);
	EXPECT_EQ(All(SourceFog).back()->pos, DVector3(7, 8, 9));
	// No class, no fog.
	mo->TeleFogDestType = nullptr;
	P_SpawnTeleportFog(mo, DVector3(7, 8, 9), false, true);
	EXPECT_EQ(All(DestFog).size(), 1u);
}

TEST_F(TeleportTest, TheDestinationSearchByTidAndTag)
{
	const double x0 = Grid->CenterX(0), x1 = Grid->CenterX(1), x2 = Grid->CenterX(2);
	const double y0 = Grid->CenterY(0), y1 = Grid->CenterY(1);
	// Tag 5 goes on cell (1, 0) and tag 6 on cell (2, 1), and HashTags runs after both additions,
	// before any search.
	tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
	tagManager.AddSectorTag(Grid->Cell(2, 1)->sectornum, 6);
	tagManager.HashTags();
	// Tid 1 has a first-kind destination in the untagged cell and a second-kind one in tag 5. Tid
	// 2 has a map spot and a solid thing, tid 3 a plain thing, and tid 4 only a solid one. inSix
	// has no tid and stands in tag 6.
	AActor *untagged = With(Dest, 1, x0, y0);
	AActor *tagged = With(Dest2, 1, x1, y0);
	AActor *spot = With(Spot, 2, x0, y1);
	AActor *solid = With(Class("TeleTestSolid"), 2, x1, y1);
	solid->flags |= MF_SOLID;
	AActor *loose = With(Class("TeleTestLoose"), 3, x2, y1);
	AActor *solidOnly = With(Class("TeleTestSolidOnly"), 4, x2, y0);
	solidOnly->flags |= MF_SOLID;
	AActor *inSix = With(Dest, 0, x2, y1 + 20);
	struct Case
	{
		const char *what;
		int tid, tag;
		AActor *want;
	} cases[] = {
	    {"a tid and a tag: the destination in the tagged sector", 1, 5, tagged},
	    {"a tag no destination of the tid is in", 1, 6, nullptr},
	    {"a map spot when no destination has the tid", 2, 0, spot},
	    {"not with a tag", 2, 5, nullptr},
	    {"then anything not solid", 3, 0, loose},
	    {"solid things are no destination", 4, 0, nullptr},
	    {"a tag alone: the first destination in its sectors", 0, 6, inSix},
	    {"neither", 0, 0, nullptr},
	    {"an unknown tid", 99, 0, nullptr},
	};
	// True as the third argument searches without chance, so each row has a single answer.
	for (const Case &c : cases)
		EXPECT_EQ(P_SelectTeleDest(c.tid, c.tag, true), c.want) << c.what;
	// Two on one tid: the first of the chain without chance (the last
	// filed heads it), either with it.
	EXPECT_EQ(P_SelectTeleDest(1, 0, true), tagged);
	std::set<AActor *> picked;
	// Sixty-four picks with chance are expected to reach both destinations of tid 1.
	for (int i = 0; i < 64; i++)
		picked.insert(P_SelectTeleDest(1, 0, false));
	EXPECT_EQ(picked, (std::set<AActor *>{untagged, tagged}));
	// Ignoring teleport tags makes every tag 0.
	ib_compatflags |= BCOMPATF_IGNORETELEPORTTAGS;
	// So tid 1 with tag 6 gets the head of the chain, and a tag with no tid finds nothing.
	EXPECT_EQ(P_SelectTeleDest(1, 6, true), tagged);
	EXPECT_EQ(P_SelectTeleDest(0, 6, true), nullptr);
	// The compatibility flags are global, so they are cleared for later tests.
	ib_compatflags = 0;
}

TEST_F(TeleportTest, TheTeleporterLineRefusesWhatMayNotTeleport)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// Tid 7's destination faces 180, and every call passes flag word 3.
	With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 180);
	// No actor, the back side (side 1), a tid with no destination, tid and tag both 0, and the
	// no-teleport flag each answer false.
	EXPECT_FALSE(EV_Teleport(7, 0, nullptr, 0, nullptr, 3));
	EXPECT_FALSE(EV_Teleport(7, 0, nullptr, 1, mo, 3)) << "the back of a line";
	EXPECT_FALSE(EV_Teleport(8, 0, nullptr, 0, mo, 3)) << "no destination";
	EXPECT_FALSE(EV_Teleport(0, 0, nullptr, 0, mo, 3)) << "tid and tag 0";
	mo->flags2 |= MF2_NOTELEPORT;
	EXPECT_FALSE(EV_Teleport(7, 0, nullptr, 0, mo, 3));
	mo->flags2 &= ~MF2_NOTELEPORT;
	ASSERT_TRUE(EV_Teleport(7, 0, nullptr, 0, mo, 3));
	// The move arrives on the floor of cell (2, 1), facing the destination's 180.
	EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
	EXPECT_EQ(mo->angle, DAngle(180.));
}

TEST_F(TeleportTest, TheSecondDestinationKindKeepsItsHeightAndBadAnglesTurnPlayersALittle)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// The second destination kind at height 24 sets the arrival Z to 24 instead of the floor.
	With(Dest2, 7, Grid->CenterX(2), Grid->CenterY(1), 24, 90);
	ASSERT_TRUE(EV_Teleport(7, 0, nullptr, 0, mo, TELEPORT_DESTFOG));
	EXPECT_EQ(mo->pos.Z, 24.);
	EXPECT_EQ(mo->angle, DAngle(90.));
	// With the bad-angles flag a player arrives facing 90.01, while the thing below keeps the
	// destination's 90.
	i_compatflags2 |= COMPATF2_BADANGLES;
	ASSERT_TRUE(EV_Teleport(7, 0, nullptr, 0, mo, TELEPORT_DESTFOG));
	EXPECT_EQ(mo->angle, DAngle(90.01));
	// Not for things.
	AActor *thing = Spawn(Class("TeleTestBadAngleThing"), Grid->CenterX(0), Grid->CenterY(0));
	ASSERT_TRUE(EV_Teleport(7, 0, nullptr, 0, thing, 0));
	EXPECT_EQ(thing->angle, DAngle(90.));
}

TEST_F(TeleportTest, ARotatingTeleporterTurnsYawAndVelocityByTheLine)
{
	// The line from the first cell to the second runs north (90 degrees);
	// the destination faces 0, so the turn is 90 - 0 + 90 = 180.
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_NE(line, nullptr);
	// The line's angle in degrees comes from its direction (dx, dy).
	const double lineAngle = DAngle::FromRadians(std::atan2(line->dy, line->dx)).Degrees;
	With(Dest, 7, Grid->CenterX(2), Grid->CenterY(1), 0, 0);
	for (int flags : {int(TELEPORT_ROTATE), int(TELEPORT_ROTATEINVERSE)})
	{
		AActor *thing = Spawn(Class("TeleTestRotated"), Grid->CenterX(0), Grid->CenterY(0));
		thing->angle = DAngle(10.);
		thing->Vel = DVector3(2, 1, 0);
		ASSERT_TRUE(EV_Teleport(7, 0, line, 0, thing, flags | TELEPORT_KEEPANGLE | TELEPORT_KEEPVELOCITY));
		// Keep-velocity lets the test check (2, 1) rotated by the turn, and keep-angle lets it
		// check 10 plus the turn.
		DAngle turn = DAngle(lineAngle) - DAngle(0.) + DAngle(90.);
		if (flags == TELEPORT_ROTATEINVERSE)
			turn = -turn;
		EXPECT_EQ(thing->angle, DAngle(10.) + turn) << flags;
		EXPECT_DOUBLE_EQ(thing->Vel.X, 2 * turn.Cos() - 1 * turn.Sin()) << flags;
		EXPECT_DOUBLE_EQ(thing->Vel.Y, 1 * turn.Cos() + 2 * turn.Sin()) << flags;
		thing->Destroy();
	}
	// A destination that faces the line's way turns by nothing: the
	// velocity from before comes back even though the teleport stopped it.
	With(Dest, 8, Grid->CenterX(2), Grid->CenterY(0), 0, lineAngle + 90);
	AActor *thing = Spawn(Class("TeleTestUnturned"), Grid->CenterX(0), Grid->CenterY(0));
	thing->Vel = DVector3(2, 1, 0);
	ASSERT_TRUE(EV_Teleport(8, 0, line, 0, thing, TELEPORT_ROTATE));
	EXPECT_DOUBLE_EQ(thing->Vel.X, 2);
	EXPECT_DOUBLE_EQ(thing->Vel.Y, 1);
	EXPECT_NEAR(thing->angle.Degrees, lineAngle + 90, 1e-9);
}

} // namespace

namespace
{

// Two line teleporters: the line between the first two cells of the lower
// row and the one between the last two of the upper row, both with ID 5;
// the exit's right cell stands 16 higher.
class SilentLineTeleportTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {16, 128}};
		Grid.reset();
		Load(desc);
		Grid->MarkTwoSided();
		Entry = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		Exit = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
		tagManager.AddLineID(int(Entry - &level.lines[0]), 5);
		tagManager.AddLineID(int(Exit - &level.lines[0]), 5);
		tagManager.HashTags();
	}

	static DVector2 V1(const line_t *line) { return DVector2(line->v1->x, line->v1->y); }
	static DVector2 D(const line_t *line) { return DVector2(line->dx, line->dy); }
	// The unit normal on the front side of the line.
	static DVector2 Front(const line_t *line)
	{
		const DVector2 d = D(line);
		return DVector2(d.Y, -d.X) / d.Length();
	}

	line_t *Entry = nullptr, *Exit = nullptr;
};

TEST_F(SilentLineTeleportTest, WhatCannotTeleportStays)
{
	AActor *thing = Spawn(Class("LineTestThing"), Grid->CenterX(0), Grid->CenterY(0));
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	EXPECT_FALSE(EV_SilentLineTeleport(Entry, 1, thing, 5, false)) << "the back";
	EXPECT_FALSE(EV_SilentLineTeleport(nullptr, 0, thing, 5, false)) << "no line";
	EXPECT_FALSE(EV_SilentLineTeleport(Entry, 0, nullptr, 5, false)) << "no actor";
	EXPECT_FALSE(EV_SilentLineTeleport(wall, 0, thing, 5, false)) << "a one-sided line";
	EXPECT_FALSE(EV_SilentLineTeleport(Entry, 0, thing, 6, false)) << "no exit with the ID";
	thing->flags2 |= MF2_NOTELEPORT;
	EXPECT_FALSE(EV_SilentLineTeleport(Entry, 0, thing, 5, false));
	EXPECT_EQ(thing->pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0));
}

TEST_F(SilentLineTeleportTest, TheActorKeepsItsPlaceAlongTheLineTurnedOrNot)
{
	struct Case
	{
		const char *what;
		bool reverse;
		double along;   // of the entry line, 0 to 1
		double offside; // in front of the entry line
		double alongAtExit;
		double offsideAtExit; // in front of the exit line
		double turn;
	} cases[] = {
	    // Both lines run the same way, so the exit is left from behind.
	    {"plain", false, 0.25, 8, 0.75, -8, 180},
	    {"reversed", true, 0.25, 8, 0.25, 8, 0},
	    {"at the line's start", true, 0, 8, 0, 8, 0},
	    {"at its end", false, 1, 8, 0, -8, 180},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		const DVector2 at = V1(Entry) + D(Entry) * c.along + Front(Entry) * c.offside;
		AActor *thing = Spawn(Class("LineTestThing"), at.X, at.Y);
		thing->angle = DAngle(30.);
		thing->Vel = DVector3(3, 1, 0);
		thing->radius = 4;
		ASSERT_TRUE(EV_SilentLineTeleport(Entry, 0, thing, 5, c.reverse));
		const DVector2 want = V1(Exit) + D(Exit) * c.alongAtExit + Front(Exit) * c.offsideAtExit;
		EXPECT_NEAR(thing->pos.X, want.X, 1e-3);
		EXPECT_NEAR(thing->pos.Y, want.Y, 1e-3);
		// The exit's higher floor, front or back, is stood on.
		EXPECT_EQ(thing->pos.Z, 16.);
		EXPECT_EQ(thing->angle, DAngle(30. + c.turn));
		const double s = DAngle(c.turn).Sin(), co = DAngle(c.turn).Cos();
		EXPECT_DOUBLE_EQ(thing->Vel.X, 3 * co - 1 * s);
		EXPECT_DOUBLE_EQ(thing->Vel.Y, 1 * co + 3 * s);
		// No fog here.
		EXPECT_EQ(All(SourceFog).size() + All(DestFog).size(), 0u);
		thing->Destroy();
	}
}

TEST_F(SilentLineTeleportTest, APlayerKeepsItsOwnVelocityTurnedAndItsViewBounce)
{
	const DVector2 at = V1(Entry) + D(Entry) * 0.5 + Front(Entry) * 8;
	AActor *mo = Player(at.X, at.Y);
	mo->radius = 4;
	players[0].Vel = DVector2(2, 0);
	players[0].deltaviewheight = 1.5;
	players[0].camera = mo;
	ASSERT_TRUE(EV_SilentLineTeleport(Entry, 0, mo, 5, false));
	EXPECT_NEAR(players[0].Vel.X, -2, 1e-12);
	EXPECT_NEAR(players[0].Vel.Y, 0, 1e-12);
	EXPECT_EQ(players[0].deltaviewheight, 1.5);
	EXPECT_EQ(mo->reactiontime, 0) << "no freeze";
	EXPECT_EQ(players[0].FOV, 90.f) << "no zoom";
}

} // namespace
