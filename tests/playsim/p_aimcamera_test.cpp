// The chase camera: distance and height from the console variables, pulled
// in front of what the trace behind the actor hits, on small rooms whose
// back wall stands where the case needs it.

#include <gtest/gtest.h>

#include "combat/p_trace.h"
#include "playsim/p_aimcamera.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"

namespace
{

class AimCameraTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		savedDist = chase_dist;
		savedHeight = chase_height;
		LoadRoom(200);
	}
	void TearDown() override
	{
		chase_dist = savedDist;
		chase_height = savedHeight;
		HeardLog().Clear();
		GridLevelTest::TearDown();
	}

	// One room 256 square and 256 high whose west wall is behind west
	// units behind the actor, which stands at the origin facing east.
	void LoadRoom(int16_t behind)
	{
		for (AActor *made : Made)
			made->Destroy();
		Made.clear();
		Grid.reset();
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 256;
		room.originx = int16_t(-behind);
		room.originy = -128;
		room.ceiling = 256;
		Load(room);
		actor = Place(0, 0);
		HeardLog().Clear();
	}

	void Aim()
	{
		sector = nullptr;
		unlinked = true;
		P_AimCamera(actor, pos, angle, sector, unlinked);
	}

	static void ExpectNear(const DVector3 &got, const DVector3 &want, const char *what)
	{
		EXPECT_NEAR(got.X, want.X, 1e-9) << what;
		EXPECT_NEAR(got.Y, want.Y, 1e-9) << what;
		EXPECT_NEAR(got.Z, want.Z, 1e-9) << what;
	}

	AActor *actor = nullptr;
	DVector3 pos;
	DAngle angle;
	sector_t *sector = nullptr;
	bool unlinked = false;
	float savedDist = 0, savedHeight = 0;
};

TEST_F(AimCameraTest, TheConsoleVariablesStartAsTheGameShipsThem)
{
	EXPECT_EQ(float(savedDist), 90.f);
	EXPECT_EQ(float(savedHeight), -8.f);
}

TEST_F(AimCameraTest, TheCameraSitsBehindTheActorOrInFrontOfWhatIsInTheWay)
{
	struct Case
	{
		const char *what;
		float dist;
		int16_t wall; // how far behind the actor the room's back wall is
		double camx;  // the actor stands at x 0 looking along +x
	};
	const Case cases[] = {
	    {"distance 0: at the actor", 0, 200, 1. / 256},
	    {"nothing in the way", 90, 200, -90 + 1. / 256},
	    {"a wall at 50", 90, 50, -45},
	    {"a wall 8 away", 90, 8, -8 + 1. / 256},
	    {"a wall beyond the distance", 40, 50, -40 + 1. / 256},
	};
	for (const Case &c : cases)
	{
		chase_dist = c.dist;
		LoadRoom(c.wall);
		Aim();
		ExpectNear(pos, DVector3(c.camx, 0, 48), c.what);
		EXPECT_NEAR(angle.Normalized180().Degrees, 0, 1e-9) << c.what;
		EXPECT_EQ(sector, actor->Sector) << c.what;
		EXPECT_FALSE(unlinked) << c.what;
	}
}

TEST_F(AimCameraTest, DistanceAndHeightAreClampedAndTheFloorClipLowersTheStart)
{
	chase_dist = 50000;
	chase_height = 5000;
	actor->Floorclip = 10;
	// Straight behind, by the engine's sine table.
	const DVector3 behind(DAngle(-180.).Cos(), DAngle(-180.).Sin(), 0);
	Aim();
	ASSERT_EQ(HeardLog().Size(), 1u);
	EXPECT_EQ(HeardLog()[0],
	    StandInCall("Trace", DVector3(0, 0, 56 - 10 + 1000), behind, 30000., 0, 0, nullptr, 0));
	chase_dist = -5;
	chase_height = -5000;
	HeardLog().Clear();
	Aim();
	EXPECT_EQ(HeardLog()[0], StandInCall("Trace", DVector3(0, 0, 56 - 10 - 1000), behind, 0., 0, 0, nullptr, 0));
}

TEST_F(AimCameraTest, LookingDownRaisesTheCamera)
{
	actor->angle = DAngle(90.);
	actor->pitch = DAngle(90.);
	Aim();
	ExpectNear(pos, DVector3(0, 0, 48 + 90 - 1. / 256), "straight down");
	actor->pitch = DAngle(-30.);
	Aim();
	const double back = 90 - 1. / 256;
	ExpectNear(pos, DVector3(0, -back * DAngle(30.).Cos(), 48 - back * DAngle(30.).Sin()), "looking up");
	EXPECT_NEAR(angle.Normalized180().Degrees, 90, 1e-9);
}

TEST_F(AimCameraTest, ACeilingInTheWayStopsTheCameraBelowIt)
{
	// Looking straight down puts the camera above the actor's head: under
	// a ceiling at 100 it stops 5 short of it.
	actor->pitch = DAngle(90.);
	level.sectors[0].ceilingplane.set(0, 0, -1, 100);
	Aim();
	ExpectNear(pos, DVector3(0, 0, 100 - 5), "under the ceiling");
}

} // namespace
