#pragma once
// Shared by the texture tests: image lumps loaded into the lump directory,
// textures probed from them, and a drawing remap that shows where pixels
// went through it.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "video/gi.h"

#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/texture_builder.h"
#include "textures/bitmap.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// The remap every decoding kind applies: index i becomes 255 - i.
inline uint8_t Remapped(uint8_t index)
{
	return uint8_t(255 - index);
}

// The registry with the null texture alone: tests of the registry's own
// rules add what they need, without the backdrop or game data that Init
// brings.
inline void EmptyRegistry()
{
	TexMan.DeleteAll();
	FTexture::InitGrayMap();
	TexMan.AddTexture(new FDummyTexture);
}

class TextureLumpTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		memcpy(SavedRemap, GPalette.DrawRemap, 256);
		for (int i = 0; i < 256; i++)
			GPalette.DrawRemap[i] = Remapped(uint8_t(i));
		EmptyRegistry();
	}

	void TearDown() override
	{
		TexMan.DeleteAll();
		Wads.DeleteAll();
		memcpy(GPalette.DrawRemap, SavedRemap, 256);
	}

	// A WAD with the lumps and, when given, a zip after it.
	void Load(const WadBuilder &wad, const ZipBuilder *zip = nullptr)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "images.wad", wad.Build()).c_str()));
		if (zip != nullptr)
			files.Push(FString(WriteArchive(Dir, "images.zip", zip->Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	// One lump of that name in a WAD of its own.
	int LoadOne(const std::string &name, const Bytes &data)
	{
		Load(WadBuilder().Lump(name, data));
		return Wads.CheckNumForName(name.c_str());
	}

	std::unique_ptr<FTexture> Create(int lump, int usetype = TEXUSE_MiscPatch)
	{
		return std::unique_ptr<FTexture>(FTexture::CreateTexture(lump, usetype));
	}

	// The lump offered to one probe alone.
	template<class Probe> std::unique_ptr<FTexture> Try(Probe probe, int lump)
	{
		FWadLump reader = Wads.OpenLumpNum(lump);
		return std::unique_ptr<FTexture>(probe(reader, lump));
	}

	TempDir Dir;
	uint8_t SavedRemap[256];
};

// The pixel at (x, y) of a texture's column-major pixels.
inline int PixelAt(FTexture &tex, int x, int y)
{
	return tex.GetPixels()[x * tex.Height + y];
}

// The 18-bit colour table of the image tests: a pattern whose entries tell
// which colour was looked up.
inline uint8_t Rgb256(int r6, int g6, int b6)
{
	return uint8_t(r6 * 3 + g6 * 5 + b6 * 7 + 1);
}

// Grey levels map to 255 - level.
inline uint8_t Grey(int level)
{
	return uint8_t(255 - level);
}

// Palette entry i is (i, i, 255 - i below 128, else 255): every colour of it
// is matched to its own index, 1 to 254.
inline PalEntry TestColor(int i)
{
	return PalEntry{uint8_t(i < 128 ? 255 - i : 255), uint8_t(i), uint8_t(i), 0};
}

// The registry built from loaded lumps as start-up builds it; the game type
// and flags that the build reads are restored.
class RegistryInitTest : public TextureLumpTest
{
protected:
	void TearDown() override
	{
		gameinfo.gametype = SavedGameType;
		gameinfo.flags = SavedFlags;
		TextureLumpTest::TearDown();
	}

	void InitWith(const WadBuilder &wad, const ZipBuilder *zip = nullptr)
	{
		Load(wad, zip);
		TexMan.Init();
	}

	int SavedGameType = gameinfo.gametype;
	int SavedFlags = gameinfo.flags;
};

class ImageTextureTest : public TextureLumpTest
{
protected:
	void SetUp() override
	{
		TextureLumpTest::SetUp();
		memcpy(SavedTable, RGB256k.All, sizeof(SavedTable));
		memcpy(SavedGray, FTexture::GrayMap, 256);
		for (int r = 0; r < 64; r++)
			for (int g = 0; g < 64; g++)
				for (int b = 0; b < 64; b++)
					RGB256k.RGB[r][g][b] = Rgb256(r, g, b);
		for (int i = 0; i < 256; i++)
		{
			FTexture::GrayMap[i] = Grey(i);
			Colors[i] = TestColor(i);
		}
		ColorMatcher.SetPalette(Colors);
		memcpy(SavedGame, GPalette.Colors, sizeof(SavedGame));
		memcpy(GPalette.Colors, Colors, sizeof(Colors));
	}

	void TearDown() override
	{
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
		memcpy(GPalette.Colors, SavedGame, sizeof(SavedGame));
		memcpy(RGB256k.All, SavedTable, sizeof(SavedTable));
		memcpy(FTexture::GrayMap, SavedGray, 256);
		TextureLumpTest::TearDown();
	}

	// The texture's true-colour copy into a fresh bitmap of its size, as
	// (red, green, blue, alpha) per pixel in row order, and the copy's result.
	std::vector<std::array<int, 4>> TrueColor(FTexture &tex, int *result = nullptr)
	{
		FBitmap bitmap;
		bitmap.Allocate(tex.Width, tex.Height);
		int r = tex.CopyTrueColorPixels(&bitmap, 0, 0);
		if (result != nullptr)
			*result = r;
		std::vector<std::array<int, 4>> pixels;
		for (int y = 0; y < tex.Height; y++)
			for (int x = 0; x < tex.Width; x++)
			{
				const uint8_t *p = bitmap.GetPixels() + y * bitmap.GetPitch() + x * 4;
				pixels.push_back({p[2], p[1], p[0], p[3]});
			}
		return pixels;
	}

	// The 8-bit pixels in row order.
	std::vector<int> Rows(FTexture &tex)
	{
		std::vector<int> rows;
		for (int y = 0; y < tex.Height; y++)
			for (int x = 0; x < tex.Width; x++)
				rows.push_back(PixelAt(tex, x, y));
		return rows;
	}

	PalEntry Colors[256];
	PalEntry SavedGame[256];
	uint8_t SavedTable[262144];
	uint8_t SavedGray[256];
};
