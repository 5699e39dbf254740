// Sound zones: which sectors share one, how they are numbered, the
// environment they start with, and levels too large for a recursive walk or
// for 16-bit zone numbers.

#include "maploader/levelsetup_testing.h"
#include "sound/s_environment.h"

namespace
{

class FloodZonesTest : public LevelSetupTest
{
protected:
	void TearDown() override
	{
		level.DefaultEnvironment = 0;
		LevelSetupTest::TearDown();
	}

	// Sectors joined in a row by two-sided lines, sector i to i + 1, built
	// straight into the level without geometry.
	void Chain(int count)
	{
		P_FreeLevelData();
		level.sectors.Resize(count);
		level.sides.Resize(1);
		level.lines.Resize(count > 0 ? count - 1 : 0);
		for (int i = 0; i + 1 < count; i++)
		{
			line_t &line = level.lines[i];
			line = line_t();
			line.frontsector = &level.sectors[i];
			line.backsector = &level.sectors[i + 1];
			line.sidedef[0] = line.sidedef[1] = &level.sides[0];
		}
		// Each sector's lines: the one before it and the one after it.
		linebuffer.Clear();
		linebuffer.Reserve(2 * count);
		int next = 0;
		for (int i = 0; i < count; i++)
		{
			sector_t &sec = level.sectors[i];
			sec = sector_t();
			sec.ZoneNumber = 0xFFFF;
			sec.Lines = &linebuffer[next];
			if (i > 0)
				linebuffer[next + sec.linecount++] = &level.lines[i - 1];
			if (i + 1 < count)
				linebuffer[next + sec.linecount++] = &level.lines[i];
			next += sec.linecount;
		}
	}
};

// Rooms A, B, C, D from west to east and a sector E with no lines. A and B
// are joined plainly, B and C by a zone-boundary line, D stands apart.
TEST_F(FloodZonesTest, ZonesAreJoinedRoomsNumberedInSectorOrder)
{
	MapDesc map;
	map.AddRoom(0, 0, 128, 128, 0, 128);
	map.AddRoom(128, 0, 256, 128, 0, 128);
	map.AddRoom(256, 0, 384, 128, 0, 128);
	map.AddRoom(512, 0, 640, 128, 0, 128);
	map.sectors.push_back(MapSector());
	map.JoinRooms(0, 1);
	map.JoinRooms(1, 2);
	MapThing start;
	start.x = 32;
	start.y = 32;
	start.type = 1;
	start.flags = 0x7 | 0x700;
	map.things.push_back(start);
	// B's east wall is the line joining B and C.
	int boundary = -1;
	for (size_t i = 0; i < map.linedefs.size(); i++)
		if (map.linedefs[i].back != NO_SIDEDEF && map.sidedefs[map.linedefs[i].front].sector == 1)
			boundary = int(i);
	ASSERT_GE(boundary, 0);
	map.orsek = true;
	TextMapOptions options;
	options.ns = "Quorvane";
	options.extra[{"linedef", boundary}] = {"zoneboundary = true;"};
	LoadFiles({TextMapWad("MAP01", map, options)});
	P_SetupLevel("MAP01", 0);

	ASSERT_EQ(level.sectors.Size(), 5u);
	const int expected[] = {0, 0, 1, 2, 3};
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(level.sectors[i].ZoneNumber, expected[i]) << "sector " << i;
	ASSERT_EQ(Zones.Size(), 4u);
	for (const zone_t &zone : Zones)
		EXPECT_EQ(zone.environment, S_FindEnvironment(0));
	EXPECT_NE(Zones[0].environment, nullptr);
}

TEST_F(FloodZonesTest, EveryZoneGetsTheLevelsDefaultEnvironment)
{
	ReverbContainer hall;
	hall.Name = "Hall";
	hall.ID = 0x0102;
	ReverbContainer *const saved = Environments->Next;
	Environments->Next = &hall;
	Chain(3);
	level.sectors[1].Lines[0] = level.sectors[1].Lines[1];
	level.sectors[1].linecount = 1; // sector 0 stays apart
	level.sectors[0].linecount = 0;

	level.DefaultEnvironment = 0x0102;
	testing::internal::CaptureStdout();
	P_FloodZones();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	ASSERT_EQ(Zones.Size(), 2u);
	EXPECT_EQ(Zones[0].environment, &hall);
	EXPECT_EQ(Zones[1].environment, &hall);
	Environments->Next = saved;

	// Without it the fallback, with the ID's two bytes in the message.
	for (sector_t &sec : level.sectors)
		sec.ZoneNumber = 0xFFFF;
	testing::internal::CaptureStdout();
	P_FloodZones();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sound environment 1, 2 not found\n");
	EXPECT_EQ(Zones[0].environment, DefaultEnvironments[0]);
	EXPECT_EQ(Zones[1].environment, DefaultEnvironments[0]);
}

TEST_F(FloodZonesTest, ALongChainOfSectorsIsOneZone)
{
	Chain(20000);
	P_FloodZones();
	EXPECT_EQ(Zones.Size(), 1u);
	for (const sector_t &sec : level.sectors)
		ASSERT_EQ(sec.ZoneNumber, 0) << sec.sectornum;
}

TEST_F(FloodZonesTest, ZoneNumbersStopBelowTheNoZoneMark)
{
	// Every sector alone: one zone each until the numbers run out.
	Chain(70000);
	for (sector_t &sec : level.sectors)
		sec.linecount = 0;
	P_FloodZones();
	EXPECT_EQ(Zones.Size(), 65535u);
	EXPECT_EQ(level.sectors[65533].ZoneNumber, 65533);
	EXPECT_EQ(level.sectors[65534].ZoneNumber, 65534);
	EXPECT_EQ(level.sectors[69999].ZoneNumber, 65534);
}

TEST_F(FloodZonesTest, FloodingStopsAtTheZoneItIsGiven)
{
	Chain(4);
	level.sectors[2].ZoneNumber = 7;
	P_FloodZone(&level.sectors[0], 7);
	// Sector 2 already had the zone, so the walk ends there.
	EXPECT_EQ(level.sectors[1].ZoneNumber, 7);
	EXPECT_EQ(level.sectors[3].ZoneNumber, 0xFFFF);
}

} // namespace
