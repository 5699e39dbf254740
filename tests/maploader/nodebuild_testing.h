#pragma once
// The fixture of the node builder's tests: a map's records put straight into
// the level's arrays (no lump reading, no textures), the builder's level view
// over them, and a whole build extracted into the level's BSP arrays with the
// game tree pointing at them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "support/map_builder.h"
#include "support/map_generator.h"
#include "support/map_to_level.h"

// The builder's working state, for tests that lay out seg sets, partners
// and subsectors by hand.
struct FNodeBuilderTestAccess
{
	static TArray<FNodeBuilder::FPrivSeg> &Segs(FNodeBuilder &b) { return b.Segs; }
	static TArray<int> &SegList(FNodeBuilder &b) { return b.SegList; }
	static TArray<FNodeBuilder::FPrivSubsector> &Subsectors(FNodeBuilder &b) { return b.Subsectors; }
	static TArray<FNodeBuilder::FSplitSharer> &SplitSharers(FNodeBuilder &b) { return b.SplitSharers; }
	static FNodeBuilder::FEventTree &Events(FNodeBuilder &b) { return b.Events; }
	static bool &GLNodes(FNodeBuilder &b) { return b.GLNodes; }
	static const int *OldVertexTable(FNodeBuilder &b) { return b.OldVertexTable.get(); }
};

class NodeBuildTest : public ::testing::Test
{
protected:
	void SetUp() override { ResetLevel(); }
	void TearDown() override { ResetLevel(); }

	static void ResetLevel()
	{
		gamenodes = nullptr;
		numgamenodes = 0;
		gamesubsectors = nullptr;
		numgamesubsectors = 0;
		P_FreeLevelData();
	}

	// The level's arrays from the map's records, after freeing the last one.
	void LoadLevel(const MapDesc &map)
	{
		ResetLevel();
		PutMapIntoLevel(map);
	}

	FNodeBuilder::FLevel View() { return NodeBuilderView(); }

	static void PolySpots(const MapDesc &map, TArray<FNodeBuilder::FPolyStart> &spots,
		TArray<FNodeBuilder::FPolyStart> &anchors)
	{
		PolyStartsOf(map, spots, anchors);
	}

	// Builds the loaded level and extracts it into the BSP arrays, which
	// the game tree then shares.
	void BuildLevel(const MapDesc &map, bool gl)
	{
		LoadLevel(map);
		FNodeBuilder::FLevel view = View();
		TArray<FNodeBuilder::FPolyStart> spots, anchors;
		PolySpots(map, spots, anchors);
		FNodeBuilder builder(view, spots, anchors, gl);
		builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
		delete[] builder.GetOldVertexTable();
		hasglnodes = gl;
		for (int i = 0; i < numsegs; i++)
			segs[i].subsector = nullptr;
		for (int i = 0; i < numsubsectors; i++)
		{
			for (uint32_t j = 0; j < subsectors[i].numsegs; j++)
				subsectors[i].firstseg[j].subsector = &subsectors[i];
			for (uint32_t j = 0; j < subsectors[i].numsegs; j++)
			{
				if (subsectors[i].firstseg[j].sidedef != nullptr)
				{
					subsectors[i].sector = subsectors[i].firstseg[j].sidedef->sector;
					break;
				}
			}
		}
		gamenodes = nodes;
		numgamenodes = numnodes;
		gamesubsectors = subsectors;
		numgamesubsectors = numsubsectors;
	}
};

// A hand-made seg set in a mini builder. The level has 16 lines, each with
// a front side (2n) and a back side (2n + 1), and 4 sectors; a seg names its
// line (-1 for a miniseg) and its sectors (-1 for none). Coordinates are
// map units.
class MiniSetTest : public NodeBuildTest
{
protected:
	struct SegDesc
	{
		double x1, y1, x2, y2;
		int line = -1;
		int front = 0, back = -1;
	};

	void SetUp() override
	{
		NodeBuildTest::SetUp();
		level.sectors.Resize(4);
		for (int i = 0; i < 4; i++)
			level.sectors[i].sectornum = i;
		level.lines.Resize(16);
		level.sides.Resize(32);
		for (int i = 0; i < 32; i++)
		{
			level.sides[i].linedef = &level.lines[i / 2];
			level.sides[i].sector = &level.sectors[0];
		}
		for (int i = 0; i < 16; i++)
		{
			level.lines[i].sidedef[0] = &level.sides[2 * i];
			level.lines[i].sidedef[1] = &level.sides[2 * i + 1];
		}
		Level.Sides = level.sides.Data();
		Level.NumSides = int(level.sides.Size());
		Level.Lines = level.lines.Data();
		Level.NumLines = int(level.lines.Size());
		Builder = std::make_unique<FNodeBuilder>(Level);
		Builder->Clear();
	}

	void TearDown() override
	{
		Builder.reset();
		NodeBuildTest::TearDown();
	}

	sector_t *Sector(int n) { return n < 0 ? nullptr : &level.sectors[n]; }

	// Adds the segs in order through AddSegs.
	void Add(const std::vector<SegDesc> &descs)
	{
		std::vector<vertex_t> verts;
		std::vector<seg_t> in(descs.size());
		verts.reserve(descs.size() * 2);
		for (size_t i = 0; i < descs.size(); i++)
		{
			const SegDesc &d = descs[i];
			verts.push_back({d.x1, d.y1});
			verts.push_back({d.x2, d.y2});
		}
		for (size_t i = 0; i < descs.size(); i++)
		{
			const SegDesc &d = descs[i];
			in[i].v1 = &verts[2 * i];
			in[i].v2 = &verts[2 * i + 1];
			if (d.line >= 0)
			{
				in[i].linedef = &level.lines[d.line];
				in[i].sidedef = &level.sides[2 * d.line];
			}
			in[i].frontsector = Sector(d.front);
			in[i].backsector = Sector(d.back);
		}
		Builder->AddSegs(in.data(), int(in.size()));
	}

	// Chains every seg into set 0, one plane per seg, as a mini build does.
	void Chain() { Builder->GroupSegPlanesSimple(); }

	TArray<FNodeBuilder::FPrivSeg> &Segs() { return FNodeBuilderTestAccess::Segs(*Builder); }

	// The seg numbers of a set, in chain order.
	std::vector<int> SetOf(int set)
	{
		std::vector<int> out;
		for (int s = set; s != -1; s = Segs()[s].next)
			out.push_back(s);
		return out;
	}

	static FNodeBuilder::FPrivNode Line(double x, double y, double dx, double dy)
	{
		FNodeBuilder::FPrivNode node;
		node.x = int32_t(x * 65536);
		node.y = int32_t(y * 65536);
		node.dx = int32_t(dx * 65536);
		node.dy = int32_t(dy * 65536);
		return node;
	}

	FNodeBuilder::FLevel Level;
	std::unique_ptr<FNodeBuilder> Builder;
};
