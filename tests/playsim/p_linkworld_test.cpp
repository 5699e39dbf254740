// Linking actors into their sectors and blockmap cells, the node lists of
// touched sectors, and the older engines' point-in-sector walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "mapspecials/portal.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_maputl.h"
#include "playsim/p_secnodes.h"
#include "playsim/playsim_testing.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/developer_level.h"

namespace
{

class LinkWorldTest : public GridLevelTest
{
protected:
	// The cells of the actor's own chain, in chain order.
	static std::vector<int> Cells(const AActor *actor)
	{
		std::vector<int> cells;
		for (FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
			cells.push_back(node->cellindex);
		return cells;
	}

	static bool InSectorList(const AActor *actor, const sector_t *sector)
	{
		for (AActor *other = sector->thinglist; other != nullptr; other = other->snext)
		{
			if (other == actor)
				return true;
		}
		return false;
	}
};

TEST_F(LinkWorldTest, AnActorInsideOneSectorTouchesOnlyIt)
{
	Load();
	AActor *actor = Place(Grid->CenterX(1), Grid->CenterY(1));
	EXPECT_EQ(actor->Sector, Grid->Cell(1, 1));
	EXPECT_EQ(Touching(actor), std::vector<sector_t *>{Grid->Cell(1, 1)});
	EXPECT_EQ(Grid->Cell(1, 1)->thinglist, actor);
	EXPECT_EQ(actor->sprevlink, &Grid->Cell(1, 1)->thinglist);
	EXPECT_EQ(actor->subsector->sector, Grid->Cell(1, 1));
	// Render radius 0: only the own sector.
	ASSERT_NE(actor->touchingSectorPortals, nullptr);
	EXPECT_EQ(actor->touchingSectorPortals->owner, Grid->Cell(1, 1));
	EXPECT_EQ(actor->touchingSectorPortals->thingnext, nullptr);
	EXPECT_EQ(Cells(actor), std::vector<int>{1 + 1 * bmapwidth});
}

TEST_F(LinkWorldTest, TouchingListsAndRenderRadius)
{
	Load();
	// On the corner of four cells, each sector is touched once; the actor's
	// own sector was added last and heads the list.
	const double cornerx = Grid->Desc.originx + 128., cornery = Grid->Desc.originy + 128.;
	AActor *corner = Place(cornerx + 1., cornery + 1.);
	std::vector<sector_t *> touched = Touching(corner);
	ASSERT_EQ(touched.size(), 4u);
	EXPECT_EQ(touched[0], Grid->Cell(1, 1));
	for (sector_t *sector : {Grid->Cell(0, 0), Grid->Cell(1, 0), Grid->Cell(0, 1)})
		EXPECT_EQ(std::count(touched.begin(), touched.end(), sector), 1) << sector->sectornum;

	struct Case
	{
		double renderradius;
		size_t sectors;
	};
	const Case cases[] = {{0., 1}, {-1., 0}, {10., 4}, {200., 6}};
	for (const Case &c : cases)
	{
		AActor *actor = Place(cornerx + 1., cornery + 1.);
		actor->renderradius = c.renderradius;
		actor->SetOrigin(cornerx + 2., cornery + 1., 0., false);
		size_t count = 0;
		for (msecnode_t *node = actor->touchingSectorPortals; node != nullptr; node = node->thingnext)
		{
			bool listed = false;
			for (msecnode_t *o = node->owner->touching_renderthings; o != nullptr; o = o->ownernext)
				listed |= o == node;
			EXPECT_TRUE(listed);
			count++;
		}
		EXPECT_EQ(count, c.sectors) << c.renderradius;
	}
}

TEST_F(LinkWorldTest, MovingAcrossALineKeepsTheNodeOfTheSectorStillTouched)
{
	Load();
	const double wall = Grid->Desc.originx + 128.;
	AActor *actor = Place(wall - 10., Grid->CenterY(0));
	ASSERT_EQ(Touching(actor), (std::vector<sector_t *>{Grid->Cell(0, 0), Grid->Cell(1, 0)}));
	msecnode_t *right = actor->touchingSectors->thingnext;
	ASSERT_EQ(right->owner, Grid->Cell(1, 0));

	// Across the line and away from it: the node of the right sector stays
	// the same object throughout.
	actor->SetOrigin(wall + 10., Grid->CenterY(0), 0., true);
	EXPECT_EQ(Touching(actor), (std::vector<sector_t *>{Grid->Cell(0, 0), Grid->Cell(1, 0)}));
	EXPECT_EQ(actor->touchingSectors->thingnext, right);
	actor->SetOrigin(wall + 30., Grid->CenterY(0), 0., true);
	EXPECT_EQ(Touching(actor), std::vector<sector_t *>{Grid->Cell(1, 0)});
	EXPECT_EQ(actor->touchingSectors, right);
	EXPECT_EQ(Grid->Cell(0, 0)->touching_thinglist, nullptr);
	EXPECT_EQ(Grid->Cell(1, 0)->touching_thinglist, right);
}

TEST_F(LinkWorldTest, BlockmapCellsOfABox)
{
	Load();
	struct Case
	{
		double x, y, radius;
		std::vector<int> cells; // column + row * width
	};
	const double ox = bmaporgx, oy = bmaporgy;
	const int w = bmapwidth;
	const Case cases[] = {
		{ox + 64., oy + 64., 20., {0}},
		// Rows first, then columns, each from the lowest.
		{ox + 128., oy + 128., 20., {0, 1, w, w + 1}},
		// Partly outside: only the cells inside.
		{ox - 10., oy + 64., 20., {0}},
		{ox + bmapwidth * 128. - 5., oy + 64., 20., {w - 1}},
		// Wholly outside: no cell. Truncation puts -50 in column 0.
		{ox - 150., oy + 64., 20., {}},
		{ox - 50., oy + 64., 10., {0}},
	};
	for (const Case &c : cases)
	{
		AActor *actor = Place(c.x, c.y, c.radius);
		EXPECT_EQ(Cells(actor), c.cells) << c.x << "," << c.y;
		// Each node heads its cell's chain and knows its place in both.
		for (FBlockNode *node = actor->BlockLinks; node != nullptr; node = node->nextblock)
		{
			EXPECT_EQ(blocklinks[node->cellindex], node);
			EXPECT_EQ(node->prevlink, &blocklinks[node->cellindex]);
			EXPECT_EQ(*node->blockprevlink, node);
		}
		actor->Destroy();
	}
}

TEST_F(LinkWorldTest, NoBlockmapAndNoSectorLeaveOutOneKindOfLink)
{
	Load();
	AActor *noblockmap = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *nosector = Place(Grid->CenterX(0), Grid->CenterY(0));
	FLinkContext ctx;
	noblockmap->UnlinkFromWorld(&ctx);
	noblockmap->flags |= MF_NOBLOCKMAP;
	noblockmap->LinkToWorld(&ctx);
	nosector->UnlinkFromWorld(&ctx);
	nosector->flags |= MF_NOSECTOR;
	nosector->LinkToWorld(&ctx);

	EXPECT_EQ(noblockmap->BlockLinks, nullptr);
	EXPECT_TRUE(InSectorList(noblockmap, Grid->Cell(0, 0)));
	EXPECT_NE(noblockmap->touchingSectors, nullptr);
	EXPECT_NE(nosector->BlockLinks, nullptr);
	EXPECT_FALSE(InSectorList(nosector, Grid->Cell(0, 0)));
	EXPECT_EQ(nosector->touchingSectors, nullptr);
	// The lists the unlink handed over went with the NOSECTOR link.
	for (msecnode_t *node = Grid->Cell(0, 0)->touching_thinglist; node != nullptr; node = node->ownernext)
		EXPECT_EQ(node->thing, noblockmap);
}

TEST_F(LinkWorldTest, UnlinkingLeavesTheMarkerAndHandsTheListsOver)
{
	Load();
	AActor *first = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *second = Place(Grid->CenterX(0), Grid->CenterY(0));
	ASSERT_EQ(second->snext, first);
	msecnode_t *touching = second->touchingSectors;
	msecnode_t *render = second->touchingSectorPortals;

	FLinkContext ctx;
	second->UnlinkFromWorld(&ctx);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(second->sprevlink), uintptr_t(0xBEEFCAFE));
	EXPECT_EQ(second->snext, nullptr);
	EXPECT_EQ(Grid->Cell(0, 0)->thinglist, first);
	EXPECT_EQ(first->sprevlink, &Grid->Cell(0, 0)->thinglist);
	EXPECT_EQ(ctx.sectorlist, touching);
	EXPECT_EQ(ctx.renderlist, render);
	EXPECT_EQ(second->touchingSectors, nullptr);
	EXPECT_EQ(second->BlockLinks, nullptr);
	EXPECT_EQ(blocklinks[0], first->BlockLinks);

