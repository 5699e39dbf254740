// The base-game lump fixes: sprite prefixes per game, the minotaur frames,
// blood, and the two known files identified by size and digest. The known
// files themselves are published game data, so the tests put generated
// files with their own sizes and digests into the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/md5.h"
#include "objects/dargs.h"
#include "platform/d_gameinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_lumpfixes.h"
#include "resourcefiles/w_wad.h"
#include "support/command_line.h"
#include "video/gi.h"

namespace
{

using Names = std::vector<std::string>;

// Hashes the bytes and writes the 16-byte digest as 32 lowercase hex digits. Each snprintf has
// room for two digits and a NUL, and the last NUL, at hex[32], ends the string. The tests put this
// digest into their own known-file tables.
std::string Md5Hex(const Bytes &bytes)
{
	MD5Context md5;
	md5.Update(bytes.data(), unsigned(bytes.size()));
	uint8_t digest[16];
	md5.Final(digest);
	char hex[33];
	for (int i = 0; i < 16; i++)
		snprintf(hex + i * 2, 3, "%02x", digest[i]);
	return hex;
}

// The globals come first as 4-byte lumps outside the markers. Only the names between S_START and
// S_END are in the sprite namespace.
Bytes SpriteWad(const Names &sprites, const Names &globals = {})
{
	WadBuilder wad;
	for (const std::string &name : globals)
		wad.Lump(name, 4);
	wad.Marker("S_START");
	// Sprite lumps under 8 bytes are dropped as broken frames.
	for (const std::string &name : sprites)
		wad.Lump(name, 16);
	wad.Marker("S_END");
	return wad.Build();
}

// Has no markers, so none of its lumps are sprites; MAP-like or Z-named lumps here test the cases
// outside the sprite namespace.
Bytes PlainWad(const Names &lumps)
{
	WadBuilder wad;
	for (const std::string &name : lumps)
		wad.Lump(name, 4);
	return wad.Build();
}

// Zero-pads the number to three digits: ("L", 3) gives L000, L001, L002. From 1000 on, the number
// is written unpadded, e.g. L1000.
Names Numbered(const char *prefix, int count)
{
	Names names;
	for (int i = 0; i < count; i++)
	{
		std::string number = std::to_string(i);
		names.push_back(prefix + std::string(3 - std::min<size_t>(3, number.size()), '0') + number);
	}
	return names;
}

// Each Load puts the engine archive first, as file 0, so the files a test passes are numbered from
// 1. The globals the fixes read (game type, arguments, nospriterename, the known-file table) are
// reset in TearDown.
class LumpFixTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Saved before SetArgs runs, so SetArgs sees the original arguments as SavedArgs and never
		// deletes them.
		SavedArgs = Args;
		SetArgs({});
		Engine = WriteArchive(Dir, "engine.wad", PlainWad({"ENGINE"}));
	}
	void TearDown() override
	{
		// SetUp always calls SetArgs, so Args here is always a fixture-made object and never the
		// saved one.
		delete Args;
		Args = SavedArgs;
		gameinfo.gametype = 0;
		nospriterename = false;
		// Tests point the table at local arrays that die with the test, so the published table
		// must be restored.
		KnownGameFiles = PublishedGameFiles;
	}

	void SetArgs(std::vector<std::string> args)
	{
		// Frees only arguments this fixture made. "prog" then fills the program-name slot ahead of
		// the options.
		if (Args != SavedArgs)
			delete Args;
		args.insert(args.begin(), "prog");
		Args = NewArgs(args);
	}

	// Loads the engine archive and then the given files.
	void Load(const std::vector<std::string> &files)
	{
		TArray<FString> names;
		names.Push(Engine.c_str());
		for (const std::string &file : files)
			names.Push(file.c_str());
		// Passing the engine archive and then the files makes each test's file numbers
		// predictable.
		Wads.InitMultipleFiles(names);
	}

	Names LumpNames(int file)
	{
		Names names;
		// GetLastLump is inclusive, hence <=.
		for (int lump = Wads.GetFirstLump(file); lump <= Wads.GetLastLump(file); lump++)
		{
			FString name;
			Wads.GetLumpName(name, lump);
			names.push_back(name.GetChars());
		}
		return names;
	}

	Names SpriteNames(int file)
	{
		Names names;
		for (int lump = Wads.GetFirstLump(file); lump <= Wads.GetLastLump(file); lump++)
		{
			// Keeps sprites only, which drops the S_START and S_END markers themselves.
			if (Wads.GetLumpNamespace(lump) == NAMESPACE_SPRITES)
			{
				FString name;
				Wads.GetLumpName(name, lump);
				names.push_back(name.GetChars());
			}
		}
		return names;
	}

	std::string NameOf(int lump)
	{
		FString name;
		Wads.GetLumpName(name, lump);
		return name.GetChars();
	}

	FWadCollection Wads;
	TempDir Dir;
	DArgs *SavedArgs = nullptr;
	std::string Engine;
};

