#include "maploader/maploader_testing.h"

#include "maploader/p_bsp.h"

#include <iterator>

namespace
{

class GlNodesTest : public MapLoaderTest
{
protected:
	// The first test map with its plain BSP: one closed leaf of four segs.
	void LoadRoom(MapDesc map = FirstTestMap())
	{
		auto data = LoadMap(map);
		P_LoadSubsectors(data.get());
		P_LoadNodes(data.get());
		P_LoadSegs(data.get());
		ASSERT_FALSE(ForceNodeBuild);
	}

	// The room as GL nodes: its four segs and a miniseg, which is the
	// partner of seg 1.
	void LoadGlRoom()
	{
		LoadMap(FirstTestMap());
		YNodeData data;
		data.ownVertices = 4;
		data.addedVertices = {{128 << 16, 0}};
		data.subsectorSegs = {5};
		for (uint32_t i = 0; i < 4; i++)
			data.segs.push_back({i, 0xFFFFFFFF, i, 0});
		data.segs.push_back({4, 1, 0xFFFFFFFF, 0});
		data.segs[1].v2 = 4;
		Bytes body = ExtendedNodes(data, 3);
		MemoryReader reader(reinterpret_cast<const char *>(body.data()), long(body.size()));
		LoadYNodes(reader, 3);
	}
};

} // namespace

TEST_F(GlNodesTest, ClosedLeavesWithMinisegsAreGlNodes)
{
	LoadGlRoom();
	EXPECT_TRUE(P_CheckForGLNodes());
}

TEST_F(GlNodesTest, ClosedLeavesWithoutMinisegsCountMissingSegs)
{
	MapDesc map = FirstTestMap();
	map.vertices.push_back({128, 256});
	LoadRoom(map);
	EXPECT_EQ(CountMissingSegs(), 0);
	EXPECT_TRUE(P_CheckForGLNodes());

	// Seg 1 covers half of its 256-unit line.
	segs[1].v2 = &level.vertexes[4];
	segs[2].v1 = &level.vertexes[4];
	EXPECT_EQ(CountMissingSegs(), 1);
	PrintCapture capture;
	EXPECT_FALSE(P_CheckForGLNodes());
	EXPECT_EQ(capture.Text(), "1 missing segs counted\nThe BSP needs to be rebuilt.\n");
}

TEST_F(GlNodesTest, AnOpenLeafIsNoGlNode)
{
	LoadRoom();
	subsectors[0].numsegs = 3;
	EXPECT_FALSE(P_CheckForGLNodes());
}

TEST_F(GlNodesTest, PartnersMustBeMutualWallsInTheSegArray)
{
	LoadGlRoom();
	P_GroupLines();
	// Seg 1 and the miniseg are partners; the wall-miniseg pair goes.
	seg_t outside;
	segs[0].partner = &outside;
	segs[2].partner = &segs[3];
	P_SetRenderSector();
	for (int i = 0; i < numsegs; i++)
		EXPECT_EQ(segs[i].partner, nullptr) << i;
	EXPECT_EQ(subsectors[0].render_sector, &level.sectors[0]);
	EXPECT_EQ(subsectors[0].flags & SSECF_DEGENERATE, 0);
}

TEST_F(GlNodesTest, LeavesOfTwoSegsOrOneLineAreDegenerate)
{
	struct Case
	{
		uint32_t numsegs;
		bool collinear;
		bool degenerate;
	};
	const Case cases[] = {{2, false, true}, {4, false, false}, {3, true, true}};
	for (const Case &c : cases)
	{
		ResetLevel();
		Wads.DeleteAll();
		MapDesc map = FirstTestMap();
		map.vertices.push_back({0, 512});
		LoadRoom(map);
		P_GroupLines();
		subsectors[0].numsegs = c.numsegs;
		// The third seg starts on the line through the first.
		if (c.collinear)
			segs[2].v1 = &level.vertexes[4];
		P_SetRenderSector();
		EXPECT_EQ((subsectors[0].flags & SSECF_DEGENERATE) != 0, c.degenerate) << c.numsegs << c.collinear;
	}
}

TEST_F(GlNodesTest, LeavesWithoutAWallOfTheirOwnBorrowAcrossPartners)
{
	MapDesc map = FirstTestMap();
	map.orsek = true;
	map.JoinRooms(0, map.AddRoom(-256, 0, 0, 256, 0, 128));
	LoadMap(map);
	ASSERT_EQ(level.sectors.Size(), 2u);
	// A one-sided wall of each room.
	side_t *walls[2] = {};
	for (side_t &side : level.sides)
	{
		if (side.linedef->backsector == nullptr && walls[side.sector->sectornum] == nullptr)
			walls[side.sector->sectornum] = &side;
	}
	ASSERT_NE(walls[0], nullptr);
	ASSERT_NE(walls[1], nullptr);

	// Leaf 0 has a wall of room 0. Leaves 1 and 2 are minisegs only, in
	// room 1: leaf 1 touches leaf 0, leaf 2 only leaf 1, so it decides
	// a pass later. Leaf 3 touches nothing. Leaves 4 and 5 face each other
	// across walls of different rooms, so each keeps its own.
	struct Seg
	{
		int leaf;
		int wall; // -1 for a miniseg
		int partner;
	};
	const Seg layout[] = {{0, 0, -1}, {0, -1, 2}, {1, -1, 1}, {1, -1, 4}, {2, -1, 3}, {3, -1, -1},
		{4, 0, 7}, {5, 1, 6}};
	// The leaves' own sectors differ from the rooms their walls face.
	const int leafsector[] = {1, 1, 1, 1, 1, 0};
	numsegs = int(std::size(layout));
	segs = new seg_t[std::size(layout)]();
	numsubsectors = int(std::size(leafsector));
	subsectors = new subsector_t[std::size(leafsector)]();
	for (int i = 0; i < numsegs; i++)
	{
		seg_t &seg = segs[i];
		subsector_t &sub = subsectors[layout[i].leaf];
		if (sub.numsegs++ == 0)
			sub.firstseg = &seg;
		seg.subsector = &sub;
		seg.v1 = &level.vertexes[0];
		seg.v2 = &level.vertexes[1];
		if (layout[i].wall >= 0)
		{
			seg.sidedef = walls[layout[i].wall];
			seg.linedef = seg.sidedef->linedef;
			seg.frontsector = seg.sidedef->sector;
		}
		if (layout[i].partner >= 0)
			seg.partner = &segs[layout[i].partner];
	}
	for (int i = 0; i < numsubsectors; i++)
		subsectors[i].sector = &level.sectors[leafsector[i]];

	P_SetRenderSector();
	const int rendersector[] = {0, 0, 0, 1, 0, 1};
	for (int i = 0; i < numsubsectors; i++)
		EXPECT_EQ(subsectors[i].render_sector, &level.sectors[rendersector[i]]) << i;
	EXPECT_EQ(segs[6].partner, &segs[7]);
}