	second->LinkToWorld(&ctx);
	EXPECT_EQ(second->touchingSectors, touching);
	EXPECT_EQ(second->touchingSectorPortals, render);
	EXPECT_EQ(ctx.sectorlist, nullptr);

	// Without a context the lists go back to the pool.
	second->UnlinkFromWorld();
	EXPECT_EQ(headsecnode, render);
	EXPECT_EQ(headsecnode->ownernext, touching);
	// A second unlink, as destroying the unlinked actor makes, changes
	// nothing.
	second->UnlinkFromWorld();
	EXPECT_EQ(Grid->Cell(0, 0)->thinglist, first);
	EXPECT_EQ(first->snext, nullptr);
	EXPECT_EQ(headsecnode, render);
}

TEST_F(LinkWorldTest, SetOriginResetsTheSnapshotUnlessMoving)
{
	GridLevelDesc desc;
	desc.heights = {{8, 100}, {24, 90}};
	Load(desc);
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	actor->angle = DAngle(30.);
	actor->SetOrigin(Grid->CenterX(1), Grid->CenterY(0), 24., true);
	EXPECT_EQ(actor->Prev, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.));
	EXPECT_EQ(actor->floorz, 24.);
	EXPECT_EQ(actor->ceilingz, 90.);
	EXPECT_EQ(actor->floorsector, Grid->Cell(1, 0));
	actor->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 8., false);
	EXPECT_EQ(actor->Prev, actor->pos);
	EXPECT_EQ(actor->PrevAngles.Yaw, DAngle(30.));
	EXPECT_EQ(actor->PrevPortalGroup, 0);
	EXPECT_EQ(actor->floorz, 8.);
	EXPECT_EQ(actor->dropoffz, 8.);
}

