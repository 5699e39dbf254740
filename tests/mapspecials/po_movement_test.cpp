// Moving and turning polyobjects, and the actors in their way.

#include <climits>

#include "combat/p_sight.h"
#include "gameflow/g_mapbackup.h"
#include "mapspecials/portal.h"
#include "mapspecials/polyobj_testing.h"
#include "objects/serializer.h"
#include "support/compressed_text.h"
#include "support/sound_harness.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"

namespace
{

// A 32-unit square polyobject 1, drawn at (-256, 256), standing at the spot.
class PolyMoveTest : public PolyobjTest
{
protected:
	void LoadSquare(int16_t sx = 512, int16_t sy = 512, int16_t kind = POLY_SPOT)
	{
		PolyMap pm;
		pm.StartLineSquare(-256, 256, 16, 1);
		pm.Place(1, -256, 256, sx, sy, kind);
		Load(pm.map);
		ASSERT_EQ(po_NumPolyobjs, 1);
		Po = &polyobjs[0];
	}

	std::vector<DVector2> Corners() const
	{
		std::vector<DVector2> out;
		for (unsigned i = 0; i < Po->wallVertices.Size(); i++)
			out.push_back(VertexAt(*Po, i));
		return out;
	}

	// One two-sided line running north at x = -256 from y = 224 to 288, with
	// the flags, made polyobject 1 and moved to stand at (512, 512): its front
	// faces east.
	void LoadOneLine(uint16_t flags)
	{
		PolyMap pm;
		const uint16_t v = uint16_t(pm.map.vertices.size());
		pm.map.vertices.push_back({-256, 224});
		pm.map.vertices.push_back({-256, 288});
		MapSidedef side;
		side.sector = int16_t(pm.room);
		MapLinedef line;
		line.v1 = v;
		line.v2 = uint16_t(v + 1);
		line.flags = flags;
		line.special = 1;
		line.args[0] = 1;
		line.front = uint16_t(pm.map.sidedefs.size());
		pm.map.sidedefs.push_back(side);
		line.back = uint16_t(pm.map.sidedefs.size());
		pm.map.sidedefs.push_back(side);
		pm.map.linedefs.push_back(line);
		pm.Place(1, -256, 256, 512, 512);
		Load(pm.map);
		ASSERT_EQ(po_NumPolyobjs, 1);
		Po = &polyobjs[0];
		ASSERT_EQ(Po->wallSides.Size(), 2u);
		ASSERT_EQ(Po->wallLines.Size(), 1u);
	}

