/*
 * Checks the tag manager that maps sector indices to tags and line indices to IDs. AddSectorTag
 * and AddLineID keep each target's entries together in one list, and a start table holds each
 * target's first entry or -1. Removal blanks entries in place instead of shrinking the list.
 * HashTags appends a blank sentinel and links entries whose tags share tag & 255 through hashNext
 * from a 256-slot head table, and the iterators walk those chains. The fixture empties the store
 * and the level after each test.
 */
#include "mapspecials/p_tags.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "support/native_records.h"

namespace
{

class TagTest : public ::testing::Test
{
protected:
	// Clearing the global store and both level arrays keeps pointer queries and iterators from
	// seeing an earlier test's data.
	void TearDown() override
	{
		tagManager.Reset();
		level.sectors.Clear();
		level.lines.Clear();
	}

	// A level of that many sectors and lines, numbered.
	static void TagsMakeLevel(int sectors, int lines)
	{
		// sectornum is set because pointer queries find a sector's entries by it.
		level.sectors.Resize(sectors);
		for (int i = 0; i < sectors; i++)
			level.sectors[i].sectornum = i;
		level.lines.Resize(lines);
	}

	static std::vector<int> TagsWalk(FSectorTagIterator it)
	{
		std::vector<int> found;
		// Next returns -1 at the end, so any negative value stops the walk.
		for (int s; (s = it.Next()) >= 0;)
			found.push_back(s);
		return found;
	}

	static std::vector<int> TagsWalk(FLineIdIterator it)
	{
		std::vector<int> found;
		for (int l; (l = it.Next()) >= 0;)
			found.push_back(l);
		return found;
	}

	// The store of the iterator cases: sectors 1 and 4 carry 5, sector 2
	// carries 261 (the chain of 5), sector 3 carries 7 and -1, sector 6
	// carried 5 until its tags were removed; sectors 0 and 5 are untagged.
	// Line 0 has ID 0, line 1 none (-1), line 2 IDs 9 and 265, line 3 ID 9.
	static void TagsFillStore()
	{
		TagsMakeLevel(7, 4);
		tagManager.AddSectorTag(1, 5);
		tagManager.AddSectorTag(2, 261);
		tagManager.AddSectorTag(3, 7);
		// Tag -1 is stored for sectors, since only 0 is refused there, unlike line ID -1.
		tagManager.AddSectorTag(3, -1);
		tagManager.AddSectorTag(4, 5);
		tagManager.AddSectorTag(6, 5);
		// Sector 6 keeps its start after removal, so it counts as tagged while carrying nothing.
		// The tag-0 walk leaves it out for that reason.
		tagManager.RemoveSectorTags(6);
		tagManager.AddLineID(0, 0);
		tagManager.AddLineID(1, -1);
		tagManager.AddLineID(2, 9);
		tagManager.AddLineID(2, 265);
		tagManager.AddLineID(3, 9);
		// HashTags runs last so every entry above sits in a chain.
		tagManager.HashTags();
	}
};

} // namespace

TEST_F(TagTest, SectorTagsIgnoreZeroAndDuplicates)
{
	// Tag 0 is refused, so sector 3 gets no start yet.
	tagManager.AddSectorTag(3, 0);
	EXPECT_FALSE(tagManager.SectorHasTags(3));
	tagManager.AddSectorTag(3, 7);
	tagManager.AddSectorTag(3, 7);
	// The second 7 is a repeat and is dropped. -2 is kept.
	tagManager.AddSectorTag(3, -2);
	tagManager.AddSectorTag(4, 9);
	sector_t sector;
	sector.sectornum = 3;
	EXPECT_EQ(tagManager.GetFirstSectorTag(&sector), 7);
	EXPECT_TRUE(tagManager.SectorHasTag(3, -2));
	EXPECT_FALSE(tagManager.SectorHasTag(3, 9));
	tagManager.RemoveSectorTags(3);
	// The removed entries keep their place and the sector its start.
	EXPECT_TRUE(tagManager.SectorHasTags(3));
	EXPECT_FALSE(tagManager.SectorHasTag(3, 7));
	// The removed sector's first entry is now a blank, so its first tag reads -1.
	EXPECT_EQ(tagManager.GetFirstSectorTag(&sector), -1);
	EXPECT_TRUE(tagManager.SectorHasTag(4, 9));
}

