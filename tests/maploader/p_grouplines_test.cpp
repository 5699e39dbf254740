/*
 * Tests P_GroupLines and P_BuildSideLoops. P_GroupLines gives each sector its slice of linebuffer
 * and its centre spot, ties leaves to sectors and segs to leaves, and stops the load on lines
 * without a front sidedef or on sector numbers that disagree with their index. P_BuildSideLoops
 * links each side to the sides on its left and right around its sector. AddTriangle adds a sector
 * whose centre separates the vertex mean from the box centre. Looped tests reset the level and
 * delete the wads each round.
 */
#include "maploader/maploader_testing.h"

#include "maploader/p_bsp.h"

#include <regex>
#include <sstream>

#include "console/c_cvars.h"

// The timing test switches this on to get per-step stopwatch lines.
EXTERN_CVAR(Bool, showloadtimes)

namespace
{

using GroupLinesTest = MapLoaderTest;

// A triangle of 3 lines: (0, 0), (0, 90), (90, 0).
void AddTriangle(MapDesc &map)
{
	// Vertex numbers start after the map's existing ones, so the triangle can be added to any map.
	const uint16_t first = uint16_t(map.vertices.size());
	map.vertices.push_back({0, 0});
	map.vertices.push_back({0, 90});
	map.vertices.push_back({90, 0});
	MapSector sector;
	map.sectors.push_back(sector);
	for (uint16_t i = 0; i < 3; i++)
	{
		MapSidedef side;
		side.sector = int16_t(map.sectors.size() - 1);
		map.sidedefs.push_back(side);
		MapLinedef line;
		line.v1 = uint16_t(first + i);
		line.v2 = uint16_t(first + (i + 1) % 3);
		line.front = uint16_t(map.sidedefs.size() - 1);
		map.linedefs.push_back(line);
	}
}

} // namespace

TEST_F(GroupLinesTest, SectorsListTheirLinesAndFindTheirCentre)
{
	MapDesc map = FirstTestMap();
	map.orsek = true;
	map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 0, 128));
	AddTriangle(map);
	map.sectors.push_back(MapSector());
	map.sectors.back().tag = 7;
	PrintCapture capture;
	LoadMap(map);
	P_GroupLines();

	ASSERT_EQ(level.sectors.Size(), 4u);
	const sector_t &room = level.sectors[0], &other = level.sectors[1], &triangle = level.sectors[2];
	ASSERT_EQ(room.linecount, 4);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(room.Lines[i], &level.lines[i]);
	ASSERT_EQ(other.linecount, 4);
	EXPECT_EQ(other.Lines[0], &level.lines[0]);
	EXPECT_EQ(other.Lines[1], &level.lines[4]);
	EXPECT_EQ(linebuffer.Size(), 11u);
	EXPECT_EQ(room.centerspot.X, 128);
	EXPECT_EQ(room.centerspot.Y, 128);
	// The second room spans x from -256 to 0, so its centre is at -128.
	EXPECT_EQ(other.centerspot.X, -128);
	// Three lines: the vertex mean, not the box centre (45, 45).
	ASSERT_EQ(triangle.linecount, 3);
	// (0 + 0 + 90) / 3 = 30 on each axis.
	EXPECT_EQ(triangle.centerspot.X, 30);
	EXPECT_EQ(triangle.centerspot.Y, 30);

	// The lineless sector is reported with its tag, gets no Lines pointer and loses the tag.
	EXPECT_EQ(capture.Count("Sector 3 (tag 7) has no lines\n"), 1);
	EXPECT_EQ(level.sectors[3].Lines, nullptr);
	EXPECT_FALSE(tagManager.SectorHasTag(3, 7));
	EXPECT_EQ(tagManager.GetFirstSectorTag(3), -1);
}

TEST_F(GroupLinesTest, LeavesTakeTheirSectorAndSegsTheirLeaf)
{
	auto data = LoadMap(FirstTestMap());
	P_LoadSubsectors(data.get());
	P_LoadNodes(data.get());
	P_LoadSegs(data.get());
	ASSERT_EQ(numsubsectors, 1);
	P_GroupLines();
	EXPECT_EQ(subsectors[0].sector, &level.sectors[0]);
	for (int i = 0; i < numsegs; i++)
		EXPECT_EQ(segs[i].subsector, &subsectors[0]);
}

TEST_F(GroupLinesTest, LinesWithoutFrontSectorStopTheLoad)
{
	MapDesc map = FirstTestMap();
	map.sidedefs[1].sector = 5;
	map.sidedefs[3].sector = 5;
	LoadMap(map);
	PrintCapture capture;
	EXPECT_EQ(ErrorOf([] { P_GroupLines(); }), "You need to fix these lines to play this map.\n");
	EXPECT_EQ(capture.Text(), "The following lines do not have a front sidedef:\n 1\n 3\n");
}

TEST_F(GroupLinesTest, SectorNumbersThatDisagreeWithTheArrayAreMiscounts)
{
	// Both rooms' lines counted for sector 0 leave sector 1 no slice; a
	// number past the array has no count at all. Either stops the load
	// before a line is written outside its sector's slice.
	const int wrongnumbers[] = {0, 2, -1};
	for (int wrong : wrongnumbers)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.orsek = true;
		map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 0, 128));
		LoadMap(map);
		level.sectors[1].sectornum = wrong;
		EXPECT_EQ(ErrorOf([] { P_GroupLines(); }), "P_GroupLines: miscounted") << wrong;
	}
}

