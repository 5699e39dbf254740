#include "mapspecials/p_tags.h"

#include <gtest/gtest.h>

#include "maploader/r_defs.h"

namespace
{

class TagTest : public ::testing::Test
{
protected:
	void TearDown() override { tagManager.Clear(); }
};

} // namespace

TEST_F(TagTest, SectorTagsIgnoreZeroAndDuplicates)
{
	tagManager.AddSectorTag(3, 0);
	EXPECT_FALSE(tagManager.SectorHasTags(3));
	tagManager.AddSectorTag(3, 7);
	tagManager.AddSectorTag(3, 7);
	tagManager.AddSectorTag(3, -2);
	tagManager.AddSectorTag(4, 9);
	sector_t sector;
	sector.sectornum = 3;
	EXPECT_EQ(tagManager.GetFirstSectorTag(&sector), 7);
	EXPECT_TRUE(tagManager.SectorHasTag(3, -2));
	EXPECT_FALSE(tagManager.SectorHasTag(3, 9));
	tagManager.RemoveSectorTags(3);
	EXPECT_FALSE(tagManager.SectorHasTags(3));
	EXPECT_EQ(tagManager.GetFirstSectorTag(&sector), 0);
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
	tagManager.Clear();
	EXPECT_FALSE(tagManager.LineHasID(2, 5));
}