TEST_F(LinkWorldTest, NodePoolAndListOperations)
{
	Load();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	sector_t *a = Grid->Cell(1, 0), *b = Grid->Cell(2, 0);
	msecnode_t *list = P_AddSecnode(a, actor, nullptr, a->touching_thinglist);
	msecnode_t *first = list;
	list = P_AddSecnode(b, actor, list, b->touching_thinglist);
	// The same owner again reuses its node and marks it in use.
	first->thing = nullptr;
	EXPECT_EQ(P_AddSecnode(a, actor, list, a->touching_thinglist), list);
	EXPECT_EQ(first->thing, actor);
	EXPECT_EQ(list->thingnext, first);
	EXPECT_EQ(first->thingprev, list);
	EXPECT_EQ(b->touching_thinglist, list);

	// A second actor's node for a heads the owner's list.
	AActor *other = Place(Grid->CenterX(2), Grid->CenterY(1));
	msecnode_t *others = P_AddSecnode(a, other, nullptr, a->touching_thinglist);
	EXPECT_EQ(a->touching_thinglist, others);
	EXPECT_EQ(others->ownernext, first);

	// Deleting the head of the owner's list moves the head on.
	EXPECT_EQ(P_DelSecnode(others, &sector_t::touching_thinglist), nullptr);
	EXPECT_EQ(a->touching_thinglist, first);
	EXPECT_EQ(first->ownerprev, nullptr);
	EXPECT_EQ(headsecnode, others);
	// Freed nodes are taken first.
	EXPECT_EQ(P_GetSecnode(), others);
	P_PutSecnode(others);
	EXPECT_EQ(P_DelSecnode(list, &sector_t::touching_thinglist), first);
	EXPECT_EQ(b->touching_thinglist, nullptr);
	P_DelSeclist(first, &sector_t::touching_thinglist);
	EXPECT_EQ(a->touching_thinglist, nullptr);
	EXPECT_EQ(P_DelSecnode(static_cast<msecnode_t *>(nullptr), &sector_t::touching_thinglist), nullptr);

	// Portal nodes always add.
	FLinePortal portal;
	portnode_t *ports = P_AddPortalnode(&portal, actor, nullptr);
	ports = P_AddPortalnode(&portal, actor, ports);
	EXPECT_EQ(portal.mActorLinks, ports);
	EXPECT_NE(ports->thingnext, nullptr);
	portnode_t *second = ports->thingnext;
	EXPECT_EQ(P_DelPortalnode(ports), second);
	EXPECT_EQ(portal.mActorLinks, second);
	P_DelSeclist(portal.mActorLinks, &FLinePortal::mActorLinks);
	EXPECT_EQ(portal.mActorLinks, nullptr);
}