	FPolyObj *Po = nullptr;
};

TEST_F(PolyMoveTest, AFreeMoveShiftsEverythingAndDropsThePieces)
{
	LoadSquare();
	PO_LinkToSubsectors();
	ASSERT_NE(Po->pieces, nullptr);
	const line_t *south = Po->wallLines[0];
	EXPECT_TRUE(Po->MovePolyobj(DVector2(200, -8)));
	EXPECT_EQ(Po->position, DVector2(712., 504.));
	EXPECT_EQ(Po->centroid, DVector2(712., 504.));
	EXPECT_EQ(VertexAt(*Po, 0), DVector2(696., 488.));
	EXPECT_EQ(south->bbox[BOXLEFT], 696.);
	EXPECT_EQ(south->bbox[BOXBOTTOM], 488.);
	EXPECT_EQ(Po->extent.Right(), 728.);
	EXPECT_EQ(Po->pieces, nullptr);
	EXPECT_EQ(LinksAt(*Po, 712, 504), 1);
	EXPECT_EQ(LinksAt(*Po, 512, 512), 0);
	PO_LinkToSubsectors();
	EXPECT_NE(Po->pieces, nullptr);
}

TEST_F(PolyMoveTest, ASolidActorInTheWayBlocksTheMoveAndIsPushedOut)
{
	LoadSquare();
	// East of the square's east side (x = 528), 4 units clear of it.
	AActor *block = Put(Block, 548, 512);
	AActor *loot = Put(Loot, 560, 500);
	const std::vector<DVector2> before = Corners();
	EXPECT_FALSE(Po->MovePolyobj(DVector2(8, 0)));
	EXPECT_EQ(Corners(), before);
	EXPECT_EQ(Po->position, DVector2(512., 512.));
	EXPECT_EQ(LinksAt(*Po, 512, 512), 1);
	// No mover: the smallest push, straight out of the east side.
	EXPECT_EQ(block->Vel.X, 1.);
	EXPECT_NEAR(block->Vel.Y, 0., 1e-12);
	EXPECT_EQ(loot->Vel.X, 0.);
	EXPECT_EQ(block->health, 100) << "a plain polyobject hurts nobody";

	// A restore is never blocked.
	EXPECT_TRUE(Po->MovePolyobj(DVector2(8, 0), true));
	EXPECT_EQ(Po->position, DVector2(520., 512.));

	// A non-solid actor never blocks.
	block->flags &= ~MF_SOLID;
	EXPECT_TRUE(Po->MovePolyobj(DVector2(8, 0)));
}

TEST_F(PolyMoveTest, CrushingAndHurtingPolyobjectsDamageAsTheirKindSays)
{
	struct Case
	{
		int16_t kind;
		double actorX;
		int health;
	};
	// At 1007.5 the pushed actor would reach into the room's east wall.
	const Case cases[] = {
		{POLY_SPOT_CRUSH, 1007.5, 97},
		{POLY_SPOT_CRUSH, 1000, 100},
		{POLY_SPOT_HURT, 1000, 97},
		{POLY_SPOT, 1007.5, 100},
	};
	for (const Case &c : cases)
	{
		LoadSquare(960, 512, c.kind);
		AActor *victim = Put(Block, c.actorX, 512);
		HeardLog().Clear();
		EXPECT_FALSE(Po->MovePolyobj(DVector2(24, 0))) << c.kind;
		EXPECT_EQ(victim->health, c.health) << c.kind << " at " << c.actorX;
		EXPECT_EQ(Recorded("P_DamageMobj").size(), c.health < 100 ? 1u : 0u) << c.kind;
		P_FreeLevelData();
	}
}

TEST_F(PolyMoveTest, TurnsComeFromTheRestOffsetsAndABlockedTurnPutsTheVerticesBack)
{
	LoadSquare();
	const std::vector<DVector2> start = Corners();
	for (int i = 0; i < 360; i++)
		ASSERT_TRUE(Po->RotatePolyobj(DAngle(1.)));
	EXPECT_EQ(Po->angle.Degrees, 360.);
	EXPECT_EQ(Po->turnCount, 360);
	// A whole turn is angle 0 again: no rounding error gathered.
	EXPECT_EQ(Corners(), start);

	EXPECT_TRUE(Po->RotatePolyobj(DAngle(90.)));
	EXPECT_NEAR(VertexAt(*Po, 0).X, 528., 1e-9);
	EXPECT_NEAR(VertexAt(*Po, 0).Y, 496., 1e-9);
	EXPECT_NEAR(Po->centroid.X, 512., 1e-9);

	// A corner turned 45 degrees reaches 22.6 units out: into the actor.
	AActor *block = Put(Block, 548, 512);
	const std::vector<DVector2> turned = Corners();
	EXPECT_FALSE(Po->RotatePolyobj(DAngle(45.)));
	EXPECT_EQ(Corners(), turned);
	EXPECT_EQ(Po->angle.Degrees, 450.);
	EXPECT_EQ(Po->turnCount, 362);
	EXPECT_GT(block->Vel.X, 0.);
}

TEST_F(PolyMoveTest, HugeAndInvalidMovesNeitherCrashNorHang)
{
	LoadSquare();
	EXPECT_TRUE(Po->MovePolyobj(DVector2(1e300, -1e300), true));
	EXPECT_TRUE(Po->MovePolyobj(DVector2(-1e300, 1e300)));
	EXPECT_TRUE(Po->RotatePolyobj(DAngle(1e300)));
	EXPECT_TRUE(Po->RotatePolyobj(DAngle(std::numeric_limits<double>::quiet_NaN()), true));
	PO_LinkToSubsectors();
	FPolyObj::ClearAllSubsectorLinks();
}

TEST_F(PolyMoveTest, TheClosestPointOfTheSides)
{
	LoadSquare();
	struct Case
	{
		DVector2 p, nearest;
		unsigned side;
	};
	const Case cases[] = {
		{{512, 400}, {512, 496}, 0},
		{{600, 520}, {528, 520}, 1},
		// Beyond the end of a side: its end vertex; the earlier side wins a tie.
		{{600, 400}, {528, 496}, 0},
		{{512, 512}, {512, 496}, 0},
	};
	for (const Case &c : cases)
	{
		DVector2 out;
		side_t *side = nullptr;
		Po->ClosestPoint(c.p, out, &side);
		EXPECT_EQ(out, c.nearest) << c.p.X << "," << c.p.Y;
		EXPECT_EQ(side, Po->wallSides[c.side]) << c.p.X << "," << c.p.Y;
	}
	FPolyObj empty;
	DVector2 out(5, 5);
	side_t *side = Po->wallSides[0];
	empty.ClosestPoint(DVector2(1, 1), out, &side);
	EXPECT_EQ(out, DVector2(0., 0.));
	EXPECT_EQ(side, nullptr);
}

TEST_F(PolyMoveTest, TheLevelSnapshotRestoresAngleAndPosition)
{
	LoadSquare();
	ASSERT_TRUE(Po->RotatePolyobj(DAngle(30.)));
	ASSERT_TRUE(Po->MovePolyobj(DVector2(40, 24)));
	Po->blocked = true;
	const std::vector<DVector2> moved = Corners();
	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	Serialize(writer, "poly", *Po, nullptr);
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	writer.Close();
	for (const char *key : {"\"angle\":30.0", "\"pos\":[552.0,536.0]", "\"blocked\":true", "\"hasportals\":0"})
		EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;

	// A fresh copy of the level, an actor in the way: nothing blocks a
	// restore.
	P_FreeLevelData();
	LoadSquare();
	Put(Block, 548, 512);
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size()));
	reader.ReadObjects(false);
	Serialize(reader, "poly", *Po, nullptr);
	reader.Close();
	EXPECT_EQ(Po->angle.Degrees, 30.);
	EXPECT_EQ(Po->position, DVector2(552., 536.));
	EXPECT_TRUE(Po->blocked);
	const std::vector<DVector2> restored = Corners();
	for (size_t i = 0; i < moved.size(); i++)
	{
		EXPECT_NEAR(restored[i].X, moved[i].X, 1e-9) << i;
		EXPECT_NEAR(restored[i].Y, moved[i].Y, 1e-9) << i;
	}
}

} // namespace

