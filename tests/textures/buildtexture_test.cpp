/*
 * Tests how ART tile files become Build tile textures. ArtFile writes a version-1 file with a
 * header, then widths, heights and attribute words, then pixels; BuildTileTest loads such files as
 * tiles00N.art lumps of a zip, registers them with TexMan and looks them up as BTIL####. The cases
 * cover offsets and complemented pixels, tile naming, animations and sprite views taken from the
 * attribute words, rejection of malformed files, and loose files taking precedence over same-named
 * lumps. SetUp and TearDown clear SpriteFrames around the registry fixture because tile loading
 * adds to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation_testing.h"
#include "textures/r_sprites.h"

namespace
{

struct ArtTile
{
	int Width, Height;
	uint32_t Attributes;
	uint8_t Fill = 0x10; // every pixel
};

// A version-1 ART file: header, the three tables, then the pixels of the
// non-empty tiles.
Bytes ArtFile(int32_t first, int32_t last, const std::vector<ArtTile> &tiles, uint32_t version = 1)
{
	// 16-byte header: version, tile count, first and last tile number, each little-endian 32-bit.
	Bytes file(16, 0);
	PutLittle32(file, 0, version);
	PutLittle32(file, 4, uint32_t(tiles.size()));
	PutLittle32(file, 8, uint32_t(first));
	PutLittle32(file, 12, uint32_t(last));
	for (const ArtTile &t : tiles)
		file.insert(file.end(), {uint8_t(t.Width), uint8_t(t.Width >> 8)});
	for (const ArtTile &t : tiles)
		file.insert(file.end(), {uint8_t(t.Height), uint8_t(t.Height >> 8)});
	for (const ArtTile &t : tiles)
		AppendLittle32(file, t.Attributes);
	for (const ArtTile &t : tiles)
		file.insert(file.end(), size_t(t.Width * t.Height), t.Fill);
	return file;
}

// Bits 8-15 and 16-23 hold signed offsets.
uint32_t Offsets(int x, int y)
{
	// Casting through int8_t stores two's complement bytes, so -3 becomes 0xFD.
	return uint32_t(uint8_t(int8_t(x))) << 8 | uint32_t(uint8_t(int8_t(y))) << 16;
}

class BuildTileTest : public AnimationRegistryTest
{
protected:
	void SetUp() override
	{
		AnimationRegistryTest::SetUp();
		SpriteFrames.Clear();
	}

	void TearDown() override
	{
		SpriteFrames.Clear();
		AnimationRegistryTest::TearDown();
	}

	// The files as lumps tiles000.art, tiles001.art, ... of a zip.
	int LoadTiles(const std::vector<Bytes> &files)
	{
		ZipBuilder zip;
		for (size_t i = 0; i < files.size(); i++)
			zip.Stored("tiles00" + std::to_string(i) + ".art", files[i]);
		Load(WadBuilder().Lump("OTHER", Bytes(4, 0)), &zip);
		// Counted before InitBuildTiles, so the pushed boundary covers all tiles about to be
		// added.
		int count = TexMan.CountBuildTiles();
		// The tiles make one file of the registry: ranges may span them.
		TexMan.FileFirstTexture.Push(TexMan.NumTextures() + count);
		TexMan.InitBuildTiles();
		return count;
	}

	FTexture *Tile(int number)
	{
		char name[16];
		// Four zero-padded digits, so tile 7 is BTIL0007.
		snprintf(name, sizeof(name), "BTIL%04d", number);
		return TexMan.FindTexture(name, TEXUSE_BuildTile);
	}
};

TEST_F(BuildTileTest, TilesBecomeTexturesWithOffsetsAndComplementedPixels)
{
	// Tiles 6 and 7 have a zero dimension and get no texture. Offsets are half the size plus the
	// stored value: 33 / 2 - 3 = 13 and 20 / 2 + 5 = 15. Pixels are complemented, so the fill 0x10
	// reads as 0xEF.
	EXPECT_EQ(LoadTiles({ArtFile(5, 8, {{33, 20, Offsets(-3, 5)}, {0, 9, 0}, {2, 0, 0}, {2, 3, 0, 0xFF}})}), 4);
	ASSERT_EQ(TexMan.BuildTileFiles.Size(), 1u);

	FTexture *tile = Tile(5);
	ASSERT_NE(tile, nullptr);
	EXPECT_EQ(tile->UseType, TEXUSE_BuildTile);
	EXPECT_EQ(tile->Width, 33);
	EXPECT_EQ(tile->Height, 20);
	EXPECT_EQ(tile->OffsetX, 13);
	EXPECT_EQ(tile->OffsetY, 15);
	EXPECT_EQ(tile->GetPixels()[0], 0xEF);
	EXPECT_EQ(tile->GetPixels()[33 * 20 - 1], 0xEF);
	EXPECT_EQ(Tile(6), nullptr);
	EXPECT_EQ(Tile(7), nullptr);

	// The empty tiles take no pixel bytes: tile 8 starts right after tile 5.
	FTexture *last = Tile(8);
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(last->GetPixels(), tile->GetPixels() + 33 * 20);
	EXPECT_EQ(last->GetPixels()[0], 0x00);
	EXPECT_EQ(last->GetColumn(3, nullptr), last->GetPixels() + 3);
	// Unload still leaves the tile's pixels readable.
	last->Unload();
	EXPECT_EQ(last->GetPixels()[5], 0x00);
	const FTexture::Span *spans;
	// Fill 0xFF complements to 0, the transparent index, so column 0 has no opaque span.
	last->GetColumn(0, &spans);
	EXPECT_EQ(spans[0].Length, 0); // index 0 is transparent
}

TEST_F(BuildTileTest, TileNamesHaveFourDigits)
{
	LoadTiles({ArtFile(7, 7, {{1, 1, 0}}), ArtFile(1234, 1234, {{1, 1, 0}})});
	EXPECT_NE(TexMan.FindTexture("BTIL0007", TEXUSE_BuildTile), nullptr);
	EXPECT_NE(TexMan.FindTexture("BTIL1234", TEXUSE_BuildTile), nullptr);
}

TEST_F(BuildTileTest, AttributeAnimations)
{
	// frames 3 type 2 exponent 0; frames 2 type 1 exponent 3; frames 2 type 3.
	LoadTiles({ArtFile(0, 6, {{1, 1, 3 | 2 << 6}, {1, 1, 0}, {1, 1, 0}, {1, 1, 2 | 1 << 6 | 3u << 24}, {1, 1, 0},
								 {1, 1, 2 | 3 << 6 | 1u << 24}, {1, 1, 0}})});
	// One animation each for tiles 0, 3 and 5.
	ASSERT_EQ(TexMan.Animations.Size(), 3u);
	struct Expected
	{
		int tile, frames, kind;
		uint32_t ms;
	} expected[] = {{0, 3, FAnimDef::ANIM_Forward, 8}, {3, 2, FAnimDef::ANIM_OscillateUp, 66},
		{5, 2, FAnimDef::ANIM_Backward, 16}};
	for (size_t i = 0; i < 3; i++)
	{
		const FAnimDef *anim = TexMan.Animations[i];
		EXPECT_EQ(anim->FirstTexture, Tile(expected[i].tile)->Id) << i;
		EXPECT_EQ(anim->FrameCount, expected[i].frames) << i;
		EXPECT_EQ(anim->Kind, expected[i].kind) << i;
		EXPECT_EQ(anim->Frames[0].MinDuration, expected[i].ms) << i;
	}
}

TEST_F(BuildTileTest, SpriteViews)
{
	std::vector<ArtTile> tiles(10, ArtTile{1, 1, 0});
	// Going by the expectations, 1 in the top bits asks for five views and 2 for eight.
	tiles[0].Attributes = 1u << 28;
	tiles[1].Attributes = 2u << 28;
	// The last tile's eight views would name textures past the registry.
	tiles[9].Attributes = 2u << 28;
	LoadTiles({ArtFile(0, 9, tiles)});
	ASSERT_EQ(SpriteFrames.Size(), 3u);

	const int t0 = Tile(0)->Id.GetIndex(), t1 = Tile(1)->Id.GetIndex();
	EXPECT_EQ(Tile(0)->Rotations, 0);
	EXPECT_EQ(Tile(1)->Rotations, 1);
	// Five views reuse tiles 3, 2 and 1 for directions 5 to 7; eight views count down from tile 7
	// after tile 0.
	const int five[8] = {0, 1, 2, 3, 4, 3, 2, 1}, eight[8] = {0, 7, 6, 5, 4, 3, 2, 1};
	for (int dir = 0; dir < 8; dir++)
	{
		for (int half = 0; half < 2; half++)
		{
			// Each direction has two entries, and both name the same tile.
			EXPECT_EQ(SpriteFrames[0].rotations[dir * 2 + half].GetIndex(), t0 + five[dir]) << dir;
			EXPECT_EQ(SpriteFrames[1].rotations[dir * 2 + half].GetIndex(), t1 + eight[dir]) << dir;
		}
	}
	// 0x00FC sets bits 2 to 7, both entries of directions 1 to 3.
	EXPECT_EQ(SpriteFrames[0].flipBits, 0x00FC);
	EXPECT_EQ(SpriteFrames[1].flipBits, 0);
	EXPECT_EQ(SpriteFrames[0].voxelDef, nullptr);

	const FTextureID t9 = Tile(9)->Id;
	// A tile whose views would overrun falls back to itself in every view.
	for (FTextureID view : SpriteFrames[2].rotations)
		EXPECT_EQ(view, t9);
}

TEST_F(BuildTileTest, FilesThatCannotHoldTheirTilesAreNotKept)
{
	Bytes shortpixels = ArtFile(0, 1, {{4, 4, 0}, {2, 2, 0}});
	shortpixels.pop_back();
	// Four tiles need 16 + 8 * 4 = 48 bytes of header and tables; cutting the file to 40 leaves
	// the last tile's entries short.
	Bytes shorttables = ArtFile(0, 3, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}});
	shorttables.resize(16 + 8 * 3);
	struct Case
	{
		const char *what;
		Bytes file;
	} cases[] = {
		{"version 2", ArtFile(0, 0, {{1, 1, 0}}, 2)},
		{"first 10, last 9", ArtFile(10, 9, {})},
		{"whole int range", ArtFile(INT32_MIN, INT32_MAX, {{1, 1, 0}})},
		{"tables past the end", shorttables},
		{"pixels short by one byte", shortpixels},
		{"header only", Bytes(8, 1)},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(LoadTiles({c.file}), 0) << c.what;
		EXPECT_EQ(TexMan.BuildTileFiles.Size(), 0u) << c.what;
		// Removes the loaded files so each case loads alone.
		Wads.DeleteAll();
	}
}

TEST_F(BuildTileTest, FilesBesideThePaletteComeBeforeLumps)
{
	// Loose files beside the loaded data.
	Dir.Write("tiles000.art", AsString(ArtFile(0, 0, {{1, 1, 0}})));
	Dir.Write("tiles001.art", AsString(ArtFile(1, 2, {{1, 1, 0}, {1, 1, 0}})));
	ZipBuilder zip;
	zip.Stored("blood.pal", Bytes(768, 0))
		.Stored("tiles000.art", ArtFile(50, 50, {{1, 1, 0}}))
		.Stored("tiles002.art", ArtFile(3, 3, {{1, 1, 0}}));
	Load(WadBuilder().Lump("OTHER", Bytes(4, 0)), &zip);
	// 1 + 2 + 1 = 4: the loose tiles000 and tiles001 plus the zip's tiles002; the zip's own
	// tiles000 is not used, so tile 50 never appears.
	EXPECT_EQ(TexMan.CountBuildTiles(), 4);
	TexMan.InitBuildTiles();
	for (int tile : {0, 1, 2, 3})
		EXPECT_NE(Tile(tile), nullptr) << tile;
	EXPECT_EQ(Tile(50), nullptr);
}

} // namespace
