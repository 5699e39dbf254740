// The compatibility table: reading "compatibility.txt", looking a map up by
// its digest, applying the fix-up commands to a loaded map, and the two
// console commands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/md5.h"
#include "gameflow/d_dmflags.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "maploader_testing.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"
#include "support/developer_level.h"
#include "support/state_table_driver.h"
#include "support/zip_builder.h"

namespace
{

// A made-up digest for the tests that need no map.
const char *const SomeDigest = "00112233445566778899aabbccddeeff";

// Turns 32 hexadecimal digits into the 16-byte key the table is indexed by, two digits per byte:
// "0011..." gives byte 0 as 0x00 and byte 1 as 0x11. Both cases of a digit give the same byte. The
// string must hold at least 32 characters, or substr or std::stoi throws.
FMD5Holder DigestOf(const std::string &hex)
{
	FMD5Holder md5;
	for (int i = 0; i < 16; i++)
		md5.Bytes()[i] = uint8_t(std::stoi(hex.substr(size_t(i) * 2, 2), nullptr, 16));
	return md5;
}

// Writes the 16 bytes back as 32 digits, two per byte. The pair buffer holds two digits and the
// terminator.
std::string Hex(const uint8_t bytes[16], bool upper)
{
	std::string text;
	char pair[3];
	for (int i = 0; i < 16; i++)
	{
		snprintf(pair, sizeof(pair), upper ? "%02X" : "%02x", bytes[i]);
		text += pair;
	}
	return text;
}

class CompatibilityTest : public MapLoaderTest
{
protected:
	// Each test starts with no game flags, all three map words at 0 and no command index (-1). The
	// game flags are kept so TearDown can restore them.
	void SetUp() override
	{
		MapLoaderTest::SetUp();
		SavedFlags = gameinfo.flags;
		gameinfo.flags = 0;
		ii_compatflags = ii_compatflags2 = ib_compatflags = 0;
		ii_compatparams = -1;
	}

	// The callbacks recompute the effective words (i_compatflags, i_compatflags2) from the cleared
	// map words. The table, the command stream and the converted things are emptied because they
	// are globals. The Wader is removed before the base fixture frees the level it stands in.
	void TearDown() override
	{
		gameinfo.flags = SavedFlags;
		ii_compatflags = ii_compatflags2 = ib_compatflags = 0;
		ii_compatparams = -1;
		compatflags.Callback();
		compatflags2.Callback();
		BCompatMap.Clear();
		CompatParams.Clear();
		MapThingsConverted.Clear();
		RemoveWader();
		MapLoaderTest::TearDown();
	}

	// Loads the files in order, each under its own extension.
	void LoadFiles(const std::vector<std::pair<std::string, Bytes>> &files)
	{
		// Any earlier files are dropped, so the directory holds only these. The index in each
		// name, as in file0.pk3 and file1.wad, keeps two files of one extension apart.
		Wads.DeleteAll();
		TArray<FString> names;
		for (size_t i = 0; i < files.size(); i++)
		{
			std::string name = "file" + std::to_string(i) + "." + files[i].first;
			names.Push(FString(WriteArchive(Dir, name, files[i].second).c_str()));
		}
		Wads.InitMultipleFiles(names);
	}

	static Bytes CompatibilityArchive(const std::string &text)
	{
		return ZipBuilder().Stored("compatibility.txt", TextBytes(text)).Build();
	}

	void Parse(const std::string &text)
	{
		LoadFiles({{"pk3", CompatibilityArchive(text)}});
		// The parsed table and command stream stay in globals after the archive is dropped by a
		// later load.
		ParseCompatibility();
	}

	std::string ParseError(const std::string &text)
	{
		return ErrorOf([&] { Parse(text); });
	}

	// Null when no entry exists. Case does not matter, since DigestOf maps both cases of a digit
	// to one byte.
	static const FCompatValues *Entry(const std::string &hex)
	{
		return BCompatMap.CheckKey(DigestOf(hex));
	}

