// The blockmap walks over lines and actors, in one portal group and across
// linked groups, and their script classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "mapspecials/po_man.h"
#include "playsim/p_blockiterators.h"
#include "playsim/playsim_testing.h"
#include "scripting/vm/vm.h"
#include "support/native_lookup.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

class BlockIteratorTest : public GridLevelTest
{
protected:
	void TearDown() override
	{
		delete[] PolyBlockMap;
		PolyBlockMap = nullptr;
		GridLevelTest::TearDown();
	}

	static std::vector<line_t *> Lines(FBlockLinesIterator &it)
	{
		std::vector<line_t *> lines;
		while (line_t *ld = it.Next())
			lines.push_back(ld);
		return lines;
	}

	static std::vector<AActor *> Actors(FBlockThingsIterator &it, bool centeronly = false)
	{
		std::vector<AActor *> actors;
		while (AActor *actor = it.Next(centeronly))
			actors.push_back(actor);
		return actors;
	}

	// The cells' own lists read straight from the blockmap, row by row,
	// each line where it is first met.
	static std::vector<line_t *> ListedLines(int minx, int miny, int maxx, int maxy)
	{
		std::vector<line_t *> lines;
		for (int y = miny; y <= maxy; y++)
		{
			for (int x = minx; x <= maxx; x++)
			{
				for (const int32_t *e = blockmaplump + blockmap[y * bmapwidth + x] + 1; *e != -1; e++)
				{
					line_t *ld = &level.lines[unsigned(*e)];
					if (std::find(lines.begin(), lines.end(), ld) == lines.end())
						lines.push_back(ld);
				}
			}
		}
		return lines;
	}

	static int Call(const char *cls, const char *name, std::vector<VMValue> params, VMReturn *ret = nullptr)
	{
		const AFuncDesc *record = FindNativeRecord(cls, name);
		if (record == nullptr)
		{
			ADD_FAILURE() << cls << "." << name;
			return -1;
		}
		TArray<VMValue> defaults;
		return record->Function(params.data(), defaults, int(params.size()), ret, ret != nullptr ? 1 : 0);
	}
};

TEST_F(BlockIteratorTest, CellsTruncateTowardZero)
{
	Load();
	struct Case
	{
		double offset;
		int column;
	};
	const Case cases[] = {{-130., -1}, {-50., 0}, {0., 0}, {127.9, 0}, {128., 1}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(BlockmapColumn(bmaporgx + c.offset), c.column) << c.offset;
		EXPECT_EQ(BlockmapRow(bmaporgy + c.offset), c.column) << c.offset;
	}
	// An invalid cell is empty; a box straddling the edge walks the valid
	// cells only.
	FBlockLinesIterator outside(FBoundingBox(bmaporgx - 200., bmaporgy + 64., 20.));
	EXPECT_TRUE(Lines(outside).empty());
	FBlockLinesIterator straddling(FBoundingBox(bmaporgx - 90., bmaporgy + 64., 110.));
	EXPECT_EQ(Lines(straddling), ListedLines(0, 0, 0, 1));
}

TEST_F(BlockIteratorTest, LinesComeRowByRowEachOncePerWalk)
{
	GridLevelDesc desc;
	// A long diagonal wall in the middle cell of the bottom row, listed in
	// several cells.
	desc.diagonals = {{1, 0, -160, -190, -60, -110, true}};
	Load(desc);
	FBlockLinesIterator it(0, 0, bmapwidth - 1, bmapheight - 1);
	const std::vector<line_t *> walked = Lines(it);
	EXPECT_EQ(walked, ListedLines(0, 0, bmapwidth - 1, bmapheight - 1));
	EXPECT_EQ(walked.size(), level.lines.Size());
	// The same generation again finds every line seen; a new one finds them
	// again.
	FBlockLinesIterator kept(0, 0, bmapwidth - 1, bmapheight - 1, true);
	EXPECT_TRUE(Lines(kept).empty());
	FBlockLinesIterator fresh(FBoundingBox(bmaporgx + 64., bmaporgy + 64., 10.));
	EXPECT_EQ(Lines(fresh), ListedLines(0, 0, 0, 0));
}

