// The plane watcher on a grid level: it fires its special once when the
// watched floor or ceiling has moved by the height, in the direction the
// height gives, and it is saved with its keys.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "support/compressed_text.h"
#include "support/grid_level.h"
#include "support/special_recorder.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// Checks DPlaneWatcher on a small grid level whose cell (1, 0) is the only sector tagged 4. Each
// test builds a watcher on that tag, moves the watched floor or ceiling with Raise, ticks the
// watcher and reads what FSpecialRecorder caught in SpecialCalls. SetUp hashes the tag after
// adding it, before any watcher looks the tag up. TearDown destroys all thinkers before the tags
// and the grid go, so no watcher is left pointing at a removed sector. The last test writes one
// watcher with FSerializer, checks the order of its keys, and reads it back.
class PlaneWatcherTest : public ::testing::Test
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		Grid = std::make_unique<GridLevel>();
		Watched = Grid->Cell(1, 0);
		tagManager.AddSectorTag(Watched->sectornum, 4);
		tagManager.HashTags();
		// SpecialCalls and SpecialCallCount are globals shared by every test, so each test starts
		// with none recorded.
		SpecialCalls.clear();
		SpecialCallCount = 0;
	}
	void TearDown() override
	{
		// Thinkers go first, while the sector and tags they refer to still exist.
		DThinker::DestroyAllThinkers();
		tagManager.Reset();
		Grid.reset();
		ResetWorldStandIns();
	}

	// The tests read this flag after a tick in which the watcher destroyed itself, to tell when it
	// fired.
	static bool Gone(DObject *object) { return (object->ObjFlags & ObjDestroyed) != 0; }
	static bool InStatList100(DThinker *watcher)
	{
		// Walks only DPlaneWatcher thinkers on status list 100, so true means the constructor put
		// the watcher on that list.
		FThinkerIterator it(RUNTIME_CLASS(DPlaneWatcher), 100);
		while (DThinker *thinker = it.Next())
		{
			if (thinker == watcher)
				return true;
		}
		return false;
	}

	// Moves the watched plane up by dz.
	void Raise(bool ceiling, double dz)
	{
		// The plane is taken by reference, so the change lands on the sector the watcher reads.
		secplane_t &plane = ceiling ? Watched->ceilingplane : Watched->floorplane;
		plane.ChangeHeight(dz);
	}

	std::unique_ptr<GridLevel> Grid;
	sector_t *Watched = nullptr;
};

TEST_F(PlaneWatcherTest, TakesTheFirstSectorOfTheTag)
{
	// Arguments in order: activator, line, line side, ceiling or floor, tag 4, height 16, special
	// 80, then the five special arguments.
	auto *floor = new DPlaneWatcher(nullptr, nullptr, 0, false, 4, 16, 80, 1, 2, 3, 4, 5);
	EXPECT_EQ(floor->Sector, Watched);
	EXPECT_DOUBLE_EQ(floor->LastD, Watched->floorplane.D);
	// The floor's normal points up: rising 16 lowers its distance by 16.
	EXPECT_DOUBLE_EQ(floor->WatchD, Watched->floorplane.D - 16);
	EXPECT_TRUE(InStatList100(floor));
	auto *ceiling = new DPlaneWatcher(nullptr, nullptr, 0, true, 4, 16, 80, 0, 0, 0, 0, 0);
	// The ceiling's normal points down, so for a 16 rise the watched distance is the current one
	// plus 16.
	EXPECT_DOUBLE_EQ(ceiling->WatchD, Watched->ceilingplane.D + 16);

	// Tag 99 names no sector, so both distances stay zero.
	auto *none = new DPlaneWatcher(nullptr, nullptr, 0, false, 99, 16, 80, 0, 0, 0, 0, 0);
	EXPECT_EQ(none->Sector, nullptr);
	EXPECT_EQ(none->WatchD, 0.);
	EXPECT_EQ(none->LastD, 0.);
	// Without a sector it goes on its first tick, firing nothing.
	FSpecialRecorder recorder;
	none->Tick();
	EXPECT_TRUE(Gone(none));
	EXPECT_EQ(SpecialCallCount, 0);
}