	// The map's digest as its loader forms it: THINGS, LINEDEFS, SIDEDEFS
	// and SECTORS after an empty marker.
	static std::string MapDigest(const MapDesc &map)
	{
		// The four lumps are hashed in this order; another order or set of lumps gives another
		// key, and no table entry would match.
		MapLumps lumps = map.Lumps();
		MD5Context md5;
		for (const char *name : {"THINGS", "LINEDEFS", "SIDEDEFS", "SECTORS"})
		{
			const Bytes &lump = FindLump(lumps, name);
			md5.Update(lump.data(), unsigned(lump.size()));
		}
		uint8_t digest[16];
		md5.Final(digest);
		// Lower case, so the result can go straight into table text.
		return Hex(digest, false);
	}

	// Two rooms (sectors 0 and 1, lines 0 to 7, one-sided) and three things.
	static MapDesc TestMap()
	{
		// Sector 0 spans x 0 to 256 with floor 0 and ceiling 128; sector 1 spans x 512 to 768 with
		// floor 16 and ceiling 144. The things stand at x 0, 32 and 64.
		MapDesc map;
		map.AddRoom(0, 0, 256, 256, 0, 128);
		map.AddRoom(512, 0, 768, 256, 16, 144);
		// Tag 5 lets SectorTagsAreAddedOrAllRemoved show that setting tag 0 removes the map's own
		// tag as well as one the table added.
		map.sectors[0].tag = 5;
		for (int16_t i = 0; i < 3; i++)
		{
			MapThing thing;
			thing.x = int16_t(32 * i);
			thing.type = int16_t(3000 + i);
			map.things.push_back(thing);
		}
		return map;
	}

	// Reads the table with the block for the test map, then loads the map
	// with its things, looks it up and applies the commands.
	void LoadFixed(const std::string &block)
	{
		// The old Wader goes before a new level replaces the sectors it is linked to.
		RemoveWader();
		MapDesc map = TestMap();
		Parse(MapDigest(map) + "\n{\n" + block + "\n}\n");
		// The parsed entry outlives the archive, so the map can be loaded on its own.
		Wads.DeleteAll();
		auto data = LoadMap(map);
		// Things are converted first, so setthing commands have MapThingsConverted entries to
		// change. The Wader is added before the check, so a floor texture change can reclip it.
		P_LoadThings(data.get());
		AddWader();
		CheckCompatibility(data.get());
		// CheckCompatibility picks the entry and sets the words and ii_compatparams. The commands
		// are then run on the level by SetCompatibilityParams.
		SetCompatibilityParams();
	}

	// An actor on sector 0's floor whose feet its floor clips, with a clip
	// no terrain of the test map gives: a reclip puts it back to 0.
	void AddWader()
	{
		EnsureActorClasses();
		sector_t *sector = &level.sectors[0];
		Wader = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
		Wader->flags2 |= MF2_FLOORCLIP;
		Wader->Floorclip = 9;
		Wader->Sector = sector;
		// Linked into sector 0's touching list, so the sector counts it among its actors.
		Wader->touchingSectors = P_AddSecnode(sector, Wader, Wader->touchingSectors, sector->touching_thinglist);
	}
	// Before the level it stands in goes.
	void RemoveWader()
	{
		if (Wader == nullptr)
			return;
		// It leaves the sector list before Destroy, since the list's nodes point at it.
		P_DelSeclist(Wader->touchingSectors, &sector_t::touching_thinglist);
		Wader->touchingSectors = nullptr;
		Wader->Sector = nullptr;
		Wader->Destroy();
		Wader = nullptr;
	}

	// Null between loads. It is created by AddWader and destroyed by RemoveWader.
	AActor *Wader = nullptr;

	int SavedFlags = 0;
};

TEST_F(CompatibilityTest, DigestsInEitherCaseAreOneKeyAndALaterBlockReplaces)
{
	// One digest in two cases: the second block replaces the first rather than adding to it, so
	// word 0 holds nopassover alone.
	Parse("00112233445566778899aabbccddeeff { stairs }\n"
	      "00112233445566778899AABBCCDDEEFF { nopassover }\n");
	ASSERT_EQ(BCompatMap.CountUsed(), 1u);
	const FCompatValues *entry = Entry(SomeDigest);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->CompatFlags[0], COMPATF_NOPASSOVER);
}