TEST_F(BlockIteratorTest, PolyobjectLinesComeFirstInTheFirstCell)
{
	Load();
	FPolyObj poly;
	// Two lines of the far corner cell, carried by a polyobject linked into
	// the first two cells.
	line_t *top = Grid->Between(Grid->Cell(2, 1), nullptr);
	line_t *inner = Grid->Between(Grid->Cell(2, 1), Grid->Cell(1, 1));
	poly.wallLines.Push(top);
	poly.wallLines.Push(inner);
	PolyBlockMap = new FPolyBlockLink *[size_t(bmapwidth * bmapheight)]();
	FPolyBlockLink empty, first, second;
	empty.next = &first; // an unlinked polyobject's entry is passed over
	PolyBlockMap[0] = &empty;
	first.polyobj = &poly;
	PolyBlockMap[1] = &second;
	second.polyobj = &poly;

	FBlockLinesIterator it(0, 0, 1, 0);
	std::vector<line_t *> expected = {top, inner};
	for (line_t *ld : ListedLines(0, 0, 1, 0))
		expected.push_back(ld);
	EXPECT_EQ(Lines(it), expected);
	EXPECT_EQ(poly.validcount, validcount);
}

TEST_F(BlockIteratorTest, ActorsComeNewestFirstAndOnce)
{
	Load();
	const double boundary = bmaporgx + 128.;
	AActor *a = Place(bmaporgx + 40., bmaporgy + 64.);
	AActor *b = Place(boundary + 5., bmaporgy + 64.); // spans cells 0 and 1, centre in 1
	AActor *d = Place(bmaporgx + 60., bmaporgy + 64.);
	AActor *c = Place(boundary + 60., bmaporgy + 64.);
	FBlockThingsIterator it(0, 0, 1, 0);
	EXPECT_EQ(Actors(it), (std::vector<AActor *>{d, b, a, c}));
	FBlockThingsIterator centred(0, 0, 1, 0);
	EXPECT_EQ(Actors(centred, true), (std::vector<AActor *>{d, a, c, b}));

	// Narrowed to one cell, actors already returned stay returned.
	FBlockThingsIterator switched(0, 0, 0, 0);
	EXPECT_EQ(switched.Next(), d);
	EXPECT_EQ(switched.Next(), b);
	switched.SwitchBlock(1, 0);
	EXPECT_EQ(Actors(switched), std::vector<AActor *>{c});
	FBlockThingsIterator none;
	EXPECT_EQ(none.Next(), nullptr);
}

// A walk cell by cell, as a compatible trace makes it, meets an actor
// centred on the edge between two cells in the right one only.
TEST_F(BlockIteratorTest, CentredWalksPutAnActorOnACellEdgeInTheCellToItsRight)
{
	Load();
	AActor *edge = Place(bmaporgx + 128., bmaporgy + 64.);
	FBlockThingsIterator left(0, 0, 0, 0);
	EXPECT_TRUE(Actors(left, true).empty());
	FBlockThingsIterator right(1, 0, 1, 0);
	EXPECT_EQ(Actors(right, true), std::vector<AActor *>{edge});
	FBlockThingsIterator both(0, 0, 1, 0);
	EXPECT_EQ(Actors(both, true), std::vector<AActor *>{edge});
}

// Columns past the right edge are no cells, not the start of the next row.
TEST_F(BlockIteratorTest, AWalkPastTheRightEdgeStaysInTheBlockmap)
{
	Load();
	ASSERT_GE(bmapheight, 2);
	Place(bmaporgx + 64., bmaporgy + 192., 8.); // in the first cell of the second row only
	FBlockThingsIterator things(bmapwidth - 1, 0, bmapwidth + 1, 0);
	EXPECT_TRUE(Actors(things).empty());
	FBlockLinesIterator lines(bmapwidth - 1, 0, bmapwidth + 1, 0);
	EXPECT_EQ(Lines(lines), ListedLines(bmapwidth - 1, 0, bmapwidth - 1, 0));
}