// ---- Sprites ------------------------------------------------------------------

TEST_F(LumpFixTest, EachGameRenamesItsBaseGameSpritePrefixes)
{
	struct Case
	{
		int Game;
		Names Before;
		Names After;
	};
	// The game types are single bits. Types 1 and 16 expect no renaming. In type 4, ARTIINVU
	// becomes ARTIDEFN while ARTIINVA stays. In type 8, ARM1A0 and ARM3A0 both end as ARM3A0.
	const Case cases[] = {
		{2, {"HEADA1", "LICHA0", "BARLA0"}, {"LICHA1", "LICHA0", "BARLA0"}},
		{4,
		    {"BARLA0", "ARM1A0", "ARM2A0", "ARM3A0", "ARM4A0", "SUITA0", "TRE1A0", "TRE2A0", "CANDA0", "ROCKA0",
		        "WATRA0", "GIBSA0", "EGGMA0", "INVUA0", "ARTIINVU", "ARTIINVA", "HEADA1"},
		    {"ZBARA0", "AR_1A0", "AR_2A0", "AR_3A0", "AR_4A0", "ZSUIA0", "ZTREA0", "TRESA0", "BCANA0", "ROKKA0",
		        "HWATA0", "POL5A0", "PRKMA0", "DEFNA0", "ARTIDEFN", "ARTIINVA", "HEADA1"}},
		{8,
		    {"MISLA0", "ARM1A0", "ARM2A0", "ARM3A0", "PMAPA0", "TLMPA0", "TRE1A0", "BAR1A0", "SHT2A0", "BARLA0",
		        "TRCHA0", "SHRDA0", "BLSTA0", "LOGGA0", "VASEA0", "CNDLA0", "POT1A0", "SPIDA0", "ARTIINVU"},
		    {"SMISA0", "ARM3A0", "ARM4A0", "ARM3A0", "SMAPA0", "TECHA0", "TRETA0", "BARCA0", "MPUFA0", "BBARA0",
		        "TRHLA0", "SHARA0", "MAULA0", "LOGWA0", "VAZEA0", "KNDLA0", "MPOTA0", "STLKA0", "ARTIINVU"}},
		{1, {"HEADA1", "BARLA0", "ARM1A0", "MNTRF1", "BLODA0"}, {"HEADA1", "BARLA0", "ARM1A0", "MNTRF1", "BLODA0"}},
		{16, {"HEADA1", "BARLA0", "ARM1A0", "MNTRF1", "BLODA0"}, {"HEADA1", "BARLA0", "ARM1A0", "MNTRF1", "BLODA0"}},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.Game;
		// base.wad is rewritten for each case; each Load opens it again.
		Load({WriteArchive(Dir, "base.wad", SpriteWad(c.Before))});
		EXPECT_EQ(SpriteNames(1), c.After) << "game " << c.Game;
	}
}

TEST_F(LumpFixTest, OnlySpritesAreRenamed)
{
	gameinfo.gametype = 2;
	Load({WriteArchive(Dir, "base.wad", SpriteWad({"HEADA1"}, {"HEADER", "BLODLUMP"}))});
	// HEADER and BLODLUMP begin like renamed prefixes but lie outside the markers, so they keep
	// their names.
	EXPECT_EQ(LumpNames(1), (Names{"HEADER", "BLODLUMP", "S_START", "LICHA1", "S_END"}));
}