TEST_F(CompatibilityTest, DigestsMustBe32HexadecimalDigits)
{
	struct Case
	{
		const char *digest;
		const char *error;
	};
	// The cases are 31 digits, 33 digits, and 32 characters with a non-hexadecimal 'g'.
	const Case cases[] = {
		{"0011223344556677889900aabbccdde", "MD5 signature must be exactly 32 characters long"},
		{"0011223344556677889900aabbccddeef", "MD5 signature must be exactly 32 characters long"},
		{"00112233445566778899aabbccddeefg", "MD5 signature must be a hexadecimal value"},
	};
	for (const Case &c : cases)
	{
		std::string error = ParseError(std::string(c.digest) + " { stairs }\n");
		EXPECT_NE(error.find(c.error), std::string::npos) << c.digest << " gave: " << error;
	}
}

TEST_F(CompatibilityTest, EveryDigestBeforeABlockGetsIt)
{
	// Two digit lines come before one block, and both keys get its words.
	Parse("00112233445566778899aabbccddeeff\nffeeddccbbaa99887766554433221100\n{ badangles }\n");
	ASSERT_NE(Entry(SomeDigest), nullptr);
	ASSERT_NE(Entry("ffeeddccbbaa99887766554433221100"), nullptr);
	EXPECT_EQ(Entry("ffeeddccbbaa99887766554433221100")->CompatFlags[1], COMPATF2_BADANGLES);
	EXPECT_EQ(Entry(SomeDigest)->CompatFlags[1], COMPATF2_BADANGLES);
}

TEST_F(CompatibilityTest, OptionsSetTheirBitInTheirWord)
{
	struct Case
	{
		const char *option;
		int word;
		uint32_t bit;
	};
	// Option names ignore case ("ShortTex"). Each option sets one bit in one of the three words,
	// adds no command (ExtCommandIndex -1) and leaves the stream empty.
	const Case cases[] = {
		{"shorttex", 0, 0x1},
		{"ShortTex", 0, 0x1},
		{"lightlevel", 0, 0x20000000},
		{"maskedmidtex", 0, 0x80000000},
		{"badangles", 1, 0x1},
		{"disablepushwindowcheck", 1, 0x40},
		{"setslopeoverflow", 2, 0x1},
		{"floatbob", 2, 0x100},
		{"noslopeid", 2, 0x200},
	};
	for (const Case &c : cases)
	{
		Parse(std::string(SomeDigest) + " { " + c.option + " }\n");
		const FCompatValues *entry = Entry(SomeDigest);
		ASSERT_NE(entry, nullptr) << c.option;
		for (int word = 0; word < 3; word++)
			EXPECT_EQ(uint32_t(entry->CompatFlags[word]), word == c.word ? c.bit : 0u) << c.option << " word " << word;
		EXPECT_EQ(entry->ExtCommandIndex, -1) << c.option;
		EXPECT_EQ(CompatParams.Size(), 0u) << c.option;
	}
	// Options in one block OR together. Stairs (0x2) and limitpain (0x4) make 0x6 in word 0,
	// teleport lands in word 1, and vileghosts and rebuildnodes share word 2.
	Parse(std::string(SomeDigest) + " { stairs limitpain teleport vileghosts rebuildnodes }\n");
	const FCompatValues *entry = Entry(SomeDigest);
	EXPECT_EQ(entry->CompatFlags[0], 0x6);
	EXPECT_EQ(entry->CompatFlags[1], 0x20);
	EXPECT_EQ(entry->CompatFlags[2], 0x24);
}

