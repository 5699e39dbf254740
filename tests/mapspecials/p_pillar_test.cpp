// Pillars: builds and opens with their targets and speeds, both planes
// arriving together, a blocked plane put back, and the open with nothing
// to travel.

#include <gtest/gtest.h>

#include <cmath>

#include "mapspecials/p_pillar.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"

namespace
{

// Loads a row of three sectors, with the pillar's own sector in the middle under tag 1, and runs a
// pillar until it destroys itself.
class PillarTest : public MoverLevelTest
{
protected:
	// Left -32 to 160, the pillar's own 0 to 128 (tag 1), right 16 to 192.
	void Prepare(std::pair<int16_t, int16_t> own, std::pair<int16_t, int16_t> left = {-32, 160},
	    std::pair<int16_t, int16_t> right = {16, 192})
	{
		// The arguments are passed as left, own, right, so the row's middle sector is the
		// pillar's.
		LoadRow(left, own, right);
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
		ResetWorldStandIns();
	}
	// A pillar sits on both planes, so it is read through floordata. The result is null when that
	// plane has no pillar.
	DPillar *Pillar() const { return dyn_cast<DPillar>(mid->floordata.Get()); }
	// Returns the 1-based tick on which the pillar destroyed itself, or n + 1 if it never did. The
	// flag is checked after each Tick because arrival destroys the mover.
	static int RunOut(DPillar *pillar, int n = 1000)
	{
		for (int i = 1; i <= n; i++)
		{
			pillar->Tick();
			if (pillar->ObjFlags & ObjDestroyed)
				return i;
		}
		return n + 1;
	}
};

TEST_F(PillarTest, TargetsSpeedsAndArrivalTogether)
{
	struct Case
	{
		int type;
		std::pair<int16_t, int16_t> own;
		double height, height2;
		double floor, ceiling;
		double floorspeed, ceilingspeed;
		int tics;
	};
	// The speed argument is 4 for every case. In the second case the floor goes 0 to 64 at speed 4
	// and the ceiling goes 96 to 64 at speed 2: 16 tics each. In the fourth case the floor travels
	// 96 at speed 3 and the ceiling 128 at speed 4: 32 tics each. In the last case, 16 and 32 are
	// the open's extents: 16 at speed 2 and 32 at speed 4 take 8 tics each.
	const Case cases[] = {
	    {DPillar::pillarBuild, {0, 128}, 0, 0, 64, 64, 4, 4, 16},   // half way
	    {DPillar::pillarBuild, {0, 96}, 64, 0, 64, 64, 4, 2, 16},
	    {DPillar::pillarBuild, {0, 128}, 128, 0, 128, 128, 4, 0, 32}, // the ceiling is there already
	    {DPillar::pillarOpen, {64, 64}, 0, 0, -32, 192, 3, 4, 32},    // to the neighbours
	    {DPillar::pillarOpen, {64, 64}, 16, 32, 48, 96, 2, 4, 8},
	};
	for (const Case &c : cases)
	{
		Prepare(c.own);
		ASSERT_TRUE(EV_DoPillar(c.type, nullptr, 1, 4, c.height, c.height2, -1, false)) << c.type << c.height;
		DPillar *pillar = Pillar();
		EXPECT_EQ(mid->ceilingdata.Get(), pillar);
		// floortarget is a plane distance, so its negation is the height.
		EXPECT_EQ(-pillar->floortarget, c.floor);
		EXPECT_EQ(pillar->ceilingtarget, c.ceiling);
		// The floor speed is compared with a tolerance because it comes from a division, such as
		// 96 over 32 tics giving 3.
		EXPECT_DOUBLE_EQ(pillar->floorspeed, c.floorspeed) << c.type << " " << c.height;
		EXPECT_EQ(pillar->ceilingspeed, c.ceilingspeed) << c.type << " " << c.height;
		// Starting a pillar starts exactly one sound sequence, on the middle sector.
		EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, "Floor", 0)}));
		EXPECT_EQ(RunOut(pillar), c.tics) << c.type << " " << c.height;
		EXPECT_EQ(Floor(mid), c.floor);
		EXPECT_EQ(Ceiling(mid), c.ceiling);
		// On arrival the pillar clears both plane pointers.
		EXPECT_EQ(mid->floordata.Get(), nullptr);
		EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
	}
}

TEST_F(PillarTest, ClosedAndOpenSectorsAndBusyPlanes)
{
	// A build needs an open sector and an open needs a closed one. A second build on the same
	// sector fails because its planes are busy.
	Prepare({64, 64});
	EXPECT_FALSE(EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 4, 0, 0, -1, false)) << "already closed";
	Prepare({0, 128});
	EXPECT_FALSE(EV_DoPillar(DPillar::pillarOpen, nullptr, 1, 4, 0, 0, -1, false)) << "not closed";
	ASSERT_TRUE(EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 4, 0, 0, -1, false));
	EXPECT_FALSE(EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 4, 0, 0, -1, false)) << "busy";
	Pillar()->Destroy();
}

TEST_F(PillarTest, AnOpenWithNothingToTravelEndsAtOnce)
{
	// Closed at 64 between neighbours closed at 64 as well.
	Prepare({64, 64}, {64, 64}, {64, 64});
	ASSERT_TRUE(EV_DoPillar(DPillar::pillarOpen, nullptr, 1, 4, 0, 0, -1, false));
	DPillar *pillar = Pillar();
	// Zero travel gives zero speeds. The pillar then ends on its first tick with a finite floor
	// plane, meaning no NaN or infinity from dividing by zero.
	EXPECT_EQ(pillar->floorspeed, 0);
	EXPECT_EQ(pillar->ceilingspeed, 0);
	EXPECT_EQ(RunOut(pillar), 1);
	EXPECT_EQ(Floor(mid), 64);
	EXPECT_EQ(Ceiling(mid), 64);
	EXPECT_TRUE(std::isfinite(mid->floorplane.D));
}

TEST_F(PillarTest, ABlockedPlaneGoesBackWhileTheOtherKeepsItsProgress)
{
	Prepare({0, 128});
	// The blocker stands inside the pillar's sector, so the first tick at speed 8 stops the floor
	// while the ceiling still comes down from 128 to 120.
	AActor *blocker = Blocker(Grid->CenterX(1), Grid->CenterY(0));
	ASSERT_TRUE(EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 8, 0, 0, -1, false));
	DPillar *pillar = Pillar();
	pillar->Tick();
	EXPECT_EQ(Floor(mid), 0) << "the floor met the actor and went back";
	EXPECT_EQ(Ceiling(mid), 120);
	pillar->Destroy();
	blocker->Destroy();
}

TEST_F(PillarTest, SavegameKeys)
{
	Prepare({0, 128});
	// The last two arguments set crush to 5 and orsekcrush to true, and both are checked before
	// the keys are.
	ASSERT_TRUE(EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 8, 0, 0, 5, true));
	EXPECT_EQ(Pillar()->crush, 5);
	EXPECT_TRUE(Pillar()->orsekcrush);
	// The base's own interpolation stays null, and a null pointer is not
	// written.
	ExpectKeysInOrder(SavedText(Pillar()), {"sector", "type", "floorspeed", "ceilingspeed",
	                                           "floortarget", "ceilingtarget", "crush", "orsekcrush", "interp_floor",
	                                           "interp_ceiling"});
	Pillar()->Destroy();
}

} // namespace