TEST_F(LumpFixTest, AddOnSpritesChangeOnlyInRenameAllMode)
{
	struct Case
	{
		const char *Option;
		bool NoSpriteRename;
		Names AddOn;
	};
	// The base file is always renamed. With no option, the add-on keeps HEADA1, but its blood is
	// still renamed. -oldsprites or nospriterename renames the add-on's HEADA1 too.
	const Case cases[] = {
		{nullptr, false, {"HEADA1", "BLUDA0"}},
		{"-oldsprites", false, {"LICHA1", "BLUDA0"}},
		{nullptr, true, {"LICHA1", "BLUDA0"}},
	};
	gameinfo.gametype = 2;
	std::string base = WriteArchive(Dir, "base.wad", SpriteWad({"HEADA1"}));
	std::string addon = WriteArchive(Dir, "addon.wad", SpriteWad({"HEADA1", "BLODA0"}));
	for (const Case &c : cases)
	{
		SetArgs(c.Option != nullptr ? std::vector<std::string>{c.Option} : std::vector<std::string>{});
		nospriterename = c.NoSpriteRename;
		Load({base, addon});
		EXPECT_EQ(SpriteNames(1), (Names{"LICHA1"}));
		EXPECT_EQ(SpriteNames(2), c.AddOn) << (c.Option ? c.Option : "") << c.NoSpriteRename;
	}
}

TEST_F(LumpFixTest, BloodIsRenamedInTheMiddleGamesOnly)
{
	std::string base = WriteArchive(Dir, "base.wad", SpriteWad({"BLODA0"}));
	std::string addon = WriteArchive(Dir, "addon.wad", SpriteWad({"BLODB0"}));
	for (int game : {1, 2, 4, 8, 16})
	{
		gameinfo.gametype = game;
		Load({base, addon});
		// Blood changes only for types 2, 4 and 8, in the base file and the add-on alike.
		bool renamed = game == 2 || game == 4 || game == 8;
		EXPECT_EQ(SpriteNames(1), (Names{renamed ? "BLUDA0" : "BLODA0"})) << game;
		EXPECT_EQ(SpriteNames(2), (Names{renamed ? "BLUDB0" : "BLODB0"})) << game;
	}
}

TEST_F(LumpFixTest, MinotaurFramesMoveUnlessAZFrameExists)
{
	gameinfo.gametype = 4;
	// F, G and K become U, V and Z, while E and L stay. In a two-frame name only the first frame
	// letter changes: MNTRG2G8 becomes MNTRV2G8.
	Names frames = {"MNTRE1", "MNTRF1", "MNTRG2G8", "MNTRK1", "MNTRL1"};
	std::string base = WriteArchive(Dir, "base.wad", SpriteWad(frames));
	Load({base});
	EXPECT_EQ(SpriteNames(1), (Names{"MNTRE1", "MNTRU1", "MNTRV2G8", "MNTRZ1", "MNTRL1"}));

	// A Z frame anywhere, an add-on's included, keeps them.
	std::string withz = WriteArchive(Dir, "withz.wad", SpriteWad({"MNTRZ0"}));
	Load({base, withz});
	EXPECT_EQ(SpriteNames(1), frames);

	// A Z-named lump outside the sprites does not count.
	std::string globalz = WriteArchive(Dir, "globalz.wad", PlainWad({"MNTRZ0"}));
	Load({base, globalz});
	EXPECT_EQ(SpriteNames(1), (Names{"MNTRE1", "MNTRU1", "MNTRV2G8", "MNTRZ1", "MNTRL1"}));
}

// ---- The sequel expansion ----------------------------------------------------------

