// The project's own test game, as the build writes it beside the program:
// the same bytes from every run of its generator, the lumps it holds, its
// palette and colormaps, and its recognition by the engine archive's
// descriptions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resourcefiles/d_iwad.h"
#include "resourcefiles/resourcefile.h"
#include "support/program_runner.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "video/gi.h"
#include "writers/palette_writer.h"

namespace
{

std::string ReadWhole(const std::string &path)
{
	std::string text;
	FILE *file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return text;
	char buffer[65536];
	for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
		text.append(buffer, got);
	fclose(file);
	return text;
}

std::string Quoted(const std::string &text)
{
	return "'" + text + "'";
}

int RunGenerator(const std::string &args)
{
	return RunCommand(Quoted(ProgramSandbox::TestGameGeneratorPath()) + " " + args + " 2>/dev/null").first;
}

// The lumps of the built game in file order, through the engine's reader.
struct GameLump
{
	std::string name;
	int size;
	std::string data;
};

std::vector<GameLump> ReadGame(const std::string &path)
{
	std::unique_ptr<FResourceFile> file(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true));
	std::vector<GameLump> lumps;
	if (file == nullptr)
		return lumps;
	for (uint32_t i = 0; i < file->LumpCount; i++)
	{
		FResourceLump *lump = file->GetLump(int(i));
		GameLump entry{lump->FullName(), lump->Size, {}};
		if (lump->Size > 0)
		{
			entry.data.assign(lump->CacheLump(), size_t(lump->Size));
			lump->ReleaseCache();
		}
		lumps.push_back(entry);
	}
	return lumps;
}

const GameLump *Find(const std::vector<GameLump> &lumps, const std::string &name)
{
	for (const GameLump &lump : lumps)
		if (lump.name == name)
			return &lump;
	return nullptr;
}

int Position(const std::vector<GameLump> &lumps, const std::string &name)
{
	for (size_t i = 0; i < lumps.size(); i++)
		if (lumps[i].name == name)
			return int(i);
	return -1;
}

} // namespace

TEST(TestGameGenerator, EveryRunWritesTheSameBytesAsTheBuild)
{
	TempDir dir;
	ASSERT_EQ(RunGenerator(Quoted(dir.File("first.wad"))), 0);
	ASSERT_EQ(RunGenerator(Quoted(dir.File("second.wad"))), 0);
	const std::string first = ReadWhole(dir.File("first.wad"));
	ASSERT_GT(first.size(), 12u);
	EXPECT_EQ(first.compare(0, 4, "IWAD"), 0);
	EXPECT_TRUE(first == ReadWhole(dir.File("second.wad")));
	EXPECT_TRUE(first == ReadWhole(ProgramSandbox::TestGamePath()));
}

TEST(TestGameGenerator, AMissingOrUnwritableOutputIsAnError)
{
	TempDir dir;
	EXPECT_EQ(RunGenerator(""), 2);
	EXPECT_EQ(RunGenerator(Quoted(dir.File("no/such/folder/game.wad"))), 1);
	EXPECT_FALSE(dir.Exists("no"));
}

