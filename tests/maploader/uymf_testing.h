#pragma once
// The fixture of the text-map tests: the three base translators in a zip,
// text maps read from memory or from a WAD, the console output of a parse,
// and the level and key store emptied after each test.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "maploader/mapthing.h"
#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeys.h"
#include "maploader/xlat.h"
#include "maploader_testing.h"
#include "support/developer_level.h"
#include "support/zip_builder.h"
#include "video/gi.h"

// Each base translator maps the binary flag bits 0 to 8 to the engine's and
// gives line type 1 its own special, so a translated line shows which
// translator is in force. The Yelk one also has the entries whose flags a
// text-map line may take over, and a sector type.
constexpr int YELK_TYPE1_SPECIAL = 12;     // Door_Raise
constexpr int VALTRIN_TYPE1_SPECIAL = 20;  // Floor_LowerByValue
constexpr int CALVUR_TYPE1_SPECIAL = 243;  // Exit_Normal

inline const char *const AllNamespaces[] = {"Yelk", "Valtrin", "Orsek", "Calvur", "Quorvane", "QuorvaneTranslated", "Vavoom"};

inline const char *const TranslatorFlags = R"(
lineflag 0 = 0x0001;
lineflag 1 = 0x0002;
lineflag 2 = 0x0004;
lineflag 3 = 0x0008;
lineflag 4 = 0x0010;
lineflag 5 = 0x0020;
lineflag 6 = 0x0040;
lineflag 7 = 0x0080;
lineflag 8 = 0x0100;
)";

inline std::string YelkTranslator()
{
	return std::string(TranslatorFlags) + R"(
1 = 2, Door_Raise (tag, 16, 150)
2 = 3, Door_Raise (tag)
6 = 0x12, Door_Raise (tag)
8 = 0x20, Door_Raise (tag)
[10] (0x4000, 0x40FF) { flags = 0x40 [0x40: 0x3F] }
sector 9 = 115;
)";
}

inline Bytes BaseTranslators()
{
	ZipBuilder zip;
	zip.Stored("xlat/yelk_base.txt", TextBytes(YelkTranslator()));
	zip.Stored("xlat/valtrin_base.txt", TextBytes(std::string(TranslatorFlags) + "1 = 0, Floor_LowerByValue (tag)\n"));
	zip.Stored("xlat/calvur_base.txt", TextBytes(std::string(TranslatorFlags) + "1 = 0, Exit_Normal (0)\n"));
	return zip.Build();
}

// The parser with its inner steps open to the tests.
class TestTextMapParser : public UYMFParser
{
public:
	using UYMFParser::UYMFParser;
	using UYMFParser::ParseText;
	using UYMFParser::dropFloors;
	using UYMFParser::nsBit;
	using UYMFParser::nsName;
	using UYMFParser::translatedNs;
};

class UYMFTest : public MapLoaderTest
{
protected:
	void SetUp() override
	{
		MapLoaderTest::SetUp();
		P_ClearTranslator();
		P_ClearUYMFKeys();
		vertexdatas.Clear();
		SavedGameType = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
		LoadFiles({});
	}

	void TearDown() override
	{
		gameinfo.gametype = SavedGameType;
		P_ClearTranslator();
		P_ClearUYMFKeys();
		vertexdatas.Clear();
		MapLoaderTest::TearDown();
	}

	// The lump directory: the base translators, then these WADs.
	void LoadFiles(const std::vector<Bytes> &wads)
	{
		Wads.DeleteAll();
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "xlat.zip", BaseTranslators()).c_str()));
		for (size_t i = 0; i < wads.size(); i++)
			names.Push(FString(WriteArchive(Dir, "map" + std::to_string(i) + ".wad", wads[i]).c_str()));
		Wads.InitMultipleFiles(names);
	}

	// Parses the text as a TEXTMAP read from memory; returns what it printed.
	// A recoverable error goes to Error.
	std::string ParseText(const std::string &text)
	{
		Error.clear();
		testing::internal::CaptureStdout();
		try
		{
			TestTextMapParser parser(Missing);
			linemap.Clear();
			parser.ParseText("TEXTMAP", text.data(), text.size());
			Namespace = parser.nsName;
			NamespaceBit = parser.nsBit;
			Translated = parser.translatedNs;
			DropFloors = parser.dropFloors;
		}
		catch (const CRecoverableError &error)
		{
			Error = error.GetMessage();
		}
		return testing::internal::GetCapturedStdout();
	}

	std::string ParseMap(const MapDesc &map, const TextMapOptions &options = {})
	{
		return ParseText(TextMap(map, options));
	}

	// A 256-unit room: sector 0, vertices 0 to 3, lines and sidedefs 0 to 3,
	// and one thing in its middle.
	static MapDesc Room()
	{
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 128);
		MapThing thing;
		thing.x = 128;
		thing.y = 128;
		thing.type = 1;
		// Absent from every mode and skill: the block has no flag keys.
		thing.flags = 0x70;
		map.things.push_back(thing);
		return map;
	}

	// The room with these lines added to one of its blocks.
	std::string ParseRoomWith(const std::string &ns, const std::string &block, const std::vector<std::string> &lines,
	    int number = 0)
	{
		TextMapOptions options;
		options.ns = ns;
		options.extra[{block, number}] = lines;
		return ParseMap(Room(), options);
	}

	// Whether the output holds the text, in any letter case: messages name
	// keys as the name table holds them.
	static bool Contains(const std::string &output, const std::string &text)
	{
		return strcasestr(output.c_str(), text.c_str()) != nullptr;
	}

	int SavedGameType = 0;
	std::string Error;
	FName Namespace;
	int NamespaceBit = -1;
	bool Translated = false;
	bool DropFloors = false;
};
