// Pushers: wind and current on the actors of a sector, point pushers and
// pullers around their source thing, the push lines of a map at level
// start, the run-time setter and savegames.

#include <gtest/gtest.h>

#include <regex>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "level_specials_testing.h"
#include "mapspecials/p_pusher.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "saved_keys_testing.h"
#include "support/fixed_class.h"

namespace
{

// Sector flag bit that the tests set on a sector before its pushers may move anything there.
constexpr uint32_t PUSH_FLAG = 0x20;

// Fixture that forces var_pushers on and compatflags to 0 for each test, then restores both
// afterwards. pusherClass and pullerClass are the classes named PointPusher and PointPuller.
class PusherTest : public LevelSpecialsTest
{
protected:
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		savedPushers = var_pushers;
		savedCompatflags = compatflags;
		var_pushers = true;
		compatflags = 0;
		pusherClass = FixedClass("PointPusher", RUNTIME_CLASS(AActor));
		pullerClass = FixedClass("PointPuller", RUNTIME_CLASS(AActor));
	}
	// Actors that a test bound to players[1] are unbound before the base teardown runs; the two
	// globals then get their saved values back.
	void TearDown() override
	{
		for (AActor *actor : Made)
			actor->player = nullptr;
		var_pushers = savedPushers;
		compatflags = savedCompatflags;
		LevelSpecialsTest::TearDown();
	}

	// Makes an actor of the given class with radius 20 and height 56, and clears MF_NOSECTOR and
	// MF_NOBLOCKMAP before SetOrigin places it at z 0. Its tid is set and hashed so that lookups
	// by ID find it, and Made records it for teardown.
	AActor *PlaceOf(PClassActor *cls, double x, double y, int tid = 0)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->radius = 20;
		actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0, false);
		actor->tid = tid;
		actor->AddToHash();
		Made.push_back(actor);
		return actor;
	}
	// An actor that wind moves, standing on the floor or at a height.
	AActor *Blown(double x, double y, double z = 0)
	{
		AActor *actor = Place(x, y);
		actor->flags2 |= MF2_WINDTHRUST;
		// floorz 0 makes any positive z a height above the floor. Zeroed velocity means that after
		// one tick, Vel holds exactly that tick's push.
		actor->floorz = 0;
		actor->pos.Z = z;
		actor->Vel = DVector3(0, 0, 0);
		return actor;
	}
	static std::vector<DPusher *> Pushers() { return ThinkersOf<DPusher>(); }
	// Ticks each pusher once directly, without running any other thinker.
	static void TickAll()
	{
		for (DPusher *pusher : Pushers())
			pusher->Tick();
	}

	bool savedPushers = true;
	int savedCompatflags = 0;
	PClassActor *pusherClass = nullptr, *pullerClass = nullptr;
};

TEST_F(PusherTest, WindAndCurrentByHeight)
{
	LoadGrid();
	sector_t *sector = Grid->Cell(1, 0);
	// Only cell (1,0) gets the push flag. Cell (2,1) serves as the height sector whose floor plane
	// D of -32 separates the in-water case (z 20) from the above-water one (z 40).
	sector->Flags |= PUSH_FLAG;
	sector_t *water = Grid->Cell(2, 1);
	water->floorplane.D = -32;

	// Case: the kind, whether the sector uses the water height sector, the actor's z, whether it
	// is a player with that viewz, and the expected y velocity after one tick.
	struct Case
	{
		const char *what;
		DPusher::EPusher type;
		bool heightsec;
		double z;
		bool player;
		double viewz;
		double push;
	};
	// Wind gives full force 1 off the floor and over the water, and half on the floor or standing
	// in water. It gives nothing to a player whose viewz of 20 is below the water. A current gives
	// 1 only on the floor or in the water, and 0 to an actor above either.
	const Case cases[] = {
	    {"wind, flying", DPusher::p_wind, false, 16, false, 0, 1},
	    {"wind, on the ground", DPusher::p_wind, false, 0, false, 0, 0.5},
	    {"wind over water", DPusher::p_wind, true, 40, false, 0, 1},
	    {"wind, wading", DPusher::p_wind, true, 0, true, 41, 0.5},
	    {"wind, under water", DPusher::p_wind, true, 0, true, 20, 0},
	    {"wind, thing in water", DPusher::p_wind, true, 0, false, 0, 0.5},
	    {"current, jumping", DPusher::p_current, false, 8, false, 0, 0},
	    {"current, on the floor", DPusher::p_current, false, 0, false, 0, 1},
	    {"current, in the water", DPusher::p_current, true, 20, false, 0, 1},
	    {"current, above the water", DPusher::p_current, true, 40, false, 0, 0},
	    // An unknown kind blows as a current.
	    {"kind 1", DPusher::EPusher(1), false, 0, false, 0, 1},
	};
	for (const Case &c : cases)
	{
		// Each case starts with no pushers and a fresh actor, so only that case's pusher acts.
		DestroySpecialThinkers();
		sector->heightsec = c.heightsec ? water : nullptr;
		AActor *actor = Blown(Grid->CenterX(1), Grid->CenterY(0), c.z);
		if (c.player)
		{
			actor->player = &players[1];
			players[1].viewz = c.viewz;
		}
		// 128 at angle 64 (a quarter turn): full force is 1 a tic along y.
		new DPusher(c.type, nullptr, 128, 64, nullptr, sector->sectornum);
		TickAll();
		EXPECT_NEAR(actor->Vel.X, 0, 1e-12) << c.what;
		EXPECT_NEAR(actor->Vel.Y, c.push, 1e-12) << c.what;
		// The actor is unbound from players[1] before it is destroyed, as in TearDown.
		actor->player = nullptr;
		actor->Destroy();
	}
	sector->heightsec = nullptr;
}