namespace
{

TEST_F(PolyMoveTest, LinkedPortalsOnAPolyobjectFollowItAndShiftTheirGroupOnce)
{
	LoadSquare();
	// The square's south and east lines lead into the room's first two
	// walls, both in group 1 of three.
	line_t *south = Po->wallLines[0], *east = Po->wallLines[1];
	line_t *wall0 = &level.lines[0], *wall1 = &level.lines[1];
	level.sectors[0].PortalGroup = 1;
	Displacements.Reset(3);
	auto addPortal = [](line_t *origin, line_t *dest) {
		FLinePortal port;
		port.mOrigin = origin;
		port.mDestination = dest;
		port.mType = LinePortalLinked;
		port.mFlags = port.mKindFlags = PortalFlagVisible | PortalFlagPassable | PortalFlagSound;
		origin->portalindex = linePortals.Push(port);
	};
	addPortal(south, wall0);
	addPortal(east, wall1);
	addPortal(wall0, south);
	Po->hasPortals = 2;

	EXPECT_FALSE(EV_RotatePoly(nullptr, 1, 8, 64, 1, false)) << "a polyobject carrying a linked portal cannot turn";
	EXPECT_FALSE(EV_OpenPolyDoor(nullptr, 1, 8, DAngle(90.), 0, 90, PolyDoorSwing));

	ASSERT_TRUE(Po->MovePolyobj(DVector2(8, 0)));
	Po->UpdateLinks();
	const FLinePortal &southPort = linePortals[south->portalindex];
	const DVector2 expected(wall0->v2->x - south->v1->x, wall0->v2->y - south->v1->y);
	EXPECT_EQ(southPort.mDisplacement, expected);
	EXPECT_EQ(linePortals[wall0->portalindex].mDisplacement, -expected);
	EXPECT_EQ(linePortals[east->portalindex].mDisplacement,
	    DVector2(wall1->v2->x - east->v1->x, wall1->v2->y - east->v1->y));
	// The first line's change shifts group 1 once; the second line into the
	// same group does not shift it again.
	const DVector2 shift = Displacements(1, 2).offset;
	EXPECT_EQ(Displacements(2, 1).offset, -shift);
	EXPECT_EQ(shift, -expected);

	// The next step of 8 moves the groups by 8 more, once.
	ASSERT_TRUE(Po->MovePolyobj(DVector2(8, 0)));
	Po->UpdateLinks();
	EXPECT_EQ(Displacements(1, 2).offset, shift + DVector2(8., 0.));
	Displacements.Reset(1);
}

} // namespace