TEST_F(PlaneWatcherTest, FiresOnceWhenThePlaneReachesOrPassesTheHeight)
{
	struct Case
	{
		const char *Name;
		bool Ceiling;
		int Height;
		std::vector<double> Moves; // one per tick
		int FiresAtTick;           // -1: never
	};
	// Worked cases: floor up 16 in steps of 8 reaches the height on the second move, tick 1; floor
	// down -16 in steps of -4 reaches it on the fourth, tick 3; moving against the height's sign
	// never fires, nor does height 0, even though the plane returns to where it began.
	const std::vector<Case> cases = {
	    {"floor up, reaching exactly", false, 16, {8, 8, 8}, 1},
	    {"floor up, passing", false, 16, {10, 10, 10}, 1},
	    {"floor down", false, -16, {-4, -4, -4, -4, -4}, 3},
	    {"floor the other way", false, 16, {-8, -8, -8}, -1},
	    {"ceiling up", true, 24, {12, 12}, 1},
	    {"ceiling the other way", true, 24, {-12, -12}, -1},
	    {"height 0", false, 0, {0, 8, -8}, -1},
	};
	for (const Case &c : cases)
	{
		FSpecialRecorder recorder;
		SpecialCalls.clear();
		// Every case moves the same sector, so both distances are put back at the end of the loop.
		const double floorD = Watched->floorplane.D, ceilD = Watched->ceilingplane.D;
		line_t *line = &level.lines[2];
		AActor *who = MakeActor(RootActorClass(), "who");
		// Line side 1 is expected to reach the special as BackSide true.
		auto *watcher = new DPlaneWatcher(who, line, 1, c.Ceiling, 4, c.Height, 80, 11, 12, 13, 14, 15);
		int fired = -1;
		// Ticking stops once the watcher has destroyed itself, so fired keeps the tick on which it
		// went.
		for (size_t tick = 0; tick < c.Moves.size() && !Gone(watcher); tick++)
		{
			Raise(c.Ceiling, c.Moves[tick]);
			watcher->Tick();
			if (Gone(watcher))
				fired = int(tick);
		}
		EXPECT_EQ(fired, c.FiresAtTick) << c.Name;
		if (c.FiresAtTick >= 0)
		{
			ASSERT_EQ(SpecialCalls.size(), 1u) << c.Name;
			const FSpecialCall &call = SpecialCalls[0];
			EXPECT_EQ(call.Special, 80);
			EXPECT_EQ(call.Line, line);
			EXPECT_EQ(call.Activator, who);
			EXPECT_TRUE(call.BackSide);
			EXPECT_EQ(std::vector<int>(call.Args, call.Args + 5), (std::vector<int>{11, 12, 13, 14, 15}));
		}
		else
		{
			EXPECT_TRUE(SpecialCalls.empty()) << c.Name;
			// A watcher that never fired is still a thinker and is destroyed by hand before the
			// next case.
			watcher->Destroy();
		}
		Watched->floorplane.D = floorD;
		Watched->ceilingplane.D = ceilD;
		who->Destroy();
	}
}

TEST_F(PlaneWatcherTest, ADestroyedActivatorFiresAsNone)
{
	FSpecialRecorder recorder;
	SpecialCalls.clear();
	AActor *who = MakeActor(RootActorClass(), "who");
	// No line and side 0: the call is expected with BackSide false.
	auto *watcher = new DPlaneWatcher(who, nullptr, 0, false, 4, 8, 80, 0, 0, 0, 0, 0);
	// The activator is destroyed before the tick; the special still goes out, with a null
	// activator.
	who->Destroy();
	Raise(false, 8);
	watcher->Tick();
	ASSERT_EQ(SpecialCalls.size(), 1u);
	EXPECT_EQ(SpecialCalls[0].Activator, nullptr);
	EXPECT_FALSE(SpecialCalls[0].BackSide);
}

TEST_F(PlaneWatcherTest, SavedWithItsKeysAndReadBack)
{
	line_t *line = &level.lines[3];
	auto *watcher = new DPlaneWatcher(nullptr, line, 1, true, 4, 32, 80, 1, 2, 3, 4, 5);
	std::string text;
	{
		FSerializer arc;
		ASSERT_TRUE(arc.OpenWriter(false));
		DObject *object = watcher;
		::Serialize(arc, "watcher", object, static_cast<DObject **>(nullptr));
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
	}
	size_t at = 0;
	// Each key is searched from where the previous one was found, so the test also fixes the order
	// in which they are written.
	for (const char *key : {"\"sector\"", "\"watchd\"", "\"lastd\"", "\"special\"", "\"args\"", "\"line\"",
	         "\"lineside\"", "\"ceiling\""})
	{
		const size_t found = text.find(key, at);
		ASSERT_NE(found, std::string::npos) << key << "\n" << text;
		at = found;
	}
	// The original goes before the read, so everything checked below comes from the text alone.
	watcher->Destroy();

	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
	// Objects are read first, so the reference stored under "watcher" can resolve to one of them.
	arc.ReadObjects(false);
	DObject *object = nullptr;
	::Serialize(arc, "watcher", object, static_cast<DObject **>(nullptr));
	arc.Close();
	auto *read = dynamic_cast<DPlaneWatcher *>(object);
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->Sector, Watched);
	// The ceiling has not moved since the save, so LastD still equals its distance and WatchD that
	// distance plus 32.
	EXPECT_DOUBLE_EQ(read->LastD, Watched->ceilingplane.D);
	EXPECT_DOUBLE_EQ(read->WatchD, Watched->ceilingplane.D + 32);
	EXPECT_EQ(read->Special, 80);
	EXPECT_EQ(std::vector<int>(read->SpecialArgs, read->SpecialArgs + 5), (std::vector<int>{1, 2, 3, 4, 5}));
	EXPECT_EQ(read->Line, line);
	EXPECT_TRUE(read->LineSide);
	EXPECT_TRUE(read->bCeiling);
}

} // namespace
