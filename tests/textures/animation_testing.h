#pragma once
// A registry of small named textures for the animation, switch and door
// tests, with writers of the binary ANIMATED and SWITCHES records.

#include <gtest/gtest.h>

#include <string>

#include "core/i_error.h"
#include "core/m_random.h"
#include "textures_testing.h"

// One 23-byte ANIMATED record.
inline Bytes AnimatedRecord(uint8_t type, const std::string &endname, const std::string &startname, uint32_t speed)
{
	Bytes record(23, 0);
	record[0] = type;
	for (size_t i = 0; i < endname.size() && i < 9; i++)
		record[1 + i] = uint8_t(endname[i]);
	for (size_t i = 0; i < startname.size() && i < 9; i++)
		record[10 + i] = uint8_t(startname[i]);
	PutLittle32(record, 19, speed);
	return record;
}

// One 20-byte SWITCHES record; a value of 0 ends the table.
inline Bytes SwitchRecord(const std::string &name1, const std::string &name2, uint16_t value = 1)
{
	Bytes record(20, 0);
	for (size_t i = 0; i < name1.size() && i < 9; i++)
		record[i] = uint8_t(name1[i]);
	for (size_t i = 0; i < name2.size() && i < 9; i++)
		record[9 + i] = uint8_t(name2[i]);
	record[18] = uint8_t(value);
	record[19] = uint8_t(value >> 8);
	return record;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

class AnimationRegistryTest : public TextureLumpTest
{
protected:
	void SetUp() override
	{
		TextureLumpTest::SetUp();
		TexMan.FileFirstTexture.Push(1);
		FRandom::StaticFindRNG("AnimatePics")->Init(1234);
	}

	FTextureID Add(const char *name, int usetype = TEXUSE_Wall, int width = 8, int height = 8)
	{
		return TexMan.AddTexture(new FTestTexture(name, usetype, width, height, std::vector<uint8_t>(width * height, 7)));
	}

	// Later textures belong to another resource file: no range reaches
	// across the boundary.
	void EndFile() { TexMan.FileFirstTexture.Push(TexMan.NumTextures()); }

	// Lumps to read the definitions from; the registry is kept.
	void LoadLumps(WadBuilder wad)
	{
		if (TexMan.FileFirstTexture.Last() != TexMan.NumTextures())
			EndFile();
		Load(wad);
	}

	void LoadAnimDefs(const std::string &text) { LoadLumps(WadBuilder().Lump("ANIMDEFS", TextBytes(text))); }

	// The message of the error that reading ANIMDEFS raises; empty for none.
	std::string AnimDefsError(const std::string &text)
	{
		LoadAnimDefs(text);
		try
		{
			TexMan.InitAnimDefs();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	int Drawn(FTextureID id) { return TexMan.AnimTranslation[id.GetIndex()]; }
	FTexture &Tex(FTextureID id) { return *TexMan[id]; }
};
