// Opening a large PK3: the central directory is read, the lumps are named,
// sorted by path and filtered by game, and no local header is touched.
//
// The archive is generated at start with the engine's own zip writer:
// 20,000 stored members, a quarter of them in filter folders of the
// running game and another quarter in folders of other games.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/d_lumpfilter.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_zip.h"
#include "video/gi.h"

namespace
{

constexpr int EntryCount = 20000;

std::vector<char> MakePk3()
{
	static const char *folders[] = {
		"", "sprites/", "textures/", "sounds/", "filter/game-Yelk/", "filter/yelk.yelk2/sprites/",
		"filter/game-Calvur/", "filter/game-Orsek/sounds/",
	};
	TArray<FString> names;
	TArray<FCompressedBuffer> contents;
	static char payload[32] = "a small lump of data";
	for (int i = 0; i < EntryCount; i++)
	{
		// Scattered, so the sort has work to do.
		unsigned key = unsigned(i) * 2654435761u;
		FString name;
		name.Format("%slump%08x.lmp", folders[key % 8], key);
		names.Push(name);
		contents.Push({ sizeof(payload), sizeof(payload), 0, 0, 0, payload });
	}

	char path[] = "/tmp/zip_bench_XXXXXX";
	int fd = mkstemp(path);
	if (fd < 0)
		return {};
	close(fd);
	std::vector<char> bytes;
	if (WriteZip(path, names, contents))
	{
		FILE *file = fopen(path, "rb");
		if (file != nullptr)
		{
			fseek(file, 0, SEEK_END);
			bytes.resize(size_t(ftell(file)));
			fseek(file, 0, SEEK_SET);
			if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
				bytes.clear();
			fclose(file);
		}
	}
	remove(path);
	return bytes;
}

void BM_OpenPk3(benchmark::State &state)
{
	static const std::vector<char> pk3 = MakePk3();
	if (pk3.empty())
	{
		state.SkipWithError("the archive could not be written");
		return;
	}
	gameinfo.gametype = 1;
	LumpFilterIWAD = "yelk.yelk2.";

	for (auto _ : state)
	{
		auto *reader = new MemoryReader(pk3.data(), long(pk3.size()));
		FResourceFile *archive = FResourceFile::OpenResourceFile("bench.pk3", reader, true, true);
		if (archive == nullptr)
		{
			delete reader;
			state.SkipWithError("the archive did not open");
			break;
		}
		if (archive->LumpCount != EntryCount)
		{
			delete archive;
			state.SkipWithError("the archive lost lumps");
			break;
		}
		benchmark::DoNotOptimize(archive->GetLump(0));
		delete archive;
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * EntryCount);
	gameinfo.gametype = 0;
	LumpFilterIWAD = "";
}
BENCHMARK(BM_OpenPk3)->Unit(benchmark::kMillisecond);

} // namespace
