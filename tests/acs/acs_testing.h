#pragma once
// Loading compiled script modules in tests: from memory as a map's
// BEHAVIOR, or from archives whose libraries sit in the ACS-library
// namespace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "core/files.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "writers/acs_assembler.h"

class ACSTest : public testing::Test
{
protected:
	void TearDown() override
	{
		FBehavior::StaticUnloadModules();
		P_ClearACSVars(true);
	}

	// The bytes as the map's BEHAVIOR, handed over as a reader.
	static FBehavior *LoadBehavior(const AcsAssembler::Bytes &bytes)
	{
		MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
		return FBehavior::StaticLoadModule(-1, &reader, int(bytes.size()));
	}

	// One archive: the libraries between the ACS markers, then the other
	// lumps, as the lump directory.
	void LoadArchive(const std::vector<std::pair<std::string, AcsAssembler::Bytes>> &libraries,
	    const std::vector<std::pair<std::string, std::string>> &lumps = {})
	{
		WadBuilder wad;
		wad.Marker("A_START");
		for (const auto &library : libraries)
			wad.Lump(library.first, library.second);
		wad.Marker("A_END");
		for (const auto &lump : lumps)
			wad.Lump(lump.first, TextBytes(lump.second));
		const AcsAssembler::Bytes file = wad.Build();
		const std::string name = "acs" + std::to_string(Archives++) + ".wad";
		Dir.Write(name, std::string(file.begin(), file.end()));
		TArray<FString> names;
		names.Push(FString(Dir.File(name).c_str()));
		Wads.InitMultipleFiles(names);
	}

	TempDir Dir;
	int Archives = 0;
};

// A pool handle's text, or "(null)".
inline std::string PoolText(int handle)
{
	const char *text = FBehavior::StaticLookupString(uint32_t(handle));
	return text != nullptr ? text : "(null)";
}