// Nodes handed out fresh lie side by side, so that the chains a crowd's
// position checks read stay in few cache lines; released ones come back
// last released first.
TEST_F(LinkWorldTest, BlockNodesArePackedAndReusedLastReleasedFirst)
{
	Load();
	// With no node held, the level's end leaves no node behind.
	P_FreeExtraLevelData();
	ASSERT_EQ(FBlockNode::FreeBlocks, nullptr);
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	FBlockNode *fresh[3];
	for (FBlockNode *&node : fresh)
		node = FBlockNode::Create(actor, 1, 1);
	EXPECT_EQ(fresh[1], fresh[0] + 1);
	EXPECT_EQ(fresh[2], fresh[1] + 1);
	EXPECT_EQ(fresh[2]->cellindex, 1 + bmapwidth);

	fresh[1]->Release();
	fresh[2]->Release();
	EXPECT_EQ(fresh[2]->actor, nullptr);
	EXPECT_EQ(FBlockNode::Create(actor, 0, 1), fresh[2]);
	EXPECT_EQ(FBlockNode::Create(actor, 0, 1), fresh[1]);
	EXPECT_EQ(FBlockNode::FreeBlocks, nullptr);
	for (FBlockNode *node : fresh)
		node->Release();
}

// The level's end frees the nodes only once none is held: a node some
// actor still holds stays readable, and once it is released too the free
// list is emptied.
TEST_F(LinkWorldTest, FreeingTheLevelKeepsANodeStillHeld)
{
	Load();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	FBlockNode *held = FBlockNode::Create(actor, 2, 3);
	FBlockNode::Create(actor, 0, 0)->Release();
	ASSERT_NE(FBlockNode::FreeBlocks, nullptr);
	// Without the actor's own nodes and secnodes in the way.
	actor->UnlinkFromWorld(nullptr);
	actor->flags |= MF_NOSECTOR | MF_NOBLOCKMAP;

	P_FreeExtraLevelData();
	EXPECT_EQ(held->actor, actor);
	EXPECT_EQ(held->cellindex, 2 + 3 * bmapwidth);
	EXPECT_NE(FBlockNode::FreeBlocks, nullptr);

	held->Release();
	P_FreeExtraLevelData();
	EXPECT_EQ(FBlockNode::FreeBlocks, nullptr);
}

TEST_F(LinkWorldTest, ANullOwnerIsFatal)
{
	Load();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	msecnode_t *head = nullptr;
	EXPECT_EXIT(P_AddSecnode(static_cast<sector_t *>(nullptr), actor, nullptr, head), testing::ExitedWithCode(255),
	    "AddSecnode of 0 for Actor");
	EXPECT_EXIT(P_AddPortalnode(nullptr, actor, nullptr), testing::ExitedWithCode(255), "AddSecnode of 0 for Actor");
}

