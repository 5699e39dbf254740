// Tearing a level down: the order of the steps, and a level left with
// every pointer and count cleared, so that freeing again does nothing.

#include "maploader/levelsetup_testing.h"
#include "maploader/mapthing.h"
#include "maploader/nodebuild.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_man.h"
#include "player/p_conversation.h"
#include "support/sound_harness.h"
#include "writers/acs_assembler.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

class FreeLevelDataTest : public LevelSetupTest
{
protected:
	void LoadFirstMap()
	{
		LoadMap(FirstTestMap());
		P_SetupLevel("MAP01", 0);
		ASSERT_NE(players[0].mo, nullptr);
		players[0].mo = nullptr;
		HeardLog().Clear();
	}

	static void ExpectEmpty(const char *when)
	{
		SCOPED_TRACE(when);
		EXPECT_EQ(segs, nullptr);
		EXPECT_EQ(numsegs, 0);
		EXPECT_EQ(subsectors, nullptr);
		EXPECT_EQ(numsubsectors, 0);
		EXPECT_EQ(nodes, nullptr);
		EXPECT_EQ(numnodes, 0);
		EXPECT_EQ(gamenodes, nullptr);
		EXPECT_EQ(numgamenodes, 0);
		EXPECT_EQ(gamesubsectors, nullptr);
		EXPECT_EQ(numgamesubsectors, 0);
		EXPECT_EQ(blockmaplump, nullptr);
		EXPECT_EQ(blockmap, nullptr);
		EXPECT_EQ(blocklinks, nullptr);
		EXPECT_EQ(bmapwidth, 0);
		EXPECT_EQ(bmapheight, 0);
		EXPECT_EQ(PolyBlockMap, nullptr);
		EXPECT_EQ(rejectmatrix, nullptr);
		EXPECT_EQ(polyobjs, nullptr);
		EXPECT_EQ(po_NumPolyobjs, 0);
		EXPECT_EQ(level.vertexes.Size(), 0u);
		EXPECT_EQ(level.sectors.Size(), 0u);
		EXPECT_EQ(level.extsectors.Size(), 0u);
		EXPECT_EQ(level.lines.Size(), 0u);
		EXPECT_EQ(level.sides.Size(), 0u);
		EXPECT_EQ(level.sectorScrolls.Size(), 0u);
		EXPECT_EQ(linebuffer.Size(), 0u);
		EXPECT_EQ(linemap.Size(), 0u);
		EXPECT_EQ(Zones.Size(), 0u);
		EXPECT_EQ(MapThingsConverted.Size(), 0u);
		EXPECT_EQ(MapThingsUserData.Size(), 0u);
		EXPECT_EQ(MapThingsUserDataIndex.CountUsed(), 0u);
		EXPECT_EQ(level.total_monsters, 0);
		EXPECT_EQ(level.total_items, 0);
		EXPECT_EQ(level.total_secrets, 0);
		EXPECT_EQ(level.killed_monsters, 0);
		EXPECT_EQ(level.found_items, 0);
		EXPECT_EQ(level.found_secrets, 0);
		EXPECT_EQ(wminfo.maxfrags, 0);
		EXPECT_EQ(wminfo.maxsecret, 9); // the field before stays
		for (int head : tagManager.sectorTagHash)
			ASSERT_EQ(head, -1);
		for (int head : tagManager.lineIdHash)
			ASSERT_EQ(head, -1);
		EXPECT_EQ(CountActors(RUNTIME_CLASS(AActor)), 0);
	}
};

