// Sector operations of the map specials: the light colour of a sector.

#include <gtest/gtest.h>

#include "maploader/r_defs.h"
#include "video/v_colormaps.h"

namespace
{

class SectorColorTest : public ::testing::Test
{
protected:
	void TearDown() override { R_DeinitColormaps(); }
};

} // namespace

TEST_F(SectorColorTest, SetColorKeepsTheFadeAndSharesTheColormap)
{
	const PalEntry fog = MakePalEntry(0x102030);
	sector_t first, second;
	first.ColorMap = GetSpecialLights(MakePalEntry(0xFFFFFF), fog, 7);
	second.ColorMap = GetSpecialLights(MakePalEntry(0x808080), fog, 0);
	first.SetColor(0x12, 0x34, 0x56, 100);
	second.SetColor(0x12, 0x34, 0x56, 100);
	ASSERT_NE(first.ColorMap, nullptr);
	EXPECT_EQ(PalEntryValue(first.ColorMap->LightColor), 0x123456u);
	EXPECT_EQ(PalEntryValue(first.ColorMap->FadeColor), PalEntryValue(fog));
	EXPECT_EQ(first.ColorMap->Desaturation, 100);
	// One colormap per combination: both sectors now share it.
	EXPECT_EQ(second.ColorMap, first.ColorMap);
}

TEST_F(SectorColorTest, TheLightColourIsTwentyFourBits)
{
	sector_t sector;
	// A sector without a colormap yet fades to black.
	sector.SetColor(0x1FF, 0x00, 0x80, 0);
	ASSERT_NE(sector.ColorMap, nullptr);
	EXPECT_EQ(PalEntryValue(sector.ColorMap->LightColor), 0xFF0080u);
	EXPECT_EQ(PalEntryValue(sector.ColorMap->FadeColor) & 0xFFFFFF, 0u);
}