TEST_F(LinkWorldTest, RenderSectorsBeyondALinkedCeilingPortal)
{
	Load();
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 0), 256., 0., 100.);
	struct Case
	{
		double z;
		bool above;
	};
	// Top (z + 56) + 64 must reach the plane at 100.
	const Case cases[] = {{0., true}, {-20., true}, {-20.5, false}, {-100., false}};
	for (const Case &c : cases)
	{
		AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0), 20., c.z);
		if (c.above)
		{
			ASSERT_NE(actor->renderSectors, nullptr) << c.z;
			EXPECT_EQ(actor->renderSectors->owner, Grid->Cell(2, 0));
			EXPECT_EQ(actor->renderSectors->thingnext, nullptr);
			EXPECT_EQ(Grid->Cell(2, 0)->sectorportal_thinglist, actor->renderSectors);
		}
		else
		{
			EXPECT_EQ(actor->renderSectors, nullptr) << c.z;
		}
		actor->Destroy();
	}
	// Seen from above, the floor portal leads down while the actor's bottom
	// is within 64 of it.
	AActor *upper = Place(Grid->CenterX(2), Grid->CenterY(0), 20., 164.);
	ASSERT_NE(upper->renderSectors, nullptr);
	EXPECT_EQ(upper->renderSectors->owner, Grid->Cell(0, 0));
	upper->SetOrigin(Grid->CenterX(2), Grid->CenterY(0), 165., false);
	EXPECT_EQ(upper->renderSectors, nullptr);
}

TEST_F(LinkWorldTest, LinePortalsNearAnActor)
{
	Load();
	// The wall between the first two cells of the bottom row carries a
	// portal, which the portal blockmap lists in the cell right of it.
	line_t *wall = Grid->Between(Grid->Cell(1, 0), Grid->Cell(0, 0));
	const double wallx = wall->v1->x;
	linePortals.Resize(1);
	wall->portalindex = 0;
	PortalBlockmap.dx = bmapwidth;
	PortalBlockmap.dy = bmapheight;
	PortalBlockmap.data.Resize(unsigned(bmapwidth * bmapheight));
	PortalBlockmap.anyPortalLines = true;
	FPortalCell &cell = PortalBlockmap.data[1];
	cell.touchesPortalLines = true;
	cell.portalLines.Push(wall);

	struct Case
	{
		const char *what;
		int type;
		double x;
		bool listed;
	};
	// The box is half 1.5 times the radius (20) wide.
	const Case cases[] = {
		{"box across the line", LinePortalLinked, wallx + 10., true},
		{"visual portals are left out", LinePortalVisual, wallx + 10., false},
		{"box wholly in front", LinePortalLinked, wallx + 31., false},
		{"box just across", LinePortalTeleport, wallx + 29., true},
		{"a cell the portal blockmap does not mark", LinePortalLinked, wallx - 10., false},
	};
	for (const Case &c : cases)
	{
		linePortals[0].mType = c.type;
		AActor *actor = Place(c.x, Grid->CenterY(0));
		if (c.listed)
		{
			ASSERT_NE(actor->renderLinePortals, nullptr) << c.what;
			EXPECT_EQ(actor->renderLinePortals->owner, &linePortals[0]);
			EXPECT_EQ(actor->renderLinePortals->thingnext, nullptr);
			EXPECT_EQ(linePortals[0].mActorLinks, actor->renderLinePortals);
		}
		else
		{
			EXPECT_EQ(actor->renderLinePortals, nullptr) << c.what;
		}
		actor->Destroy();
		EXPECT_EQ(linePortals[0].mActorLinks, nullptr) << c.what;
	}
}

