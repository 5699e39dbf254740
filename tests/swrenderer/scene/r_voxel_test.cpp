// Voxel models: the KVX reader over well-formed and malformed files, the
// VOXELDEF definitions with every message, and the colour remapping.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/kvx_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "swrenderer/scene/r_voxel.h"
#include "textures/r_sprites.h"
#include "video/v_palette.h"

namespace
{

// A 2 x 3 x 4 model: column x = 0 full, x = 1 with a gap at z = 1.
KvxGrid VoxelTestGrid()
{
	// Each cell's value encodes its place, 10 + y*4 + z in column x = 0 and 100 + y*4 + z in x =
	// 1, so no two are equal and a wrong slab byte shows which cell it came from.
	KvxGrid grid(2, 3, 4);
	for (int y = 0; y < 3; y++)
		for (int z = 0; z < 4; z++)
		{
			grid.At(0, y, z) = 10 + y * 4 + z;
			if (z != 1)
				grid.At(1, y, z) = 100 + y * 4 + z;
		}
	return grid;
}

class VoxelLumpTest : public ::testing::Test
{
protected:
	// Frees the voxels and definitions that loading added, closes the test WAD and restores the
	// sprite tables, which VOXELDEF lengthens; VoxelDefTest also calls it between loop cases.
	void TearDown() override
	{
		R_DeinitVoxels();
		Wads.DeleteAll();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
	}

	// Loads a WAD of the lumps, the voxels between VX_START and VX_END.
	void Load(const std::vector<std::pair<std::string, Bytes>> &voxels,
		const std::vector<std::pair<std::string, Bytes>> &global = {})
	{
		// Global lumps such as VOXELDEF go before VX_START, so only the models land in the voxel
		// namespace that Lump searches.
		WadBuilder wad;
		for (const auto &lump : global)
			wad.Lump(lump.first, lump.second);
		wad.Marker("VX_START");
		for (const auto &lump : voxels)
			wad.Lump(lump.first, lump.second);
		wad.Marker("VX_END");
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "voxels.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
	}

	int Lump(const char *name)
	{
		// A name that is absent, or lies outside the markers, gives a negative number; the
		// malformed test asserts against that before loading.
		return Wads.CheckNumForName(name, NAMESPACE_VOXELS);
	}