TEST(TestGameContents, TheLumpsAndTheirSizes)
{
	const std::vector<GameLump> lumps = ReadGame(ProgramSandbox::TestGamePath());
	ASSERT_FALSE(lumps.empty());
	// The list, for whoever wants to see what the game holds.
	for (const GameLump &lump : lumps)
		printf("%-9s %7d\n", lump.name.c_str(), lump.size);

	EXPECT_EQ(lumps[0].name, "THYRGAME");
	ASSERT_NE(Find(lumps, "PLAYPAL"), nullptr);
	EXPECT_EQ(Find(lumps, "PLAYPAL")->size, 14 * 768);
	ASSERT_NE(Find(lumps, "COLORMAP"), nullptr);
	EXPECT_EQ(Find(lumps, "COLORMAP")->size, 34 * 256);
	for (const char *name : {"PNAMES", "TEXTURE1", "TEXTURES", "YSCRIPT", "DBIGFONT", "TGP_WAL1", "TGP_EXIT", "TGCURSOR",
	         "LOCKDEFS", "MAPINFO", "ANIMDEFS", "TGP_SWOF", "TGP_SWON"})
		EXPECT_NE(Find(lumps, name), nullptr) << name;
	// The automap's mark digits: patches of 4 columns, more than their
	// 8-byte header and column offsets.
	for (int digit = 0; digit < 10; digit++)
	{
		const std::string name = "AMMNUM" + std::to_string(digit);
		const GameLump *lump = Find(lumps, name.c_str());
		ASSERT_NE(lump, nullptr) << name;
		EXPECT_GT(lump->size, 8 + 4 * 4) << name;
	}

	// Flats are raw 64 by 64 pictures between their markers, the sky's
	// among them; the player's sprite has two frames seen from every side.
	for (const char *flat : {"TGFLOOR1", "TGFLOOR2", "TGCEIL1", "TGLIFT", "TGTELE", "TGSKYF"})
	{
		const GameLump *lump = Find(lumps, flat);
		ASSERT_NE(lump, nullptr) << flat;
		EXPECT_EQ(lump->size, 4096) << flat;
		EXPECT_GT(Position(lumps, flat), Position(lumps, "F_START")) << flat;
		EXPECT_LT(Position(lumps, flat), Position(lumps, "F_END")) << flat;
	}
	// The fighting classes' frames lie among them too.
	for (const char *frame : {"WAYFA0", "WAYFB0", "TAPPA0", "TAPGB0", "LUNGA0", "LUNGH0", "LOBBH0", "BOLTD0", "SKEYA0"})
	{
		EXPECT_GT(Position(lumps, frame), Position(lumps, "S_START")) << frame;
		EXPECT_LT(Position(lumps, frame), Position(lumps, "S_END")) << frame;
	}

	// Each map's lumps follow its marker in the order of its layout.
	const std::vector<std::pair<std::string, std::vector<std::string>>> maps = {
		{"MAP01", {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS"}},
		{"MAP02", {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS", "BEHAVIOR"}},
		{"MAP03", {"TEXTMAP", "ENDMAP"}},
		{"MAP04", {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"}},
	};
	for (const auto &[marker, following] : maps)
	{
		const int at = Position(lumps, marker);
		ASSERT_GE(at, 0) << marker;
		ASSERT_LE(size_t(at) + following.size() + 1, lumps.size()) << marker;
		for (size_t i = 0; i < following.size(); i++)
			EXPECT_EQ(lumps[size_t(at) + 1 + i].name, following[i]) << marker;
	}
	// MAP04 is in the Yelk layout, whose line types the game's own
	// translator names: 14-byte lines and 10-byte things, no BEHAVIOR.
	const int map04 = Position(lumps, "MAP04");
	EXPECT_NE(lumps[size_t(map04) + 6].name, "BEHAVIOR");
	EXPECT_EQ(lumps[size_t(map04) + 1].size % 10, 0);
	EXPECT_EQ(lumps[size_t(map04) + 2].size % 14, 0);
	EXPECT_GE(Position(lumps, "TGXLAT"), 0);
	// MAP01 brings the BSP of one leaf and no nodes.
	const int map01 = Position(lumps, "MAP01");
	EXPECT_EQ(lumps[size_t(map01) + 7].name, "NODES");
	EXPECT_EQ(lumps[size_t(map01) + 7].size, 0);
	EXPECT_EQ(lumps[size_t(map01) + 6].size, 4);
}

// The lumps that make it a whole game: the pages the title loop, the
// intermission and the end show, the tunes, the synthesised sounds that
// every SNDINFO name is bound to, and the main menu's entries.
TEST(TestGameContents, ThePagesTunesSoundsAndMenusOfAWholeGame)
{
	const std::vector<GameLump> lumps = ReadGame(ProgramSandbox::TestGamePath());
	auto word = [](const GameLump &lump, size_t at) {
		return int(uint8_t(lump.data[at])) | int(uint8_t(lump.data[at + 1])) << 8;
	};
	for (const char *page : {"TGTITLE", "TGCREDIT", "TGINTER", "TGENDPG"})
	{
		const GameLump *lump = Find(lumps, page);
		ASSERT_NE(lump, nullptr) << page;
		ASSERT_GT(lump->size, 8 + 320 * 4) << page;
		EXPECT_EQ(word(*lump, 0), 320) << page;
		EXPECT_EQ(word(*lump, 2), 200) << page;
	}
	for (const char *name : {"ADVISOR", "TGLNAM01", "TGLNAM02", "TGLNAM04", "TGMENUFN", "MENUDEF", "SNDSEQ"})
		EXPECT_NE(Find(lumps, name), nullptr) << name;
	EXPECT_EQ(std::string(Find(lumps, "TGMENUFN")->data.begin(), Find(lumps, "TGMENUFN")->data.begin() + 4),
	    "FON2");

	// Standard MIDI files of one track.
	for (const char *tune : {"TGMTITLE", "TGMROOM", "TGMWORLD", "TGMFIGHT", "TGMINTER", "TGMEND"})
	{
		const GameLump *lump = Find(lumps, tune);
		ASSERT_NE(lump, nullptr) << tune;
		ASSERT_GT(lump->size, 22) << tune;
		const std::string head(lump->data.begin(), lump->data.begin() + 22);
		EXPECT_EQ(head.substr(0, 4), "MThd") << tune;
		EXPECT_EQ(head.substr(14, 4), "MTrk") << tune;
		uint32_t length = 0;
		for (size_t i = 18; i < 22; i++)
			length = length << 8 | uint8_t(lump->data[i]);
		EXPECT_EQ(size_t(length) + 22, size_t(lump->size)) << tune;
		EXPECT_EQ(std::string(lump->data.end() - 3, lump->data.end()), std::string("\xFF\x2F\x00", 3)) << tune;
	}
	EXPECT_EQ(Find(lumps, "TGTUNE"), nullptr);
	// The OPL device's bank: the signature, 175 records and their names;
	// every melodic program and percussion key has a voice that sounds
	// (an attack rate above zero on the carrier).
	const GameLump *bank = Find(lumps, "GENMIDI");
	ASSERT_NE(bank, nullptr);
	ASSERT_EQ(bank->size, 8 + 175 * 36 + 175 * 32);
	EXPECT_EQ(std::string(bank->data.begin(), bank->data.begin() + 8), "#OPL_II#");
	for (int record = 0; record < 175; record++)
		EXPECT_GE(uint8_t(bank->data[8 + record * 36 + 4 + 8]), 0x10) << record;

	// Every lump the sound definitions name is a classic sound: format 3,
	// the rate, the count of 8-bit samples that follow.
	std::string sndinfo;
	for (const GameLump &lump : lumps)
		if (lump.name == "SNDINFO")
			sndinfo.append(lump.data.begin(), lump.data.end());
	// Every tune plays on the OPL device, whose bank the game brings.
	for (const char *tune : {"TGMTITLE", "TGMROOM", "TGMWORLD", "TGMFIGHT", "TGMINTER", "TGMEND"})
		EXPECT_NE(sndinfo.find("$mididevice " + std::string(tune) + " opl\n"), std::string::npos) << tune;
	size_t named = 0;
	for (size_t at = 0; at < sndinfo.size();)
	{
		const size_t end = std::min(sndinfo.find('\n', at), sndinfo.size());
		const std::string line = sndinfo.substr(at, end - at);
		at = end + 1;
		std::vector<std::string> words;
		for (size_t w = 0; w < line.size();)
		{
			const size_t start = line.find_first_not_of(" \t", w);
			if (start == std::string::npos)
				break;
			const size_t stop = std::min(line.find_first_of(" \t", start), line.size());
			words.push_back(line.substr(start, stop - start));
			w = stop;
		}
		std::string lumpname;
		if (words.size() == 2 && words[0][0] != '$' && words[0][0] != '/')
			lumpname = words[1];
		else if (words.size() == 5 && words[0] == "$playersound")
			lumpname = words[4];
		if (lumpname.empty())
			continue;
		named++;
		const GameLump *lump = Find(lumps, lumpname);
		ASSERT_NE(lump, nullptr) << line;
		ASSERT_GT(lump->size, 8) << line;
		EXPECT_EQ(word(*lump, 0), 3) << line;
		EXPECT_EQ(word(*lump, 2), 11025) << line;
		EXPECT_EQ(size_t(word(*lump, 4)) + 8, size_t(lump->size)) << line;
	}
	EXPECT_GE(named, 30u) << sndinfo;
	for (const char *name : {"*pain100", "weapons/tapper", "lunger/death", "doors/open", "plats/move",
	         "switches/normbutn", "misc/i_pkup", "menu/cursor"})
		EXPECT_NE(sndinfo.find(std::string(name) + " "), std::string::npos) << name;

	const GameLump *menudef = Find(lumps, "MENUDEF");
	const std::string menus(menudef->data.begin(), menudef->data.end());
	for (const char *entry : {"\"New Game\"", "\"Load Game\"", "\"Save Game\"", "\"Options\"", "\"Quit\""})
		EXPECT_NE(menus.find(entry), std::string::npos) << entry;
}

TEST(TestGameContents, ThePaletteAndTheColormaps)
{
	const std::vector<GameLump> lumps = ReadGame(ProgramSandbox::TestGamePath());
	const GameLump *playpal = Find(lumps, "PLAYPAL");
	const GameLump *colormap = Find(lumps, "COLORMAP");
	ASSERT_NE(playpal, nullptr);
	ASSERT_NE(colormap, nullptr);
	ASSERT_EQ(colormap->size, 34 * 256);
	PaletteBytes pal(playpal->data.begin(), playpal->data.begin() + 768);

	// No colour twice, black first and white at the top of the grey ramp.
	std::set<std::vector<uint8_t>> colours;
	for (int i = 0; i < 256; i++)
		colours.insert({pal[size_t(i) * 3], pal[size_t(i) * 3 + 1], pal[size_t(i) * 3 + 2]});
	EXPECT_EQ(colours.size(), 256u);
	EXPECT_EQ(GetColor(pal, 0).r + GetColor(pal, 0).g + GetColor(pal, 0).b, 0);
	EXPECT_EQ(GetColor(pal, 15).r + GetColor(pal, 15).g + GetColor(pal, 15).b, 3 * 255);

	// The pain palettes grow redder, the others keep their order.
	auto red = [&](int palette, int index) { return uint8_t(playpal->data[size_t(palette) * 768 + size_t(index) * 3]); };
	for (int p = 1; p < 8; p++)
		EXPECT_LT(red(p, 0), red(p + 1, 0)) << p;

	auto entry = [&](int map, int index) { return uint8_t(colormap->data[size_t(map) * 256 + size_t(index)]); };
	auto brightness = [&](int index) {
		const PaletteColor c = GetColor(pal, index);
		return c.r + c.g + c.b;
	};
	for (int i = 0; i < 256; i++)
	{
		// Full light leaves every colour as it is; each level is no brighter
		// than the one before; the last map is black.
		EXPECT_EQ(entry(0, i), i) << i;
		for (int level = 1; level < 32; level++)
			EXPECT_LE(brightness(entry(level, i)), brightness(entry(level - 1, i)) + 24) << level << " " << i;
		EXPECT_EQ(entry(33, i), 0) << i;
		// The map of the invulnerable: the nearest grey of inverted
		// brightness.
		const PaletteColor c = GetColor(pal, i);
		const int inverse = 255 - (c.r * 30 + c.g * 59 + c.b * 11) / 100;
		EXPECT_EQ(entry(32, i), NearestColor(pal, inverse, inverse, inverse)) << i;
	}
	// The darkest level of white is near black.
	EXPECT_LT(brightness(entry(31, 15)), 3 * 16);
}

TEST(TestGameIdentification, TheEngineArchiveNamesItAndPicksItsDescription)
{
	FIWadManager manager;
	manager.ParseIWadInfos(ProgramSandbox::EngineArchivePath().c_str());
	int described = -1;
	for (unsigned i = 0; i < manager.Descriptions.Size(); i++)
		if (manager.Descriptions[i].Name.Compare("Thyrrel Test Game") == 0)
			described = int(i);
	ASSERT_GE(described, 0);
	const FIWadEntry &entry = manager.Descriptions[unsigned(described)];
	EXPECT_STREQ(entry.AutoName, "thyrrel.testgame");
	EXPECT_EQ(entry.GameType, GAME_Yelk);
	EXPECT_STREQ(entry.MapInfo, "mapinfo/testgame.txt");
	ASSERT_EQ(entry.MustContain.Size(), 2u);
	EXPECT_STREQ(entry.MustContain[0], "MAP01");
	EXPECT_STREQ(entry.MustContain[1], "THYRGAME");
	bool named = false;
	for (const FString &name : manager.FileNames)
		named |= name.Compare("testgame.wad") == 0;
	EXPECT_TRUE(named);

	// The generated file is the test game and no other game, though it
	// holds what the second Yelk game and Orsek are told by.
	EXPECT_EQ(manager.ScanIWAD(ProgramSandbox::TestGamePath().c_str()), described);

	// Its base definitions are in the engine archive.
	std::unique_ptr<FResourceFile> archive(
	    FResourceFile::OpenResourceFile(ProgramSandbox::EngineArchivePath().c_str(), nullptr, true));
	ASSERT_NE(archive, nullptr);
	bool found = false;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		found |= strcmp(archive->GetLump(int(i))->FullName(), "mapinfo/testgame.txt") == 0;
	EXPECT_TRUE(found);
}

// The scripted doors: MAP07 in the Orsek layout with its compiled module,
// MAP08 in the Yelk layout with its script text in the marker lump and a
// translator of its own; and the first map's two player starts.
TEST(TestGameContents, TheScriptedDoorMapsAndTheSecondStart)
{
	const std::vector<GameLump> lumps = ReadGame(ProgramSandbox::TestGamePath());
	ASSERT_FALSE(lumps.empty());

	const int map07 = Position(lumps, "MAP07");
	ASSERT_GE(map07, 0);
	ASSERT_LT(size_t(map07) + 6, lumps.size());
	const GameLump &module = lumps[size_t(map07) + 6];
	ASSERT_EQ(module.name, "BEHAVIOR");
	EXPECT_EQ(module.data.substr(0, 4), std::string("ACSE", 4));
	EXPECT_NE(module.data.find("Compiled script 1 opened door 1"), std::string::npos);
	EXPECT_EQ(lumps[size_t(map07) + 2].size % 16, 0) << "Orsek lines";

	const int map08 = Position(lumps, "MAP08");
	ASSERT_GE(map08, 0);
	const std::string &header = lumps[size_t(map08)].data;
	EXPECT_EQ(header.rfind("[scripts]\n", 0), 0u) << header;
	EXPECT_NE(header.find("opendoor(1"), std::string::npos) << header;
	EXPECT_NE(header.find("Text script 1 opened door 1"), std::string::npos) << header;
	EXPECT_EQ(lumps[size_t(map08) + 2].size % 14, 0) << "Yelk lines";
	const GameLump *translator = Find(lumps, "TGSCRXLT");
	ASSERT_NE(translator, nullptr);
	EXPECT_NE(translator->data.find("QS_Execute(1)"), std::string::npos) << translator->data;

	// Yelk things of 10 bytes: the type is the fourth 16-bit field.
	const int map01 = Position(lumps, "MAP01");
	ASSERT_GE(map01, 0);
	const std::string &things = lumps[size_t(map01) + 1].data;
	ASSERT_EQ(things.size() % 10, 0u);
	std::vector<int> starts;
	for (size_t at = 0; at < things.size(); at += 10)
	{
		const int type = uint8_t(things[at + 6]) | uint8_t(things[at + 7]) << 8;
		if (type == 1 || type == 2)
			starts.push_back(type);
	}
	EXPECT_EQ(starts, (std::vector<int>{1, 2})) << "player 1's start first, as before, then player 2's";
}