namespace
{

TEST_F(PolyMoveTest, APolyobjectBetweenTwoActorsHidesOneFromTheOther)
{
	LoadSquare();
	AActor *looker = Put(Block, 400, 512);
	AActor *target = Put(Block, 620, 512);
	AActor *a = Put(Block, 400, 800);
	AActor *b = Put(Block, 620, 800);
	// Flag 1: the test's actors are drawn in no visible style.
	EXPECT_TRUE(P_CheckSight(a, b, 1)) << "control";
	EXPECT_FALSE(P_CheckSight(looker, target, 1));
	ASSERT_TRUE(Po->MovePolyobj(DVector2(0, 200)));
	EXPECT_TRUE(P_CheckSight(looker, target, 1));
}

} // namespace

namespace
{

TEST_F(PolyMoveTest, OnlyTheSideFacingAnActorPushesIt)
{
	LoadOneLine(1);
	if (HasFatalFailure())
		return;
	AActor *east = Put(Block, 532, 512);
	EXPECT_FALSE(Po->MovePolyobj(DVector2(8, 0)));
	// Pushed once, away from the front; the back side left it alone.
	EXPECT_EQ(east->Vel.X, 1.);
	EXPECT_EQ(Po->position, DVector2(512., 512.));
}

// A line of a polyobject that actors may cross pushes only those its solid
// middle texture stands in the way of.
TEST_F(PolyMoveTest, APassableLineBlocksOnlyWhereItsSolidMiddleTextureStands)
{
	// Binary line flag 0x10: the middle texture stands on the floor.
	constexpr uint32_t LowerUnpegged = 0x10;
	const FTextureID bridge = TexMan.AddTexture(new FTestTexture("POLYMID", TEXUSE_Wall, 8, 64));
	struct Case
	{
		const char *what;
		uint32_t flags;
		double z;
		bool blocked;
	};
	const Case cases[] = {
	    {"an open line", 0, 0, false},
	    {"a solid middle texture at the actor's height", ML_3DMIDTEX | LowerUnpegged, 0, true},
	    {"a solid middle texture below the actor", ML_3DMIDTEX | LowerUnpegged, 70, false},
	    {"a line that blocks monsters, and a block that is none", ML_BLOCKMONSTERS, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadOneLine(0);
		if (HasFatalFailure())
			return;
		Po->wallLines[0]->flags |= c.flags;
		for (side_t *side : {Po->wallLines[0]->sidedef[0], Po->wallLines[0]->sidedef[1]})
		{
			side->SetTexture(side_t::mid, bridge);
			side->SetTextureYScale(side_t::mid, 1);
		}
		AActor *block = Put(Block, 532, 512);
		block->flags |= MF_NOGRAVITY;
		block->SetOrigin(532, 512, c.z, false);
		block->Height = 40;
		EXPECT_EQ(Po->MovePolyobj(DVector2(8, 0)), !c.blocked);
		EXPECT_EQ(block->Vel.X, c.blocked ? 1. : 0.);
		P_FreeLevelData();
	}
}

} // namespace

namespace
{

// After a move the actors the polyobject swept over find their floor and
// ceiling again; those outside the swept box are left alone, and a box far
// outside the map visits nothing.
TEST_F(PolyMoveTest, TheSweptBoxRefindsTheFloorsOfTheActorsInIt)
{
	LoadSquare();
	AActor *inside = Put(Loot, 560, 512);
	AActor *outside = Put(Loot, 700, 512);
	for (AActor *actor : {inside, outside})
	{
		actor->floorz = 50;
		actor->ceilingz = 60;
	}
	FBoundingBox swept;
	swept.SetLeft(540);
	swept.SetRight(600);
	swept.SetBottom(480);
	swept.SetTop(540);
	Po->RecalcActorFloorCeil(swept);
	EXPECT_EQ(inside->floorz, 0.);
	EXPECT_EQ(inside->ceilingz, 128.);
	EXPECT_EQ(outside->floorz, 50.);
	EXPECT_EQ(outside->ceilingz, 60.);

	FBoundingBox far;
	far.SetLeft(1e300);
	far.SetRight(2e300);
	far.SetBottom(-2e300);
	far.SetTop(2e300);
	Po->RecalcActorFloorCeil(far);
	EXPECT_EQ(outside->floorz, 50.);
}

} // namespace

namespace
{

// A side with a passable line portal lets an actor stay in its way when the
// actor may stand where it is (the portal carries it on); one that may not
// stand there, or a portal that lets nothing pass, blocks and is pushed as
// by a plain side.
TEST_F(PolyMoveTest, APassablePortalOnASideLetsAnActorThatMayStandThereStay)
{
	struct Case
	{
		const char *what;
		bool portal;
		uint8_t flags;
		bool crowded; // a second solid actor overlaps the first
		bool moves;
	};
	const Case cases[] = {
	    {"a plain side", false, 0, false, false},
	    {"a passable portal", true, PortalFlagVisible | PortalFlagPassable, false, true},
	    {"a passable portal, the actor wedged against another", true, PortalFlagVisible | PortalFlagPassable, true,
	        false},
	    {"a portal that only shows", true, PortalFlagVisible, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadSquare();
		if (HasFatalFailure())
			return;
		// The square's east side carries the portal, into the room's first
		// wall.
		line_t *east = Po->wallLines[1];
		linePortals.Clear();
		if (c.portal)
		{
			FLinePortal port;
			port.mOrigin = east;
			port.mDestination = &level.lines[0];
			port.mType = LinePortalTeleport;
			port.mFlags = port.mKindFlags = c.flags;
			east->portalindex = linePortals.Push(port);
		}
		// 4 units clear of the side, which the move of 8 pushes into it.
		AActor *block = Put(Block, 548, 512);
		AActor *wedge = c.crowded ? Put(Block, 548, 540) : nullptr;
		EXPECT_EQ(Po->MovePolyobj(DVector2(8, 0)), c.moves);
		EXPECT_EQ(Po->position, c.moves ? DVector2(520., 512.) : DVector2(512., 512.));
		EXPECT_EQ(block->Vel.X, c.moves ? 0. : 1.);
		EXPECT_EQ(block->pos.XY(), DVector2(548., 512.)) << "the check moves nothing";
		if (wedge != nullptr)
		{
			EXPECT_EQ(wedge->pos.XY(), DVector2(548., 540.));
		}
		east->portalindex = UINT_MAX;
		linePortals.Clear();
		P_FreeLevelData();
	}
}

} // namespace
