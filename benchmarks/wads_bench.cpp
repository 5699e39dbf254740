// The lump directory: every lump lookup of the engine goes through Wads, so
// name, path and iteration lookups are measured here, together with
// opening and reading small lumps and building the directory.
//
// The data is generated at start: WADs and PAKs with about 40,000 lumps in
// all, with 8-character names, sprite and flat blocks, and path lumps.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "program/d_main.h"
#include "resourcefiles/w_wad.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Appends the value in little-endian byte order, lowest byte first.
void Put32(Bytes &bytes, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes.push_back(uint8_t(value >> (8 * i)));
}

// Writes exactly width bytes: longer names are cut off and shorter ones are padded with zero
// bytes.
void PutName(Bytes &bytes, const std::string &name, size_t width)
{
	for (size_t i = 0; i < width; i++)
		bytes.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

struct FLumpPlan
{
	std::string Name;
	size_t Size;
};

// Byte i is seed * 31 + i truncated to 8 bits, so lumps with different seeds hold different
// contents.
Bytes LumpData(size_t size, size_t seed)
{
	Bytes data(size);
	for (size_t i = 0; i < size; i++)
		data[i] = uint8_t(seed * 31 + i);
	return data;
}

// The WAD is laid out as a 12-byte header (PWAD, lump count, directory offset), then all lump
// data, then 16-byte directory entries (offset, size, 8-byte name). The directory offset is 12
// plus the total data; two lumps of 768 and 64 bytes put it at 844.
Bytes MakeWad(const std::vector<FLumpPlan> &lumps)
{
	Bytes wad = { 'P', 'W', 'A', 'D' };
	size_t data = 0;
	for (const FLumpPlan &lump : lumps)
		data += lump.Size;
	Put32(wad, uint32_t(lumps.size()));
	Put32(wad, uint32_t(12 + data));
	std::vector<uint32_t> offsets;
	for (size_t i = 0; i < lumps.size(); i++)
	{
		offsets.push_back(uint32_t(wad.size()));
		Bytes bytes = LumpData(lumps[i].Size, i);
		wad.insert(wad.end(), bytes.begin(), bytes.end());
	}
	for (size_t i = 0; i < lumps.size(); i++)
	{
		Put32(wad, offsets[i]);
		Put32(wad, uint32_t(lumps[i].Size));
		PutName(wad, lumps[i].Name, 8);
	}
	return wad;
}

// The PAK header's directory offset and size are left zero here and patched once all data is
// written; each directory entry is 64 bytes: a 56-byte name, then the offset and the size.
Bytes MakePak(const std::vector<std::pair<std::string, Bytes>> &entries)
{
	Bytes pak = { 'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0 };
	std::vector<uint32_t> offsets;
	for (const auto &entry : entries)
	{
		offsets.push_back(uint32_t(pak.size()));
		pak.insert(pak.end(), entry.second.begin(), entry.second.end());
	}
	uint32_t dirofs = uint32_t(pak.size());
	for (size_t i = 0; i < entries.size(); i++)
	{
		PutName(pak, entries[i].first, 56);
		Put32(pak, offsets[i]);
		Put32(pak, uint32_t(entries[i].second.size()));
	}
	for (int i = 0; i < 4; i++)
	{
		pak[4 + i] = uint8_t(dirofs >> (8 * i));
		// The directory size is the entry count times 64; 6,002 entries give 384,128.
		pak[8 + i] = uint8_t(uint32_t(entries.size() * 64) >> (8 * i));
	}
	return pak;
}

// The number is zero-padded so that prefix and digits fill 8 characters: ("WALL", 42) gives
// WALL0042 and ("MOD", 10005) gives MOD10005.
std::string Name8(const char *prefix, int number)
{
	char name[16];
	snprintf(name, sizeof(name), "%s%0*d", prefix, int(8 - strlen(prefix)), number);
	return name;
}

// A base game, three add-on WADs and two PAKs (one with an embedded WAD).
class FBenchData
{
public:
	FBenchData()
	{
		char pattern[] = "/tmp/wads-bench-XXXXXX";
		// mkdtemp replaces the XXXXXX in pattern in place and returns it, so Folder holds the
		// created path.
		Folder = mkdtemp(pattern);

		for (int wad = 0; wad < 4; wad++)
		{
			std::vector<FLumpPlan> lumps = { { "PLAYPAL", 768 }, { "COLORMAP", 64 } };
			for (int i = 0; i < 6000; i++)
				lumps.push_back({ Name8(wad == 0 ? "WALL" : "MOD", wad * 10000 + i), 64 });
			lumps.push_back({ "S_START", 0 });
			for (int i = 0; i < 1500; i++)
			{
				char name[9];
				// A letter for the WAD, three letters from i, then A and a digit from 1 to 8; for
				// wad 0 and i = 27 this gives AACBA4.
				snprintf(name, sizeof(name), "%c%c%c%cA%d", 'A' + wad, 'A' + i / 260 % 26, 'A' + i / 10 % 26, 'A' + i % 26, 1 + i % 8);
				lumps.push_back({ name, 32 });
			}
			lumps.push_back({ "S_END", 0 });
			lumps.push_back({ "F_START", 0 });
			for (int i = 0; i < 500; i++)
				lumps.push_back({ Name8("FLAT", wad * 1000 + i), 64 });
			lumps.push_back({ "F_END", 0 });
			Files.push_back(Write("wad" + std::to_string(wad) + ".wad", MakeWad(lumps)));
		}

		// Each PAK holds a palette plus 3,000 textures and 3,000 sounds; only the second also
		// holds a WAD of a PLAYPAL and 500 MEM lumps.
		for (int pak = 0; pak < 2; pak++)
		{
			std::vector<std::pair<std::string, Bytes>> entries;
			entries.emplace_back("playpal.pal", LumpData(768, 1));
			for (int i = 0; i < 3000; i++)
			{
				entries.emplace_back("textures/tex" + std::to_string(pak * 10000 + i) + ".png", LumpData(64, i));
				entries.emplace_back("sounds/ds" + std::to_string(pak * 10000 + i) + ".wav", LumpData(64, i));
			}
			if (pak == 1)
			{
				std::vector<FLumpPlan> inner = { { "PLAYPAL", 768 } };
				for (int i = 0; i < 500; i++)
					inner.push_back({ Name8("MEM", i), 64 });
				entries.emplace_back("embedded.wad", MakeWad(inner));
			}
			Files.push_back(Write("pak" + std::to_string(pak) + ".pak", MakePak(entries)));
		}
	}

	~FBenchData()
	{
		// The directory is released before its files are removed from disk.
		Wads.DeleteAll();
		std::filesystem::remove_all(Folder);
	}

	void Load()
	{
		TArray<FString> list;
		for (const std::string &file : Files)
			list.Push(FString(file.c_str()));
		// batchrun is set only for the load and restored afterwards, so its value outside this
		// call stays the same.
		bool saved = batchrun;
		batchrun = true;
		Wads.InitMultipleFiles(list);
		batchrun = saved;
	}

private:
	std::string Write(const std::string &name, const Bytes &bytes)
	{
		std::string path = Folder + "/" + name;
		FILE *file = fopen(path.c_str(), "wb");
		fwrite(bytes.data(), 1, bytes.size(), file);
		fclose(file);
		return path;
	}

	std::string Folder;
	std::vector<std::string> Files;
};

// The data is generated and loaded once, on the first call; later calls return the same object.
FBenchData &Data()
{
	static FBenchData data;
	// The comma expression runs Load once, inside the static's one-time initialisation.
	static bool loaded = (data.Load(), true);
	(void)loaded;
	return data;
}

// Names looked up round-robin, so that every lookup walks another chain.
std::vector<std::string> NameSet(const char *prefix, int first, int count)
{
	// With a stride of 7, NameSet("WALL", 0, 512) gives WALL0000, WALL0007, up to WALL3577, all of
	// them within WAD 0's 6,000 wall lumps.
	std::vector<std::string> names;
	for (int i = 0; i < count; i++)
		names.push_back(Name8(prefix, first + i * 7));
	return names;
}

void BM_CheckNumForNameHit(benchmark::State &state)
{
	Data();
	std::vector<std::string> names = NameSet("WALL", 0, 512);
	size_t i = 0;
	for (auto _ : state)
	{
		// i & 511 wraps the counter over the 512 names without a division.
		benchmark::DoNotOptimize(Wads.CheckNumForName(names[i++ & 511].c_str(), NAMESPACE_GLOBAL));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckNumForNameHit);

void BM_CheckNumForNameSoundFallback(benchmark::State &state)
{
	Data();
	// MOD10000 to MOD13577 exist in WAD 1 outside any marker block and are looked up with the
	// sounds namespace.
	std::vector<std::string> names = NameSet("MOD", 10000, 512);
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(Wads.CheckNumForName(names[i++ & 511].c_str(), NAMESPACE_SOUNDS));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckNumForNameSoundFallback);

void BM_CheckNumForNameMiss(benchmark::State &state)
{
	Data();
	// No file holds a NONE lump, so every lookup misses.
	std::vector<std::string> names = NameSet("NONE", 0, 512);
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(Wads.CheckNumForName(names[i++ & 511].c_str(), NAMESPACE_GLOBAL));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckNumForNameMiss);

void BM_CheckNumForFullName(benchmark::State &state)
{
	Data();
	bool hit = state.range(0) != 0;
	std::vector<std::string> paths;
	for (int i = 0; i < 512; i++)
		paths.push_back((hit ? "Textures/Tex" : "textures/none") + std::to_string(10000 + i * 5) + ".png");
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(Wads.CheckNumForFullName(paths[i++ & 511].c_str()));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckNumForFullName)->ArgName("hit")->Arg(1)->Arg(0);

// Every file holds a PLAYPAL; one pass visits them all.
void BM_FindLumpEveryFile(benchmark::State &state)
{
	Data();
	int found = 0;
	for (auto _ : state)
	{
		// The cursor restarts at 0 each pass; FindLump advances it and returns -1 once past the
		// last match.
		int cursor = 0;
		while (Wads.FindLump("PLAYPAL", &cursor) != -1)
			found++;
	}
	benchmark::DoNotOptimize(found);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindLumpEveryFile);

// A 64-byte lump read straight from its file, or from the memory image of
// an embedded WAD.
void BM_OpenAndReadLump(benchmark::State &state)
{
	Data();
	bool memory = state.range(0) != 0;
	// MEM00042 exists only in the WAD embedded in the second PAK; WALL0042 lies directly in the
	// first WAD file.
	int lump = memory ? Wads.CheckNumForName("MEM00042") : Wads.CheckNumForName("WALL0042");
	if (lump < 0 || Wads.LumpLength(lump) != 64)
	{
		state.SkipWithError("lump missing");
		return;
	}
	uint8_t buffer[64];
	for (auto _ : state)
	{
		// The reader is opened anew and destroyed on every pass, so the open is timed along with
		// the read.
		FWadLump reader = Wads.OpenLumpNum(lump);
		benchmark::DoNotOptimize(reader.Read(buffer, sizeof(buffer)));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenAndReadLump)->ArgName("memory")->Arg(0)->Arg(1);

void BM_InitMultipleFiles(benchmark::State &state)
{
	FBenchData &data = Data();
	for (auto _ : state)
	{
		// Each pass rebuilds the whole directory from the six files.
		data.Load();
	}
	// Items count lumps, so items_per_second is lumps indexed per second.
	state.SetItemsProcessed(state.iterations() * Wads.GetNumLumps());
	state.counters["lumps"] = Wads.GetNumLumps();
}
BENCHMARK(BM_InitMultipleFiles)->Unit(benchmark::kMillisecond);

} // namespace
