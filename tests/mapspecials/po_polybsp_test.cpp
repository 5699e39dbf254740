// A subsector's mini-BSP of its own segs and the polyobject pieces in it.

#include <algorithm>

#include "maploader/nodebuild.h"
#include "mapspecials/polyobj_testing.h"

namespace
{

using PolyBSPTest = PolyobjTest;

TEST_F(PolyBSPTest, TheMiniTreeSplitsTheSubsectorByItsPiecesAndKeepsItsSector)
{
	PolyMap pm;
	pm.StartLineSquare(-256, 256, 16, 1);
	pm.Place(1, -256, 256, 512, 512);
	Load(pm.map);
	ASSERT_EQ(po_NumPolyobjs, 1);
	PO_LinkToSubsectors();
	FPolyNode *piece = polyobjs[0].pieces;
	ASSERT_NE(piece, nullptr);
	ASSERT_EQ(piece->nextOfOwner, nullptr) << "the square lies in one subsector";
	subsector_t *sub = piece->leaf;
	ASSERT_NE(sub, nullptr);
	EXPECT_EQ(sub->polys, piece);

	sub->BuildPolyBSP();
	ASSERT_NE(sub->BSP, nullptr);
	FMiniBSP *bsp = sub->BSP;
	EXPECT_FALSE(bsp->bDirty);
	EXPECT_GT(bsp->Nodes.Size(), 0u);
	for (const subsector_t &mini : bsp->Subsectors)
		EXPECT_EQ(mini.sector, sub->sector);
	// Every side of the polyobject shows in the tree, and every seg of the
	// subsector's own.
	int polySegs = 0, ownSegs = 0;
	for (const seg_t &seg : bsp->Segs)
	{
		if (seg.sidedef != nullptr && (seg.sidedef->Flags & WALLF_POLYOBJ))
			polySegs++;
		else if (seg.linedef != nullptr)
			ownSegs++;
	}
	EXPECT_GE(polySegs, 4);
	EXPECT_GE(ownSegs, int(sub->numsegs) > 0 ? 1 : 0);

	// A move drops the pieces and marks the tree for a rebuild.
	ASSERT_TRUE(polyobjs[0].MovePolyobj(DVector2(8, 0)));
	EXPECT_EQ(polyobjs[0].pieces, nullptr);
	EXPECT_EQ(sub->polys, nullptr);
	EXPECT_TRUE(bsp->bDirty);
	PO_LinkToSubsectors();
	ASSERT_NE(polyobjs[0].pieces, nullptr);
	subsector_t *now = polyobjs[0].pieces->leaf;
	now->BuildPolyBSP();
	EXPECT_FALSE(now->BSP->bDirty);
	// Its segs stand where the polyobject now is.
	double polyRight = -1e9;
	for (const seg_t &seg : now->BSP->Segs)
	{
		if (seg.sidedef != nullptr && (seg.sidedef->Flags & WALLF_POLYOBJ))
			polyRight = std::max({polyRight, seg.v1->x, seg.v2->x});
	}
	EXPECT_EQ(polyRight, 536.);
}

} // namespace