TEST_F(TagTest, LineIdsIgnoreMinusOne)
{
	tagManager.AddLineID(1, -1);
	tagManager.AddLineID(1, 0);
	tagManager.AddLineID(2, 5);
	EXPECT_FALSE(tagManager.LineHasID(1, -1));
	EXPECT_TRUE(tagManager.LineHasID(1, 0));
	EXPECT_TRUE(tagManager.LineHasID(2, 5));
	EXPECT_FALSE(tagManager.LineHasID(1, 5));
	tagManager.Reset();
	EXPECT_FALSE(tagManager.LineHasID(2, 5));
}

TEST_F(TagTest, FillingKeepsTheListsAndStartTables)
{
	struct Entry
	{
		int target, tag;
	};
	// Trace of the last row: (2,4) at 0; (0,1) at 1; (1,3) at 2, giving starts {1,2,0}. (2,5) goes
	// in after sector 2's entry at 1, giving starts {2,3,0}. (0,6) goes in after (0,1) at 3,
	// giving starts {2,4,0}.
	struct Case
	{
		const char *What;
		std::vector<Entry> SectorAdds;
		std::vector<Entry> LineAdds;
		std::vector<Entry> SectorList;
		std::vector<int> SectorStart;
		std::vector<Entry> LineList;
		std::vector<int> LineStart;
	} cases[] = {
	    {"tag 0 is no tag", {{2, 0}}, {}, {}, {}, {}, {}},
	    {"a repeated tag is stored once", {{1, 4}, {1, 4}}, {}, {{1, 4}}, {-1, 0}, {}, {}},
	    {"the start table grows to the index", {{3, 8}, {0, 2}}, {}, {{3, 8}, {0, 2}}, {1, -1, -1, 0}, {}, {}},
	    {"two tags of one sector", {{0, 2}, {0, 3}}, {}, {{0, 2}, {0, 3}}, {0}, {}, {}},
	    {"line ID -1 is none, 0 is stored", {}, {{2, -1}, {1, 0}}, {}, {}, {{1, 0}}, {-1, 0}},
	    {"a repeated ID is stored once", {}, {{0, 6}, {0, 6}}, {}, {}, {{0, 6}}, {0}},
	    {"a negative index is ignored", {{-1, 5}}, {{-3, 5}}, {}, {}, {}, {}},
	    // Another sector's equal tag after this one's entries is no repeat;
	    // the new entry joins its sector's own, and the later start moves up.
	    {"a later sector's tag is no repeat", {{0, 1}, {1, 9}, {0, 9}}, {}, {{0, 1}, {0, 9}, {1, 9}}, {0, 2}, {},
	        {}},
	    {"nor a later line's ID", {}, {{0, 1}, {1, 9}, {0, 9}}, {}, {}, {{0, 1}, {0, 9}, {1, 9}}, {0, 2}},
	    {"a sector's entries stay together", {{2, 4}, {0, 1}, {1, 3}, {2, 5}, {0, 6}}, {},
	        {{2, 4}, {2, 5}, {0, 1}, {0, 6}, {1, 3}}, {2, 4, 0}, {}, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		// Each row starts from an empty store.
		tagManager.Reset();
		for (const Entry &e : c.SectorAdds)
			tagManager.AddSectorTag(e.target, e.tag);
		for (const Entry &e : c.LineAdds)
			tagManager.AddLineID(e.target, e.tag);
		auto list = [](const TArray<FTagEntry> &entries) {
			std::vector<std::pair<int, int>> out;
			for (const FTagEntry &e : entries)
			{
				out.push_back({e.targetIndex, e.tag});
				// Filling alone builds no chains, so every hashNext stays -1 until HashTags.
				EXPECT_EQ(e.hashNext, -1);
			}
			return out;
		};
		auto expect = [](const std::vector<Entry> &entries) {
			std::vector<std::pair<int, int>> out;
			for (const Entry &e : entries)
				out.push_back({e.target, e.tag});
			return out;
		};
		auto starts = [](const TArray<int> &table) { return std::vector<int>(table.begin(), table.end()); };
		EXPECT_EQ(list(tagManager.sectorTags), expect(c.SectorList));
		EXPECT_EQ(starts(tagManager.sectorStart), c.SectorStart);
		EXPECT_EQ(list(tagManager.lineIds), expect(c.LineList));
		EXPECT_EQ(starts(tagManager.lineStart), c.LineStart);
	}
}

TEST_F(TagTest, RemovingBlanksTheEntriesInPlace)
{
	tagManager.AddSectorTag(0, 1);
	tagManager.AddSectorTag(2, 3);
	tagManager.AddSectorTag(2, 4);
	tagManager.AddSectorTag(5, 3);
	// Sector 2's two entries become -1/-1 in place. The list keeps four entries, and sector 5's
	// start stays 3.
	tagManager.RemoveSectorTags(2);
	tagManager.RemoveSectorTags(9);  // beyond the table
	tagManager.RemoveSectorTags(-1); // before it
	tagManager.RemoveSectorTags(1);  // without tags
	ASSERT_EQ(tagManager.sectorTags.Size(), 4u);
	const int expected[][2] = {{0, 1}, {-1, -1}, {-1, -1}, {5, 3}};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(tagManager.sectorTags[i].targetIndex, expected[i][0]) << i;
		EXPECT_EQ(tagManager.sectorTags[i].tag, expected[i][1]) << i;
	}
	// Sector 2's start still points at its first blank, so SectorHasTags stays true and its first
	// tag reads as the blank's -1.
	EXPECT_EQ(tagManager.sectorStart[2], 1);
	EXPECT_TRUE(tagManager.SectorHasTags(2));
	EXPECT_EQ(tagManager.GetFirstSectorTag(2), -1);
	EXPECT_FALSE(tagManager.SectorHasTag(2, -1)); // a blank entry belongs to no sector

	// A tag added to the removed sector again goes at its start, in front of
	// the blanks, once; sector 5's equal tag does not count as a repeat, and
	// sector 5's start moves up.
	tagManager.AddSectorTag(2, 3);
	tagManager.AddSectorTag(2, 3);
	// The repeated add was dropped, so there are five entries. The new one at index 1 pushes
	// sector 5's entry from 3 to 4.
	ASSERT_EQ(tagManager.sectorTags.Size(), 5u);
	EXPECT_EQ(tagManager.sectorTags[1].targetIndex, 2);
	EXPECT_EQ(tagManager.sectorStart[2], 1);
	EXPECT_EQ(tagManager.sectorStart[5], 4);
	EXPECT_TRUE(tagManager.SectorHasTag(2, 3));
	EXPECT_TRUE(tagManager.SectorHasTag(5, 3));
}