TEST_F(CompatibilityTest, CommandsAppendTheirNumberAndOperands)
{
	// Texture names gathered by earlier reads stay, so new indexes count from the size before this
	// read.
	const unsigned wall = CompatTexNames.Size();
	Parse("ffeeddccbbaa99887766554433221100 { setsectorlight 1 2 }\n" + std::string(SomeDigest) +
		" {\n"
		"  nopassover\n"
		"  setlinespecial 3 Door_Open 1 2 3 4 5\n"
		"  clearlinespecial 4\n"
		"  setsectoroffset 2 ceil 1.5\n"
		"  setwallyscale 3 Back Bot 0.5\n"
		"  setwalltexture 0 front top NEWWALL\n"
		"  setthingxy 2 10.5 -3\n"
		"  setthingz 1 -0.5\n"
		"  setvertex 4 1.25 2\n"
		"  setsectortexture 0 FLOOR NEWWALL\n"
		"  setactivation 6 1024\n"
		"}\n");
	const FCompatValues *first = Entry("ffeeddccbbaa99887766554433221100");
	const FCompatValues *second = Entry(SomeDigest);
	ASSERT_TRUE(first != nullptr && second != nullptr);
	EXPECT_EQ(first->ExtCommandIndex, 0);
	// The first block ends with a 0 at index 3, so the second block's commands begin at index 4.
	EXPECT_EQ(second->ExtCommandIndex, 4);
	EXPECT_EQ(second->CompatFlags[0], COMPATF_NOPASSOVER);
	const int tex = int(wall);
	// Each command is its number followed by its operands, and a 0 ends each block. Front, top and
	// floor are 0; back and ceil are 1; bot is 2. Y scales and sector offsets are stored times
	// 65536: 1.5 gives 98304 and 0.5 gives 32768. Thing and vertex positions are stored times 256:
	// 10.5 gives 2688, -3 gives -768, -0.5 gives -128 and 1.25 gives 320. Door_Open is stored as
	// 11. Tex is the index of the new name in CompatTexNames.
	const std::vector<int> expected = {
		17, 1, 2, 0,
		3, 3, 11, 1, 2, 3, 4, 5,
		4, 4,
		6, 2, 1, 98304,
		8, 3, 1, 2, 32768,
		9, 0, 0, 0, tex,
		10, 2, 2688, -768,
		11, 1, -128,
		14, 4, 320, 512,
		16, 0, 0, tex,
		5, 6, 1024,
		0,
	};
	EXPECT_EQ(std::vector<int>(CompatParams.begin(), CompatParams.end()), expected);
	ASSERT_EQ(CompatTexNames.Size(), wall + 1);
	EXPECT_STREQ(CompatTexNames[wall].GetChars(), "NEWWALL");
}

TEST_F(CompatibilityTest, ScaledOperandsTruncateTowardZeroAndOverflowAsTheProcessorDoes)
{
	Parse(std::string(SomeDigest) + " { setthingz 0 1e12 setsectoroffset 0 floor -1.00001 setvertex 0 0.001 -0.001 }\n");
	// 1e12 times 256 does not fit an int and is stored as INT32_MIN. -1.00001 times 65536 is
	// -65536.65, cut to -65536. 0.001 times 256 is 0.256 and -0.001 gives -0.256, so both become
	// 0.
	const std::vector<int> expected = {11, 0, INT32_MIN, 6, 0, 0, -65536, 14, 0, 0, 0, 0};
	EXPECT_EQ(std::vector<int>(CompatParams.begin(), CompatParams.end()), expected);
}

TEST_F(CompatibilityTest, TextureNamesShareEntriesWhenEqualAndStayAcrossReading)
{
	const unsigned before = CompatTexNames.Size();
	Parse(std::string(SomeDigest) +
		" { setwalltexture 0 Front Top SHARED setwalltexture 1 Front Top SHARED setwalltexture 2 Front Top shared }\n");
	// The two "SHARED" names share one entry, while "shared" gets its own, so names match only in
	// the same case. The texture operand is at offsets 4, 9 and 14, the fifth of each five-value
	// command.
	ASSERT_EQ(CompatTexNames.Size(), before + 2);
	EXPECT_EQ(CompatParams[4], int(before));
	EXPECT_EQ(CompatParams[9], int(before));
	EXPECT_EQ(CompatParams[14], int(before + 1));

	// A new reading empties the table and the stream but not the names.
	Parse(std::string(SomeDigest) + " { setwalltexture 0 Front Top shared }\n");
	EXPECT_EQ(CompatTexNames.Size(), before + 2);
	// Six values: the command's five, then the 0 that ends the block.
	EXPECT_EQ(CompatParams.Size(), 6u);
	EXPECT_EQ(CompatParams[4], int(before + 1));
	EXPECT_STREQ(CompatTexNames[before].GetChars(), "SHARED");
}

