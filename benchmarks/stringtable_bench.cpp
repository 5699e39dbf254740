// The string table: every text the program shows is looked up here, often
// each frame (status bar, menus, messages). A table of 10,000 entries is
// loaded from a generated LANGUAGE lump; lookups of present and absent
// identifiers, written in mixed case, are timed. A lookup must not allocate:
// the counter "allocs" gives the heap allocations made while timing (counted
// in builds without sanitizers) and "engine_bytes" the change of the
// engine's own allocation total; both must stay 0.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/m_alloc.h"
#include "core/stringtable.h"
#include "platform/i_language.h"
#include "resourcefiles/w_wad.h"

#include "malloc_count.h"

namespace
{

constexpr int ENTRIES = 10000;

std::string Identifier(int i)
{
	return "MSG_" + std::to_string(i * 7919 % 100003) + "_TEXT";
}

// The identifier with every other letter case flipped.
std::string MixedCase(std::string name)
{
	for (size_t i = 0; i < name.size(); i += 2)
		name[i] = char(isupper(uint8_t(name[i])) ? tolower(uint8_t(name[i])) : toupper(uint8_t(name[i])));
	return name;
}

void Put32(std::string &bytes, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes.push_back(char(value >> (8 * i)));
}

// A PWAD with one lump named LANGUAGE.
std::string LanguageWad(const std::string &text)
{
	std::string wad = "PWAD";
	Put32(wad, 1);
	Put32(wad, uint32_t(12 + text.size()));
	wad += text;
	Put32(wad, 12);
	Put32(wad, uint32_t(text.size()));
	wad += std::string("LANGUAGE", 8);
	return wad;
}

struct FTableSetup
{
	std::vector<std::string> Present, Absent;

	FTableSetup()
	{
		std::string text = "[enu default]\n";
		for (int i = 0; i < ENTRIES; i++)
			text += Identifier(i) + " = \"The text of message " + std::to_string(i) + ".\";\n";

		std::string path = (std::filesystem::temp_directory_path() /
			("thyrrel-stringtable-bench-" + std::to_string(getpid()) + ".wad")).string();
		FILE *file = fopen(path.c_str(), "wb");
		std::string wad = LanguageWad(text);
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);

		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		SetLanguageIDs();
		GStrings.LoadStrings(false);
		remove(path.c_str());

		for (int i = 0; i < 1024; i++)
		{
			Present.push_back(MixedCase(Identifier(i * 9 % ENTRIES)));
			Absent.push_back(MixedCase("MSG_" + std::to_string(i) + "_MISSING"));
		}
	}
};

FTableSetup &Setup()
{
	static FTableSetup setup;
	return setup;
}

void LookUp(benchmark::State &state, const std::vector<std::string> &names, bool expectFound)
{
	if ((GStrings[names[0].c_str()] != nullptr) != expectFound)
		state.SkipWithError("the table was not loaded as expected");

	[[maybe_unused]] size_t allocs = MallocCount;
	size_t counted = GC::AllocBytes;
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(GStrings[names[i].c_str()]);
		i = (i + 1) & 1023;
	}
#ifndef __SANITIZE_ADDRESS__
	state.counters["allocs"] = double(MallocCount) - double(allocs);
#endif
	state.counters["engine_bytes"] = double(GC::AllocBytes) - double(counted);
	state.SetItemsProcessed(state.iterations());
}

void BM_LookupPresent(benchmark::State &state)
{
	LookUp(state, Setup().Present, true);
}
BENCHMARK(BM_LookupPresent);

void BM_LookupAbsent(benchmark::State &state)
{
	LookUp(state, Setup().Absent, false);
}
BENCHMARK(BM_LookupAbsent);

} // namespace