TEST_F(BlockIteratorTest, TheEleventhActorSpanningCellsStillComesOnce)
{
	Load();
	std::vector<AActor *> placed;
	for (int i = 0; i < 11; i++)
		placed.push_back(Place(bmaporgx + 128., bmaporgy + 10. + i * 10., 8.));
	FBlockThingsIterator it(0, 0, 2, 1);
	std::vector<AActor *> walked = Actors(it);
	std::reverse(placed.begin(), placed.end());
	EXPECT_EQ(walked, placed);
	it.ClearHash();
	it.SwitchBlock(1, 0);
	EXPECT_EQ(Actors(it).size(), 11u);
}

// Walks that meet more actors spanning cells than the fixed table holds
// borrow an overflow list and give it back: the same actors, once each and
// in the same order, walk after walk and in a walk inside another, and no
// list is made once the deepest nesting has been seen.
TEST_F(BlockIteratorTest, CrowdedWalksReuseTheirOverflowLists)
{
	Load();
	std::vector<AActor *> crowd;
	for (int i = 0; i < 60; i++)
		crowd.push_back(Place(bmaporgx + 128., bmaporgy + 2. + i * 2., 8.));
	std::reverse(crowd.begin(), crowd.end());

	const unsigned before = FBlockThingsIterator::OverflowListsMade();
	{
		FBlockThingsIterator it(0, 0, 1, 0);
		EXPECT_EQ(Actors(it), crowd);
	}
	const unsigned afterOne = FBlockThingsIterator::OverflowListsMade();
	EXPECT_LE(afterOne, before + 1);
	for (int round = 0; round < 3; round++)
	{
		FBlockThingsIterator it(0, 0, 1, 0);
		EXPECT_EQ(Actors(it), crowd) << round;
	}
	EXPECT_EQ(FBlockThingsIterator::OverflowListsMade(), afterOne);

	// A walk inside another, past the outer walk's fixed table: each sees
	// every actor once.
	unsigned afterNested = 0;
	for (int round = 0; round < 2; round++)
	{
		FBlockThingsIterator outer(0, 0, 1, 0);
		std::vector<AActor *> walked;
		while (AActor *actor = outer.Next())
		{
			walked.push_back(actor);
			if (walked.size() == 30)
			{
				FBlockThingsIterator inner(0, 0, 1, 0);
				EXPECT_EQ(Actors(inner), crowd) << round;
			}
		}
		EXPECT_EQ(walked, crowd) << round;
		if (round == 0)
			afterNested = FBlockThingsIterator::OverflowListsMade();
	}
	EXPECT_LE(afterNested, afterOne + 1);
	EXPECT_EQ(FBlockThingsIterator::OverflowListsMade(), afterNested);

	// A walk given back early and cleared starts over with a lent list.
	FBlockThingsIterator again(0, 0, 1, 0);
	EXPECT_EQ(Actors(again).size(), crowd.size());
	again.FreeHashOverflow();
	again.ClearHash();
	again.SwitchBlock(1, 0);
	EXPECT_EQ(Actors(again), crowd);
	EXPECT_EQ(FBlockThingsIterator::OverflowListsMade(), afterNested);
}

TEST_F(BlockIteratorTest, AReleasedNodeNeverYieldsItsActor)
{
	Load();
	AActor *kept = Place(Grid->CenterX(0), Grid->CenterY(0));
	AActor *condemned = Place(Grid->CenterX(0) + 30., Grid->CenterY(0));
	AActor *origin = Place(Grid->CenterX(0) - 30., Grid->CenterY(0));
	DObject *made = nullptr;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&made));
	Call("DBlockThingsIterator", "Create", {VMValue(static_cast<DObject *>(origin)), VMValue(60.), VMValue(0)}, &ret);
	auto *it = static_cast<DBlockThingsIterator *>(made);
	ASSERT_NE(it, nullptr);
	GC::AddSoftRoot(it);
	FMultiBlockThingsIterator::CheckResult first;
	// The newest first: the origin itself; the walk then holds the condemned
	// actor's node.
	ASSERT_TRUE(it->it.Next(&first));
	EXPECT_EQ(first.thing, origin);

	// A tic passes: the actor the walk holds the node of is destroyed and
	// collected.
	condemned->Destroy();
	Made.erase(std::find(Made.begin(), Made.end(), condemned));
	GC::FullGC();
	std::vector<AActor *> rest;
	FMultiBlockThingsIterator::CheckResult next;
	while (it->it.Next(&next))
		rest.push_back(next.thing);
	EXPECT_EQ(rest, std::vector<AActor *>{kept});
	GC::DelSoftRoot(it);
	it->Destroy();
}