TEST_F(TagTest, HashingChainsEntriesInListOrder)
{
	// Heads start at -1 before anything is hashed.
	EXPECT_EQ(tagManager.sectorTagHash[0], -1);
	tagManager.AddSectorTag(0, 5);
	tagManager.AddSectorTag(1, 261);
	tagManager.AddSectorTag(2, -1);
	tagManager.AddSectorTag(3, 5);
	tagManager.RemoveSectorTags(3);
	tagManager.AddSectorTag(4, 5);
	tagManager.AddLineID(0, 0);
	// List before hashing: 0 (0,5), 1 (1,261), 2 (2,-1), 3 blank, 4 (4,5). HashTags appends the
	// sentinel at 5.
	tagManager.HashTags();

	ASSERT_EQ(tagManager.sectorTags.Size(), 6u);
	const FTagEntry &sentinel = tagManager.sectorTags[5];
	EXPECT_EQ(sentinel.targetIndex, -1);
	EXPECT_EQ(sentinel.tag, -1);
	EXPECT_EQ(sentinel.hashNext, -1);
	// Slot 5 starts at entry 0, then goes to entry 1 (261 & 255 = 5), then entry 4. The blanked
	// entry 3 is left out.
	EXPECT_EQ(tagManager.sectorTagHash[5], 0);
	EXPECT_EQ(tagManager.sectorTags[0].hashNext, 1);
	EXPECT_EQ(tagManager.sectorTags[1].hashNext, 4); // the removed entry is left out
	EXPECT_EQ(tagManager.sectorTags[4].hashNext, -1);
	// -1 & 255 = 255, so sector 2's entry heads slot 255.
	EXPECT_EQ(tagManager.sectorTagHash[255], 2);
	EXPECT_EQ(tagManager.sectorTagHash[6], -1);
	EXPECT_EQ(tagManager.lineIdHash[0], 0);
	ASSERT_EQ(tagManager.lineIds.Size(), 2u);
	// The line list gets its own sentinel.
	EXPECT_EQ(tagManager.lineIds[1].targetIndex, -1);

	tagManager.Reset();
	// Reset empties all four arrays and sets every head back to -1.
	EXPECT_EQ(tagManager.sectorTags.Size() + tagManager.lineIds.Size() + tagManager.sectorStart.Size() +
	              tagManager.lineStart.Size(),
	    0u);
	for (int i = 0; i < 256; i++)
	{
		EXPECT_EQ(tagManager.sectorTagHash[i], -1);
		EXPECT_EQ(tagManager.lineIdHash[i], -1);
	}
}