TEST_F(PusherTest, NothingIsPushedWithoutTheSwitchOrTheSectorFlag)
{
	LoadGrid();
	sector_t *sector = Grid->Cell(1, 0);
	// Three actors share one sector, all at rest: one with wind thrust, one with wind thrust but
	// MF_NOCLIP, and one placed without MF2_WINDTHRUST.
	AActor *actor = Blown(Grid->CenterX(1), Grid->CenterY(0), 16);
	AActor *noclip = Blown(Grid->CenterX(1) + 30, Grid->CenterY(0), 16);
	noclip->flags |= MF_NOCLIP;
	AActor *still = Place(Grid->CenterX(1) - 30, Grid->CenterY(0));
	still->Vel = DVector3(0, 0, 0);
	// Magnitude 128 at angle 0 is a push of 1 along x, the value expected once both conditions
	// hold.
	auto *pusher = new DPusher(DPusher::p_wind, nullptr, 128, 0, nullptr, sector->sectornum);
	pusher->Tick();
	EXPECT_EQ(actor->Vel.X, 0);
	sector->Flags |= PUSH_FLAG;
	// The sector flag is now on but the switch is off, so the tick still moves nothing.
	var_pushers = false;
	pusher->Tick();
	EXPECT_EQ(actor->Vel.X, 0);
	// The pusher is still there, and still saved.
	EXPECT_EQ(Pushers().size(), 1u);
	EXPECT_NE(SavedText(pusher).find("\"magnitude\""), std::string::npos);
	var_pushers = true;
	pusher->Tick();
	// Only the plain wind-thrust actor moves; the MF_NOCLIP actor and the one without
	// MF2_WINDTHRUST stay at rest.
	EXPECT_EQ(actor->Vel.X, 1);
	EXPECT_EQ(noclip->Vel.X, 0);
	EXPECT_EQ(still->Vel.X, 0);
}

TEST_F(PusherTest, APointPusherFallsOffWithDistanceAndPullsForAPuller)
{
	// One row of four cells, every sector flagged, so the actor's sector at each tested distance
	// lets the push act.
	GridLevelDesc desc;
	desc.columns = 4;
	desc.rows = 1;
	LoadGrid(desc);
	const double x0 = Grid->CenterX(0), y0 = Grid->CenterY(0);
	for (sector_t &sector : level.sectors)
		sector.Flags |= PUSH_FLAG;
	struct Case
	{
		PClassActor **cls;
		double distance;
		double vel;
	};
	// The radius is twice the magnitude (200 for 100), and inside it the push along x is
	// (magnitude - distance / 2) / 256. 150 gives (100 - 75) / 256 = 0.09765625, 199 gives 0.5 /
	// 256, and 200 or more gives 0. A puller gives the same amount with the sign turned.
	const Case cases[] = {
	    {&pusherClass, 150, 0.09765625},
	    {&pusherClass, 100, (100 - 50) / 256.},
	    {&pusherClass, 199, (100 - 99.5) / 256.},
	    {&pusherClass, 200, 0},
	    {&pusherClass, 260, 0},
	    {&pullerClass, 150, -0.09765625},
	};
	for (const Case &c : cases)
	{
		// A fresh pusher, source and actor for each case, all destroyed at the end so the next
		// case meets none of them.
		DestroySpecialThinkers();
		AActor *source = PlaceOf(*c.cls, x0, y0);
		AActor *actor = Blown(x0 + c.distance, y0);
		auto *pusher = new DPusher(DPusher::p_push, nullptr, 100, 0, source, source->Sector->sectornum);
		EXPECT_EQ(pusher->m_Radius, 200);
		pusher->Tick();
		EXPECT_NEAR(actor->Vel.X, c.vel, 1e-12) << c.distance;
		EXPECT_NEAR(actor->Vel.Y, 0, 1e-12) << c.distance;
		actor->Destroy();
		source->Destroy();
	}
}