TEST_F(CompatibilityTest, UnknownWordsInABlockEndReading)
{
	struct Case
	{
		const char *block;
		const char *error;
	};
	const Case cases[] = {
		{"{ stairs sideways }", "Expected '}', got 'sideways'."},
		{"{ setsectoroffset 0 wall 8 }", "Unknown keyword 'wall'"},
		{"{ setwallyscale 0 Left Mid 1 }", "Unknown keyword 'Left'"},
		{"{ setwallyscale 0 Front Middle 1 }", "Unknown keyword 'Middle'"},
		{"{ setsectorlight 0 bright }", "bright"},
		{"{ stairs", "unexpected end of file"},
	};
	for (const Case &c : cases)
	{
		std::string error = ParseError(std::string(SomeDigest) + " " + c.block + "\n");
		EXPECT_NE(error.find(c.error), std::string::npos) << c.block << " gave: " << error;
		// Every message names the lump it came from.
		EXPECT_NE(error.find("compatibility.txt"), std::string::npos) << c.block;
	}
}

TEST_F(CompatibilityTest, AnUnknownSpecialNameStoresNone)
{
	Parse(std::string(SomeDigest) + " { setlinespecial 0 No_Such_Special 1 2 3 4 5 }\n");
	ASSERT_GE(CompatParams.Size(), 3u);
	// Offset 2 holds the special, after the command number and the line index.
	EXPECT_EQ(CompatParams[2], 0);
}

TEST_F(CompatibilityTest, TheLumpMustExist)
{
	// An archive that loads but has no compatibility.txt.
	LoadFiles({{"wad", WadBuilder().Lump("NOTHING", Bytes()).Build()}});
	std::string error = ErrorOf([] { ParseCompatibility(); });
	EXPECT_NE(error.find("compatibility.txt not found"), std::string::npos) << error;
}

TEST_F(CompatibilityTest, LookingUpResetsTheWordsFirst)
{
	MapDesc map = TestMap();
	Parse(std::string(SomeDigest) + " { stairs }\n");
	// The map's digest is not SomeDigest, so no entry matches.
	LoadFiles({{"wad", map.Wad("MAP01")}});
	auto data = Open("MAP01");
	// The words and the command index are set to other values first, to show the lookup clears
	// them even when no entry matches.
	ii_compatflags = ii_compatflags2 = ib_compatflags = 0x55;
	ii_compatparams = 12;
	CheckCompatibility(data.get());
	EXPECT_EQ(ii_compatflags, 0);
	EXPECT_EQ(ii_compatflags2, 0);
	EXPECT_EQ(ib_compatflags, 0);
	EXPECT_EQ(ii_compatparams, -1);
}

TEST_F(CompatibilityTest, TheBaseGamesOwnMapsGetShortTexturesAndLightLevels)
{
	struct Case
	{
		int gameflags;
		int file; // where the map is
		int maptype;
		int words;
	};
	// The base game bits appear only when GI_COMPATSHORTTEX is set, the map comes from the file at
	// index 1, and the map type is MAPTYPE_YELK. Then shorttex (0x1) and lightlevel (0x20000000)
	// give 0x20000001. GI_COMPATSTAIRS adds stairs (0x2), but only together with
	// GI_COMPATSHORTTEX.
	const Case cases[] = {
		{GI_COMPATSHORTTEX, 1, MAPTYPE_YELK, 0x20000001},
		{GI_COMPATSHORTTEX | GI_COMPATSTAIRS, 1, MAPTYPE_YELK, 0x20000003},
		{GI_COMPATSTAIRS, 1, MAPTYPE_YELK, 0},
		{GI_COMPATSHORTTEX, 0, MAPTYPE_YELK, 0},
		{GI_COMPATSHORTTEX, 2, MAPTYPE_YELK, 0},
		{GI_COMPATSHORTTEX, 1, MAPTYPE_ORSEK, 0},
	};
	const MapDesc map = TestMap();
	// The entry names another digest, so only the game flags can set bits here.
	Parse(std::string(SomeDigest) + " { stairs }\n");
	for (const Case &c : cases)
	{
		std::vector<std::pair<std::string, Bytes>> files;
		// Just one of the three files holds MAP01; each of the others gets a 4-byte filler lump.
		for (int i = 0; i < 3; i++)
		{
			WadBuilder wad;
			if (i == c.file)
				map.AddTo(wad, "MAP01");
			else
				wad.Lump("OTHER", Bytes(4));
			files.push_back({"wad", wad.Build()});
		}
		LoadFiles(files);
		gameinfo.flags = c.gameflags;
		level.maptype = c.maptype;
		auto data = Open("MAP01");
		CheckCompatibility(data.get());
		EXPECT_EQ(ii_compatflags, c.words) << "flags " << c.gameflags << " file " << c.file << " type " << c.maptype;
	}
}

