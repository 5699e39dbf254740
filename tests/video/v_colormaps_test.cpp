/*
 * Checks how the colormap code builds its light tables from the game palette and from WAD lumps.
 * It covers the default white-light block, the coloured, faded and desaturated maps that
 * GetSpecialLights makes on demand and links after NormalLight, the console commands that retint
 * or fade NormalLight, and the special colormaps. SetUp installs a palette, gives it to the colour
 * matcher and then rebuilds every table with R_InitColormaps; TearDown rebuilds again before
 * detaching the matcher. The lump fixture writes a temporary WAD and unloads it before the base
 * teardown runs, so the rebuild there uses the palette alone.
 */
#include "video/v_colormaps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_level.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/palette_builder.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_palette.h"

namespace
{

class ColormapTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Entries 0 and 1 are both black and 255 is white, so the matcher has a tie and an
		// excluded top colour to deal with; the first test checks what each table entry becomes.
		PaletteBytes pal = DistinctPalette();
		SetColor(pal, 0, {0, 0, 0});
		SetColor(pal, 1, {0, 0, 0});
		SetColor(pal, 255, {255, 255, 255});
		GPalette.SetPalette(pal.data());
		// The matcher must hold the new palette before R_InitColormaps runs, because every table
		// entry is a ColorMatcher pick.
		ColorMatcher.SetPalette(GPalette.Colors);
		R_InitColormaps();
	}
	void TearDown() override
	{
		// Rebuilding here undoes tests that retinted or refaded NormalLight, freed the tables or
		// changed the renderer's needs.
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
	// Row 0 is full light, so each entry is the palette colour matched back to itself. For a
	// colour of (200, 100, 40), row 31 looks up (1600 >> 8, 800 >> 8, 320 >> 8) = (6, 3, 1).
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
	// Pure red light with a black fade and no desaturation scales green and blue to zero, so row 0
	// matches each colour by its red alone.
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
	// The lookup compares light colour, fade colour and desaturation. An identical request returns
	// the same object, and this first extra map is linked straight after NormalLight.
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
	// White light on black with no desaturation gives back the list head, NormalLight.
	EXPECT_EQ(GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 0), &NormalLight);
}

TEST_F(ColormapTest, DesaturationBeyondFullGreyActsAsFullGrey)
{
	FDynamicColormap *full = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 255);
	// GetSpecialLights stores the desaturation as given but builds the block as if it were 255.
	// This holds for 1000, for INT_MAX and for -INT_MAX, since a negative value builds the same
	// block as its magnitude.
	for (int desaturation : {1000, INT_MAX, -INT_MAX})
	{
		FDynamicColormap *big = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), desaturation);
		EXPECT_EQ(big->Desaturation, desaturation);
		EXPECT_EQ(memcmp(big->LightMaps, full->LightMaps, COLORMAP_BLOCK_SIZE), 0) << desaturation;
	}
	// Full grey: every colour becomes its grey level.
	const PalEntry c = GPalette.Colors[100];
	// Worked through for the grey (100, 100, 100): 257 * 100 >> 8 is 100. Multiplying by the white
	// light's 256 and shifting by 8 leaves it at 100.
	const int grey = ((77 * c.r + 143 * c.g + 37 * c.b) >> 8) * 256 >> 8;
	EXPECT_EQ(full->LightMaps[100], ColorMatcher.Pick(grey, grey, grey));
}

TEST_F(ColormapTest, ChangeColorClampsAndSkipsNoChange)
{
	FDynamicColormap *map = GetSpecialLights(MakePalEntry(0xffffff), MakePalEntry(0), 10);
	// ChangeColor clamps 300 to 255, unlike GetSpecialLights, which keeps what it is given.
	map->ChangeColor(MakePalEntry(0xffffff), 300);
	EXPECT_EQ(map->Desaturation, 255);
	// Unchanged values leave the block alone.
	memset(map->LightMaps, 0xAA, COLORMAP_BLOCK_SIZE);
	map->ChangeColor(MakePalEntry(0xffffff), 255);
	map->ChangeFade(MakePalEntry(0));
	EXPECT_EQ(map->LightMaps[7], 0xAA);
	// A different fade rebuilds the block, so the darkest row no longer holds the 0xAA fill.
	map->ChangeFade(MakePalEntry(0x808080));
	EXPECT_NE(map->LightMaps[31 * 256 + 7], 0xAA);
}