// Queries by index outside a start table give the empty answers.
TEST_F(TagTest, QueriesOutsideTheTablesAreEmpty)
{
	// Both start tables are now {-1,0}.
	tagManager.AddSectorTag(1, 5);
	tagManager.AddLineID(1, 5);
	// Indices below zero or past the table, both int extremes included, give false or 0.
	for (int index : {-1, 2, 1000, INT_MAX, INT_MIN})
	{
		SCOPED_TRACE(index);
		EXPECT_FALSE(tagManager.SectorHasTags(index));
		EXPECT_EQ(tagManager.GetFirstSectorTag(index), 0);
		EXPECT_FALSE(tagManager.SectorHasTag(index, 5));
		EXPECT_EQ(tagManager.GetFirstLineID(index), 0);
		EXPECT_FALSE(tagManager.LineHasID(index, 5));
	}
	// Index 0 is inside the table but holds -1, so it reads as untagged.
	EXPECT_FALSE(tagManager.SectorHasTags(0));
	EXPECT_EQ(tagManager.GetFirstLineID(0), 0);
	EXPECT_EQ(tagManager.GetFirstLineID(1), 5);
}

TEST_F(TagTest, PointerQueriesUseTheObjectsIndex)
{
	TagsFillStore();
	EXPECT_TRUE(tagManager.SectorHasTags(&level.sectors[3]));
	EXPECT_FALSE(tagManager.SectorHasTags(&level.sectors[5]));
	EXPECT_EQ(tagManager.GetFirstSectorTag(&level.sectors[3]), 7);
	EXPECT_TRUE(tagManager.SectorHasTag(&level.sectors[3], -1));
	EXPECT_FALSE(tagManager.SectorHasTag(&level.sectors[3], 5));
	EXPECT_EQ(tagManager.GetFirstLineID(&level.lines[2]), 9);
	EXPECT_EQ(tagManager.GetFirstLineID(&level.lines[1]), 0);
	EXPECT_TRUE(tagManager.LineHasID(&level.lines[2], 265));
	EXPECT_TRUE(tagManager.LineHasID(&level.lines[0], 0));
	EXPECT_FALSE(tagManager.LineHasID(&level.lines[3], 265));
}