TEST_F(FreeLevelDataTest, TheTeardownRunsInItsOrder)
{
	LoadFirstMap();
	// A camera's view history and a moving floor: both are gone by the time
	// the renderer drops its level data.
	FindPastViewer(nullptr);
	R_AddInterpolationPoint({DVector3(1., 2., 0.), DAngle(0.)});
	level.sectors[0].SetInterpolation(SLOT_FloorHeight, false);
	ASSERT_EQ(interpolator.CountInterpolations(), 1);
	CalvurDialogues.Push(new FCalvurDialogueNode);
	// A loaded script module goes with the level.
	AcsAssembler module(AcsAssembler::Header::Enhanced);
	const Bytes bytes = module.Script(1).Build();
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	ASSERT_NE(FBehavior::StaticLoadModule(-1, &reader, int(bytes.size())), nullptr);
	Recorder.Cleaned = [] {
		StandInLog.Record("Cleaned", int(ViewerHistory.Size()), int(PortalPathPoints.Size()),
		    interpolator.CountInterpolations(), interpolator.Head == nullptr);
	};
	P_FreeLevelData();
	Recorder.Cleaned = nullptr;
	const std::vector<std::string> expected = {
		"P_FreeMapDataBackup()",
		"Renderer::CleanLevelData()",
		StandInCall("Cleaned", 0, 0, 0, true).GetChars(),
		"SN_StopAllSequences()",
		"P_ClearPortals()",
	};
	std::vector<std::string> calls;
	for (const FString &call : HeardLog())
		calls.push_back(call.GetChars());
	EXPECT_EQ(calls, expected);
	EXPECT_EQ(FBehavior::StaticModules.Size(), 0u);
	// The level's dialogue pages go last.
	EXPECT_EQ(CalvurDialogues.Size(), 0u);
}

TEST_F(FreeLevelDataTest, EverythingIsClearedAndASecondCallIsHarmless)
{
	LoadFirstMap();
	ASSERT_GT(level.sectors.Size(), 0u);
	ASSERT_NE(blockmaplump, nullptr);
	tagManager.sectorTagHash[3] = 7;
	tagManager.lineIdHash[200] = 2;
	level.total_monsters = 3;
	level.killed_monsters = 2;
	level.total_items = level.found_items = 4;
	level.total_secrets = level.found_secrets = 1;
	level.sectorScrolls.Resize(1);
	wminfo.maxsecret = 9;
	wminfo.maxfrags = 5;
	const int linkClears = po_SubsectorLinkClears;
	P_FreeLevelData();
	ExpectEmpty("first");
	EXPECT_EQ(po_SubsectorLinkClears, linkClears + 1);
	P_FreeLevelData();
	ExpectEmpty("second");
	wminfo.maxsecret = 0;
}

TEST_F(FreeLevelDataTest, PolyobjectBlockmapChainsAreFreed)
{
	LoadFirstMap();
	const int cells = bmapwidth * bmapheight;
	ASSERT_GT(cells, 0);
	// Level setup makes the polyobjects' own blockmap, empty on this map.
	ASSERT_NE(PolyBlockMap, nullptr);
	EXPECT_EQ(PolyBlockMap[0], nullptr);
	PolyBlockMap[0] = new FPolyBlockLink;
	PolyBlockMap[0]->next = new FPolyBlockLink;
	polyobjs = new FPolyObj[2];
	po_NumPolyobjs = 2;
	// The leak checker of the test build sees whether they are gone.
	P_FreeLevelData();
	EXPECT_EQ(PolyBlockMap, nullptr);
	EXPECT_EQ(polyobjs, nullptr);
	EXPECT_EQ(po_NumPolyobjs, 0);
}

TEST_F(FreeLevelDataTest, ThePolyobjectMiniBSPsOfTheSubsectorsAreFreed)
{
	LoadFirstMap();
	ASSERT_GT(numsubsectors, 0);
	// A polyobject split the level's subsector into a tree of its own.
	polyobjs = new FPolyObj[1];
	po_NumPolyobjs = 1;
	auto *bsp = new FMiniBSP;
	bsp->Nodes.Resize(1);
	bsp->Subsectors.Resize(2);
	bsp->Segs.Resize(6);
	bsp->Verts.Resize(2);
	subsectors[0].BSP = bsp;
	// The leak checker of the test build sees whether it is gone.
	P_FreeLevelData();
	EXPECT_EQ(subsectors, nullptr);
	EXPECT_EQ(polyobjs, nullptr);
	P_FreeLevelData();
}

} // namespace