	TempDir Dir;
	// Copies taken when the fixture is built, before any SetUp changes the sprites.
	TArray<spritedef_t> SavedSprites = sprites;
	TArray<spriteframe_t> SavedFrames = SpriteFrames;
};

Bytes VoxelText(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

TEST_F(VoxelLumpTest, ReadsEveryLevelItsSlabsAndThePalette)
{
	const KvxLevel level = KvxLevelFromGrid(VoxelTestGrid());
	Load({{"MODEL", KvxFile({level})}});
	std::unique_ptr<FVoxel> vox(R_LoadKVX(Lump("MODEL")));
	ASSERT_NE(vox, nullptr);
	EXPECT_EQ(vox->LumpNum, Lump("MODEL"));
	ASSERT_EQ(vox->NumMips, 1);
	const FVoxelMipLevel &mip = vox->Mips[0];
	EXPECT_EQ(mip.SizeX, 2);
	EXPECT_EQ(mip.SizeY, 3);
	EXPECT_EQ(mip.SizeZ, 4);
	EXPECT_EQ(mip.Pivot, DVector3(1, 1.5, 2));
	ASSERT_EQ(mip.SlabBytes, int32_t(level.Slabs.size()));
	EXPECT_EQ(Bytes(mip.SlabData, mip.SlabData + mip.SlabBytes), level.Slabs);
	// The column offsets count from the slabs; the row offsets are as stored.
	const int32_t offsetsize = 3 * 4 + 2 * 4 * 2;
	// The file counts column offsets from the start of the offset tables: (2+1) column offsets of
	// 4 bytes and 2*(3+1) row offsets of 2 bytes make 12 + 16 = 28 bytes, which the loader
	// subtracts.
	for (int x = 0; x <= 2; x++)
		EXPECT_EQ(mip.OffsetX[x], level.OffsetX[size_t(x)] - offsetsize) << x;
	for (size_t i = 0; i < level.OffsetXY.size(); i++)
		EXPECT_EQ(mip.OffsetXY[i], level.OffsetXY[i]) << i;
	ASSERT_NE(vox->Palette, nullptr);
	// 768 bytes is the 256-entry RGB palette, kept as the file gives it until Remap.
	EXPECT_EQ(Bytes(vox->Palette.get(), vox->Palette.get() + 768), KvxDefaultPalette());
}

TEST_F(VoxelLumpTest, LowerLevelsPivotAboutHalfTheLevelAboveAndEmptyTrailingLevelsGo)
{
	std::vector<KvxLevel> five;
	for (int i = 0; i < 5; i++)
	{
		KvxLevel level = KvxLevelFromGrid(VoxelTestGrid());
		// Whatever the file says below level 0 is not used.
		level.PivotX = level.PivotY = level.PivotZ = 256 * (7 + i);
		five.push_back(level);
	}
	std::vector<KvxLevel> trailing = {KvxLevelFromGrid(VoxelTestGrid()), KvxEmptyLevel(1, 1, 1), KvxEmptyLevel(2, 2, 2)};
	Load({{"FIVE", KvxFile(five)}, {"TRAILING", KvxFile(trailing)}});

	std::unique_ptr<FVoxel> vox(R_LoadKVX(Lump("FIVE")));
	ASSERT_NE(vox, nullptr);
	ASSERT_EQ(vox->NumMips, 5);
	// Level 0's pivot is stored in 256ths, so 256*7 reads as 7; each lower level is then 3.5, 1.75
	// and so on.
	EXPECT_EQ(vox->Mips[0].Pivot, DVector3(7, 7, 7));
	for (int i = 1; i < 5; i++)
		EXPECT_EQ(vox->Mips[i].Pivot, vox->Mips[i - 1].Pivot / 2) << i;

	std::unique_ptr<FVoxel> cut(R_LoadKVX(Lump("TRAILING")));
	ASSERT_NE(cut, nullptr);
	// The two empty levels after the first are dropped, which leaves one.
	EXPECT_EQ(cut->NumMips, 1);
}

// Every malformed file gives null, without reading outside the lump or
// allocating what it claims.
TEST_F(VoxelLumpTest, MalformedFilesAreRejected)
{
	const KvxLevel good = KvxLevelFromGrid(VoxelTestGrid());
	struct Case
	{
		const char *name;
		std::function<Bytes()> make;
	};
	// Builds a file from a copy of the good level with one field changed; the inner lambda holds
	// its own copy of change, so it can run when the case is made, after this call returns.
	const auto withLevel = [&](std::function<void(KvxLevel &)> change) {
		return [=]() {
			KvxLevel level = good;
			change(level);
			return KvxFile({level});
		};
	};
	const std::vector<Case> cases = {
		{"ONESHORT", [&] { Bytes b = KvxFile({good}); b.pop_back(); return b; }},
		{"ONELONG", [&] { Bytes b = KvxFile({good}); b.push_back(0); return b; }},
		{"NOLEVEL", [] { return KvxDefaultPalette(); }},
		{"TINY", [] { return Bytes(10, 0); }},
		{"SMALLCNT", withLevel([](KvxLevel &l) { l.Count = 23; })},
		{"HUGECNT", withLevel([](KvxLevel &l) { l.Count = 0x7FFFFFFF; })},
		{"NEGX", withLevel([](KvxLevel &l) { l.SizeX = -1; })},
		{"ZEROY", withLevel([](KvxLevel &l) { l.SizeY = 0; })},
		{"ZEROZ", withLevel([](KvxLevel &l) { l.SizeZ = 0; })},
		{"HUGEX", withLevel([](KvxLevel &l) { l.SizeX = 0x7FFFFFFF; })},
		{"HUGEY", withLevel([](KvxLevel &l) { l.SizeY = 0x40000000; })},
		// Their offsets' size overflows 64 bits.
		{"BOTHHUGE", withLevel([](KvxLevel &l) { l.SizeX = l.SizeY = 0x7FFFFFFF; })},
		{"FIRSTOFS", withLevel([](KvxLevel &l) { l.OffsetX[0] += 1; })},
		{"LASTOFS", withLevel([](KvxLevel &l) { l.OffsetX.back() -= 1; })},
		{"ROWPAST", withLevel([](KvxLevel &l) { l.OffsetXY[1] = int16_t(l.Slabs.size() + 1); })},
		{"ROWNEG", withLevel([](KvxLevel &l) { l.OffsetXY[1] = -1000; })},
		// The end of the last column's last list, which the drawing reads
		// up to, lies beyond the slabs.
		{"ENDPAST", withLevel([](KvxLevel &l) { l.OffsetXY.back() = int16_t(l.OffsetXY.back() + 1); })},
		{"SLABLONG", withLevel([](KvxLevel &l) { l.Slabs[1] = 250; })},
	};
	// All cases go into one WAD, each under its own lump name, so a single Load serves them.
	std::vector<std::pair<std::string, Bytes>> lumps;
	for (const Case &c : cases)
		lumps.push_back({c.name, c.make()});
	Load(lumps);
	for (const Case &c : cases)
	{
		ASSERT_GE(Lump(c.name), 0) << c.name;
		// A raw pointer is deleted rather than wrapped, so a file that is accepted still fails the
		// check without leaking.
		FVoxel *vox = R_LoadKVX(Lump(c.name));
		EXPECT_EQ(vox, nullptr) << c.name;
		delete vox;
	}
}

TEST_F(VoxelLumpTest, ABindingOfALumpTakesItsSpinOrSaysTheFileIsBad)
{
	Load({{"GOOD", KvxFile({KvxLevelFromGrid(VoxelTestGrid())})}, {"BAD", Bytes(800, 0)}});
	// Both spins take the -20 given; Scale 1 and AngleOffset 90 are the defaults, and the model
	// and the binding are each added once.
	FVoxelDef *def = R_LoadVoxelDef(Lump("GOOD"), -20);
	ASSERT_NE(def, nullptr);
	EXPECT_EQ(def->PlacedSpin, -20);
	EXPECT_EQ(def->DroppedSpin, -20);
	EXPECT_EQ(def->Scale, 1);
	EXPECT_EQ(def->AngleOffset, 90);
	ASSERT_EQ(Voxels.Size(), 1u);
	EXPECT_EQ(Voxels[0], def->Voxel);
	ASSERT_EQ(VoxelDefs.Size(), 1u);

	FPrintCapture capture;
	EXPECT_EQ(R_LoadVoxelDef(Lump("BAD"), 0), nullptr);
	// A rejected lump prints its full name and adds no voxel.
	EXPECT_EQ(capture.Text(), std::string(Wads.GetLumpFullName(Lump("BAD"))) + " is not a valid voxel file\n");
	EXPECT_EQ(Voxels.Size(), 1u);
}

TEST_F(VoxelLumpTest, RemapWidensToEightBitsAndMatchesAgainstTheGamePalette)
{
	const FPalette saved = GPalette;
	// A game palette of greys: entry i is (i, i, i).
	for (int i = 0; i < 256; i++)
		GPalette.Colors[i] = PalEntry{uint8_t(i), uint8_t(i), uint8_t(i), 255};
	// File colours are 6-bit: i % 64 makes every entry a grey of level 0 to 63.
	Bytes palette(768, 0);
	for (int i = 0; i < 256; i++)
		palette[size_t(i * 3)] = palette[size_t(i * 3 + 1)] = palette[size_t(i * 3 + 2)] = uint8_t(i % 64);
	KvxGrid grid(1, 1, 3);
	grid.At(0, 0, 0) = 0;  // black: entry 0 is never chosen, 1 is nearest
	grid.At(0, 0, 1) = 63; // (63 << 2) | (63 >> 4) = 255
	grid.At(0, 0, 2) = 32; // 128 | 2 = 130
	Load({{"GREY", KvxFile({KvxLevelFromGrid(grid)}, palette)}, {"EMPTY", KvxFile({KvxEmptyLevel(1, 1, 1)}, palette)}});

	std::unique_ptr<FVoxel> vox(R_LoadKVX(Lump("GREY")));
	ASSERT_NE(vox, nullptr);
	// Remap widens each colour from 6 to 8 bits, matches it to the nearest game palette entry,
	// writes that index into the slabs and drops the model's palette.
	vox->Remap();
	EXPECT_EQ(vox->Palette, nullptr);
	const uint8_t *slab = vox->Mips[0].SlabData;
	// Bytes 0 to 2 are the slab's header and keep their values, byte 1 being the run of three
	// cells; bytes 3 to 5 are the cells from z = 0 up.
	EXPECT_EQ(slab[1], 3);
	EXPECT_EQ(slab[3], 1);
	EXPECT_EQ(slab[4], 255);
	EXPECT_EQ(slab[5], 130);
	// Done once: a second call changes nothing.
	vox->Remap();
	EXPECT_EQ(slab[5], 130);

	// A model of the same palette after the game palette changed: the
	// cache is for the palette of the model only, so it is reused.
	std::unique_ptr<FVoxel> empty(R_LoadKVX(Lump("EMPTY")));
	ASSERT_NE(empty, nullptr);
	// Its one level is empty, so no levels remain, yet Remap still drops the palette.
	EXPECT_EQ(empty->NumMips, 0);
	empty->Remap();
	EXPECT_EQ(empty->Palette, nullptr);
	GPalette = saved;
}

class VoxelDefTest : public VoxelLumpTest
{
protected:
	void SetUp() override
	{
		// Both sprites start with no frames, so each test sees only the frames its VOXELDEF binds.
		for (const char *name : {"VXAA", "VXBB"})
		{
			const int index = GetSpriteIndex(name);
			sprites[unsigned(index)].numFrames = 0;
		}
	}

	// Loads the models and one VOXELDEF of the text, applies it and returns
	// what it printed.
	std::string Apply(const std::string &text)
	{
		const Bytes model = KvxFile({KvxLevelFromGrid(VoxelTestGrid())});
		// VOXELDEF lies outside the markers; BROKEN is 900 bytes that R_LoadKVX rejects, for the
		// message test.
		Load({{"MODEL", model}, {"OTHER", model}, {"BROKEN", Bytes(900, 1)}}, {{"VOXELDEF", VoxelText(text)}});
		FPrintCapture capture;
		R_InitVoxels();
		return capture.Text();
	}

	const spritedef_t &Sprite(const char *name)
	{
		return sprites[unsigned(GetSpriteIndex(name, false))];
	}

	FVoxelDef *Bound(const char *name, int frame)
	{
		const spritedef_t &def = Sprite(name);
		// Frames past the sprite's length count as unbound, like frames with no voxelDef.
		return frame < def.numFrames ? SpriteFrames[def.firstFrame + unsigned(frame)].voxelDef : nullptr;
	}
};

TEST_F(VoxelDefTest, OneBindingServesEverySpriteOfAnEntryAndOneModelEveryEntryOfALump)
{
	// The first entry binds the whole of VXAA and frame C of VXBB to one definition; the second
	// binds frame A of VXBB to another definition of the same lump, so one voxel serves both.
	// AngleOffset is 90 plus the option, 90 - 45 = 45; spin sets both spins, and droppedspin then
	// replaces the dropped one.
	const std::string printed = Apply("VXAA VXBBC = \"MODEL\" { angleoffset = -45 scale = 2.5 spin = -7 droppedspin = 3 }\n"
	                                  "VXBBA = \"MODEL\"\n");
	EXPECT_EQ(printed, "");
	ASSERT_EQ(Voxels.Size(), 1u);
	ASSERT_EQ(VoxelDefs.Size(), 2u);
	FVoxelDef *first = VoxelDefs[0];
	EXPECT_EQ(first->AngleOffset, 45);
	EXPECT_EQ(first->Scale, 2.5);
	EXPECT_EQ(first->PlacedSpin, -7);
	EXPECT_EQ(first->DroppedSpin, 3);
	EXPECT_EQ(VoxelDefs[1]->AngleOffset, 90);
	EXPECT_EQ(VoxelDefs[1]->Voxel, first->Voxel);

	// Four characters bind every frame, so the sprite is 29 frames long.
	EXPECT_EQ(Sprite("VXAA").numFrames, 29);
	for (int frame = 0; frame < 29; frame++)
		EXPECT_EQ(Bound("VXAA", frame), first) << frame;
	// Frame C is the third, so VXBB grows to 3 frames, with B, between them, left unbound.
	EXPECT_EQ(Sprite("VXBB").numFrames, 3);
	EXPECT_EQ(Bound("VXBB", 0), VoxelDefs[1]);
	EXPECT_EQ(Bound("VXBB", 1), nullptr);
	EXPECT_EQ(Bound("VXBB", 2), first);
	// The voxel keeps its palette unless told otherwise.
	EXPECT_NE(first->Voxel->Palette, nullptr);
}

TEST_F(VoxelDefTest, OverridePaletteDropsThePaletteAndUnknownSpritesAreSkippedSilently)
{
	// NONE names no sprite and prints nothing, and the lookup at the end shows no sprite NONE
	// exists afterwards.
	EXPECT_EQ(Apply("NONE VXAAB = \"MODEL\" { overridepalette }\n"), "");
	ASSERT_EQ(VoxelDefs.Size(), 1u);
	EXPECT_EQ(VoxelDefs[0]->Voxel->Palette, nullptr);
	EXPECT_EQ(Bound("VXAA", 1), VoxelDefs[0]);
	EXPECT_EQ(GetSpriteIndex("NONE", false), -1);
}

TEST_F(VoxelDefTest, EveryMessageNamesItsLine)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{"VXA = \"MODEL\"", "Sprite name \"VXA\" is wrong size.\n"},
		{"VXAAAA = \"MODEL\"", "Sprite name \"VXAAAA\" is wrong size.\n"},
		{"VXAA^ = \"MODEL\"", "Sprite frame ^ is invalid.\n"},
		{"= \"MODEL\"", "No sprites specified for voxel.\n"},
		{"VXAA = \"MISSING\"", "Voxel \"MISSING\" not found.\n"},
		{"VXAA = \"BROKEN\"", "\"BROKEN\" is not a valid voxel file.\n"},
		{"VXAA = \"MODEL\" { colour = 5 scale = 2.0 }", "Unknown voxel option 'colour'\n"},
		{"VXAA = \"MODEL\" { scale = 2.0", "Unterminated voxel option block\n"},
		{"VXBB", "Unexpected end of file\n"},
	};
	for (const Case &c : cases)
	{
		const std::string printed = Apply(std::string("\n") + c.text);
		EXPECT_NE(printed.find(c.message), std::string::npos) << c.text << " printed " << printed;
		EXPECT_NE(printed.find("\034IScript warning, \"voxels.wad:VOXELDEF\" line 2:\n\034I"), std::string::npos)
		    << c.text << " printed " << printed;
		// Reading goes on: nothing about it is an error.
		EXPECT_EQ(printed.find("error"), std::string::npos) << c.text << " printed " << printed;
		// TearDown then SetUp frees what this case loaded and clears the sprites' frames, so the
		// next Apply starts as a fresh test would.
		TearDown();
		SetUp();
	}
}