TEST_F(LinkWorldTest, AMapThingOnAWallIsMovedOffIt)
{
	GridLevelDesc desc;
	desc.rows = 1;
	// Walls inside the blockmap's cells, so that the cells on both sides
	// list them.
	desc.cellsize = 100;
	desc.heights = {{0, 128}, {16, 128}, {0, 128}};
	Load(desc);
	const double wall = Grid->Desc.originx + 100.; // front: cell 1, back: cell 0
	struct Case
	{
		double x;
		double expected;
	};
	// Away from the line by radius - distance, toward the front side unless
	// the thing started in the back sector; the distance counts from the
	// line.
	const Case cases[] = {{wall + 4., wall + 20.}, {wall - 4., wall - 20.}, {wall + 30., wall + 30.}};
	for (const Case &c : cases)
	{
		auto *thing = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		Made.push_back(thing);
		thing->radius = 20.;
		thing->flags4 |= MF4_FIXMAPTHINGPOS;
		thing->pos = DVector3(c.x, Grid->CenterY(0), 0.);
		thing->LinkToWorld(nullptr, true);
		EXPECT_DOUBLE_EQ(thing->pos.X, c.expected) << c.x;
		EXPECT_DOUBLE_EQ(thing->pos.Y, Grid->CenterY(0));
		EXPECT_EQ(thing->Prev.X, thing->pos.X == c.x ? 0. : thing->pos.X);
		EXPECT_EQ(thing->Sector, c.expected > wall ? Grid->Cell(1, 0) : Grid->Cell(0, 0));
	}
	// Outside the blockmap nothing happens.
	auto *outside = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	Made.push_back(outside);
	outside->radius = 20.;
	outside->pos = DVector3(bmaporgx - 200., Grid->CenterY(0), 0.);
	EXPECT_FALSE(outside->FixMapthingPos());
}

TEST_F(LinkWorldTest, FixingAPositionIsReported)
{
	GridLevelDesc desc;
	desc.rows = 1;
	desc.heights = {{0, 128}, {16, 128}, {0, 128}};
	Load(desc);
	DeveloperLevel developer(3);
	PrintCapture capture;
	auto *thing = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	Made.push_back(thing);
	thing->radius = 20.;
	thing->pos = DVector3(Grid->Desc.originx + 132., Grid->CenterY(0), 0.);
	EXPECT_TRUE(thing->FixMapthingPos());
	const int line = int(Grid->Between(Grid->Cell(1, 0), Grid->Cell(0, 0)) - &level.lines[0]);
	char expected[200];
	snprintf(expected, sizeof(expected), "Actor at (%f,%f) lies on vertical line %d, distance = %f\n",
	    Grid->Desc.originx + 132., Grid->CenterY(0), line, 4.);
	EXPECT_EQ(capture.Count(expected), 1) << capture.Text();
}

// One diagonal partition from (0, 0) toward (3, 1), the left side's leaf in
// one sector and the right side's in another: the old walk and the exact
// one disagree for points on the line.
TEST(PointInSectorBuggy, DiagonalNodeAgainstTheExactWalk)
{
	sector_t left, right;
	subsector_t leaves[2];
	leaves[0].sector = &right;
	leaves[1].sector = &left;
	node_t node;
	node.x = 0;
	node.y = 0;
	node.dx = 3 << 16;
	node.dy = 1 << 16;
	node.children[0] = LeafChild(&leaves[0]);
	node.children[1] = LeafChild(&leaves[1]);
	gamenodes = &node;
	numgamenodes = 1;
	gamesubsectors = leaves;
	numgamesubsectors = 2;

	struct Case
	{
		double x, y;
		sector_t *buggy, *exact;
	};
	const Case cases[] = {
		{30., 20., &left, &left},      // well left
		{30., 0., &right, &right},     // well right
		{30., 10., &left, &right},     // on the line: the old walk says left
		{-30., -10., &left, &right},   // on the line, the signs differ
		{-30., 5., &left, &left},      // sign shortcut
		{60., -5., &right, &right},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(P_PointInSectorBuggy(c.x, c.y), c.buggy) << c.x << "," << c.y;
		EXPECT_EQ(P_PointInSubsector(c.x, c.y)->sector, c.exact) << c.x << "," << c.y;
	}

	// Without nodes, the first leaf's sector.
	numgamenodes = 0;
	EXPECT_EQ(P_PointInSectorBuggy(5., 5.), &right);
	gamenodes = nullptr;
	gamesubsectors = nullptr;
	numgamesubsectors = 0;
}

} // namespace