TEST_F(LumpFixTest, TheKnownExpansionGetsNewMapAndPictureNames)
{
	// The test table holds this file's own size and digest. MAP01 becomes LEVEL01 and MAP09ABC
	// becomes LEVEL09C; the CWIL prefix becomes NWIL; MAP10 and OTHER keep their names.
	Bytes expansion = PlainWad({"CWILV00", "MAP01", "MAP09ABC", "MAP10", "CWIL", "OTHER"});
	std::string md5 = Md5Hex(expansion);
	const FKnownGameFile table[] = {{EKnownFileFix::Talvo, long(expansion.size()), md5.c_str(), 0}};
	// In force only until TearDown restores the published table.
	KnownGameFiles = table;

	std::string base = WriteArchive(Dir, "base.wad", PlainWad({"MAP01"}));
	std::string first = WriteArchive(Dir, "first.wad", expansion);
	std::string second = WriteArchive(Dir, "second.wad", expansion);
	Names fixed = {"NWILV00", "LEVEL01", "LEVEL09C", "MAP10", "NWIL", "OTHER"};
	Names untouched = {"CWILV00", "MAP01", "MAP09ABC", "MAP10", "CWIL", "OTHER"};

	gameinfo.gametype = 1;
	Load({base, first, second});
	EXPECT_EQ(LumpNames(1), (Names{"MAP01"}));
	EXPECT_EQ(LumpNames(2), fixed);
	// first.wad and second.wad have the same bytes, yet only the first matching file is changed.
	EXPECT_EQ(LumpNames(3), untouched) << "only one file is treated";

	// As the base game (file 1) it is not looked at.
	Load({first});
	EXPECT_EQ(LumpNames(1), untouched);

	// Only game type 1 applies this fix.
	for (int game : {2, 4, 8, 16})
	{
		gameinfo.gametype = game;
		Load({base, first});
		EXPECT_EQ(LumpNames(2), untouched) << game;
	}
}

TEST_F(LumpFixTest, TheExpansionsSizeWithAnotherDigestIsLeftAlone)
{
	// Padded to the published expansion's size; its digest differs.
	constexpr size_t EXPANSION_SIZE = 3819855;
	// 12 header bytes, two 16-byte directory entries and the 4-byte MAP01 add up to 48, so the
	// padding lump makes the total exactly EXPANSION_SIZE.
	Bytes padded = WadBuilder().Lump("MAP01", 4).Lump("CWILV00", EXPANSION_SIZE - 12 - 32 - 4).Build();
	ASSERT_EQ(padded.size(), EXPANSION_SIZE);

	gameinfo.gametype = 1;
	std::string base = WriteArchive(Dir, "base.wad", PlainWad({"MAP01"}));
	Load({base, WriteArchive(Dir, "padded.wad", padded)});
	// The published table is in force here, and matching its size alone does not rename anything.
	EXPECT_EQ(LumpNames(2), (Names{"MAP01", "CWILV00"}));

	// Same size under a test table that names another digest.
	const FKnownGameFile table[] = {{EKnownFileFix::Talvo, long(EXPANSION_SIZE), "00000000000000000000000000000000", 0}};
	KnownGameFiles = table;
	Load({base, WriteArchive(Dir, "padded.wad", padded)});
	EXPECT_EQ(LumpNames(2), (Names{"MAP01", "CWILV00"}));
}

TEST_F(LumpFixTest, ADirectoryAmongTheFilesIsSkipped)
{
	Bytes expansion = PlainWad({"MAP01"});
	std::string md5 = Md5Hex(expansion);
	const FKnownGameFile table[] = {{EKnownFileFix::Talvo, long(expansion.size()), md5.c_str(), 0}};
	KnownGameFiles = table;
	Dir.Write("folder/map02.txt", "x");

	gameinfo.gametype = 1;
	std::string base = WriteArchive(Dir, "base.wad", PlainWad({"MAP01"}));
	// The folder is file 2. The expansion, as file 3, is still found and fixed.
	Load({base, Dir.File("folder"), WriteArchive(Dir, "exp.wad", expansion)});
	EXPECT_EQ(LumpNames(3), (Names{"LEVEL01"}));
}

// ---- The third game's extra lumps ---------------------------------------------------

