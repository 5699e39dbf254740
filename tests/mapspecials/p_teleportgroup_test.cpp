// Teleports of many actors: everything with a thing ID to a destination,
// groups that keep their places around a source spot, and everything in
// tagged sectors.

#include "mapspecials/teleport_testing.h"

namespace
{

class TeleportGroupTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		TeleportTest::SetUp();
		Thing = Class("GroupTestThing");
		Source = With(Class("GroupTestSource"), 20, Grid->CenterX(0), Grid->CenterY(0), 0, 0);
		Target = With(Dest, 21, Grid->CenterX(2), Grid->CenterY(1), 0, 90);
	}

	// A member of group tid at the offset from the source, facing yaw.
	AActor *Member(int tid, double dx, double dy, double yaw = 10)
	{
		return With(Thing, tid, Source->pos.X + dx, Source->pos.Y + dy, 0, yaw);
	}

	PClassActor *Thing = nullptr;
	AActor *Source = nullptr, *Target = nullptr;
};

TEST_F(TeleportGroupTest, AGroupKeepsItsPlacesTurnedByTheSpotsYaws)
{
	AActor *east = Member(22, 24, 0);
	AActor *south = Member(22, 0, -30);
	ASSERT_TRUE(EV_TeleportGroup(22, nullptr, 20, 21, false, false));
	// A turn of 90: east of the source becomes north of the destination.
	EXPECT_NEAR(east->pos.X, Target->pos.X, 1e-9);
	EXPECT_NEAR(east->pos.Y, Target->pos.Y + 24, 1e-9);
	EXPECT_NEAR(south->pos.X, Target->pos.X + 30, 1e-9);
	EXPECT_NEAR(south->pos.Y, Target->pos.Y, 1e-9);
	// Brought into [0, 360) through the 32-bit angle unit.
	EXPECT_EQ(east->angle, DAngle(100.).Normalized360());
	EXPECT_EQ(All(SourceFog).size() + All(DestFog).size(), 0u);
	// The source stays.
	EXPECT_EQ(Source->pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0));
}

TEST_F(TeleportGroupTest, WithFogEveryMemberFacesTheTurnAndTheSourceMayFollow)
{
	AActor *member = Member(22, 24, 0, 45);
	member->TeleFogSourceType = SourceFog;
	member->TeleFogDestType = DestFog;
	Source->angle = DAngle(30.);
	ASSERT_TRUE(EV_TeleportGroup(22, nullptr, 20, 21, true, true));
	EXPECT_EQ(member->angle, DAngle(60.).Normalized360());
	EXPECT_EQ(All(SourceFog).size(), 1u);
	EXPECT_EQ(All(DestFog).size(), 1u);
	EXPECT_EQ(Source->pos, DVector3(Target->pos.X, Target->pos.Y, 0));
	EXPECT_EQ(Source->angle, DAngle(90.));
}

TEST_F(TeleportGroupTest, TheYawTurnsEvenWhenTheMoveIsBlocked)
{
	AActor *member = Member(22, 0, 0, 350);
	AActor *blocker = Spawn(Class("GroupTestBlocker"), Target->pos.X, Target->pos.Y);
	blocker->flags |= MF_SOLID | MF_SHOOTABLE;
	EXPECT_FALSE(EV_TeleportGroup(22, nullptr, 20, 21, true, false));
	EXPECT_EQ(member->pos.XY(), Source->pos.XY());
	// 350 + 90 wraps to 80.
	EXPECT_EQ(member->angle, DAngle(80.).Normalized360());
	// Nothing moved, so the source stays too.
	EXPECT_EQ(Source->pos.XY(), DVector2(Grid->CenterX(0), Grid->CenterY(0)));
}

TEST_F(TeleportGroupTest, TheGroupOperationsFallBackOrRefuse)
{
	AActor *member = Member(22, 8, 0);
	AActor *loner = Member(0, -8, 0);
	EXPECT_FALSE(EV_TeleportGroup(22, nullptr, 20, 99, false, false)) << "no destination";
	EXPECT_FALSE(EV_TeleportGroup(0, nullptr, 20, 21, false, false)) << "no group and no actor";
	// Group tid 0 moves the given actor.
	ASSERT_TRUE(EV_TeleportGroup(0, loner, 20, 21, false, false));
	EXPECT_NEAR(loner->pos.Y, Target->pos.Y - 8, 1e-9);
	// Without a source, the group goes to the destination as a teleport of
	// its own.
	ASSERT_TRUE(EV_TeleportGroup(22, nullptr, 77, 21, false, false));
	EXPECT_EQ(member->pos, DVector3(Target->pos.X, Target->pos.Y, 0));
	EXPECT_EQ(member->angle, DAngle(10.)) << "without fog the facing stays";
	// The sector teleport has no such fallback.
	EXPECT_FALSE(EV_TeleportSector(1, 77, 21, false, 0));
	EXPECT_FALSE(EV_TeleportSector(1, 20, 99, false, 0));
}

TEST_F(TeleportGroupTest, EverythingWithATidGoesToADestination)
{
	AActor *a = Member(30, 8, 0);
	AActor *b = Member(30, -8, 0);
	AActor *stuck = Member(30, 0, 8);
	stuck->flags2 |= MF2_NOTELEPORT;
	EXPECT_FALSE(EV_TeleportOther(0, 21, true));
	EXPECT_FALSE(EV_TeleportOther(30, 0, true));
	EXPECT_FALSE(EV_TeleportOther(30, 99, true));
	a->TeleFogSourceType = SourceFog;
	ASSERT_TRUE(EV_TeleportOther(30, 21, true));
	for (AActor *moved : {a, b})
	{
		EXPECT_EQ(moved->pos, DVector3(Target->pos.X, Target->pos.Y, 0));
		EXPECT_EQ(moved->angle, DAngle(90.));
	}
	EXPECT_EQ(stuck->pos.XY(), DVector2(Source->pos.X, Source->pos.Y + 8));
	EXPECT_EQ(All(SourceFog).size(), 1u);
}

TEST_F(TeleportGroupTest, ASectorTeleportMovesWhatTouchesTheTaggedSectors)
{
	tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 4);
	tagManager.HashTags();
	AActor *inside = Member(0, 16, 16);
	AActor *tagged = Member(40, -16, 16);
	AActor *elsewhere = With(Thing, 40, Grid->CenterX(1), Grid->CenterY(1));
	// Only the group's members with a group tid.
	ASSERT_TRUE(EV_TeleportSector(4, 20, 21, false, 40));
	EXPECT_EQ(inside->pos.XY(), DVector2(Source->pos.X + 16, Source->pos.Y + 16));
	EXPECT_NEAR(tagged->pos.X, Target->pos.X - 16, 1e-9);
	EXPECT_NEAR(tagged->pos.Y, Target->pos.Y - 16, 1e-9);
	EXPECT_EQ(elsewhere->pos.XY(), DVector2(Grid->CenterX(1), Grid->CenterY(1)));
	// Group tid 0: everything there, the source spot too.
	ASSERT_TRUE(EV_TeleportSector(4, 20, 21, false, 0));
	EXPECT_NEAR(inside->pos.X, Target->pos.X - 16, 1e-9);
	EXPECT_NEAR(inside->pos.Y, Target->pos.Y + 16, 1e-9);
	// A tag nobody has moves nothing.
	EXPECT_FALSE(EV_TeleportSector(55, 20, 21, false, 0));
}

} // namespace