TEST_F(ColormapTest, TestColorChangesTheNormalLight)
{
	int saved = gamestate;
	// The commands are run with gamestate at InLevel, and the saved state is put back at the end.
	gamestate = InLevel;
	C_DoCommand("testcolor ff0000 40");
	EXPECT_EQ(PalEntryValue(NormalLight.LightColor), 0xff0000u);
	EXPECT_EQ(NormalLight.Desaturation, 40);
	// With only a colour given, the desaturation keeps its last value of 40.
	C_DoCommand("testcolor 00ff00");
	EXPECT_EQ(PalEntryValue(NormalLight.LightColor), 0x00ff00u);
	EXPECT_EQ(NormalLight.Desaturation, 40);
	gamestate = saved;
}

TEST_F(ColormapTest, TestFadeSetsTheLevelFade)
{
	int saved = gamestate;
	gamestate = InLevel;
	level.FadeColor = MakePalEntry(0);
	C_DoCommand("testfade 204060");
	EXPECT_EQ(PalEntryValue(level.FadeColor), 0x204060u);
	EXPECT_EQ(PalEntryValue(NormalLight.FadeColor), 0x204060u);
	// A map built from scratch with white light and the new fade must equal NormalLight's block.
	// That shows the command rebuilt NormalLight, not only the level's fade colour.
	FDynamicColormap faded = {new uint8_t[COLORMAP_BLOCK_SIZE], MakePalEntry(0xffffff), MakePalEntry(0x204060), 0, nullptr};
	faded.BuildLights();
	EXPECT_EQ(memcmp(faded.LightMaps, NormalLight.LightMaps, COLORMAP_BLOCK_SIZE), 0);
	delete[] faded.LightMaps;
	// The block the level fades change is not the untouched copy.
	EXPECT_NE(memcmp(FullNormalLight.LightMaps, NormalLight.LightMaps, COLORMAP_BLOCK_SIZE), 0);

	PrintCapture capture;
	// With no argument, the command prints its usage line.
	C_DoCommand("testfade");
	EXPECT_EQ(capture.Text(), "testfade <color>\n");
	level.FadeColor = MakePalEntry(0);
	gamestate = saved;
}

TEST_F(ColormapTest, FullNormalLightKeepsTheColormapsAsBuilt)
{
	ASSERT_EQ(realfbcolormaps.Size(), realcolormaps.Size());
	// FullNormalLight uses the fullbright copy in realfbcolormaps as its block, so fades applied
	// to NormalLight leave it as built.
	EXPECT_EQ(FullNormalLight.LightMaps, realfbcolormaps.Data());
	EXPECT_EQ(PalEntryValue(FullNormalLight.LightColor), 0xffffffu);
	EXPECT_EQ(PalEntryValue(FullNormalLight.FadeColor), 0u);
	EXPECT_EQ(FullNormalLight.Next, nullptr);
	// Fading NormalLight rewrites realcolormaps only. The two arrays are the same size, and after
	// the fade they differ in content.
	NormalLight.ChangeFade(MakePalEntry(0x808080));
	EXPECT_NE(memcmp(realfbcolormaps.Data(), realcolormaps.Data(), COLORMAP_BLOCK_SIZE), 0);
}

TEST_F(ColormapTest, DeinitFreesEverythingButTheHead)
{
	// Two extra maps hang off NormalLight here. Deinit must free them and empty every table array,
	// while NormalLight itself is kept with only its block pointer cleared.
	GetSpecialLights(MakePalEntry(0x00ff0000), MakePalEntry(0), 0);
	GetSpecialLights(MakePalEntry(0x0000ff00), MakePalEntry(0), 0);
	R_DeinitColormaps();
	EXPECT_EQ(NormalLight.Next, nullptr);
	EXPECT_EQ(realcolormaps.Size(), 0u);
	EXPECT_EQ(realfbcolormaps.Size(), 0u);
	EXPECT_EQ(fakecmaps.Size(), 0u);
	EXPECT_EQ(SpecialColormaps.Size(), 0u);
	EXPECT_EQ(NormalLight.LightMaps, nullptr);
}