TEST_F(BlockIteratorTest, LinesAcrossALinkedCeilingPortal)
{
	GridLevelDesc desc;
	desc.rows = 1;
	Load(desc);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 0), 256., 0., 100.);
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	FBlockLinesIterator base(FBoundingBox(x, y, 90.));
	const std::vector<line_t *> below = Lines(base);
	FBlockLinesIterator beyond(FBoundingBox(x + 256., y, 90.));
	const std::vector<line_t *> above = Lines(beyond);
	std::vector<line_t *> both;
	for (line_t *ld : below)
		if (std::find(above.begin(), above.end(), ld) != above.end())
			both.push_back(ld);
	ASSERT_FALSE(both.empty());

	for (int method : {FPortalGroupArray::CollectLinesOnly, FPortalGroupArray::CollectAtPosition})
	{
		FPortalGroupArray check(method);
		// The box's top reaches above the portal's plane.
		FMultiBlockLinesIterator it(check, x, y, 0., 150., 90., nullptr);
		EXPECT_EQ(check.Size(), method == FPortalGroupArray::CollectAtPosition ? 1u : 0u);
		std::vector<line_t *> walked;
		FMultiBlockLinesIterator::CheckResult result;
		result.Position.Z = 7.;
		size_t n = 0;
		while (it.Next(&result))
		{
			const bool first = n++ < below.size();
			EXPECT_EQ(result.portalflags, first ? 0 : FLOORCEIL_FROMABOVE);
			EXPECT_EQ(result.Position.X, first ? x : x + 256.);
			EXPECT_EQ(result.Position.Z, 7.);
			walked.push_back(result.line);
		}
		std::vector<line_t *> expected = below;
		expected.insert(expected.end(), above.begin(), above.end());
		EXPECT_EQ(walked, expected) << method;
	}
}

TEST_F(BlockIteratorTest, ActorsAcrossGroupsComeOnce)
{
	GridLevelDesc desc;
	desc.rows = 1;
	Load(desc);
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 0), 256., 0., 100.);
	AActor *origin = Place(Grid->CenterX(0), Grid->CenterY(0));
	// Spans cells 1 and 2, which both groups' boxes reach.
	AActor *middle = Place(Grid->Desc.originx + 2 * 128. - 2., Grid->CenterY(0));
	AActor *upstairs = Place(Grid->CenterX(2), Grid->CenterY(0), 20., 110.);
	// Tall enough to reach above the portal's plane.
	origin->Height = 150.;
	FPortalGroupArray check(FPortalGroupArray::CollectAtPosition);
	FMultiBlockThingsIterator it(check, origin, 150.);
	EXPECT_EQ(check.Size(), 1u);
	std::vector<std::string> walked;
	FMultiBlockThingsIterator::CheckResult result;
	while (it.Next(&result))
	{
		const int who = result.thing == origin ? 0 : result.thing == middle ? 1 : result.thing == upstairs ? 2 : 9;
		walked.push_back(std::to_string(who) + " x=" + std::to_string(int(result.Position.X)) +
		    " z=" + std::to_string(int(result.Position.Z)) + " flags=" + std::to_string(result.portalflags));
	}
	const int x0 = int(Grid->CenterX(0)), x2 = int(Grid->CenterX(2));
	EXPECT_EQ(walked, (std::vector<std::string>{"0 x=" + std::to_string(x0) + " z=150 flags=0",
	                      "1 x=" + std::to_string(x0) + " z=150 flags=0",
	                      "2 x=" + std::to_string(x2) + " z=150 flags=32"}));
}

