// The texture registry's build and its composites: every start and restart
// builds the registry from all loaded lumps, every wall texture is composed
// once on first draw (thousands at level start), and the animated backdrop
// makes a picture per tic while the player setup menu shows it.
//
// The data is generated at start: a WAD of 2,000 lumps (patches, PNAMES, a
// texture directory, flats in their markers and a TEXTURES lump) whose
// walls are 256 x 128 composites of four 64-wide patches, one of them with
// a blended part that composes through true colour.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resourcefiles/w_wad.h"
#include "textures/backdroptexture.h"
#include "textures/textures.h"

namespace
{

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &bytes, uint16_t value)
{
	bytes.push_back(uint8_t(value));
	bytes.push_back(uint8_t(value >> 8));
}

void Put32(Bytes &bytes, uint32_t value)
{
	Put16(bytes, uint16_t(value));
	Put16(bytes, uint16_t(value >> 16));
}

void PutName(Bytes &bytes, const std::string &name)
{
	for (size_t i = 0; i < 8; i++)
		bytes.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

// 64 columns of 128 rows, two posts each with a gap between.
Bytes MakePatch(uint8_t seed)
{
	const int width = 64, height = 128;
	Bytes lump;
	Put16(lump, width);
	Put16(lump, height);
	Put32(lump, 0);
	const size_t table = lump.size();
	lump.resize(table + 4 * width);
	for (int x = 0; x < width; x++)
	{
		const uint32_t at = uint32_t(lump.size());
		for (int i = 0; i < 4; i++)
			lump[table + 4 * size_t(x) + size_t(i)] = uint8_t(at >> (8 * i));
		for (int top : {0, 70})
		{
			lump.push_back(uint8_t(top));
			lump.push_back(50);
			lump.push_back(0);
			for (int y = 0; y < 50; y++)
				lump.push_back(uint8_t(1 + (x * 7 + y * 3 + seed) % 254));
			lump.push_back(0);
		}
		lump.push_back(0xFF);
	}
	return lump;
}

struct Lump
{
	std::string Name;
	Bytes Data;
};

Bytes BuildWad(const std::vector<Lump> &lumps)
{
	Bytes wad = {'P', 'W', 'A', 'D'};
	Put32(wad, uint32_t(lumps.size()));
	Put32(wad, 0);
	std::vector<uint32_t> offsets;
	for (const Lump &lump : lumps)
	{
		offsets.push_back(uint32_t(wad.size()));
		wad.insert(wad.end(), lump.Data.begin(), lump.Data.end());
	}
	const uint32_t directory = uint32_t(wad.size());
	for (size_t i = 0; i < 4; i++)
		wad[8 + i] = uint8_t(directory >> (8 * i));
	for (size_t i = 0; i < lumps.size(); i++)
	{
		Put32(wad, offsets[i]);
		Put32(wad, uint32_t(lumps[i].Data.size()));
		PutName(wad, lumps[i].Name);
	}
	return wad;
}

// 400 walls from 16 patches; flats and loose graphics fill up to 2,000.
std::vector<Lump> MakeLumps()
{
	std::vector<Lump> lumps;
	Bytes pnames;
	Put32(pnames, 16);
	for (int i = 0; i < 16; i++)
	{
		const std::string name = "PATCH" + std::to_string(i);
		lumps.push_back({name, MakePatch(uint8_t(i))});
		PutName(pnames, name);
	}
	lumps.push_back({"PNAMES", pnames});

	const int walls = 400;
	Bytes directory;
	Put32(directory, walls);
	directory.resize(4 + 4 * walls);
	for (int w = 0; w < walls; w++)
	{
		const uint32_t at = uint32_t(directory.size());
		for (int i = 0; i < 4; i++)
			directory[4 + 4 * size_t(w) + size_t(i)] = uint8_t(at >> (8 * i));
		PutName(directory, "WALL" + std::to_string(w));
		Put32(directory, 0);
		Put16(directory, 256);
		Put16(directory, 128);
		Put32(directory, 0);
		Put16(directory, 4);
		for (int p = 0; p < 4; p++)
		{
			Put16(directory, uint16_t(p * 64));
			Put16(directory, 0);
			Put16(directory, uint16_t((w + p) % 16));
			Put32(directory, 0);
		}
	}
	lumps.push_back({"TEXTURE1", directory});
	lumps.push_back({"TEXTURES", [] {
		const std::string text = "walltexture BLENDED, 256, 128 { patch PATCH0, 0, 0 patch PATCH1, 64, 0 "
								 "patch PATCH2, 128, 0 { style translucent alpha 0.5 } patch PATCH3, 192, 0 }\n";
		return Bytes(text.begin(), text.end());
	}()});

	lumps.push_back({"F_START", {}});
	for (int i = 0; i < 800; i++)
		lumps.push_back({"FLAT" + std::to_string(i), Bytes(4096, uint8_t(i))});
	lumps.push_back({"F_END", {}});
	for (int i = 0; lumps.size() < 2000; i++)
		lumps.push_back({"PIC" + std::to_string(i), MakePatch(uint8_t(i))});
	return lumps;
}

class TextureInitData
{
public:
	TextureInitData()
	{
		char pattern[] = "/tmp/texinit-bench-XXXXXX";
		Folder = mkdtemp(pattern);
		const std::string path = Folder + "/walls.wad";
		const Bytes wad = BuildWad(MakeLumps());
		FILE *file = fopen(path.c_str(), "wb");
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		TexMan.Init();
	}
	~TextureInitData() { std::filesystem::remove_all(Folder); }

private:
	std::string Folder;
};

TextureInitData &TextureInitSetup()
{
	static TextureInitData data;
	return data;
}

void Compose(benchmark::State &state, const char *name)
{
	TextureInitSetup();
	FTexture *tex = TexMan[TexMan.CheckForTexture(name, TEXUSE_Wall)];
	if (tex == nullptr)
	{
		state.SkipWithError("no such wall");
		return;
	}
	for (auto _ : state)
	{
		tex->Unload();
		benchmark::DoNotOptimize(tex->GetPixels());
	}
}

void BM_ComposeWall8Bit(benchmark::State &state)
{
	Compose(state, "WALL7");
}
BENCHMARK(BM_ComposeWall8Bit)->Unit(benchmark::kMicrosecond);

void BM_ComposeWallWithABlendedPart(benchmark::State &state)
{
	Compose(state, "BLENDED");
}
BENCHMARK(BM_ComposeWallWithABlendedPart)->Unit(benchmark::kMicrosecond);

void BM_TexManInit2000Lumps(benchmark::State &state)
{
	TextureInitSetup();
	for (auto _ : state)
		TexMan.Init();
}
BENCHMARK(BM_TexManInit2000Lumps)->Unit(benchmark::kMillisecond);

void BM_BackdropRender(benchmark::State &state)
{
	FBackdropTexture backdrop;
	for (auto _ : state)
	{
		backdrop.Render();
		benchmark::DoNotOptimize(backdrop.Pixels.get());
	}
}
BENCHMARK(BM_BackdropRender)->Unit(benchmark::kMicrosecond);

} // namespace
