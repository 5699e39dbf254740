// Textures: the drawers ask for one column with its spans per drawn column,
// every patch is decoded once when first drawn, and start-up looks up
// thousands of texture names.
//
// The data is generated at start: a WAD with one 256 x 128 patch whose
// columns hold four posts each, and 5,000 registered names.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resourcefiles/w_wad.h"
#include "textures/textures.h"

namespace
{

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &bytes, uint16_t value)
{
	bytes.push_back(uint8_t(value));
	bytes.push_back(uint8_t(value >> 8));
}

void Put32At(Bytes &bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// 256 columns of 128 rows, each with four posts of 24 pixels.
Bytes MakePatch()
{
	const int width = 256, height = 128;
	Bytes lump;
	Put16(lump, width);
	Put16(lump, height);
	Put16(lump, 0);
	Put16(lump, 0);
	lump.resize(8 + 4 * width);
	for (int x = 0; x < width; x++)
	{
		Put32At(lump, 8 + 4 * size_t(x), uint32_t(lump.size()));
		for (int post = 0; post < 4; post++)
		{
			lump.push_back(uint8_t(post * 32 + x % 8));
			lump.push_back(24);
			lump.push_back(0);
			for (int y = 0; y < 24; y++)
				lump.push_back(uint8_t(1 + (x + y) % 250));
			lump.push_back(0);
		}
		lump.push_back(0xFF);
	}
	return lump;
}

Bytes MakeWad(const std::string &name, const Bytes &data)
{
	Bytes wad = {'P', 'W', 'A', 'D', 1, 0, 0, 0};
	Bytes dir(4);
	Put32At(dir, 0, uint32_t(12 + data.size()));
	wad.insert(wad.end(), dir.begin(), dir.end());
	wad.insert(wad.end(), data.begin(), data.end());
	Bytes entry(8);
	Put32At(entry, 0, 12);
	Put32At(entry, 4, uint32_t(data.size()));
	wad.insert(wad.end(), entry.begin(), entry.end());
	for (size_t i = 0; i < 8; i++)
		wad.push_back(i < name.size() ? uint8_t(name[i]) : 0);
	return wad;
}

class FNamedTexture : public FTexture
{
public:
	explicit FNamedTexture(const char *name, int usetype) : FTexture(name) { UseType = uint8_t(usetype); }
	const uint8_t *GetColumn(unsigned int, const Span **) override { return nullptr; }
	const uint8_t *GetPixels() override { return nullptr; }
	void Unload() override {}
};

class FBenchData
{
public:
	FBenchData()
	{
		char pattern[] = "/tmp/textures-bench-XXXXXX";
		Folder = mkdtemp(pattern);
		std::string path = Folder + "/patch.wad";
		Bytes wad = MakeWad("PATCH", MakePatch());
		FILE *file = fopen(path.c_str(), "wb");
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		PatchLump = Wads.CheckNumForName("PATCH");

		TexMan.Init();
		for (int i = 0; i < 5000; i++)
		{
			char name[16];
			snprintf(name, sizeof(name), "TEX%05d", i);
			TexMan.AddTexture(new FNamedTexture(name, i % 2 ? TEXUSE_Wall : TEXUSE_WallPatch));
			Names.push_back(name);
		}
	}

	~FBenchData()
	{
		TexMan.DeleteAll();
		Wads.DeleteAll();
		std::filesystem::remove_all(Folder);
	}

	std::string Folder;
	int PatchLump = -1;
	std::vector<std::string> Names;
};

FBenchData &Data()
{
	static FBenchData data;
	return data;
}

void BM_PatchDecodeAndSpans(benchmark::State &state)
{
	const int lump = Data().PatchLump;
	for (auto _ : state)
	{
		FTexture *tex = FTexture::CreateTexture(lump, TEXUSE_Any);
		const FTexture::Span *spans;
		benchmark::DoNotOptimize(tex->GetColumn(0, &spans));
		delete tex;
	}
}
BENCHMARK(BM_PatchDecodeAndSpans)->Unit(benchmark::kMicrosecond);

void BM_GetColumnWithSpans(benchmark::State &state)
{
	FTexture *tex = FTexture::CreateTexture(Data().PatchLump, TEXUSE_Any);
	const FTexture::Span *spans;
	tex->GetColumn(0, &spans);
	unsigned int column = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(tex->GetColumn(column++, &spans));
		benchmark::DoNotOptimize(spans);
	}
	delete tex;
}
BENCHMARK(BM_GetColumnWithSpans);

// Half the names are walls; typed lookups for wall patches find the others
// at once, TryAny lookups for flats fall back over the whole chain.
void BM_CheckForTexture(benchmark::State &state)
{
	const std::vector<std::string> &names = Data().Names;
	const bool tryany = state.range(0) != 0;
	size_t i = 0;
	for (auto _ : state)
	{
		const char *name = names[i++ % names.size()].c_str();
		benchmark::DoNotOptimize(tryany ? TexMan.CheckForTexture(name, TEXUSE_Flat, TEXLOOKUP_TryAny)
										: TexMan.CheckForTexture(name, TEXUSE_WallPatch, 0));
	}
}
BENCHMARK(BM_CheckForTexture)->Arg(0)->Arg(1);

} // namespace
