#include "video/v_colormaps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "console/c_dispatch.h"
#include "core/colormatcher.h"
#include "gameflow/g_state.h"
#include "support/palette_builder.h"
#include "video/v_palette.h"

namespace
{

class ColormapTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PaletteBytes pal = DistinctPalette();
		SetColor(pal, 0, {0, 0, 0});
		SetColor(pal, 1, {0, 0, 0});
		SetColor(pal, 255, {255, 255, 255});
		GPalette.SetPalette(pal.data());
		ColorMatcher.SetPalette(GPalette.Colors);
		R_InitColormaps();
	}
	void TearDown() override
	{
		R_InitColormaps();
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}
};

int Pick(PalEntry c)
{
	return ColorMatcher.Pick(c.r, c.g, c.b);
}

} // namespace

TEST_F(ColormapTest, WhiteLightAndBlackFadeFollowTheGamePalette)
{
	ASSERT_NE(NormalLight.LightMaps, nullptr);
	for (int i = 0; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		EXPECT_EQ(NormalLight.LightMaps[i], Pick(c)) << i;
		// The darkest row is 248/256 of the way to black.
		EXPECT_EQ(NormalLight.LightMaps[31 * 256 + i], ColorMatcher.Pick((c.r * 8) >> 8, (c.g * 8) >> 8, (c.b * 8) >> 8))
		    << i;
	}
	// Colour 255 is never matched; index 1 is black.
	EXPECT_EQ(NormalLight.LightMaps[255], 254);
	EXPECT_EQ(NormalLight.LightMaps[0], 1);
}

TEST_F(ColormapTest, ColouredLightScalesEveryChannel)
{
	FDynamicColormap *red = GetSpecialLights(MakePalEntry(0xff0000), MakePalEntry(0), 0);
	for (int i = 0; i < 256; i++)
	{
		const PalEntry c = GPalette.Colors[i];
		// 255 * 256 / 255 is 256: the red channel is kept whole.
		EXPECT_EQ(red->LightMaps[i], ColorMatcher.Pick(c.r, 0, 0)) << i;
	}
}

TEST_F(ColormapTest, GetSpecialLightsReusesExactMatchesOnly)
{
	FDynamicColormap *a = GetSpecialLights(MakePalEntry(0x00ff8040), MakePalEntry(0x102030), 20);
	EXPECT_EQ(GetSpecialLights(MakePalEntry(0x00ff8040), MakePalEntry(0x102030), 20), a);
	EXPECT_EQ(NormalLight.Next, a);
	// The fourth byte counts.
	FDynamicColormap *b = GetSpecialLights(MakePalEntry(0x01ff8040), MakePalEntry(0x102030), 20);
	EXPECT_NE(b, a);
	// Negative desaturation is its own member with the same block.
	FDynamicColormap *neg = GetSpecialLights(MakePalEntry(0x00ff8040), MakePalEntry(0x102030), -20);
	EXPECT_NE(neg, a);
	EXPECT_EQ(memcmp(neg->LightMaps, a->LightMaps, COLORMAP_BLOCK_SIZE), 0);
	EXPECT_EQ(GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 0), &NormalLight);
}

TEST_F(ColormapTest, DesaturationBeyondFullGreyActsAsFullGrey)
{
	FDynamicColormap *full = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 255);
	for (int desaturation : {1000, INT_MAX, -INT_MAX})
	{
		FDynamicColormap *big = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), desaturation);
		EXPECT_EQ(big->Desaturation, desaturation);
		EXPECT_EQ(memcmp(big->LightMaps, full->LightMaps, COLORMAP_BLOCK_SIZE), 0) << desaturation;
	}
	// Full grey: every colour becomes its grey level.
	const PalEntry c = GPalette.Colors[100];
	const int grey = ((77 * c.r + 143 * c.g + 37 * c.b) >> 8) * 256 >> 8;
	EXPECT_EQ(full->LightMaps[100], ColorMatcher.Pick(grey, grey, grey));
}

TEST_F(ColormapTest, ChangeColorClampsAndSkipsNoChange)
{
	FDynamicColormap *map = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 10);
	map->ChangeColor(MakePalEntry(0xffffff), 300);
	EXPECT_EQ(map->Desaturation, 255);
	// Unchanged values leave the block alone.
	memset(map->LightMaps, 0xAA, COLORMAP_BLOCK_SIZE);
	map->ChangeColor(MakePalEntry(0xffffff), 255);
	map->ChangeFade(MakePalEntry(0));
	EXPECT_EQ(map->LightMaps[7], 0xAA);
	map->ChangeFade(MakePalEntry(0x808080));
	EXPECT_NE(map->LightMaps[31 * 256 + 7], 0xAA);
}

TEST_F(ColormapTest, TestColorChangesTheNormalLight)
{
	int saved = gamestate;
	gamestate = InLevel;
	C_DoCommand("testcolor ff0000 40");
	EXPECT_EQ(PalEntryValue(NormalLight.LightColor), 0xff0000u);
	EXPECT_EQ(NormalLight.Desaturation, 40);
	C_DoCommand("testcolor 00ff00");
	EXPECT_EQ(PalEntryValue(NormalLight.LightColor), 0x00ff00u);
	EXPECT_EQ(NormalLight.Desaturation, 40);
	gamestate = saved;
}