// Signed options at the ends of the integers: the sign is applied without
// overflow, and "-2147483648" is the smallest integer, as the scanner reads it.
TEST_F(VoxelDefTest, SignedOptionsAtTheEndsOfTheIntegers)
{
	struct Case
	{
		const char *options;
		int placed, dropped;
		double angle;
	};
	// AngleOffset is held as a floating-point value, so 90 added to INT_MIN stays exact instead of
	// wrapping; placedspin and droppedspin are set separately in the third case.
	const Case cases[] = {
		{"spin = -2147483648", INT_MIN, INT_MIN, 90},
		{"spin = 2147483647", INT_MAX, INT_MAX, 90},
		{"placedspin = -2147483647 droppedspin = -2147483648", -INT_MAX, INT_MIN, 90},
		{"angleoffset = -2147483648", 0, 0, -2147483648. + 90},
		{"angleoffset = -2147483647", 0, 0, -2147483647. + 90},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Apply(std::string("VXAA = \"MODEL\" { ") + c.options + " }"), "") << c.options;
		ASSERT_EQ(VoxelDefs.Size(), 1u) << c.options;
		EXPECT_EQ(VoxelDefs[0]->PlacedSpin, c.placed) << c.options;
		EXPECT_EQ(VoxelDefs[0]->DroppedSpin, c.dropped) << c.options;
		EXPECT_EQ(VoxelDefs[0]->AngleOffset, c.angle) << c.options;
		TearDown();
		SetUp();
	}
}

TEST_F(VoxelDefTest, AnUnknownOptionSkipsItsValueAndTheRestStillApplies)
{
	// 'colour' is unknown: its value 5 is skipped, and the scale after it still reads as 2.0.
	Apply("VXAA = \"MODEL\" { colour = 5 scale = 2.0 }");
	ASSERT_EQ(VoxelDefs.Size(), 1u);
	EXPECT_EQ(VoxelDefs[0]->Scale, 2.0);
}

} // namespace