TEST_F(TagTest, SectorIteratorCases)
{
	TagsFillStore();
	line_t twoSided, oneSided;
	twoSided.backsector = &level.sectors[5];
	oneSided.backsector = nullptr;
	// Tag 0 with no line argument walks the sectors without a start, 0 and 5. A null or one-sided
	// line yields nothing, and a two-sided line yields its back sector, 5.
	struct Case
	{
		const char *What;
		FSectorTagIterator It;
		std::vector<int> Found;
	} cases[] = {
	    {"tag 5 skips its chain's 261", FSectorTagIterator(5), {1, 4}},
	    {"tag 261 skips 5", FSectorTagIterator(261), {2}},
	    {"negative tag on chain 255", FSectorTagIterator(-1), {3}},
	    {"second tag of a sector", FSectorTagIterator(7), {3}},
	    {"no sector carries it", FSectorTagIterator(6), {}},
	    {"tag 0: the untagged sectors", FSectorTagIterator(0), {0, 5}},
	    {"tag 0 with a two-sided line", FSectorTagIterator(0, &twoSided), {5}},
	    {"tag 0 with a one-sided line", FSectorTagIterator(0, &oneSided), {}},
	    {"tag 0 without a line", FSectorTagIterator(0, nullptr), {}},
	    {"a tag with a line ignores the line", FSectorTagIterator(5, &twoSided), {1, 4}},
	    {"one sector", FSectorTagIterator::OneSector(4), {4}},
	    {"one sector of -1", FSectorTagIterator::OneSector(-1), {}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(TagsWalk(c.It), c.Found) << c.What;

	// An exhausted iterator stays exhausted.
	FSectorTagIterator back(0, &twoSided);
	// After its one sector, the iterator keeps returning -1.
	EXPECT_EQ(back.Next(), 5);
	EXPECT_EQ(back.Next(), -1);
	EXPECT_EQ(back.Next(), -1);
}

TEST_F(TagTest, CompatibleWalkScansUpwardFromThePrevious)
{
	TagsFillStore();
	// A compat call scans sector indices upward from previous+1 for the tag. So 1 gives 4, 3 gives
	// 4, 4 and 6 give -1 (sector 6's tags were removed), INT_MAX gives -1 and INT_MIN starts from
	// the bottom.
	FSectorTagIterator it(5);
	struct Case
	{
		bool Compat;
		int Previous;
		int Found;
	} cases[] = {
	    {true, -1, 1}, {true, 1, 4}, {true, 3, 4}, {true, 4, -1}, {true, 6, -1}, {true, INT_MAX, -1},
	    {true, INT_MIN, 1},
	};
	// The compat calls leave the chain position untouched, so the first non-compat call after them
	// still returns 1.
	for (const Case &c : cases)
		EXPECT_EQ(it.NextCompat(c.Compat, c.Previous), c.Found) << c.Previous;
	// Without compat it is the chain walk, whatever the previous.
	EXPECT_EQ(it.NextCompat(false, 100), 1);
	EXPECT_EQ(it.NextCompat(false, -1), 4);
	EXPECT_EQ(it.NextCompat(false, 0), -1);
}

TEST_F(TagTest, LineIteratorFollowsItsChain)
{
	TagsFillStore();
	// IDs 9 and 265 share slot 9, yet each walk returns only its own lines.
	EXPECT_EQ(TagsWalk(FLineIdIterator(9)), (std::vector<int>{2, 3}));
	EXPECT_EQ(TagsWalk(FLineIdIterator(265)), (std::vector<int>{2}));
	EXPECT_EQ(TagsWalk(FLineIdIterator(0)), (std::vector<int>{0}));
	// -1 was never stored, and INT_MIN matches no line.
	EXPECT_EQ(TagsWalk(FLineIdIterator(-1)), (std::vector<int>{}));
	EXPECT_EQ(TagsWalk(FLineIdIterator(INT_MIN)), (std::vector<int>{}));

	// Added after hashing: reachable by index, in no chain.
	tagManager.AddLineID(1, 9);
	EXPECT_TRUE(tagManager.LineHasID(1, 9));
	EXPECT_EQ(TagsWalk(FLineIdIterator(9)), (std::vector<int>{2, 3}));
	// Added to a line that has IDs: it joins them, and the chains behind it
	// still lead where they did.
	tagManager.AddLineID(2, 77);
	EXPECT_TRUE(tagManager.LineHasID(2, 77));
	EXPECT_TRUE(tagManager.LineHasID(2, 265));
	EXPECT_TRUE(tagManager.LineHasID(3, 9));
	EXPECT_EQ(TagsWalk(FLineIdIterator(77)), (std::vector<int>{}));
	EXPECT_EQ(TagsWalk(FLineIdIterator(9)), (std::vector<int>{2, 3}));
	EXPECT_EQ(TagsWalk(FLineIdIterator(265)), (std::vector<int>{2}));
}

// An iterator made before the store was emptied walks nothing afterwards.
TEST_F(TagTest, AnIteratorOutlivingTheStoreEnds)
{
	TagsFillStore();
	FSectorTagIterator sectors(5);
	FLineIdIterator lines(9);
	// Reset drops the entries both iterators were set to walk.
	tagManager.Reset();
	EXPECT_EQ(sectors.Next(), -1);
	EXPECT_EQ(lines.Next(), -1);
}

TEST_F(TagTest, DumpTagsListsEveryEntry)
{
	tagManager.AddSectorTag(0, 5);
	tagManager.AddSectorTag(1, 6);
	tagManager.RemoveSectorTags(1);
	tagManager.AddLineID(2, 0);
	tagManager.HashTags();
	// Before the game runs, commands wait for it.
	const int savedState = gamestate;
	// Under FullConsole the command runs at once. The saved state is restored right after.
	gamestate = FullConsole;
	testing::internal::CaptureStdout();
	C_DoCommand("dumptags");
	gamestate = savedState;
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	    "Sector 0, tag 5\nSector -1, tag -1\nSector -1, tag -1\nLine 2, ID 0\nLine -1, ID -1\n");
}

// The natives through their records, as the script machine calls them: the
// line of Create may be left out (its default is null) or given.
TEST_F(TagTest, NativesRunTheIterators)
{
	// The class registry is set up on first use so that RUNTIME_CLASS and IsKindOf work.
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	TagsFillStore();
	line_t twoSided;
	twoSided.backsector = &level.sectors[5];
	auto call = [](const char *cls, const char *func, std::vector<VMValue> params, std::vector<VMValue> defs,
	                void *result) {
		// Looks the native up by class and name, then passes the params and defaults, asking for
		// one result only when a target is given. It returns the result count the native reports.
		const AFuncDesc *desc = FindNative(cls, func);
		EXPECT_NE(desc, nullptr) << cls << "." << func;
		if (desc == nullptr)
			return 0;
		TArray<VMValue> defaults;
		for (const VMValue &v : defs)
			defaults.Push(v);
		VMReturn ret;
		ret.Target = result;
		return desc->Function(params.data(), defaults, int(params.size()), &ret, result != nullptr ? 1 : 0);
	};
	auto walk = [&](DObject *it, const char *cls) {
		std::vector<int> found;
		// Ten calls cap the walk so that a native that never returns a negative value cannot hang
		// the test.
		for (int n = 0; n < 10; n++)
		{
			int value = -2;
			EXPECT_EQ(call(cls, "Next", {VMValue(it)}, {}, &value), 1);
			if (value < 0)
				break;
			found.push_back(value);
		}
		return found;
	};
	const VMValue noLine(static_cast<void *>(nullptr));
	struct Case
	{
		const char *What;
		std::vector<VMValue> Params;
		std::vector<int> Found;
	} cases[] = {
	    {"tag alone", {VMValue(5)}, {1, 4}},
	    {"tag 0 alone", {VMValue(0)}, {0, 5}},
	    {"tag 0, null line", {VMValue(0), noLine}, {0, 5}},
	    {"tag 0 with a line", {VMValue(0), VMValue(static_cast<void *>(&twoSided))}, {5}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		DObject *it = nullptr;
		// Defaults 0 and null fill the arguments Create may omit. Here a tag-0 walk given a null
		// line yields 0 and 5, unlike the C++ constructor given null.
		ASSERT_EQ(call("DSectorTagIterator", "Create", c.Params, {VMValue(0), noLine}, &it), 1);
		ASSERT_NE(it, nullptr);
		EXPECT_TRUE(it->IsKindOf(RUNTIME_CLASS(DSectorTagIterator)));
		EXPECT_EQ(walk(it, "DSectorTagIterator"), c.Found);
		it->Destroy();
	}

	DObject *it = nullptr;
	ASSERT_EQ(call("DSectorTagIterator", "Create", {VMValue(5)}, {VMValue(0), noLine}, &it), 1);
	int value = -2;
	// Compat with previous 1 returns 4.
	EXPECT_EQ(call("DSectorTagIterator", "NextCompat", {VMValue(it), VMValue(1), VMValue(1)}, {}, &value), 1);
	EXPECT_EQ(value, 4);
	// No result asked: the walk still moves on.
	EXPECT_EQ(call("DSectorTagIterator", "NextCompat", {VMValue(it), VMValue(0), VMValue(0)}, {}, nullptr), 0);
	// The call with no result still took the chain's first step to 1, so the walk yields only 4.
	EXPECT_EQ(walk(it, "DSectorTagIterator"), std::vector<int>{4});
	it->Destroy();

	// The line iterator's Create is called with no defaults.
	ASSERT_EQ(call("DLineIdIterator", "Create", {VMValue(9)}, {}, &it), 1);
	EXPECT_TRUE(it->IsKindOf(RUNTIME_CLASS(DLineIdIterator)));
	EXPECT_EQ(walk(it, "DLineIdIterator"), (std::vector<int>{2, 3}));
	it->Destroy();
}