TEST_F(CompatibilityTest, TheTablesWordsJoinTheMapsAndTheEffectiveWords)
{
	const MapDesc map = TestMap();
	Parse(MapDigest(map) + " { nopassover pointonline vileghosts setsectorlight 0 10 }\n");
	WadBuilder other;
	other.Lump("OTHER", Bytes(4));
	LoadFiles({{"wad", other.Build()}, {"wad", map.Wad("MAP01")}});
	gameinfo.flags = GI_COMPATSHORTTEX;
	level.maptype = MAPTYPE_YELK;
	// With the switches at 0, the effective words equal the map words.
	compatflags = 0;
	compatflags2 = 0;
	auto data = Open("MAP01");
	CheckCompatibility(data.get());
	// The base game's 0x20000001 plus nopassover (0x10). The command stream of the entry starts at
	// 0.
	EXPECT_EQ(ii_compatflags, 0x20000011);
	EXPECT_EQ(ii_compatflags2, COMPATF2_POINTONLINE);
	EXPECT_EQ(ib_compatflags, BCOMPATF_VILEGHOSTS);
	EXPECT_EQ(ii_compatparams, 0);
	// The change callbacks ran with the new map words.
	EXPECT_EQ(i_compatflags, 0x20000011);
	EXPECT_EQ(i_compatflags2, COMPATF2_POINTONLINE);
}

TEST_F(CompatibilityTest, MapsOfTheOldDefinitionFormatBobTheOldWay)
{
	const MapDesc map = TestMap();
	Parse(MapDigest(map) + " { noslopeid }\n");
	LoadFiles({{"wad", map.Wad("MAP01")}});
	auto data = Open("MAP01");
	// The old definition format adds FLOATBOB to the table's noslopeid. The second check drops it,
	// so the words are rebuilt on every call.
	level.flags2 = LEVEL2_OLDMAPDEFINITION;
	CheckCompatibility(data.get());
	EXPECT_EQ(ib_compatflags, BCOMPATF_NOSLOPEID | BCOMPATF_FLOATBOB);
	level.flags2 = 0;
	CheckCompatibility(data.get());
	EXPECT_EQ(ib_compatflags, BCOMPATF_NOSLOPEID);
}

TEST_F(CompatibilityTest, DevelopersSeeTheDigestAndTheWords)
{
	const MapDesc map = TestMap();
	const std::string digest = MapDigest(map);
	const std::string upper = Hex(DigestOf(digest).Bytes(), true);
	struct Case
	{
		bool listed;
		int developer;
		std::string printed;
	};
	// At developer level 3, a listed map prints its digest in upper case plus the three words as
	// eight digits each: stairs 0x2, disablepushwindowcheck 0x40 and noslopeid 0x200. An unlisted
	// map prints its digest only, and level 2 prints nothing.
	const Case cases[] = {
		{true, 3, "MD5 = " + upper + ", cflags = 00000002, cflags2 = 00000040, bflags = 00000200\n"},
		{false, 3, "MD5 = " + upper + "\n"},
		{true, 2, ""},
	};
	for (const Case &c : cases)
	{
		Parse((c.listed ? digest : std::string(SomeDigest)) + " { stairs disablepushwindowcheck noslopeid }\n");
		LoadFiles({{"wad", map.Wad("MAP01")}});
		auto data = Open("MAP01");
		DeveloperLevel developing(c.developer);
		PrintCapture capture;
		CheckCompatibility(data.get());
		EXPECT_EQ(capture.Text(), c.printed) << c.listed << " " << c.developer;
	}
}