TEST_F(ColormapTest, LightsGetBlocksOnlyWhileTheRendererUsesThem)
{
	struct TrueColorRenderer : FSoftwareRenderer
	{
		// Because this renderer reports it uses no colormap, GetSpecialLights and RebuildAllLights
		// both leave maps without a block.
		bool UsesColormap() override { return false; }
	};
	TrueColorRenderer truecolor;
	Renderer = &truecolor;
	FDynamicColormap *red = GetSpecialLights(MakePalEntry(0xff0000), MakePalEntry(0), 0);
	EXPECT_EQ(red->LightMaps, nullptr);
	FDynamicColormap::RebuildAllLights();
	EXPECT_EQ(red->LightMaps, nullptr);

	FSoftwareRenderer software;
	Renderer = &software;
	// Once the renderer uses colormaps, RebuildAllLights gives existing maps their blocks, and
	// maps created from then on get one at once.
	FDynamicColormap::RebuildAllLights();
	ASSERT_NE(red->LightMaps, nullptr);
	const PalEntry c = GPalette.Colors[9];
	EXPECT_EQ(red->LightMaps[9], ColorMatcher.Pick(c.r, 0, 0));
	FDynamicColormap *green = GetSpecialLights(MakePalEntry(0x00ff00), MakePalEntry(0), 0);
	EXPECT_NE(green->LightMaps, nullptr);
	// Renderer is global, so it is cleared before the local renderers go out of scope.
	Renderer = nullptr;
}

namespace
{

class ColormapLumpTest : public ColormapTest
{
protected:
	// The WAD is unloaded first so that the base teardown rebuilds the tables with no lumps
	// present.
	void TearDown() override
	{
		Wads.DeleteAll();
		ColormapTest::TearDown();
	}

	// Writes the built WAD into the temporary directory and loads it as the only file.
	// R_InitColormaps must be called afterwards for its lumps to count.
	void Load(const WadBuilder &wad)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "maps.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	TempDir Dir;
};

Bytes ShiftedColormap(size_t size)
{
	// Byte k is its column within a 256-byte row plus its row number, wrapped to 8 bits, so each
	// row is the identity shifted by its row index. At k = 300 that is 44 + 1 = 45.
	Bytes bytes(size);
	for (size_t k = 0; k < size; k++)
		bytes[k] = uint8_t((k % 256 + k / 256) & 255);
	return bytes;
}

} // namespace