TEST_F(PusherTest, APointPusherNeedsSightOfItsSource)
{
	GridLevelDesc desc;
	desc.columns = 2;
	desc.rows = 1;
	// walledColumns puts a wall between the two cells.
	desc.walledColumns = true;
	LoadGrid(desc);
	for (sector_t &sector : level.sectors)
		sector.Flags |= PUSH_FLAG;
	AActor *source = PlaceOf(pusherClass, Grid->CenterX(0), Grid->CenterY(0));
	AActor *near = Blown(Grid->CenterX(0) + 40, Grid->CenterY(0));
	// Behind the wall between the columns, and close.
	AActor *behind = Blown(Grid->CenterX(1) - 40, Grid->CenterY(0));
	// Keeps the blocked actor inside the 200 radius, so only the wall can explain its zero
	// velocity.
	ASSERT_LT(behind->pos.X - source->pos.X, 200);
	new DPusher(DPusher::p_push, nullptr, 100, 0, source, source->Sector->sectornum);
	TickAll();
	EXPECT_GT(near->Vel.X, 0);
	EXPECT_EQ(behind->Vel.X, 0);
}

TEST_F(PusherTest, MonsterCompatibilityPushesShootablesButNoFlyingPlayer)
{
	LoadGrid();
	for (sector_t &sector : level.sectors)
		sector.Flags |= PUSH_FLAG;
	const double x0 = Grid->CenterX(1), y0 = Grid->CenterY(0);
	AActor *source = PlaceOf(pusherClass, x0, y0);
	AActor *shootable = Place(x0 + 50, y0);
	shootable->flags |= MF_SHOOTABLE;
	AActor *flyingPlayer = Blown(x0 - 50, y0);
	flyingPlayer->flags |= MF_NOGRAVITY;
	flyingPlayer->player = &players[1];
	// With 0, the flying player (wind thrust and MF_NOGRAVITY) is pushed and the shootable actor
	// without wind thrust is not; COMPATF_MBFMONSTERMOVE swaps both outcomes.
	for (int compat : {0, int(COMPATF_MBFMONSTERMOVE)})
	{
		compatflags = compat;
		// Velocities and pushers are reset, so each compatibility value is judged on its own tick.
		shootable->Vel = flyingPlayer->Vel = DVector3(0, 0, 0);
		DestroySpecialThinkers();
		new DPusher(DPusher::p_push, nullptr, 100, 0, source, source->Sector->sectornum);
		TickAll();
		EXPECT_EQ(shootable->Vel.X != 0, compat != 0) << compat;
		EXPECT_EQ(flyingPlayer->Vel.X != 0, compat == 0) << compat;
	}
}