TEST_F(CompatibilityTest, FixesApplyToTheLoadedMap)
{
	struct Case
	{
		const char *commands;
		std::function<void()> check;
	};
	const Case cases[] = {
		{"setsectorlight 0 40000", [] { EXPECT_EQ(level.sectors[0].lightlevel, 32767); }},
		{"setsectorlight 1 -40000", [] { EXPECT_EQ(level.sectors[1].lightlevel, -32768); }},
		{"setwallyscale 3 Front Mid 0", [] { EXPECT_EQ(level.lines[3].sidedef[0]->textures[side_t::mid].yScale, 1); }},
		{"setwallyscale 3 Front Top 2.5", [] { EXPECT_EQ(level.lines[3].sidedef[0]->textures[side_t::top].yScale, 2.5); }},
		{"setthingxy 2 10.5 -3", [] { EXPECT_EQ(MapThingsConverted[2].pos, DVector3(10.5, -3, 0)); }},
		{"setthingz 1 -0.5", [] { EXPECT_EQ(MapThingsConverted[1].pos.Z, -0.5); }},
		{"setthingflags 0 2048", [] { EXPECT_EQ(MapThingsConverted[0].flags, 2048u); }},
		{"setthingskills 0 5", [] { EXPECT_EQ(MapThingsConverted[0].skillmask, 5); }},
		{"setvertex 2 -8.5 1024", [] { EXPECT_EQ(level.vertexes[2].x, -8.5); EXPECT_EQ(level.vertexes[2].y, 1024); }},
		{"setlineflags 1 48", [] { EXPECT_EQ(level.lines[1].flags & 0x30, 0x30u); }},
		{"setlineflags 1 48 clearlineflags 1 16", [] { EXPECT_EQ(level.lines[1].flags & 0x30, 0x20u); }},
		{"setlinespecial 2 Door_Open 7 16 0 0 9",
			[] {
				EXPECT_EQ(level.lines[2].special, 11);
				EXPECT_EQ(level.lines[2].args[0], 7);
				EXPECT_EQ(level.lines[2].args[1], 16);
				EXPECT_EQ(level.lines[2].args[4], 9);
			}},
		{"setlinespecial 2 Door_Open 7 16 0 0 9 clearlinespecial 2",
			[] {
				EXPECT_EQ(level.lines[2].special, 0);
				EXPECT_EQ(level.lines[2].args[0], 0);
				EXPECT_EQ(level.lines[2].args[4], 0);
			}},
		{"setactivation 5 2", [] { EXPECT_EQ(level.lines[5].activation, 2u); }},
		{"setsectorspecial 1 9", [] { EXPECT_EQ(level.sectors[1].special, 9); }},
		{"setwalltexture 4 Front Bot WALL", [] { EXPECT_EQ(level.lines[4].sidedef[0]->GetTexture(side_t::bottom), Texture("WALL")); }},
		{"setsectortexture 1 ceil FLOOR", [] { EXPECT_EQ(level.sectors[1].GetTexture(sector_t::ceiling), Texture("FLOOR")); }},
		// Objects the map does not have are skipped, and the rest still runs.
		{"setlineflags 100 1 setsectorlight 0 99", [] { EXPECT_EQ(level.sectors[0].lightlevel, 99); }},
		{"setsectorlight 2 1 setthingz 3 8 setvertex 8 0 0 setsectorlight 0 98", [] { EXPECT_EQ(level.sectors[0].lightlevel, 98); }},
		{"setwallyscale 0 Back Mid 2 setsectorlight 0 97", [] { EXPECT_EQ(level.sectors[0].lightlevel, 97); }},
		{"setlineflags -1 1 setsectorlight 0 96", [] { EXPECT_EQ(level.sectors[0].lightlevel, 96); }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.commands);
		// Each case loads a fresh map and table, so one case's changes do not reach the next.
		LoadFixed(c.commands);
		c.check();
	}
}