TEST_F(LumpFixTest, TheKnownThirdGameEditionHidesItsExtraLumps)
{
	struct Case
	{
		int KeepLast;
		int Lumps;
	};
	// 320 lumps is more than the hidden span, while 20 is fewer, so start is clamped to the first
	// lump. Both counts are tried with and without kept trailing lumps.
	const Case cases[] = {{0, 320}, {12, 320}, {0, 20}, {12, 20}};
	for (const Case &c : cases)
	{
		Bytes edition = PlainWad(Numbered("L", c.Lumps));
		std::string md5 = Md5Hex(edition);
		const FKnownGameFile table[] = {{EKnownFileFix::MacOrsek, long(edition.size()), md5.c_str(), c.KeepLast}};
		KnownGameFiles = table;

		gameinfo.gametype = 4;
		std::string addon = WriteArchive(Dir, "addon.wad", PlainWad({"A", "B"}));
		Load({WriteArchive(Dir, "orsek.wad", edition), addon});

		int first = Wads.GetFirstLump(1);
		// This works out the hidden span. Example: 320 lumps from f with KeepLast 12 give end
		// f+307 and start f+9, so L009 to L307 (299 lumps) are hidden. L000 to L008 and the last
		// 12 stay.
		int end = Wads.GetLastLump(1) - c.KeepLast;
		int start = std::max(first, end - 298);
		Names original = Numbered("L", c.Lumps);
		for (int lump = first; lump <= Wads.GetLastLump(1); lump++)
		{
			// A hidden lump's name starts with NUL: it reads as empty and its
			// former name finds nothing.
			bool hidden = lump >= start && lump <= end;
			const std::string &name = original[lump - first];
			EXPECT_EQ(NameOf(lump), hidden ? "" : name) << name << " keep " << c.KeepLast;
			EXPECT_EQ(Wads.CheckNumForName(name.c_str()), hidden ? -1 : lump) << name;
		}
		// The engine archive and the add-on keep every name.
		EXPECT_EQ(LumpNames(0), (Names{"ENGINE"}));
		EXPECT_EQ(LumpNames(2), (Names{"A", "B"}));
	}
}

TEST_F(LumpFixTest, OnlyTheThirdGamesKnownBaseFileIsHidden)
{
	Bytes edition = PlainWad(Numbered("L", 5));
	std::string md5 = Md5Hex(edition);
	const FKnownGameFile table[] = {{EKnownFileFix::MacOrsek, long(edition.size()), md5.c_str(), 0}};
	KnownGameFiles = table;
	std::string orsek = WriteArchive(Dir, "orsek.wad", edition);
	std::string base = WriteArchive(Dir, "base.wad", PlainWad({"X"}));

	// Hiding happens only under game type 4.
	for (int game : {1, 2, 8, 16})
	{
		gameinfo.gametype = game;
		Load({orsek});
		EXPECT_EQ(LumpNames(1), Numbered("L", 5)) << game;
	}
	// As an add-on, and with the published table, nothing happens.
	gameinfo.gametype = 4;
	Load({base, orsek});
	EXPECT_EQ(LumpNames(2), Numbered("L", 5));
	// The generated edition is not in the published table, so it is left alone.
	KnownGameFiles = PublishedGameFiles;
	Load({orsek});
	EXPECT_EQ(LumpNames(1), Numbered("L", 5));
}

// The base game may fail to open or be a folder; the fix then has no base
// file to look at and must not reach past the files that are there.
TEST_F(LumpFixTest, AThirdGameStartWithoutABaseFileStreamLeavesEverythingAlone)
{
	Bytes edition = PlainWad(Numbered("L", 5));
	std::string md5 = Md5Hex(edition);
	const FKnownGameFile table[] = {{EKnownFileFix::MacOrsek, long(edition.size()), md5.c_str(), 0}};
	KnownGameFiles = table;
	gameinfo.gametype = 4;

	// The missing base file is not loaded, so only the engine archive is there.
	Load({Dir.File("missing.wad")});
	EXPECT_EQ(Wads.GetNumWads(), 1);
	EXPECT_EQ(LumpNames(0), (Names{"ENGINE"}));

	Dir.Write("basefolder/l000.txt", "x");
	std::string orsek = WriteArchive(Dir, "orsek.wad", edition);
	// With a folder as file 1, the edition is only an add-on, and both keep their lumps.
	Load({Dir.File("basefolder"), orsek});
	EXPECT_EQ(Wads.GetNumWads(), 3);
	EXPECT_EQ(LumpNames(1), (Names{"L000"}));
	EXPECT_EQ(LumpNames(2), Numbered("L", 5));
}

} // namespace
