// Light transfers: tagged planes and the sides of lines with an ID follow a
// control sector's light, and keep the last light through a savegame.

#include <gtest/gtest.h>

#include "level_specials_testing.h"
#include "mapspecials/p_lighttransfers.h"
#include "saved_keys_testing.h"

namespace
{

// Fixture for every test here: sector (0,0) is the control at light 160, and cells (1,1) and (2,1)
// carry tag 5 with their own lights. Cell (1,0) is left untagged, so it serves as the neighbour
// that must stay unchanged.
class LightTransferTest : public LevelSpecialsTest
{
protected:
	// The base set-up runs first and LoadGrid fills Grid. Control and the tagged cells are read
	// from Grid, so they must come after it.
	void SetUp() override
	{
		LevelSpecialsTest::SetUp();
		LoadGrid();
		control = Grid->Cell(0, 0);
		control->lightlevel = 160;
		for (int c = 1; c < 3; c++)
		{
			// This gives 40 and 80, both apart from the control's 160. A test can then tell the
			// sector's own light from the light copied onto a plane.
			Grid->Cell(c, 1)->lightlevel = int16_t(40 * c);
			Tag(Grid->Cell(c, 1), 5);
		}
	}

	// The sector whose light every transfer in these tests copies.
	sector_t *control = nullptr;
};

TEST_F(LightTransferTest, TaggedPlanesFollowTheControlLight)
{
	// The same checks run for the floor variant (true) and then the ceiling variant (false). pos
	// is the plane the transfer must set, and other must stay untouched.
	for (bool floor : {true, false})
	{
		const int pos = floor ? sector_t::floor : sector_t::ceiling;
		const int other = floor ? sector_t::ceiling : sector_t::floor;
		control->lightlevel = 160;
		// Both planes' Flags are cleared in every sector, so the low bit seen below comes only
		// from this pass's transfer and not from the previous one.
		for (sector_t &sector : level.sectors)
			sector.planes[sector_t::floor].Flags = sector.planes[sector_t::ceiling].Flags = 0;
		// The constructor copies the light at once: the checks below run before any Tick.
		auto *transfer = new DLightTransfer(control, 5, floor);
		for (int c = 1; c < 3; c++)
		{
			const sector_t *target = Grid->Cell(c, 1);
			EXPECT_EQ(target->planes[pos].Light, 160) << floor;
			EXPECT_EQ(target->planes[pos].Flags & 1, 1u) << floor;
			EXPECT_EQ(target->planes[other].Flags & 1, 0u) << floor;
			// The sector's own light stays; the plane shows the control's.
			EXPECT_EQ(target->lightlevel, 40 * c);
		}
		// A plane a light effect changed meanwhile is set again only when
		// the control light changes.
		Grid->Cell(1, 1)->planes[pos].Light = 7;
		// The control is still 160, equal to LastLight, so this Tick copies nothing and the 7
		// stays.
		transfer->Tick();
		EXPECT_EQ(Grid->Cell(1, 1)->planes[pos].Light, 7);
		// At 96 the control differs from LastLight (160), so the next Tick writes 96 to both
		// tagged planes and LastLight follows.
		control->lightlevel = 96;
		transfer->Tick();
		EXPECT_EQ(Grid->Cell(1, 1)->planes[pos].Light, 96);
		EXPECT_EQ(Grid->Cell(2, 1)->planes[pos].Light, 96);
		EXPECT_EQ(transfer->LastLight, 96);
		// The untagged neighbour is left alone.
		EXPECT_EQ(Grid->Cell(1, 0)->planes[pos].Light, 0);
		// The transfer is destroyed before the ceiling pass, so each pass has only its own
		// transfer.
		transfer->Destroy();
	}
}

TEST_F(LightTransferTest, TransfersLiveInTheirOwnListAndATagOfNothingDoesNothing)
{
	// Tag 99 matches no sector and ID 99 no line, yet both are made and each registers under
	// STAT_LIGHTTRANSFER.
	auto *none = new DLightTransfer(control, 99, true);
	auto *walls = new DWallLightTransfer(control, 99, 3);
	EXPECT_EQ(ThinkersOf<DLightTransfer>(STAT_LIGHTTRANSFER).size(), 1u);
	EXPECT_EQ(ThinkersOf<DWallLightTransfer>(STAT_LIGHTTRANSFER).size(), 1u);
	control->lightlevel = 10;
	none->Tick();
	walls->Tick();
	// With the control at 10 and both transfers ticked, every floor plane and every side still
	// reads 0.
	for (const sector_t &sector : level.sectors)
		EXPECT_EQ(sector.planes[sector_t::floor].Light, 0);
	for (const side_t &side : level.sides)
		EXPECT_EQ(side.Light, 0);
}

TEST_F(LightTransferTest, AControlSectorThatIsItsOwnTargetFollowsItself)
{
	// Tagging the control with 5 puts it among its own targets.
	Tag(control, 5);
	auto *transfer = new DLightTransfer(control, 5, true);
	EXPECT_EQ(control->planes[sector_t::floor].Light, 160);
	control->lightlevel = 30;
	// The first Tick copies 30 because it differs from LastLight 160, and the second sees no
	// change, so the plane ends at 30.
	transfer->Tick();
	transfer->Tick();
	EXPECT_EQ(control->planes[sector_t::floor].Light, 30);
}

TEST_F(LightTransferTest, WallSidesByFlags)
{
	// twoSided is the shared wall of cells (1,0) and (2,0). oneSided is the outer edge of (2,0)
	// with no back side. The ASSERTs make sure the set-up gives exactly that.
	line_t *twoSided = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	line_t *oneSided = Grid->Between(Grid->Cell(2, 0), nullptr);
	ASSERT_NE(twoSided->sidedef[1], nullptr);
	ASSERT_EQ(oneSided->sidedef[1], nullptr);
	GiveID(twoSided, 8);
	GiveID(oneSided, 8);

	struct Case
	{
		uint8_t flags;
		int frontLight, backLight;
		uint8_t sideFlags;
	};
	// By this table, flags 1 lights only the front side, 2 only the back, 3 both, and 7 both with
	// WALLF_NOFAKECONTRAST added to WALLF_ABSLIGHTING.
	const Case cases[] = {
	    {1, 160, 0, WALLF_ABSLIGHTING},
	    {2, 0, 160, WALLF_ABSLIGHTING},
	    {3, 160, 160, WALLF_ABSLIGHTING},
	    {7, 160, 160, WALLF_ABSLIGHTING | WALLF_NOFAKECONTRAST},
	};
	for (const Case &c : cases)
	{
		// Every side is reset so that light and flags from the previous case cannot pass for this
		// one.
		for (side_t &side : level.sides)
		{
			side.Light = 0;
			side.Flags = 0;
		}
		control->lightlevel = 160;
		auto *transfer = new DWallLightTransfer(control, 8, c.flags);
		// Side flags are expected only on the sides the case lights; an unlit side keeps 0.
		const uint8_t frontFlags = c.frontLight != 0 ? c.sideFlags : 0;
		const uint8_t backFlags = c.backLight != 0 ? c.sideFlags : 0;
		EXPECT_EQ(twoSided->sidedef[0]->Light, c.frontLight) << int(c.flags);
		EXPECT_EQ(twoSided->sidedef[1]->Light, c.backLight) << int(c.flags);
		EXPECT_EQ(twoSided->sidedef[0]->Flags, frontFlags) << int(c.flags);
		EXPECT_EQ(twoSided->sidedef[1]->Flags, backFlags) << int(c.flags);
		// A one-sided line has only its front.
		EXPECT_EQ(oneSided->sidedef[0]->Light, c.frontLight) << int(c.flags);
		control->lightlevel = 64;
		transfer->Tick();
		// Only lit sides follow the change to 64. For example, with flags 2 the front stays 0 and
		// the back becomes 64.
		EXPECT_EQ(twoSided->sidedef[0]->Light, c.frontLight != 0 ? 64 : 0) << int(c.flags);
		EXPECT_EQ(twoSided->sidedef[1]->Light, c.backLight != 0 ? 64 : 0) << int(c.flags);
		transfer->Destroy();
	}
}

TEST_F(LightTransferTest, SavegamesKeepTheLastLight)
{
	line_t *wall = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	GiveID(wall, 8);
	auto *planes = new DLightTransfer(control, 5, false);
	auto *walls = new DWallLightTransfer(control, 8, 6);
	// The saved keys must appear in this order, lastlight first.
	ExpectKeysInOrder(SavedText(planes), {"lastlight", "source", "targettag", "copyfloor"});
	ExpectKeysInOrder(SavedText(walls), {"lastlight", "source", "targetid", "flags"});

	// The texts are written, the originals destroyed and the texts read back. The copies must
	// point at the same control sector and keep the LastLight of 160 taken at construction.
	const std::string planeText = WriteThinker(planes);
	const std::string wallText = WriteThinker(walls);
	planes->Destroy();
	walls->Destroy();
	auto *planeCopy = dynamic_cast<DLightTransfer *>(ReadThinker(planeText));
	auto *wallCopy = dynamic_cast<DWallLightTransfer *>(ReadThinker(wallText));
	ASSERT_NE(planeCopy, nullptr) << planeText;
	ASSERT_NE(wallCopy, nullptr) << wallText;
	EXPECT_EQ(planeCopy->Source, control);
	EXPECT_EQ(planeCopy->TargetTag, 5);
	EXPECT_FALSE(planeCopy->CopyFloor);
	EXPECT_EQ(planeCopy->LastLight, 160);
	EXPECT_EQ(wallCopy->TargetID, 8);
	EXPECT_EQ(wallCopy->Flags, 6);
	EXPECT_EQ(wallCopy->LastLight, 160);

	// Nothing is copied on the first tic after the load while the control
	// light is what it was.
	Grid->Cell(1, 1)->planes[sector_t::ceiling].Light = 3;
	// By the table above, the back side is one that flags 6 light.
	wall->sidedef[1]->Light = 3;
	planeCopy->Tick();
	wallCopy->Tick();
	EXPECT_EQ(Grid->Cell(1, 1)->planes[sector_t::ceiling].Light, 3);
	EXPECT_EQ(wall->sidedef[1]->Light, 3);
	// 100 differs from the restored LastLight, so both copies now overwrite the 3s.
	control->lightlevel = 100;
	planeCopy->Tick();
	wallCopy->Tick();
	EXPECT_EQ(Grid->Cell(1, 1)->planes[sector_t::ceiling].Light, 100);
	EXPECT_EQ(wall->sidedef[1]->Light, 100);
}

} // namespace
