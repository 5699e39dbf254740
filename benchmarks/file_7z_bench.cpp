// Reading every lump of a solid 7z archive, in the stored order and in
// reverse. Either way the solid block is decoded about once per pass: in
// order each lump continues where the last one ended, in reverse the first
// read decodes the lumps before it on its way and keeps them for their own
// reads.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "resourcefiles/resourcefile.h"

namespace
{

constexpr int LumpTotal = 64;
constexpr size_t LumpSize = 64 * 1024;

// Written by libarchive, which stores all files in one LZMA2 block.
std::vector<char> MakeSolid7z()
{
	std::vector<char> out(LumpTotal * LumpSize + (1 << 20));
	size_t used = 0;
	archive *a = archive_write_new();
	archive_write_set_format_7zip(a);
	archive_write_set_format_option(a, "7zip", "compression", "lzma2");
	archive_write_open_memory(a, out.data(), out.size(), &used);
	std::vector<char> data(LumpSize);
	uint32_t state = 1;
	for (int i = 0; i < LumpTotal; i++)
	{
		for (char &c : data)
		{
			state = state * 1103515245 + 12345;
			c = "abcdefghijklmnop"[(state >> 16) % 16];
		}
		archive_entry *entry = archive_entry_new();
		std::string name = "lump" + std::to_string(1000 + i) + ".dat";
		archive_entry_set_pathname(entry, name.c_str());
		archive_entry_set_filetype(entry, AE_IFREG);
		archive_entry_set_perm(entry, 0644);
		archive_entry_set_size(entry, la_int64_t(data.size()));
		archive_write_header(a, entry);
		archive_write_data(a, data.data(), data.size());
		archive_entry_free(entry);
	}
	archive_write_close(a);
	archive_write_free(a);
	out.resize(used);
	return out;
}

void ReadAll(benchmark::State &state, bool reverse)
{
	static const std::vector<char> bytes = MakeSolid7z();
	auto *reader = new MemoryReader(bytes.data(), long(bytes.size()));
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile("bench.7z", reader, true, true));
	if (archive == nullptr || archive->LumpCount != LumpTotal)
	{
		if (archive == nullptr)
			delete reader;
		state.SkipWithError("the archive did not open");
		return;
	}

	for (auto _ : state)
	{
		for (int i = 0; i < LumpTotal; i++)
		{
			FResourceLump *lump = archive->GetLump(reverse ? LumpTotal - 1 - i : i);
			benchmark::DoNotOptimize(lump->CacheLump());
			lump->ReleaseCache();
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * LumpTotal * int64_t(LumpSize));
}

void BM_Read7zInOrder(benchmark::State &state)
{
	ReadAll(state, false);
}
BENCHMARK(BM_Read7zInOrder)->Unit(benchmark::kMillisecond);

void BM_Read7zInReverse(benchmark::State &state)
{
	ReadAll(state, true);
}
BENCHMARK(BM_Read7zInReverse)->Unit(benchmark::kMillisecond);

} // namespace