TEST_F(GroupLinesTest, LoadTimesArePrintedPerStepWhenAsked)
{
	for (bool show : {false, true})
	{
		ResetLevel();
		Wads.DeleteAll();
		LoadMap(FirstTestMap());
		// The cvar is turned off right after the call, before any expectation can fail, so later
		// tests run without timings.
		showloadtimes = show;
		PrintCapture capture;
		P_GroupLines();
		showloadtimes = false;
		const std::string text = capture.Text();
		if (!show)
		{
			EXPECT_EQ(text.find("Times"), std::string::npos) << text;
			continue;
		}
		std::istringstream lines(text);
		std::string line;
		ASSERT_TRUE(std::getline(lines, line));
		EXPECT_EQ(line, "---Group Lines Times---");
		// Seven stopwatches, each right-aligned in 9 columns with 4 decimals.
		const std::regex format(" time ([0-9]):([ 0-9]{3}[0-9]\\.[0-9]{4}) ms");
		for (int i = 0; i < 7; i++)
		{
			ASSERT_TRUE(std::getline(lines, line)) << i;
			std::smatch match;
			ASSERT_TRUE(std::regex_match(line, match, format)) << line;
			EXPECT_EQ(match[1].str(), std::to_string(i));
			EXPECT_GE(std::stod(match[2].str()), 0.0) << line;
			if (i == 2 || i == 6)
			{
				// For this map, the test expects stopwatches 2 and 6 to read exactly zero.
				EXPECT_EQ(match[2].str(), "   0.0000");
			}
		}
		EXPECT_FALSE(std::getline(lines, line)) << line;
	}
}

TEST_F(GroupLinesTest, SidesLinkAroundTheirSector)
{
	LoadMap(FirstTestMap());
	P_BuildSideLoops(true);
	// Lines run clockwise, the room on their right: each side's right
	// neighbour is the next line's side.
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(level.sides[i].RightNeighbour, (i + 1) % 4) << i;
		EXPECT_EQ(level.sides[i].LeftNeighbour, (i + 3) % 4) << i;
	}
	// sidetemp keeps one entry per side once the loops are built.
	EXPECT_EQ(sidetemp.Size(), 4u);
}

TEST_F(GroupLinesTest, ALineWithOneSectorOnBothSidesIsItsOwnLoop)
{
	MapDesc map = FirstTestMap();
	map.vertices.push_back({64, 64});
	map.vertices.push_back({64, 192});
	map.sidedefs.push_back(MapSidedef());
	map.sidedefs.push_back(MapSidedef());
	MapLinedef inner;
	inner.v1 = 4;
	inner.v2 = 5;
	inner.front = 4;
	inner.back = 5;
	map.linedefs.push_back(inner);
	LoadMap(map);
	P_BuildSideLoops(true);
	// Both sides of the inner line face the room, and no other line meets its ends, so each side
	// links to the other on both hands.
	EXPECT_EQ(level.sides[4].RightNeighbour, 5);
	EXPECT_EQ(level.sides[5].RightNeighbour, 4);
	EXPECT_EQ(level.sides[4].LeftNeighbour, 5);
	EXPECT_EQ(sidetemp.Size(), 6u);
}

TEST_F(GroupLinesTest, UnconnectedEdgesAreReportedOnTheFirstLoopOnly)
{
	MapDesc map = FirstTestMap();
	map.vertices.push_back({64, 64});
	map.vertices.push_back({64, 192});
	map.sidedefs.push_back(MapSidedef());
	MapLinedef lone;
	lone.v1 = 4;
	lone.v2 = 5;
	lone.front = 4;
	map.linedefs.insert(map.linedefs.begin(), MapLinedef{0, 0, 0, 0, 0, {}, 0, NO_SIDEDEF}); // removed: zero length
	map.linedefs.push_back(lone);
	LoadMap(map);
	ASSERT_EQ(level.lines.Size(), 5u);
	// Only the first loop prints the message; the neighbour links stay -1 either way.
	for (bool firstloop : {true, false})
	{
		PrintCapture capture;
		P_BuildSideLoops(firstloop);
		// Its LINEDEFS record is 5, its line number 4.
		EXPECT_EQ(capture.Count("Line 5's right edge is unconnected\n"), firstloop ? 1 : 0);
		EXPECT_EQ(level.sides[4].RightNeighbour, -1);
		EXPECT_EQ(level.sides[4].LeftNeighbour, -1);
	}
}

TEST_F(GroupLinesTest, AtASharedVertexTheSmallestPositiveTurnWins)
{
	// Vertex 0 at (0, 0) ends line 0 from (-128, 0). Lines leave it towards
	// (0, 128), (128, 0) and (0, -128); all are one-sided with sector 0
	// in front, so each candidate's turn from line 0 differs.
	MapDesc map;
	map.sectors.push_back(MapSector());
	map.vertices = {{0, 0}, {-128, 0}, {0, 128}, {128, 0}, {0, -128}};
	const uint16_t ends[] = {2, 3, 4};
	map.sidedefs.resize(4);
	map.linedefs.push_back(MapLinedef{1, 0, 0, 0, 0, {}, 0, NO_SIDEDEF});
	for (uint16_t i = 0; i < 3; i++)
		map.linedefs.push_back(MapLinedef{0, ends[i], 0, 0, 0, {}, uint16_t(i + 1), NO_SIDEDEF});
	LoadMap(map);
	P_BuildSideLoops(false);
	// Seen along line 0, the line to (0, -128) turns right by 90 degrees,
	// the one straight on by 180, the one to (0, 128) by 270.
	EXPECT_EQ(level.sides[0].RightNeighbour, 3);
	// The link is mutual: side 3's left neighbour is side 0.
	EXPECT_EQ(level.sides[3].LeftNeighbour, 0);
}
