#pragma once
// Shared by the texture tests: image lumps loaded into the lump directory,
// textures probed from them, and a drawing remap that shows where pixels
// went through it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_palette.h"

// The remap every decoding kind applies: index i becomes 255 - i.
inline uint8_t Remapped(uint8_t index)
{
	return uint8_t(255 - index);
}

class TextureLumpTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		memcpy(SavedRemap, GPalette.DrawRemap, 256);
		for (int i = 0; i < 256; i++)
			GPalette.DrawRemap[i] = Remapped(uint8_t(i));
		TexMan.Init();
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