TEST_F(PusherTest, APointPusherWhoseSourceIsGoneEndsItself)
{
	LoadGrid();
	sector_t *sector = Grid->Cell(0, 0);
	sector->Flags |= PUSH_FLAG;
	AActor *source = PlaceOf(pusherClass, Grid->CenterX(0), Grid->CenterY(0));
	// One pusher never had a source, and the other loses its source before the first tick. The
	// first tick destroys each of them, leaving no pusher.
	auto *orphan = new DPusher(DPusher::p_push, nullptr, 100, 0, nullptr, sector->sectornum);
	auto *pusher = new DPusher(DPusher::p_push, nullptr, 100, 0, source, sector->sectornum);
	source->Destroy();
	orphan->Tick();
	pusher->Tick();
	EXPECT_TRUE(orphan->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(pusher->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Pushers().size(), 0u);
}

TEST_F(PusherTest, PushLinesAtLevelStart)
{
	LoadGrid();
	sector_t *windy = Grid->Cell(0, 1);
	sector_t *flowing = Grid->Cell(1, 1);
	sector_t *points = Grid->Cell(2, 1);
	// Cells (0,1), (1,1) and (2,1) take tags 1, 2 and 3, named by lines on the outer edge of cells
	// (0,0), (1,0) and (2,0). Two inner lines name things by ID instead of by tag.
	Tag(windy, 1);
	Tag(flowing, 2);
	Tag(points, 3);
	line_t *windLine = Grid->Between(Grid->Cell(0, 0), nullptr);
	line_t *currentLine = Grid->Between(Grid->Cell(1, 0), nullptr);
	line_t *pointLine = Grid->Between(Grid->Cell(2, 0), nullptr);
	line_t *byID = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *wrongClass = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	// Wind: tag 1, magnitude 64, angle 0. Current: tag 2 with its fourth argument at 1, so the
	// direction and length come from the line. Point: tag 3 with ID 0, so the sector's push thing
	// is the source, magnitude 50.
	SetLine(windLine, 218, {1, 64, 0, 0});
	SetLine(currentLine, 220, {2, 0, 0, 1});
	SetLine(pointLine, 227, {3, 0, 50, 0});
	SetLine(byID, 227, {0, 44, 80, 0});
	SetLine(wrongClass, 227, {0, 45, 80, 0});
	// Both things with ID 44 are push things, one in the tag 3 sector and one in cell (0,0). The
	// ID line therefore yields two pushers, bringing the total to five.
	AActor *first = PlaceOf(pusherClass, Grid->CenterX(2) - 30, Grid->CenterY(1), 44);
	AActor *elsewhere = PlaceOf(pullerClass, Grid->CenterX(0), Grid->CenterY(0), 44);
	// A thing of another class with the ID gets no pusher.
	PlaceOf(FixedClass("PushTestDummy", RUNTIME_CLASS(AActor)), Grid->CenterX(1), Grid->CenterY(0), 45);
	P_SpawnPushers();

	// Each push line has its special cleared once its pusher is made.
	for (line_t *line : {windLine, currentLine, pointLine, byID, wrongClass})
		EXPECT_EQ(line->special, 0);
	std::vector<DPusher *> pushers = Pushers();
	ASSERT_EQ(pushers.size(), 5u);
	auto find = [&](int type, int sector) -> DPusher * {
		for (DPusher *p : pushers)
		{
			if (p->m_Type == type && p->m_Affectee == sector)
				return p;
		}
		return nullptr;
	};
	DPusher *wind = find(DPusher::p_wind, windy->sectornum);
	ASSERT_NE(wind, nullptr);
	EXPECT_EQ(wind->m_PushVec, DVector2(64, 0));
	EXPECT_EQ(wind->m_Magnitude, 64);
	// From the line: its delta and length.
	DPusher *current = find(DPusher::p_current, flowing->sectornum);
	ASSERT_NE(current, nullptr);
	EXPECT_EQ(current->m_PushVec, DVector2(currentLine->dx, currentLine->dy));
	// 128 is the line's length.
	EXPECT_EQ(current->m_Magnitude, 128);
	DPusher *point = find(DPusher::p_push, points->sectornum);
	ASSERT_NE(point, nullptr);
	EXPECT_EQ(point->m_Source.Get(), first);
	// Radius 100 is twice the magnitude of 50.
	EXPECT_EQ(point->m_Radius, 100);
	// By ID: every push thing with it, each in its own sector.
	DPusher *pulled = find(DPusher::p_push, elsewhere->Sector->sectornum);
	ASSERT_NE(pulled, nullptr);
	EXPECT_EQ(pulled->m_Source.Get(), elsewhere);
	EXPECT_EQ(pulled->m_Magnitude, 80);
}

TEST_F(PusherTest, OnlyTheFirstPushThingOfASectorCounts)
{
	LoadGrid();
	sector_t *sector = Grid->Cell(1, 1);
	Tag(sector, 3);
	line_t *line = Grid->Between(Grid->Cell(1, 0), nullptr);
	PlaceOf(pusherClass, Grid->CenterX(1) - 30, Grid->CenterY(1), 44);
	PlaceOf(pusherClass, Grid->CenterX(1) + 30, Grid->CenterY(1), 45);
	// P_GetPushThing returns one of the two things; its tid is read so that the line can name the
	// other one.
	AActor *first = P_GetPushThing(sector->sectornum);
	ASSERT_NE(first, nullptr);
	const int other = first->tid == 44 ? 45 : 44;
	// A tag line naming a thing other than the sector's first push thing makes no pusher; naming
	// the first makes one.
	SetLine(line, 227, {3, other, 50});
	P_SpawnPushers();
	EXPECT_EQ(Pushers().size(), 0u);
	SetLine(line, 227, {3, first->tid, 50});
	P_SpawnPushers();
	EXPECT_EQ(Pushers().size(), 1u);
	// A sector number of -1 or of the sector count gives null.
	EXPECT_EQ(P_GetPushThing(-1), nullptr);
	EXPECT_EQ(P_GetPushThing(int(level.sectors.Size())), nullptr);
}

TEST_F(PusherTest, AdjustPusherChangesOrAddsOnePerSector)
{
	LoadGrid();
	sector_t *a = Grid->Cell(0, 1);
	sector_t *b = Grid->Cell(1, 1);
	Tag(a, 4);
	Tag(b, 4);
	// a starts with a wind and b with a current, both under tag 4.
	new DPusher(DPusher::p_wind, nullptr, 10, 0, nullptr, a->sectornum);
	new DPusher(DPusher::p_current, nullptr, 10, 0, nullptr, b->sectornum);
	// Magnitude 64 at angle 128 (a half turn) gives push vector (-64, 0). a's wind is changed and
	// b gets a new wind beside its current, making three pushers.
	AdjustPusher(4, 64, 128, true);
	std::vector<DPusher *> pushers = Pushers();
	ASSERT_EQ(pushers.size(), 3u);
	int winds = 0;
	for (DPusher *p : pushers)
	{
		if (p->m_Type != DPusher::p_wind)
			continue;
		winds++;
		EXPECT_NEAR(p->m_PushVec.X, -64, 1e-9);
		EXPECT_NEAR(p->m_PushVec.Y, 0, 1e-9);
		EXPECT_EQ(p->m_Magnitude, 64);
	}
	EXPECT_EQ(winds, 2);
	// A second call only changes the two winds.
	AdjustPusher(4, 32, 0, true);
	EXPECT_EQ(Pushers().size(), 3u);
	// A tag of nothing: nothing.
	AdjustPusher(999, 32, 0, false);
	EXPECT_EQ(Pushers().size(), 3u);
}

TEST_F(PusherTest, SavegamesRestorePushers)
{
	LoadGrid();
	AActor *source = PlaceOf(pullerClass, Grid->CenterX(0), Grid->CenterY(0));
	auto *pusher = new DPusher(DPusher::p_push, nullptr, 100, 32, source, source->Sector->sectornum);
	ExpectKeysInOrder(SavedText(pusher), {"type", "source", "pushvec", "magnitude", "radius", "affectee"});
	// The round trip through WriteThinker and ReadThinker must bring back the type, push vector,
	// magnitude, radius 200 and affected sector.
	const std::string text = WriteThinker(pusher);
	const DVector2 vec = pusher->m_PushVec;
	auto *copy = dynamic_cast<DPusher *>(ReadThinker(text));
	ASSERT_NE(copy, nullptr) << text;
	EXPECT_EQ(copy->m_Type, DPusher::p_push);
	EXPECT_EQ(copy->m_PushVec, vec);
	EXPECT_EQ(copy->m_Magnitude, 100);
	EXPECT_EQ(copy->m_Radius, 200);
	EXPECT_EQ(copy->m_Affectee, source->Sector->sectornum);

	// A one-element push vector restores only x.
	const std::string oneElement =
	    std::regex_replace(text, std::regex("\"pushvec\":\\[([^,\\]]+),[^\\]]+\\]"), "\"pushvec\":[5.0]");
	// Proves the pattern matched, so the read below really sees a one-element array.
	ASSERT_NE(oneElement, text);
	auto *partial = dynamic_cast<DPusher *>(ReadThinker(oneElement));
	ASSERT_NE(partial, nullptr);
	EXPECT_EQ(partial->m_PushVec.X, 5);
	EXPECT_EQ(partial->m_PushVec.Y, 0);
}

} // namespace