TEST_F(CompatibilityTest, SectorOffsetsMoveThePlaneAndItsTexture)
{
	LoadFixed("setsectoroffset 1 floor 8 setsectoroffset 0 ceil -2.5");
	const sector_t &moved = level.sectors[1];
	// The loaded floor is flat at 16: normal z 1, D -16.
	EXPECT_EQ(moved.floorplane.D, -16 - 8 * moved.floorplane.normal.Z);
	EXPECT_EQ(moved.floorplane.ZatPoint(600, 100), 24);
	EXPECT_EQ(moved.planes[sector_t::floor].TexZ, 16 + 8);
	const sector_t &lowered = level.sectors[0];
	// The ceiling at 128 is lowered by 2.5, to 125.5.
	EXPECT_EQ(lowered.ceilingplane.ZatPoint(100, 100), 125.5);
	EXPECT_EQ(lowered.planes[sector_t::ceiling].TexZ, 128 - 2.5);
}

TEST_F(CompatibilityTest, SectorTagsAreAddedOrAllRemoved)
{
	LoadFixed("setsectortag 1 7");
	EXPECT_TRUE(tagManager.SectorHasTag(1, 7));
	// Tag 0 removes every tag of the sector, the map's own tag 5 as well as the 7 just added.
	LoadFixed("setsectortag 0 7 setsectortag 0 0");
	// The removed entries keep the sector's start, but no tag is left.
	EXPECT_FALSE(tagManager.SectorHasTag(0, 7));
	EXPECT_EQ(tagManager.GetFirstSectorTag(0), -1);
}

TEST_F(CompatibilityTest, ANewFloorTextureReclipsTheSectorsActors)
{
	// CEILING is not the loaded floor texture, so the sector's actors are reclipped, and no
	// terrain of this map clips feet.
	LoadFixed("setsectortexture 0 floor CEILING");
	EXPECT_EQ(level.sectors[0].GetTexture(sector_t::floor), Texture("CEILING"));
	EXPECT_EQ(Wader->Floorclip, 0);

	// The same texture, or a ceiling, leaves the feet alone.
	LoadFixed("setsectortexture 0 floor FLOOR setsectortexture 0 ceil FLOOR");
	EXPECT_EQ(Wader->Floorclip, 9);
}

TEST_F(CompatibilityTest, ABlockWithOptionsOnlyChangesNoData)
{
	LoadFixed("lightlevel");
	EXPECT_EQ(ii_compatparams, -1);
	// 160 is the light level the sector was loaded with, and thing 2 keeps its loaded position.
	EXPECT_EQ(level.sectors[0].lightlevel, 160);
	EXPECT_EQ(MapThingsConverted[2].pos, DVector3(64, 0, 0));
}

TEST_F(CompatibilityTest, MapChecksumPrintsDigestsOrWhyNot)
{
	const MapDesc map = TestMap();
	LoadFiles({{"wad", map.Wad("MAP01")}});
	const std::string upper = Hex(DigestOf(MapDigest(map)).Bytes(), true);
	gamestate = FullConsole;
	struct Case
	{
		const char *command;
		std::string printed;
	};
	const Case cases[] = {
		{"mapchecksum", "Usage: mapchecksum <map> ...\n"},
		{"mapchecksum MAP01 MAP02",
			upper + " // " + Wads.GetWadFullName(0) + " MAP01\nCannot load MAP02 as a map\n"},
	};
	for (const Case &c : cases)
	{
		PrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(capture.Text(), c.printed) << c.command;
	}
}

TEST_F(CompatibilityTest, HiddenCompatFlagsPrintsTheMapWords)
{
	ii_compatflags = 0x20000001;
	ii_compatflags2 = 0x40;
	ib_compatflags = 0x300;
	gamestate = FullConsole;
	PrintCapture capture;
	C_DoCommand("hiddencompatflags");
	// The words print as eight digits each, in the order ii_compatflags, ii_compatflags2,
	// ib_compatflags.
	EXPECT_EQ(capture.Text(), "20000001 00000040 00000300\n");
}

} // namespace
