#pragma once
// The fixture of the translator tests: text lumps in a WAD, or in a zip when
// a name has a folder, and the console output of each step.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "maploader/xlat.h"
#include "maploader_testing.h"
#include "support/zip_builder.h"

class XlatTestBase : public MapLoaderTest
{
protected:
	using Lumps = std::vector<std::pair<std::string, std::string>>;

	void SetUp() override
	{
		MapLoaderTest::SetUp();
		P_ClearTranslator();
	}

	void TearDown() override
	{
		P_ClearTranslator();
		MapLoaderTest::TearDown();
	}

	// Replaces the lump directory with these text lumps.
	void LoadLumps(const Lumps &lumps)
	{
		Wads.DeleteAll();
		bool folders = false;
		for (const auto &lump : lumps)
			folders |= lump.first.find('/') != std::string::npos;
		if (folders)
		{
			ZipBuilder zip;
			for (const auto &lump : lumps)
				zip.Stored(lump.first, TextBytes(lump.second));
			Load({zip.Build()}, "zip");
			return;
		}
		WadBuilder wad;
		for (const auto &lump : lumps)
			wad.Lump(lump.first, TextBytes(lump.second));
		Load({wad.Build()});
	}

	// What the call printed to the console.
	template<class F> static std::string OutputOf(F &&call)
	{
		testing::internal::CaptureStdout();
		call();
		return testing::internal::GetCapturedStdout();
	}

	// Loads the text as the translator lump "XLAT"; returns the messages.
	std::string Translator(const std::string &text)
	{
		LoadLumps({{"XLAT", text}});
		P_ClearTranslator();
		return OutputOf([] { P_LoadTranslator("XLAT"); });
	}
};
