// The view's memory between tics: one entry per camera, the portal path of
// the tic, and the restarts that teleports and the prediction ask for.

#include <gtest/gtest.h>

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

// Each test starts from an empty viewer list with view interpolation allowed and a new actor class
// for its cameras; teardown frees the list again and drops player 0's camera, so no later test
// finds an actor from this one.
class PastViewerFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "PastViewerThing");
		R_FreePastViewers();
		NoInterpolateView = false;
	}
	void TearDown() override
	{
		R_FreePastViewers();
		NoInterpolateView = false;
		players[0].camera = nullptr;
		ResetWorldStandIns();
	}

	// Appends a path point at (x, 0, 0) with no turn; the tests only count these points.
	static void AddPoint(double x)
	{
		R_AddInterpolationPoint({DVector3(x, 0., 0.), DAngle(0.)});
	}

	PClassActor *Thing = nullptr;
};

// Point 1 is added before the first lookup and is gone after it: a new entry (lastTic -1, from at
// the origin) empties the path, while point 2, added before the second lookup, stays.
TEST_F(PastViewerFixture, ACameraGetsOneEntryAndANewOneForgetsThePath)
{
	AActor *a = MakeActor(Thing, "a");
	AddPoint(1.);
	InterpolationViewer *entry = FindPastViewer(a);
	EXPECT_EQ(entry->actor, a);
	EXPECT_EQ(entry->lastTic, -1);
	EXPECT_EQ(entry->from.pos, DVector3(0., 0., 0.));
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
	// A value the lookup would not write shows that the second call returns the same entry instead
	// of a new one.
	entry->lastTic = 12;

	AddPoint(2.);
	EXPECT_EQ(FindPastViewer(a), entry);
	EXPECT_EQ(entry->lastTic, 12);
	EXPECT_EQ(PortalPathPoints.Size(), 1u) << "a known camera keeps the path";
}

// Removal fills the gap with the last entry: of a, b, c, clearing a leaves c first and b second,
// and the path is emptied too.
TEST_F(PastViewerFixture, ClearingACameraMovesTheLastEntryIntoItsPlace)
{
	AActor *cams[3] = {MakeActor(Thing, "a"), MakeActor(Thing, "b"), MakeActor(Thing, "c")};
	for (AActor *cam : cams)
		FindPastViewer(cam)->lastTic = 5;
	AddPoint(1.);
	R_ClearPastViewer(cams[0]);
	ASSERT_EQ(ViewerHistory.Size(), 2u);
	EXPECT_EQ(ViewerHistory[0].actor, cams[2]);
	EXPECT_EQ(ViewerHistory[1].actor, cams[1]);
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
	// An actor that never was a camera changes nothing.
	R_ClearPastViewer(cams[0]);
	EXPECT_EQ(ViewerHistory.Size(), 2u);

	AddPoint(1.);
	R_FreePastViewers();
	EXPECT_EQ(ViewerHistory.Size(), 0u);
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
}

TEST_F(PastViewerFixture, ThePathKeepsItsPointsUntilTheTicEnds)
{
	R_AddInterpolationPoint({DVector3(1., 2., 0.), DAngle(0.)});
	R_AddInterpolationPoint({DVector3(5., 6., 7.), DAngle(45.)});
	ASSERT_EQ(PortalPathPoints.Size(), 2u);
	EXPECT_EQ(PortalPathPoints[1].point, DVector3(5., 6., 7.));
	EXPECT_EQ(PortalPathPoints[1].turn, DAngle(45.));
	R_ClearInterpolationPath();
	EXPECT_EQ(PortalPathPoints.Size(), 0u);

	// A teleport also starts the next view afresh.
	AddPoint(3.);
	// Interpolation is on until the reset sets the flag that makes the next view start afresh, and
	// that reset also drops the path.
	EXPECT_FALSE(R_GetViewInterpolationStatus());
	R_ResetViewInterpolation();
	EXPECT_TRUE(R_GetViewInterpolationStatus());
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
}

// The 17th point outgrows 16 slots and the capacity becomes 16 + 8 = 24; the viewer list stays at
// 16 for 16 cameras and reaches 24 only with the 17th.
TEST_F(PastViewerFixture, BothListsGrowToSixteenThenByHalf)
{
	for (int i = 0; i < 17; i++)
		AddPoint(i);
	EXPECT_EQ(PortalPathPoints.Max(), 24u);
	R_ClearInterpolationPath();
	for (int i = 0; i < 16; i++)
		FindPastViewer(MakeActor(Thing, "cam"));
	EXPECT_EQ(ViewerHistory.Max(), 16u);
	FindPastViewer(MakeActor(Thing, "cam"));
	EXPECT_EQ(ViewerHistory.Max(), 24u);
}

// With no player or no camera the call leaves the flag set and creates no entry.
TEST_F(PastViewerFixture, ThePredictionRebuildsAViewThatStartsAfresh)
{
	AActor *cam = MakeActor(Thing, "cam");
	// Nothing without a player or a camera.
	NoInterpolateView = true;
	R_RebuildViewInterpolation(nullptr);
	players[0].camera = nullptr;
	R_RebuildViewInterpolation(&players[0]);
	EXPECT_TRUE(NoInterpolateView);
	EXPECT_EQ(ViewerHistory.Size(), 0u);

	// Only a view that starts afresh is rebuilt.
	players[0].camera = cam;
	InterpolationViewer *entry = FindPastViewer(cam);
	entry->to.pos = DVector3(1., 2., 3.);
	entry->to.angles.Yaw = DAngle(30.);
	NoInterpolateView = false;
	AddPoint(1.);
	R_RebuildViewInterpolation(&players[0]);
	EXPECT_EQ(entry->from.pos, DVector3(0., 0., 0.));
	EXPECT_EQ(PortalPathPoints.Size(), 1u);

	// With the flag set, the target view (to) is copied into the start view (from), the flag is
	// cleared and the path is emptied.
	NoInterpolateView = true;
	R_RebuildViewInterpolation(&players[0]);
	EXPECT_FALSE(NoInterpolateView);
	EXPECT_EQ(entry->from.pos, DVector3(1., 2., 3.));
	EXPECT_EQ(entry->from.angles.Yaw, DAngle(30.));
	EXPECT_EQ(PortalPathPoints.Size(), 0u);

	// A camera without an entry gets one.
	AActor *other = MakeActor(Thing, "other");
	players[0].camera = other;
	NoInterpolateView = true;
	R_RebuildViewInterpolation(&players[0]);
	EXPECT_EQ(ViewerHistory.Size(), 2u);
	EXPECT_EQ(ViewerHistory[1].actor, other);

	// A camera being destroyed is dropped from the player.
	other->Destroy();
	NoInterpolateView = true;
	R_RebuildViewInterpolation(&players[0]);
	EXPECT_EQ(players[0].camera.ForceGet(), nullptr);
	EXPECT_TRUE(NoInterpolateView);
}

} // namespace