TEST_F(BlockIteratorTest, ScriptIterators)
{
	Load();
	AActor *origin = Place(Grid->CenterX(0), Grid->CenterY(0));
	for (const char *cls : {"DBlockLinesIterator", "DBlockThingsIterator"})
	{
		try
		{
			Call(cls, "Create", {VMValue(static_cast<DObject *>(nullptr)), VMValue(10.), VMValue(0)});
			ADD_FAILURE() << cls;
		}
		catch (const CVMAbortException &error)
		{
			EXPECT_STREQ(error.GetMessage(), "VM execution aborted: tried to read from address zero. "
			                                 "In function parameter \"origin\"");
		}
	}

	DObject *made = nullptr;
	VMReturn ret;
	ret.PointerAt(reinterpret_cast<void **>(&made));
	Call("DBlockLinesIterator", "CreateFromPos",
	    {VMValue(Grid->CenterX(0)), VMValue(Grid->CenterY(0)), VMValue(5.), VMValue(56.), VMValue(20.),
	        VMValue(static_cast<void *>(nullptr))},
	    &ret);
	auto *lines = static_cast<DBlockLinesIterator *>(made);
	ASSERT_NE(lines, nullptr);
	EXPECT_EQ(lines->curline, nullptr);
	EXPECT_EQ(lines->position, DVector3(0., 0., 0.));
	EXPECT_EQ(lines->portalflags, 0);
	EXPECT_EQ(lines->check.collectMethod, FPortalGroupArray::CollectAtPosition);
	int found = 0;
	VMReturn more;
	more.IntAt(&found);
	Call("DBlockLinesIterator", "Next", {VMValue(static_cast<DObject *>(lines))}, &more);
	EXPECT_EQ(found, 1);
	EXPECT_NE(lines->curline, nullptr);
	EXPECT_EQ(lines->position, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.));

	Call("DBlockThingsIterator", "Create", {VMValue(static_cast<DObject *>(origin)), VMValue(-1.), VMValue(0)}, &ret);
	auto *things = static_cast<DBlockThingsIterator *>(made);
	ASSERT_NE(things, nullptr);
	EXPECT_EQ(things->thing, nullptr);
	Call("DBlockThingsIterator", "Next", {VMValue(static_cast<DObject *>(things))}, &more);
	EXPECT_EQ(found, 1);
	EXPECT_EQ(things->thing, origin);
	EXPECT_EQ(things->position, DVector3(Grid->CenterX(0), Grid->CenterY(0), 20.));
	Call("DBlockThingsIterator", "Next", {VMValue(static_cast<DObject *>(things))}, &more);
	EXPECT_EQ(found, 0);
	lines->Destroy();
	things->Destroy();
}

TEST_F(BlockIteratorTest, ActorNativesLinkAndMove)
{
	Load();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0));
	FLinkContext ctx;
	Call("AActor", "UnlinkFromWorld", {VMValue(static_cast<DObject *>(actor)), VMValue(static_cast<void *>(&ctx))});
	EXPECT_EQ(actor->BlockLinks, nullptr);
	EXPECT_NE(ctx.sectorlist, nullptr);
	Call("AActor", "LinkToWorld", {VMValue(static_cast<DObject *>(actor)), VMValue(static_cast<void *>(&ctx))});
	EXPECT_NE(actor->BlockLinks, nullptr);
	Call("AActor", "SetOrigin",
	    {VMValue(static_cast<DObject *>(actor)), VMValue(Grid->CenterX(2)), VMValue(Grid->CenterY(1)), VMValue(4.),
	        VMValue(1)});
	EXPECT_EQ(actor->Sector, Grid->Cell(2, 1));
	EXPECT_EQ(actor->pos.Z, 4.);
	EXPECT_EQ(actor->Prev.X, Grid->CenterX(0));
}

} // namespace