TEST_F(ColormapLumpTest, LumpsFillTheBlocksAndNameTheColormaps)
{
	// FOGMAP is a full 8192-byte block plus one 256-byte row. SHORTMAP is one byte short of that,
	// and EMPTYMAP has no bytes.
	Load(WadBuilder()
	         .Lump("COLORMAP", ShiftedColormap(8192))
	         .Marker("C_START")
	         .Lump("FOGMAP", Bytes(8448, 2))
	         .Lump("SHORTMAP", Bytes(8447, 3))
	         .Lump("EMPTYMAP", Bytes())
	         .Marker("C_END"));
	PrintCapture capture;
	R_InitColormaps();
	// A full COLORMAP lump is present, so nothing is generated and nothing is printed.
	EXPECT_EQ(capture.Text(), "");
	// The default block plus the three lumps between the markers make four fake colormaps, stored
	// as consecutive blocks.
	ASSERT_EQ(numfakecmaps, 4u);
	const uint8_t *block0 = realcolormaps.Data();
	EXPECT_EQ(NormalLight.LightMaps, block0);
	for (int k = 1; k < 8192; k += 97)
		EXPECT_EQ(block0[k], uint8_t(k % 256 + k / 256)) << k;

	const uint8_t *fog = block0 + COLORMAP_BLOCK_SIZE;
	// In FOGMAP's block, index 0 of row 0 and of row 31 comes out as 0 rather than the lump's 2,
	// while other entries keep 2.
	EXPECT_EQ(fog[0], 0);
	EXPECT_EQ(fog[31 * 256], 0);
	EXPECT_EQ(fog[31 * 256 + 5], 2);
	// The short ones copy the default block and blend nothing.
	EXPECT_EQ(memcmp(block0 + 2 * COLORMAP_BLOCK_SIZE, block0, COLORMAP_BLOCK_SIZE), 0);
	EXPECT_EQ(memcmp(block0 + 3 * COLORMAP_BLOCK_SIZE, block0, COLORMAP_BLOCK_SIZE), 0);

	struct Case
	{
		const char *name;
		uint32_t number;
	};
	// Names are matched regardless of case, and an unknown name gives 0. WATERMAP is not a lump
	// here but still gets a fixed number.
	const Case cases[] = {
		{"colormap", 0}, {"FogMap", 1}, {"SHORTMAP", 2}, {"WATERMAP", 0x80004FA5}, {"NOTHING", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(R_ColormapNumForName(c.name), c.number) << c.name;

	const PalEntry c0 = GPalette.Colors[0], c2 = GPalette.Colors[2];
	// The extra row gives FOGMAP an opaque blend that weights palette entry 0 by 1 and entry 2 by
	// 255, out of 256. Short lumps and index 4, past the lumps, give 0, and the WATERMAP number
	// passes through unchanged.
	const uint32_t r = (c0.r + 255u * c2.r) >> 8, g = (c0.g + 255u * c2.g) >> 8, b = (c0.b + 255u * c2.b) >> 8;
	EXPECT_EQ(R_BlendForColormap(1), 0xFF000000u | r << 16 | g << 8 | b);
	EXPECT_EQ(R_BlendForColormap(2), 0u);
	EXPECT_EQ(R_BlendForColormap(0x80004FA5), 0x80004FA5u);
	EXPECT_EQ(R_BlendForColormap(4), 0u);
}

TEST_F(ColormapLumpTest, MissingOrShortDefaultsAreGenerated)
{
	// With no COLORMAP lump, the default block is generated from the palette and a notice is
	// printed.
	Load(WadBuilder().Lump("OTHER", 4));
	{
		PrintCapture capture;
		R_InitColormaps();
		EXPECT_EQ(capture.Text(), "Make colormap\n");
	}
	// The generated block is kept so the partly filled case below can be compared with it.
	Bytes generated(realcolormaps.Data(), realcolormaps.Data() + COLORMAP_BLOCK_SIZE);
	Wads.DeleteAll();

	// A default of 4,000 bytes holds 15 whole rows; the rest is generated.
	Load(WadBuilder().Lump("COLORMAP", Bytes(4000, 7)));
	R_InitColormaps();
	const uint8_t *block0 = realcolormaps.Data();
	// 4,000 bytes cover the 3,840 bytes of rows 0 to 14, so entry 9 of row 14 comes from the lump.
	// The remaining 17 rows must equal the generated ones.
	EXPECT_EQ(block0[14 * 256 + 9], 7);
	EXPECT_EQ(memcmp(block0 + 15 * 256, generated.data() + 15 * 256, 17 * 256), 0);
}

TEST_F(ColormapTest, SpecialColormapsAreClampedBeforeTheyAreCompared)
{
	// Init creates five special colormaps.
	ASSERT_EQ(SpecialColormaps.Size(), 5u);
	// The 1.5 is clamped before the duplicate search, so the request matches the existing entry at
	// index 2 and adds nothing.
	EXPECT_EQ(AddSpecialColormap(0, 0, 0, 1.5f, 0, 0), 2);
	int added = AddSpecialColormap(2, 0, 0, 0, 0, 0);
	EXPECT_EQ(added, 5);
	// The first argument 3 clamps to 2 and the -1 clamps to 0, so both calls find the entry just
	// appended at index 5.
	EXPECT_EQ(AddSpecialColormap(3, 0, 0, 0, 0, 0), added);
	EXPECT_EQ(AddSpecialColormap(2, -1, 0, 0, 0, 0), added);
	// Inverted grey: white at grey 0, black at the top.
	const FSpecialColormap &inverse = SpecialColormaps[0];
	EXPECT_EQ(PalEntryValue(inverse.GrayRamp[0]), 0xffffffu);
	EXPECT_EQ(PalEntryValue(inverse.GrayRamp[255]), 0u);
	// Desaturation row 0 keeps the colours.
	for (int i = 1; i < 255; i++)
		EXPECT_EQ(DesaturateColormap[0][i], i) << i;
}
