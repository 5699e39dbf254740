// The automap's textured floors: which subsectors are filled with their
// flat, read back as pixels of a test frame buffer over a generated grid
// level, and the polygon list that is reused from frame to frame.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "objects/objects_testing.h"
#include "support/map_builder.h"
#include "screens/am_map.h"
#include "support/automap_harness.h"
#include "support/texture_builder.h"
#include "textures/r_sky.h"
#include "textures/textures.h"

namespace
{

// One room, as a node builder writes it: a single leaf whose segs go round
// the room in order, the polygon the fill needs.
class AutomapTexturedTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		Harness = std::make_unique<FAutomapHarness>(320, 200, 32);
		Level = std::make_unique<FBuiltLevel>(SingleRoomMap(-300, -200, -172, -72));
		Flat = TexMan.AddTexture(new FTestTexture("AMFLAT", TEXUSE_Flat, 64, 64, std::vector<uint8_t>(64 * 64, 55)));
		for (sector_t &sector : level.sectors)
			sector.planes[0].Texture = Flat;
		// The whole map at half scale: the lower left room (-300, -200) to
		// (-172, -72) covers pixels 10 to 73 across and 94 to 157 down.
		win_x = win_y = 0;
		win_w = 320;
		win_h = 168;
		scale_mtof = 0.5;
		scale_ftom = 2;
		view_x = -320;
		view_y = -220;
		view_w = 640;
		view_h = 336;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;
		map_portal_group = 0;
	}
	void TearDown() override
	{
		am_cheat.ResetToDefault();
		am_portaloverlay.ResetToDefault();
		Level.reset();
		Harness.reset();
		ObjectTest::TearDown();
	}

	subsector_t *LeafOf(const sector_t *sector)
	{
		for (int i = 0; i < numsubsectors; i++)
			if (subsectors[i].sector == sector)
				return &subsectors[i];
		return nullptr;
	}

	// Pixels of the lower left room that the fill changed.
	int FilledInLowerLeftRoom()
	{
		Harness->Screen->Lock();
		memset(Harness->Screen->GetBuffer(), 0, size_t(Harness->Screen->GetPitch()) * 200);
		AM_drawSubsectors();
		Harness->Screen->Unlock();
		int filled = 0;
		for (int y = 98; y < 154; y++)
			for (int x = 14; x < 70; x++)
				filled += Harness->Pixel(x, y) != 0;
		return filled;
	}

	std::unique_ptr<FAutomapHarness> Harness;
	std::unique_ptr<FBuiltLevel> Level;
	FTextureID Flat;
};

TEST_F(AutomapTexturedTest, WhichFloorsAreFilled)
{
	sector_t *room = &level.sectors[0];
	subsector_t *leaf = LeafOf(room);
	ASSERT_NE(leaf, nullptr);
	constexpr int All = 56 * 56;
	struct Case
	{
		const char *name;
		int leafflags;
		uint16_t moreflags;
		int cheat;
		bool sky;
		int group;
		bool filled;
	};
	const Case cases[] = {
	    {"unseen", 0, 0, 0, false, 0, false},
	    {"seen", 0x2, 0, 0, false, 0, true},
	    {"seen, left out of the textured view", 0x2 | 0x4, 0, 0, false, 0, false},
	    {"seen in a hidden sector", 0x2, 0x100, 0, false, 0, false},
	    {"seen in a hidden sector, with the cheat", 0x2, 0x100, 1, false, 0, true},
	    {"unseen, with the cheat", 0, 0, 1, false, 0, true},
	    {"seen, a sky floor", 0x2, 0, 0, true, 0, false},
	    {"seen, in another portal group", 0x2, 0, 0, false, 2, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		leaf->flags = c.leafflags;
		room->MoreFlags = c.moreflags;
		room->planes[0].Texture = c.sky ? skyflatnum : Flat;
		room->PortalGroup = c.group;
		am_cheat = c.cheat;
		EXPECT_EQ(FilledInLowerLeftRoom(), c.filled ? All : 0);
	}
	leaf->flags = 0;
	room->MoreFlags = 0;
	room->PortalGroup = 0;
}

TEST_F(AutomapTexturedTest, ThePolygonListGrowsOnceAndIsReused)
{
	for (int i = 0; i < numsubsectors; i++)
		subsectors[i].flags |= 0x2;
	FilledInLowerLeftRoom();
	const size_t first = AM_PolyPointCapacity();
	EXPECT_GE(first, 16u);
	for (int frame = 0; frame < 3; frame++)
		FilledInLowerLeftRoom();
	EXPECT_EQ(AM_PolyPointCapacity(), first);
}

} // namespace
