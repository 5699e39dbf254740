// The lump directory: building it from files, embedded archives, lookups,
// information queries, reading and the lump readers.

#include <gtest/gtest.h>
#include <zlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "core/md5.h"
#include "platform/d_hashfile.h"
#include "platform/i_system.h"
#include "program/d_main.h"
#include "resourcefiles/w_wad.h"
#include "resourcefiles_testing.h"

namespace
{

// Reads the parts of a reader that only the reader itself knows.
struct WadLumpPeek : FWadLump
{
	// Taking the address through the derived class is allowed for a protected member, and it
	// yields a pointer to a FileReader member. That pointer can then be applied to any FileReader,
	// not only a WadLumpPeek, so no WadLumpPeek object is ever made.
	static bool OwnsHandleOf(const FileReader &reader) { return reader.*(&WadLumpPeek::OwnsHandle); }
	static FILE *HandleOf(const FileReader &reader) { return reader.*(&WadLumpPeek::Handle); }
};

// Runs the action and returns the message of the CRecoverableError it throws, or "(no error)" when
// it returns normally. Any other exception type passes through to the caller, so the test fails
// instead of comparing a message.
std::string WWadErrorOf(auto &&action)
{
	try
	{
		action();
	}
	catch (CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

// Asks for length bytes and keeps only as many as Read reports. A zero or negative result leaves
// an empty vector, so a short lump shows up as a shorter vector rather than as trailing zeros.
Bytes ReadAll(FileReader &reader, long length)
{
	Bytes bytes(length);
	long got = reader.Read(bytes.data(), length);
	bytes.resize(got > 0 ? got : 0);
	return bytes;
}

TEST(LumpNameUtilityTest, UppercopyWritesExactlyEightBytes)
{
	// Each expected buffer holds nine bytes: the eight that uppercopy must write and the 'X' that
	// was there before, which proves nothing past the eighth byte is touched.
	struct Case
	{
		const char *from;
		const char *expected; // 8 bytes, then the untouched ninth
	} cases[] = {
		{ "playpal", "PLAYPAL\0X" },
		{ "abcdefghijk", "ABCDEFGHX" },
		{ "", "\0\0\0\0\0\0\0\0X" },
		{ "a\0bcdef", "A\0\0\0\0\0\0\0X" },
		{ "\xe9t^1", "\xe9T^1\0\0\0\0X" },
	};
	// The cases show that the copy stops at the first NUL and pads the rest with zeros, cuts at
	// eight bytes, and upper-cases only ASCII letters; the 0xE9 byte and '^' come through
	// unchanged.
	for (const Case &c : cases)
	{
		char buffer[9];
		memset(buffer, 'X', sizeof(buffer));
		uppercopy(buffer, c.from);
		EXPECT_EQ(memcmp(buffer, c.expected, 9), 0) << c.from;
	}
}

TEST(LumpNameUtilityTest, LumpNameHashIsTheCrcOfAtMostEightBytes)
{
	// The reference value is zlib's CRC-32, seeded with 0, over exactly the bytes the name should
	// contribute.
	auto crc = [](const char *text, unsigned length) {
		return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(text), length));
	};
	EXPECT_EQ(LumpNameHash("PLAYPAL"), crc("PLAYPAL", 7));
	EXPECT_EQ(LumpNameHash("ABCDEFGHIJ"), crc("ABCDEFGH", 8));
	EXPECT_EQ(LumpNameHash("AB\0CD"), crc("AB", 2));
	// CRC-32 over zero bytes with seed 0 is 0, so an empty name hashes to 0.
	EXPECT_EQ(LumpNameHash(""), 0u);
	// An 8-byte field needs no terminator.
	char field[8] = { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H' };
	EXPECT_EQ(LumpNameHash(field), crc("ABCDEFGH", 8));
}

class WadsTest : public ::testing::Test
{
protected:
	// Wads is a global directory shared by every test, so each test empties it afterwards;
	// leftovers would shift the lump numbers the next test expects.
	void TearDown() override { Wads.DeleteAll(); }

	std::string Write(const std::string &name, const Bytes &bytes) { return WriteArchive(Dir, name, bytes); }

	// Each call hands the whole list to InitMultipleFiles; the tests that load twice expect only
	// the second list to be present afterwards.
	void Load(std::initializer_list<std::string> paths)
	{
		TArray<FString> files;
		for (const std::string &path : paths)
			files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
	}

	// Lump number of a short name in the global namespace; must exist.
	int Num(const char *name, int space = NAMESPACE_GLOBAL) { return Wads.GetNumForName(name, space); }

	// TempDir holds the files each test writes, and its paths go straight into Load.
	TempDir Dir;
};

//==========================================================================
//
// Building
//
//==========================================================================

TEST_F(WadsTest, FilesAreAddedInLoadOrder)
{
	// Lump numbers run across files in load order: a.wad gives 0–1, b.pak gives 2–3 and the single
	// file gives 4.
	std::string a = Write("a.wad", WadBuilder().Lump("PLAYPAL", 768).Lump("E1M1", 0).Build());
	std::string b = Write("b.pak", PakBuilder().Lump("sounds/dspistol.wav", TextBytes("snd")).Lump("readme.txt", TextBytes("r")).Build());
	std::string c = Write("Long Name.lmp", TextBytes("single"));

	PrintCapture capture;
	Load({ a, b, c });
	// One line is printed per file, with a lump count for archives and none for a single lump
	// file.
	EXPECT_EQ(capture.Text(), " adding " + a + ", 2 lumps\n" + " adding " + b + ", 2 lumps\n" + " adding " + c + "\n");

	EXPECT_EQ(Wads.GetNumLumps(), 5);
	EXPECT_EQ(Wads.GetNumWads(), 3);
	int firsts[] = { 0, 2, 4 }, lasts[] = { 1, 3, 4 };
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(Wads.GetFirstLump(i), firsts[i]);
		EXPECT_EQ(Wads.GetLastLump(i), lasts[i]);
		EXPECT_NE(Wads.GetFileReader(i), nullptr);
	}
	EXPECT_STREQ(Wads.GetWadName(1), "b.pak");
	EXPECT_EQ(std::string(Wads.GetWadFullName(1)), b);
	EXPECT_EQ(Wads.GetLumpFile(3), 1);
	// A lone file becomes one lump named by the first eight characters of its base name,
	// upper-cased, so "Long Name.lmp" gives "LONG NAM".
	EXPECT_EQ(Wads.CheckNumForName("LONG NAM"), 4);

	// Out of range: the neutral answers.
	EXPECT_EQ(Wads.GetWadName(3), nullptr);
	// Indexes outside 0..2 on either side give null names, lump 0 and no reader, instead of
	// raising errors.
	EXPECT_EQ(Wads.GetWadFullName(-1), nullptr);
	EXPECT_EQ(Wads.GetFirstLump(3), 0);
	EXPECT_EQ(Wads.GetLastLump(-1), 0);
	EXPECT_EQ(Wads.GetFileReader(3), nullptr);
}

TEST_F(WadsTest, BatchRunPrintsNoProgress)
{
	std::string a = Write("a.wad", WadBuilder().Lump("A", 1).Build());
	// batchrun is a global, so it is restored right after Load; the checks that follow and later
	// tests see the old value.
	bool saved = batchrun;
	batchrun = true;
	PrintCapture capture;
	Load({ a });
	batchrun = saved;
	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(Wads.GetNumLumps(), 1);
}

TEST_F(WadsTest, FilesThatCannotBeOpenedAreReportedAndSkipped)
{
	std::string good = Write("good.wad", WadBuilder().Lump("GOOD", 4).Build());
	std::string missing = Dir.File("missing.wad");
	PrintCapture capture;
	Load({ missing, good });
	// A path that fails stat gives two lines, the path and the system's error text, each behind
	// the same "\034G" prefix. The file is skipped without stopping the build.
	EXPECT_EQ(capture.Count("\034GCould not stat " + missing + "\n\034G  No such file or directory\n"), 1) << capture.Text();
	EXPECT_EQ(Wads.GetNumWads(), 1);
	EXPECT_EQ(Wads.CheckNumForName("GOOD"), 0);

	// A socket passes stat but cannot be opened as a file, whoever runs
	// the test.
	std::string socketpath = Dir.File("socket.wad");
	// Binding a Unix socket leaves a socket node at the path. stat succeeds on it, but opening it
	// as a regular file fails with ENXIO, whose text is "No such device or address".
	int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(sock, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// sun_path is a fixed array, so the length is checked before strcpy to keep the copy inside
	// it.
	ASSERT_LT(socketpath.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, socketpath.c_str());
	ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	PrintCapture unopenable;
	Load({ socketpath, good });
	// The socket is closed only after Load, so the node exists while the directory is built.
	close(sock);
	EXPECT_EQ(unopenable.Count("\034GCould not open " + socketpath + "\n\034G  No such device or address\n"), 1) << unopenable.Text();
	EXPECT_EQ(Wads.GetNumWads(), 1);
}

TEST_F(WadsTest, NoLumpsAtAllIsFatal)
{
	std::string missing = Dir.File("missing.wad");
	// EXPECT_EXIT runs Load in a child process. An empty list and a list in which nothing opens
	// both end that process with code 255 and this message.
	EXPECT_EXIT(Load({ missing }), testing::ExitedWithCode(255), "W_InitMultipleFiles: no files found");
	EXPECT_EXIT(Load({}), testing::ExitedWithCode(255), "W_InitMultipleFiles: no files found");
}

TEST_F(WadsTest, ABrokenWadStopsTheBuildWithItsError)
{
	Bytes broken = WadBuilder().Lump("A", 4).Build();
	// Offset 4 of a WAD header holds the lump count and offset 8 the directory offset. A huge
	// count with a directory right after the 12-byte header describes far more entries than the
	// file holds, and the build stops with a recoverable error that names the file.
	PutLittle32(broken, 4, 0x10000000);
	PutLittle32(broken, 8, 12);
	std::string path = Write("broken.wad", broken);
	EXPECT_EQ(WWadErrorOf([&] { Load({ path }); }), "Cannot load broken WAD file " + path + "\n");
}

TEST_F(WadsTest, ALaterFileOverridesAnEarlierOne)
{
	std::string first = Write("first.wad", WadBuilder().Lump("PLAYPAL", 768, 1).Lump("COLORMAP", 10).Build());
	std::string second = Write("second.wad", WadBuilder().Lump("X", 1).Lump("playpal", 768, 2).Build());
	Load({ first, second });

	// Name lookups return the last match, so the second file's "playpal", stored upper-cased,
	// hides the first file's lump 0.
	EXPECT_EQ(Wads.CheckNumForName("PLAYPAL"), 3);
	// FindLump starts at the cursor, returns the next match and leaves the cursor one past it.
	// Once nothing is left it returns -1 and leaves the cursor at the lump count.
	int cursor = 0;
	EXPECT_EQ(Wads.FindLump("PLAYPAL", &cursor), 0);
	EXPECT_EQ(cursor, 1);
	EXPECT_EQ(Wads.FindLump("PLAYPAL", &cursor), 3);
	EXPECT_EQ(cursor, 4);
	EXPECT_EQ(Wads.FindLump("PLAYPAL", &cursor), -1);
	EXPECT_EQ(cursor, Wads.GetNumLumps());
	// ReadLump adds a NUL after the data, so a 768-byte lump gives 769.
	EXPECT_EQ(Wads.ReadLump(3).GetSize(), 769u);
}

//==========================================================================
//
// Lookups
//
//==========================================================================

class WadsLookupTest : public WadsTest
{
protected:
	void SetUp() override
	{
		// The trailing numbers are the lump numbers each entry ends up with: the WAD's six, then
		// the archive's five in order.
		base = Write("base.wad", WadBuilder()
			.Lump("PLAYPAL", 768)            // 0
			.Lump("DSPISTOL", 100)           // 1
			.Marker("S_START")               // 2
			.Lump("TROOA1", 64)              // 3
			.Marker("S_END")                 // 4
			.Lump("ABCDEFGH", 8)             // 5
			.Build());
		mod = Write("mod.pak", PakBuilder()
			.Lump("sounds/dspistol.wav", PatternBytes(50, 3)) // 6
			.Lump("sprites/trooa1.png", PatternBytes(90, 4))  // 7
			.Lump("music/d_runnin.ogg", PatternBytes(20, 5))  // 8
			.Lump("playpal.pal", PatternBytes(768, 6))        // 9
			.Lump("sub/dir/x.lmp", PatternBytes(3, 7))        // 10
			.Build());
		Load({ base, mod });
	}

	std::string base, mod;
};

TEST_F(WadsLookupTest, ShortNamesByNamespace)
{
	struct Case
	{
		const char *name;
		int space;
		int lump;
	} cases[] = {
		{ "PLAYPAL", NAMESPACE_GLOBAL, 9 },
		{ "playpal", NAMESPACE_GLOBAL, 9 },
		{ "PlayPal", NAMESPACE_GLOBAL, 9 },
		{ "DSPISTOL", NAMESPACE_GLOBAL, 1 },
		{ "DSPISTOL", NAMESPACE_SOUNDS, 6 },
		{ "TROOA1", NAMESPACE_SPRITES, 7 },
		{ "TROOA1", NAMESPACE_GLOBAL, -1 },
		// A plain WAD lump counts in the folder-only namespaces...
		{ "ABCDEFGH", NAMESPACE_SOUNDS, 5 },
		{ "ABCDEFGH", NAMESPACE_MUSIC, 5 },
		{ "ABCDEFGH", NAMESPACE_FIRSTSKIN + 3, 5 },
		// ...but never in the marker namespaces.
		{ "ABCDEFGH", NAMESPACE_SPRITES, -1 },
		{ "ABCDEFGH", NAMESPACE_VOXELS, -1 },
		{ "D_RUNNIN", NAMESPACE_MUSIC, 8 },
		{ "D_RUNNIN", NAMESPACE_GLOBAL, -1 },
		// Longer names are cut to 8, unless they look like paths.
		{ "ABCDEFGHIJ", NAMESPACE_GLOBAL, 5 },
		{ "ABCDEFGH.lmp", NAMESPACE_GLOBAL, -1 },
		{ "music/d_runnin.ogg", NAMESPACE_MUSIC, -1 },
		{ "ABCD.LMP", NAMESPACE_GLOBAL, -1 },
		{ "NOTTHERE", NAMESPACE_GLOBAL, -1 },
		// All-zero names (hidden lumps) are never found.
		{ "", NAMESPACE_GLOBAL, -1 },
		{ "", NAMESPACE_HIDDEN, -1 },
	};
	// Lookups are case-insensitive, the latest match wins and the namespace must fit: "DSPISTOL"
	// is lump 1 in the global namespace but lump 6 among sounds, coming from the archive's sounds/
	// folder.
	for (const Case &c : cases)
		EXPECT_EQ(Wads.CheckNumForName(c.name, c.space), c.lump) << c.name << " in " << c.space;
	// A null name finds nothing rather than failing.
	EXPECT_EQ(Wads.CheckNumForName(nullptr, NAMESPACE_GLOBAL), -1);
}

TEST_F(WadsLookupTest, ShortNamesLimitedByFile)
{
	struct Case
	{
		const char *name;
		int space;
		int file;
		bool exact;
		int lump;
	} cases[] = {
		{ "PLAYPAL", NAMESPACE_GLOBAL, 0, true, 0 },
		{ "PLAYPAL", NAMESPACE_GLOBAL, 1, true, 9 },
		{ "PLAYPAL", NAMESPACE_GLOBAL, 1, false, 9 },
		{ "DSPISTOL", NAMESPACE_GLOBAL, 1, true, -1 },
		{ "DSPISTOL", NAMESPACE_GLOBAL, 1, false, 1 },
		{ "DSPISTOL", NAMESPACE_SOUNDS, 0, false, -1 },
		// No fallback to the global namespace here.
		{ "ABCDEFGH", NAMESPACE_SOUNDS, 1, false, -1 },
		{ "TROOA1", NAMESPACE_SPRITES, 0, true, 3 },
		{ "TROOA1", NAMESPACE_SPRITES, 5, false, 7 },
		// A negative file number searches everything.
		{ "ABCDEFGH", NAMESPACE_SOUNDS, -1, true, 5 },
		{ "", NAMESPACE_GLOBAL, 1, false, -1 },
	};
	// With exact set, only the given file is searched. Without it, any file up to and including
	// the given one counts, and the latest wins: "DSPISTOL" with file 1 is found only as lump 1 of
	// file 0, and only when exact is false.
	for (const Case &c : cases)
		EXPECT_EQ(Wads.CheckNumForName(c.name, c.space, c.file, c.exact), c.lump) << c.name << " file " << c.file;
}

TEST_F(WadsLookupTest, GetFormsRaiseTheirErrors)
{
	// Num and GetNumForName go through the same lookup. The Get forms raise a CRecoverableError
	// with the name in the message, where the Check forms return -1.
	EXPECT_EQ(Num("PLAYPAL"), 9);
	EXPECT_EQ(WWadErrorOf([] { Wads.GetNumForName("NOTHERE"); }), "W_GetNumForName: NOTHERE not found!");
	// Full names compare case-insensitively, so "Music/D_Runnin.ogg" finds lump 8.
	EXPECT_EQ(Wads.GetNumForFullName("Music/D_Runnin.ogg"), 8);
	EXPECT_EQ(WWadErrorOf([] { Wads.GetNumForFullName("music/x.ogg"); }), "GetNumForFullName: music/x.ogg not found!");
}

TEST_F(WadsLookupTest, FullPaths)
{
	struct Case
	{
		const char *path;
		bool trynormal;
		int space;
		int lump;
	} cases[] = {
		{ "sounds/dspistol.wav", false, 0, 6 },
		{ "SOUNDS/DSPISTOL.WAV", false, 0, 6 },
		{ "sub/dir/x.lmp", false, 0, 10 },
		{ "sounds/x.wav", true, 0, -1 },
		{ "DSPISTOL", false, 0, -1 },
		{ "DSPISTOL", true, NAMESPACE_GLOBAL, 1 },
		{ "DSPISTOL", true, NAMESPACE_SOUNDS, 6 },
		{ "dspistol.wav", true, 0, -1 },
		{ "ABCDEFGHI", true, 0, -1 },
		{ "", true, 0, -1 },
	};
	// trynormal lets a full-name miss fall back to a short-name lookup in the given namespace.
	// Names with an extension or over eight characters still find nothing that way, as
	// "dspistol.wav" and "ABCDEFGHI" show.
	for (const Case &c : cases)
		EXPECT_EQ(Wads.CheckNumForFullName(c.path, c.trynormal, c.space), c.lump) << c.path;
	EXPECT_EQ(Wads.CheckNumForFullName(nullptr, true, 0), -1);

	// This overload takes a file number. Only file 1 holds the path, and a negative number
	// searches all files. It has no short-name fallback, so "DSPISTOL" misses.
	EXPECT_EQ(Wads.CheckNumForFullName("sounds/dspistol.wav", 1), 6);
	EXPECT_EQ(Wads.CheckNumForFullName("sounds/dspistol.wav", 0), -1);
	EXPECT_EQ(Wads.CheckNumForFullName("sounds/dspistol.wav", -1), 6);
	EXPECT_EQ(Wads.CheckNumForFullName("DSPISTOL", -1), -1);
}

TEST_F(WadsLookupTest, IterationFollowsTheCursor)
{
	std::string extra = Write("extra.wad", WadBuilder().Lump("PLAYPAL", 4).Lump("TROOA1", 30).Build());
	// Loading again gives the directory anew, and extra.wad adds lumps 11 ("PLAYPAL") and 12
	// ("TROOA1").
	Load({ base, mod, extra });

	std::vector<int> found;
	int cursor = 0;
	for (int lump; (lump = Wads.FindLump("PLAYPAL", &cursor)) != -1;)
		found.push_back(lump);
	EXPECT_EQ(found, (std::vector<int>{ 0, 9, 11 }));
	EXPECT_EQ(cursor, Wads.GetNumLumps());

	found.clear();
	cursor = 0;
	// With the third argument true the search ignores namespaces, so the sprite lumps 3 and 7
	// match too; without it, only the global lump 12 does.
	for (int lump; (lump = Wads.FindLump("trooa1", &cursor, true)) != -1;)
		found.push_back(lump);
	EXPECT_EQ(found, (std::vector<int>{ 3, 7, 12 }));
	cursor = 0;
	EXPECT_EQ(Wads.FindLump("TROOA1", &cursor), 12);

	const char *names[] = { "DSPISTOL", "PLAYPAL", nullptr };
	std::vector<std::pair<int, int>> multi;
	cursor = 0;
	int index = -1;
	// FindLumpMulti stops the names list at the null entry and reports in index which name
	// matched. Lump 6 is left out because it lies in the sounds namespace.
	for (int lump; (lump = Wads.FindLumpMulti(names, &cursor, false, &index)) != -1;)
		multi.emplace_back(lump, index);
	EXPECT_EQ(multi, (std::vector<std::pair<int, int>>{ { 0, 1 }, { 1, 0 }, { 9, 1 }, { 11, 1 } }));
	cursor = 0;
	// With the third argument true, the sounds lump 6 is found as well.
	EXPECT_EQ(Wads.FindLumpMulti(names, &cursor, true), 0);
	EXPECT_EQ(Wads.FindLumpMulti(names, &cursor, true), 1);
	EXPECT_EQ(Wads.FindLumpMulti(names, &cursor, true), 6);

	// A failed search that starts from the middle still moves the cursor to the end.
	cursor = 5;
	EXPECT_EQ(Wads.FindLump("NOTHERE", &cursor), -1);
	EXPECT_EQ(cursor, Wads.GetNumLumps());
}

TEST_F(WadsLookupTest, CheckIfWadLoadedComparesWholeNamesOnlyWithAFolder)
{
	// A bare name is compared with each file's name, case-insensitively. A name with a folder must
	// equal the whole loaded path, so "/elsewhere/mod.pak" fails.
	EXPECT_EQ(Wads.CheckIfWadLoaded("MOD.PAK"), 1);
	EXPECT_EQ(Wads.CheckIfWadLoaded("base.wad"), 0);
	EXPECT_EQ(Wads.CheckIfWadLoaded(mod.c_str()), 1);
	EXPECT_EQ(Wads.CheckIfWadLoaded("/elsewhere/mod.pak"), -1);
	EXPECT_EQ(Wads.CheckIfWadLoaded("other.wad"), -1);
}

//==========================================================================
//
// Information about lump numbers
//
//==========================================================================

TEST_F(WadsLookupTest, QueriesOnLumpNumbers)
{
	EXPECT_EQ(Wads.LumpLength(0), 768);
	// Lump 0 starts right after the 12-byte WAD header.
	EXPECT_EQ(Wads.GetLumpOffset(0), 12);
	EXPECT_EQ(Wads.GetLumpNamespace(3), NAMESPACE_SPRITES);
	EXPECT_EQ(Wads.GetLumpFlags(0), 0);
	EXPECT_EQ(Wads.GetLumpIndexNum(0), 0);
	EXPECT_STREQ(Wads.GetLumpFullName(0), "PLAYPAL");
	EXPECT_STREQ(Wads.GetLumpFullName(6), "sounds/dspistol.wav");
	// A full path joins the file name and the lump's full name with a colon.
	EXPECT_EQ(std::string(Wads.GetLumpFullPath(0).GetChars()), "base.wad:PLAYPAL");
	EXPECT_EQ(std::string(Wads.GetLumpFullPath(8).GetChars()), "mod.pak:music/d_runnin.ogg");
	EXPECT_TRUE(Wads.CheckLumpName(1, "dspistol"));
	// CheckLumpName compares at most eight characters, case-insensitively. A ten-character name
	// therefore matches "ABCDEFGH", while a seven-character prefix does not.
	EXPECT_TRUE(Wads.CheckLumpName(5, "abcdefghij"));
	EXPECT_FALSE(Wads.CheckLumpName(1, "DSPISTO"));
	EXPECT_FALSE(Wads.IsEncryptedFile(0));

	FString name;
	Wads.GetLumpName(name, 3);
	EXPECT_STREQ(name.GetChars(), "TROOA1");
	// An invalid lump number empties the string rather than leaving the previous name.
	Wads.GetLumpName(name, 99);
	EXPECT_STREQ(name.GetChars(), "");

	// Eight bytes and no terminator when all eight are used.
	char buffer[10];
	memset(buffer, 'X', sizeof(buffer));
	// Lump 5 uses all eight characters, so the ninth byte keeps its 'X'; a shorter name is padded
	// with NULs up to eight.
	Wads.GetLumpName(buffer, 5);
	EXPECT_EQ(memcmp(buffer, "ABCDEFGHX", 9), 0);
	memset(buffer, 'X', sizeof(buffer));
	Wads.GetLumpName(buffer, 3);
	EXPECT_EQ(memcmp(buffer, "TROOA1\0\0X", 9), 0);
	// An invalid number writes a single NUL.
	Wads.GetLumpName(buffer, -1);
	EXPECT_EQ(buffer[0], '\0');

	int tex = 0;
	// The pointer is only stored and compared, never used as a texture. An invalid lump number
	// stores nothing and reads back null.
	Wads.SetLinkedTexture(0, reinterpret_cast<FTexture *>(&tex));
	EXPECT_EQ(Wads.GetLinkedTexture(0), reinterpret_cast<FTexture *>(&tex));
	Wads.SetLinkedTexture(-1, reinterpret_cast<FTexture *>(&tex));
	EXPECT_EQ(Wads.GetLinkedTexture(-1), nullptr);
}

TEST_F(WadsLookupTest, NumbersOutOfRangeGiveNeutralAnswersOrErrors)
{
	// With eleven lumps, 11 is the first number past the end.
	for (int lump : { -1, 11, 1000 })
	{
		EXPECT_EQ(Wads.GetLumpNamespace(lump), 0);
		EXPECT_EQ(Wads.GetLumpFlags(lump), 0);
		EXPECT_EQ(Wads.GetLumpIndexNum(lump), 0);
		EXPECT_EQ(Wads.GetLumpFile(lump), -1);
		EXPECT_EQ(Wads.GetLumpFullName(lump), nullptr);
		EXPECT_TRUE(Wads.GetLumpFullPath(lump).IsEmpty());
		EXPECT_FALSE(Wads.CheckLumpName(lump, "PLAYPAL"));
		EXPECT_FALSE(Wads.IsEncryptedFile(lump));
	}
	// Some messages print the number as signed and others as unsigned 32-bit, where -1 becomes
	// 4294967295 and -2 becomes 4294967294.
	struct Case
	{
		std::function<void()> action;
		const char *message;
	} cases[] = {
		{ [] { Wads.LumpLength(-1); }, "W_LumpLength: -1 >= NumLumps" },
		{ [] { Wads.LumpLength(11); }, "W_LumpLength: 11 >= NumLumps" },
		{ [] { Wads.GetLumpOffset(-1); }, "GetLumpOffset: -1 >= NumLumps" },
		{ [] { Wads.IsUncompressedFile(11); }, "IsUncompressedFile: 11 >= NumLumps" },
		{ [] { Wads.IsUncompressedFile(-1); }, "IsUncompressedFile: 4294967295 >= NumLumps" },
		{ [] { Wads.OpenLumpNum(11); }, "W_OpenLumpNum: 11 >= NumLumps" },
		{ [] { Wads.ReopenLumpNum(-2); }, "W_ReopenLumpNum: 4294967294 >= NumLumps" },
		{ [] { char b[4]; Wads.ReadLump(11, b); }, "W_OpenLumpNum: 11 >= NumLumps" },
		{ [] { Wads.ReadLump(-1); }, "W_OpenLumpNum: 4294967295 >= NumLumps" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(WWadErrorOf(c.action), c.message);
	// Unlike the other openers, ReopenLumpNumNewFile answers an invalid number with null.
	EXPECT_EQ(Wads.ReopenLumpNumNewFile(11), nullptr);
	EXPECT_EQ(Wads.ReopenLumpNumNewFile(-1), nullptr);
}

//==========================================================================
//
// Reading
//
//==========================================================================

TEST_F(WadsTest, ReadingWholeLumps)
{
	Bytes data = PatternBytes(5, 8);
	// The marker is a zero-length lump at number 1.
	std::string path = Write("r.wad", WadBuilder().Lump("FIVE", data).Marker("EMPTY").Build());
	Load({ path });

	Bytes buffer(5);
	Wads.ReadLump(0, buffer.data());
	EXPECT_EQ(buffer, data);
	char untouched = 'u';
	// Reading a zero-length lump into a buffer writes nothing to it.
	Wads.ReadLump(1, &untouched);
	EXPECT_EQ(untouched, 'u');

	FMemLump five = Wads.ReadLump(0);
	// The memory copy holds the five data bytes and one NUL after them.
	EXPECT_EQ(five.GetSize(), 6u);
	ASSERT_NE(five.GetMem(), nullptr);
	EXPECT_EQ(memcmp(five.GetMem(), data.data(), 5), 0);
	EXPECT_EQ(five.GetString().Len(), 6u);
	EXPECT_EQ(five.GetString()[5], '\0');
	FMemLump copy = five;
	// A copied FMemLump shares the same string buffer, as the equal pointers show.
	EXPECT_EQ(copy.GetString().GetChars(), five.GetString().GetChars());

	FMemLump empty = Wads.ReadLump(1);
	// A zero-length lump gives no data pointer but still a one-byte string holding the NUL.
	EXPECT_EQ(empty.GetMem(), nullptr);
	EXPECT_EQ(empty.GetSize(), 1u);
	EXPECT_EQ(empty.GetString().Len(), 1u);
	EXPECT_EQ(empty.GetString()[0], '\0');

	// A string made from a lump number holds the lump and one more NUL.
	FString text(ELumpNum(0));
	EXPECT_EQ(text.Len(), 6u);
	EXPECT_EQ(memcmp(text.GetChars(), data.data(), 5), 0);
}

TEST_F(WadsTest, ShortReadsRaiseErrors)
{
	// Lumps larger than a stdio buffer, so that reading one goes to the file.
	std::string path = Write("s.wad", WadBuilder().Lump("FIRST", 10000).Lump("SECOND", 10000).Build());
	Load({ path });
	// Shrink the file under the directory.
	ASSERT_EQ(truncate(path.c_str(), 12 + 15000), 0);

	Bytes buffer(10000);
	// The header is 12 bytes and the lumps sit at 12 and 10012. Truncating to 15012 leaves 5000 of
	// the second lump's 10000 bytes, and both reading paths report the shortfall, each with its
	// own message.
	EXPECT_EQ(WWadErrorOf([&] { Wads.ReadLump(1, buffer.data()); }), "W_ReadLump: only read 5000 of 10000 on lump 1\n");
	EXPECT_EQ(WWadErrorOf([] { Wads.ReadLump(1); }), "ConstructStringFromLump: Only read 5000 of 10000 bytes on lump 1 (SECOND)\n");
	// The first lump lies wholly within what is left of the file, so it still reads.
	Wads.ReadLump(0, buffer.data());
	EXPECT_EQ(buffer, PatternBytes(10000, 1));
}

TEST_F(WadsTest, LumpReadersInFileAndMemoryMode)
{
	Bytes plain = TextBytes("first line\nsecond line\n");
	Bytes packed = TextBytes("packed line one\npacked line two\n");
	std::string path = Write("m.wad", WadBuilder().Lump("PLAIN", plain).Packed("PACKED", packed).Build());
	Load({ path });

	// An uncompressed lump's reader works on the archive's open stream without owning it. It
	// starts at offset 0 of a window the size of the lump.
	FWadLump file = Wads.OpenLumpNum(0);
	EXPECT_NE(WadLumpPeek::HandleOf(file), nullptr);
	EXPECT_FALSE(WadLumpPeek::OwnsHandleOf(file));
	EXPECT_EQ(file.Tell(), 0);
	EXPECT_EQ(file.GetWindowLength(), long(plain.size()));
	char line[64];
	ASSERT_NE(file.Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "first line\n");
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	// The request for 100 bytes is cut to the window, so exactly the lump comes back.
	EXPECT_EQ(ReadAll(file, 100), plain);
	EXPECT_TRUE(Wads.IsUncompressedFile(0));

	// A packed lump is unpacked into memory, so its reader has no stream.
	FWadLump memory = Wads.OpenLumpNum(1);
	EXPECT_EQ(WadLumpPeek::HandleOf(memory), nullptr);
	EXPECT_EQ(memory.Tell(), 0);
	EXPECT_EQ(ReadAll(memory, 100), packed);
	// Seeks in memory clamp to the data and each returns 0: -5 from the start lands on 0, and 1000
	// past the current place lands on the end.
	EXPECT_EQ(memory.Seek(-5, SEEK_SET), 0);
	EXPECT_EQ(memory.Tell(), 0);
	EXPECT_EQ(memory.Seek(1000, SEEK_CUR), 0);
	EXPECT_EQ(memory.Tell(), long(packed.size()));
	// "packed line two\n" is the last 16 bytes, so Gets reads that line and then returns null at
	// the end.
	EXPECT_EQ(memory.Seek(-16, SEEK_END), 0);
	ASSERT_NE(memory.Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "packed line two\n");
	EXPECT_EQ(memory.Gets(line, sizeof(line)), nullptr);
	EXPECT_FALSE(Wads.IsUncompressedFile(1));

	// ReopenLumpNum hands back a reader without a stream even for the uncompressed lump, and the
	// caller owns the object.
	std::unique_ptr<FWadLump> reopened(Wads.ReopenLumpNum(0));
	EXPECT_EQ(WadLumpPeek::HandleOf(*reopened), nullptr);
	EXPECT_EQ(ReadAll(*reopened, 100), plain);
}

TEST_F(WadsTest, ANewFileHandleKeepsItsOwnPosition)
{
	Bytes data = PatternBytes(200, 9);
	std::string path = Write("n.wad", WadBuilder().Lump("ONE", 10).Lump("DATA", data).Packed("PACKED", data).Build());
	Load({ path });

	// A reader with its own stream owns that handle. It keeps its position whatever other readers
	// do with the archive's shared stream.
	std::unique_ptr<FWadLump> own(Wads.ReopenLumpNumNewFile(1));
	ASSERT_NE(own, nullptr);
	EXPECT_TRUE(WadLumpPeek::OwnsHandleOf(*own));
	EXPECT_EQ(own->Tell(), 0);
	Bytes head = ReadAll(*own, 50);

	// Another reader moves the archive's shared stream meanwhile.
	FWadLump shared = Wads.OpenLumpNum(0);
	// Reading lump 0 moves the shared stream elsewhere; the owned reader must still continue from
	// byte 50.
	ReadAll(shared, 10);
	Bytes tail = ReadAll(*own, 150);
	head.insert(head.end(), tail.begin(), tail.end());
	EXPECT_EQ(head, data);

	// For a packed lump no stream is opened, and the reader works from memory.
	std::unique_ptr<FWadLump> packed(Wads.ReopenLumpNumNewFile(2));
	EXPECT_EQ(WadLumpPeek::HandleOf(*packed), nullptr);
	EXPECT_EQ(ReadAll(*packed, 200), data);
}

TEST_F(WadsTest, CopiedReadersShareTheDataSafely)
{
	Bytes data = PatternBytes(64, 10);
	std::string path = Write("c.wad", WadBuilder().Packed("PACKED", data).Lump("PLAIN", data).Build());
	Load({ path });

	// A heap original lets the test delete it while the copy is still in use.
	auto *original = new FWadLump(Wads.OpenLumpNum(0));
	FWadLump copy(*original);
	// A copy never takes over ownership of a stream.
	EXPECT_FALSE(WadLumpPeek::OwnsHandleOf(copy));
	// The copy holds its own cache reference: the data outlives the
	// original.
	delete original;
	EXPECT_EQ(ReadAll(copy, 64), data);

	std::unique_ptr<FWadLump> own(Wads.ReopenLumpNumNewFile(1));
	FWadLump filecopy(*own);
	EXPECT_FALSE(WadLumpPeek::OwnsHandleOf(filecopy));
	// A copy of an owning reader points at the same stream without owning it, so only the original
	// closes it.
	EXPECT_EQ(WadLumpPeek::HandleOf(filecopy), WadLumpPeek::HandleOf(*own));

	FWadLump assigned;
	// Assignment also shares the data; the explicit seek puts the read back at 0.
	assigned = copy;
	assigned.Seek(0, SEEK_SET);
	EXPECT_EQ(ReadAll(assigned, 64), data);
}

TEST(WadLumpTest, ADefaultReaderReadsNothing)
{
	// A default reader has no data and an empty window, so reads give 0 and Gets gives null.
	FWadLump reader;
	char buffer[4];
	EXPECT_EQ(reader.Read(buffer, 4), 0);
	EXPECT_EQ(reader.Gets(buffer, 4), nullptr);
	EXPECT_EQ(reader.GetWindowLength(), 0);
}

TEST_F(WadsTest, ExternalLumpsAreReachableByNumberOnly)
{
	std::string path = Write("x.wad", WadBuilder().Lump("A", 4).Build());
	Load({ path });
	Dir.Write("EXTERNAL.lmp", "outside");
	// The external file gets the number after the last lump, but it is not counted in GetNumLumps
	// and has no name lookup and no file. ReadLump reaches it, while LumpLength refuses it as out
	// of range.
	int lump = Wads.AddExternalFile(Dir.File("EXTERNAL.lmp").c_str());
	EXPECT_EQ(lump, 1);
	EXPECT_EQ(Wads.GetNumLumps(), 1);
	EXPECT_EQ(Wads.CheckNumForName("EXTERNAL"), -1);
	EXPECT_EQ(Wads.GetLumpFile(lump), -1);
	FMemLump text = Wads.ReadLump(lump);
	EXPECT_STREQ(text.GetString().GetChars(), "outside");
	EXPECT_EQ(WWadErrorOf([&] { Wads.LumpLength(lump); }), "W_LumpLength: 1 >= NumLumps");
}

//==========================================================================
//
// An empty directory and empty names
//
//==========================================================================

TEST_F(WadsTest, LookupsOnAnEmptyDirectoryFindNothing)
{
	// The same checks run on a directory that was never filled and on one that was filled and then
	// emptied, so DeleteAll must leave no trace. FindLump leaves the cursor at 0 because 0 is
	// already the lump count.
	auto lookups = [] {
		int cursor = 0;
		const char *names[] = { "PLAYPAL", nullptr };
		EXPECT_EQ(Wads.CheckNumForName("PLAYPAL"), -1);
		EXPECT_EQ(Wads.CheckNumForName("PLAYPAL", 0, 0, true), -1);
		EXPECT_EQ(Wads.CheckNumForFullName("sounds/x.wav"), -1);
		EXPECT_EQ(Wads.CheckNumForFullName("PLAYPAL", true, 0), -1);
		EXPECT_EQ(Wads.CheckNumForFullName("sounds/x.wav", 0), -1);
		EXPECT_EQ(Wads.FindLump("PLAYPAL", &cursor), -1);
		EXPECT_EQ(cursor, 0);
		EXPECT_EQ(Wads.FindLumpMulti(names, &cursor), -1);
		EXPECT_EQ(Wads.GetNumLumps(), 0);
		EXPECT_EQ(WWadErrorOf([] { Wads.GetNumForName("PLAYPAL"); }), "W_GetNumForName: PLAYPAL not found!");
		EXPECT_EQ(WWadErrorOf([] { Wads.GetNumForFullName("a/b"); }), "GetNumForFullName: a/b not found!");
	};
	Wads.DeleteAll();
	lookups();

	std::string path = Write("x.wad", WadBuilder().Lump("PLAYPAL", 4).Build());
	Load({ path });
	EXPECT_EQ(Wads.CheckNumForName("PLAYPAL"), 0);
	Wads.DeleteAll();
	lookups();
}

TEST_F(WadsTest, AnEmptyNameFindsNoUnnamedLump)
{
	// The archive's two entries are lumps 0 and 1, and the embedded WAD's "E1M1" follows as lump
	// 2.
	std::string path = Write("e.pak", PakBuilder()
		.Lump("e1.wad", WadBuilder().Lump("E1M1", 4).Build())
		.Lump("hidden/x.lmp", TextBytes("h"))
		.Build());
	Load({ path });
	ASSERT_EQ(Wads.GetNumLumps(), 3);

	int cursor = 0;
	EXPECT_EQ(Wads.CheckNumForName(""), -1);
	EXPECT_EQ(Wads.CheckNumForName("", NAMESPACE_HIDDEN), -1);
	EXPECT_EQ(Wads.CheckNumForName("", NAMESPACE_GLOBAL, 0, true), -1);
	EXPECT_EQ(Wads.FindLump("", &cursor), -1);
	EXPECT_EQ(cursor, 3);
	cursor = 0;
	EXPECT_EQ(Wads.FindLump("", &cursor, true), -1);
	const char *names[] = { "", nullptr };
	cursor = 0;
	EXPECT_EQ(Wads.FindLumpMulti(names, &cursor, true), -1);
	// The hidden lump has an all-zero short name, yet an empty query matches neither it nor any
	// other lump.
	EXPECT_FALSE(Wads.CheckLumpName(0, ""));
	EXPECT_FALSE(Wads.CheckLumpName(1, ""));
	EXPECT_EQ(Wads.CheckNumForName("E1M1"), 2);
}

//==========================================================================
//
// Embedded archives
//
//==========================================================================

TEST_F(WadsTest, EmbeddedWadsFollowTheirContainer)
{
	// The container's lumps are 0 to 2. The embedded WAD's lumps follow as 3 and 4, before the
	// next file on the list gives "AFTER" at 5.
	std::string path = Write("x.pak", PakBuilder()
		.Lump("readme.txt", TextBytes("r"))
		.Lump("e1.wad", WadBuilder().Lump("E1M1", 0).Lump("THINGS", 20).Build())
		.Lump("last.txt", TextBytes("l"))
		.Build());
	std::string after = Write("after.wad", WadBuilder().Lump("AFTER", 1).Build());
	PrintCapture capture;
	Load({ path, after });

	ASSERT_EQ(Wads.GetNumWads(), 3);
	// An embedded archive is named by its container's path, a colon and its entry name. It counts
	// as a file of its own, with number 1.
	EXPECT_EQ(std::string(Wads.GetWadFullName(1)), path + ":e1.wad");
	EXPECT_STREQ(Wads.GetWadName(1), "x.pak:e1.wad");
	EXPECT_EQ(Wads.GetFirstLump(1), 3);
	EXPECT_EQ(Wads.CheckNumForName("THINGS"), 4);
	EXPECT_EQ(Wads.GetLumpFile(4), 1);
	EXPECT_EQ(Wads.CheckNumForName("AFTER"), 5);
	// The entry that opened as an archive keeps its own lump number and carries LUMPFLAG_EMBEDDED.
	// It can still be found by its full name.
	EXPECT_EQ(Wads.GetLumpFlags(1), LUMPFLAG_EMBEDDED);
	EXPECT_EQ(Wads.CheckNumForFullName("e1.wad"), 1);
	EXPECT_EQ(capture.Count(" adding " + path + ":e1.wad, 2 lumps\n"), 1) << capture.Text();
	// An embedded lump reads from memory.
	EXPECT_FALSE(Wads.IsUncompressedFile(4));
	EXPECT_EQ(ReadAll(*std::unique_ptr<FWadLump>(Wads.ReopenLumpNumNewFile(4)), 20), PatternBytes(20, 1));
}

TEST_F(WadsTest, AWadInAFolderIsEmbeddedOnlyInTheArchiveNamedAfterIt)
{
	// The same inner WAD sits under two folders, and only the one in maps/ is opened, matching the
	// archive's name. That gives two files and four lumps, and the levels/ copy stays an ordinary
	// lump.
	Bytes inner = WadBuilder().Lump("MAP01", 0).Lump("THINGS", 10).Build();
	std::string path = Write("maps.pak", PakBuilder().Lump("maps/e1.wad", inner).Lump("levels/e1.wad", inner).Build());
	Load({ path });
	EXPECT_EQ(Wads.GetNumWads(), 2);
	EXPECT_EQ(std::string(Wads.GetWadFullName(1)), path + ":maps/e1.wad");
	EXPECT_STREQ(Wads.GetWadName(1), "e1.wad");
	EXPECT_EQ(Wads.GetNumLumps(), 4);
	EXPECT_EQ(Wads.GetLumpFlags(1), 0);
}

TEST_F(WadsTest, NamesWithPathsTouchNothingOutsideTheArchive)
{
	// Real WADs where traversing names would lead.
	Write("x.wad", WadBuilder().Lump("OUTSIDE", 4).Build());
	Write("y.wad", WadBuilder().Lump("OUTSIDE2", 4).Build());
	// The two WADs lie two levels above the archive in a/b, where the "../../" names would point.
	std::filesystem::create_directories(Dir.File("a/b"));
	Bytes pak = PakBuilder()
		.Lump("../../x.wad", TextBytes("not a wad"))
		.Lump("/etc/passwd", TextBytes("p"))
		.Lump("a/../sprites/x.png", TextBytes("s"))
		.Lump("..\\..\\y.wad", TextBytes("inside"))
		.Lump("sprites/\xc9t\xe9^1.png", PatternBytes(10, 1))
		.Build();
	std::string path = Write("a/b/h.pak", pak);
	Load({ path });

	// Names that climb out of the archive, start at the root or pass through ".." go to the hidden
	// namespace. The backslashed name has no '/' and stays global.
	int spaces[] = { NAMESPACE_HIDDEN, NAMESPACE_HIDDEN, NAMESPACE_HIDDEN, NAMESPACE_GLOBAL, NAMESPACE_SPRITES };
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(Wads.GetLumpNamespace(i), spaces[i]) << i;
	EXPECT_EQ(Wads.GetLumpFlags(0), 0);
	EXPECT_EQ(Wads.CheckNumForFullName("../../x.wad"), 0);
	// The sprite short name is upper-cased for ASCII only, and its '^' is stored as a backslash.
	EXPECT_EQ(Wads.CheckNumForName("\xc9T\xe9\\1", NAMESPACE_SPRITES), 4);

	// Without a '/' the backslashed name is a WAD at the root: it opens,
	// from the lump's own bytes.
	EXPECT_EQ(Wads.GetLumpFlags(3), LUMPFLAG_EMBEDDED);
	ASSERT_EQ(Wads.GetNumWads(), 2);
	ASSERT_EQ(Wads.GetNumLumps(), 6);
	// Lump 5 comes from the embedded entry and reads back that entry's own bytes; no lump from the
	// outside WADs appears.
	EXPECT_STREQ(Wads.ReadLump(5).GetString().GetChars(), "inside");
	EXPECT_EQ(Wads.CheckNumForName("OUTSIDE"), -1);
	EXPECT_EQ(Wads.CheckNumForName("OUTSIDE2"), -1);
}

TEST_F(WadsTest, AScrambledRffInsideAnotherArchiveLeavesTheContainersDataAlone)
{
	Bytes scrambled = PatternBytes(300, 11);
	// The trailing 7 and 8 come back as the lumps' index numbers, and only the first lump is
	// flagged as encrypted.
	Bytes rff = RffBuilder().Lump("SOUND", "SFX", scrambled, true, 7).Lump("PLAIN", "RAW", TextBytes("plain"), false, 8).Build();
	std::string path = Write("voices.pak", PakBuilder().Lump("sounds.wad", rff).Build());
	Load({ path });
	ASSERT_EQ(Wads.GetNumWads(), 2);
	int container = 0, sound = Wads.CheckNumForName("SOUND", NAMESPACE_RFF_SFX);
	ASSERT_EQ(sound, 1);
	EXPECT_TRUE(Wads.IsEncryptedFile(sound));
	EXPECT_EQ(Wads.GetLumpIndexNum(sound), 7);
	EXPECT_EQ(Wads.GetLumpIndexNum(2), 8);

	// Hold the container's data while the scrambled lump is read twice.
	FWadLump held = Wads.OpenLumpNum(container);
	for (int i = 0; i < 2; i++)
	{
		// Both reads must give the same plain bytes; unscrambling data that had already been
		// changed would not.
		FMemLump data = Wads.ReadLump(sound);
		EXPECT_EQ(Bytes(static_cast<const uint8_t *>(data.GetMem()), static_cast<const uint8_t *>(data.GetMem()) + 300), scrambled);
	}
	// The container, read through the held reader and through a fresh one, must still equal the
	// bytes written.
	EXPECT_EQ(ReadAll(held, long(rff.size())), rff);
	EXPECT_EQ(ReadAll(*std::unique_ptr<FWadLump>(Wads.ReopenLumpNum(container)), long(rff.size())), rff);
}

TEST_F(WadsTest, AnArchiveThatContainsItselfStopsAtTheNestingLimit)
{
	Bytes pak = PakBuilder().Lump("self.wad", TextBytes("placeholder")).Build();
	// The entry spans the whole file, starting at 0.
	size_t entry = PakBuilder::EntryOffset(pak, 0);
	// A PAK directory entry has a 56-byte name followed by offset and size. Pointing the entry at
	// offset 0 with the file's own length makes it contain the whole archive again.
	PutLittle32(pak, entry + 56, 0);
	PutLittle32(pak, entry + 60, uint32_t(pak.size()));
	std::string path = Write("self.pak", pak);

	PrintCapture capture;
	Load({ path });
	// The file itself and eight levels inside it.
	EXPECT_EQ(Wads.GetNumWads(), 9);
	EXPECT_EQ(Wads.GetNumLumps(), 9);
	std::string deepest = path;
	for (int i = 0; i < 9; i++)
		deepest += ":self.wad";
	// The refused archive's name repeats ":self.wad" nine times after the path, and only one such
	// message is printed.
	EXPECT_EQ(capture.Count("\034G" + deepest + " is not opened"), 1) << capture.Text();
	EXPECT_EQ(capture.Count(" is not opened"), 1);
	// The deepest lump stays an ordinary lump.
	EXPECT_EQ(Wads.GetLumpFlags(8), 0);
	EXPECT_EQ(Wads.GetLumpFlags(7), LUMPFLAG_EMBEDDED);
	// The deepest entry stays a plain lump the size of the whole file.
	EXPECT_EQ(Wads.LumpLength(8), int(pak.size()));
}

TEST_F(WadsTest, ArchivesNestedInOneFileHoldALimitedNumberOfLumps)
{
	// Four entries that each span the whole file: every level opens four
	// archives more per archive, 4 + 16 + ... + 65536 of them within the
	// nesting limit, from a file of some three hundred bytes.
	PakBuilder builder;
	for (const char *name : { "a.wad", "b.wad", "c.wad", "d.wad" })
		builder.Lump(name, TextBytes("placeholder"));
	Bytes pak = builder.Build();
	// Each of the four entries is rewritten to cover the whole file, so every opened archive holds
	// four more archives.
	for (size_t i = 0; i < 4; i++)
	{
		size_t entry = PakBuilder::EntryOffset(pak, i);
		PutLittle32(pak, entry + 56, 0);
		PutLittle32(pak, entry + 60, uint32_t(pak.size()));
	}
	std::string path = Write("fan.pak", pak);

	PrintCapture capture;
	Load({ path });
	// The file's own four lumps and at most 1 << 17 in the archives inside.
	EXPECT_LE(Wads.GetNumLumps(), 4 + (1 << 17));
	EXPECT_GT(Wads.GetNumLumps(), 1 << 16);
	// 131072 is 1 << 17, the bound the count is checked against. Exactly one such message is
	// printed.
	EXPECT_EQ(capture.Count(" is not opened: the archives nested in " + path + " would hold more than 131072 lumps; "
		"the rest of them are not loaded either."), 1);
	// The first entry's archives opened before the budget ran out; the last
	// entry is left an ordinary lump.
	EXPECT_EQ(Wads.GetLumpFlags(0), LUMPFLAG_EMBEDDED);
	// The file's last entry is left an ordinary lump covering the whole file.
	EXPECT_EQ(Wads.GetLumpFlags(3), 0);
	EXPECT_EQ(Wads.LumpLength(3), int(pak.size()));
}

TEST_F(WadsTest, NestingOneLevelDeeperThanTheLimitLeavesTheLastArchiveClosed)
{
	// Ten archives, each inside the one before.
	Bytes inner = WadBuilder().Lump("CORE", 4).Build();
	// Building from the inside out wraps the WAD in nine PAK levels, with level9.wad innermost
	// around it and level0.pak as the outer file.
	for (int level = 9; level >= 1; level--)
		inner = PakBuilder().Lump("level" + std::to_string(level) + ".wad", inner).Build();
	std::string path = Write("level0.pak", inner);

	PrintCapture capture;
	Load({ path });
	// The outer file and eight opened levels give nine files. level9.wad is refused, so "CORE"
	// never enters the directory, but the entry itself is still a lump found by its full name.
	EXPECT_EQ(Wads.GetNumWads(), 9);
	EXPECT_EQ(Wads.CheckNumForName("CORE"), -1);
	EXPECT_EQ(capture.Count("level8.wad:level9.wad is not opened"), 1) << capture.Text();
	int lump = Wads.CheckNumForFullName("level9.wad");
	ASSERT_GE(lump, 0);
	EXPECT_EQ(Wads.GetLumpFlags(lump), 0);
}

//==========================================================================
//
// The hash file
//
//==========================================================================

std::string Md5Text(const Bytes &bytes)
{
	// Hashes the whole buffer with the project's MD5 and formats the digest as 32 upper-case hex
	// digits, the form the hash file uses.
	MD5Context md5;
	md5.Update(bytes.data(), unsigned(bytes.size()));
	uint8_t digest[16];
	md5.Final(digest);
	char text[33];
	for (int i = 0; i < 16; i++)
		snprintf(text + 2 * i, 3, "%02X", digest[i]);
	return text;
}

TEST_F(WadsTest, TheHashFileListsEveryFileAndLump)
{
	// Lumps with the digests of RFC 1321's test suite.
	const std::string abc = "900150983CD24FB0D6963F7D28E17F72";
	const std::string empty = "D41D8CD98F00B204E9800998ECF8427E";
	const std::string message = "F96B697D7CB7938D525A2F31AAF161D0";
	Bytes wad = WadBuilder().Lump("ABC", TextBytes("abc")).Marker("EMPTY").Packed("MESSAGE", TextBytes("message digest")).Build();
	Bytes inner = WadBuilder().Lump("ABC", TextBytes("abc")).Build();
	Bytes pak = PakBuilder().Lump("inner.wad", inner).Lump("docs/a.txt", TextBytes("abc")).Build();
	std::string w = Write("h.wad", wad), p = Write("h.pak", pak);

	FILE *listing = tmpfile();
	ASSERT_NE(listing, nullptr);
	// hashfile is a global stream. While it is set, the build writes one line per file and one per
	// lump; it is reset right after so later loads write nothing.
	hashfile = listing;
	Load({ w, p });
	hashfile = nullptr;

	// After the writes the stream sits at its end, so ftell gives the listing's length.
	std::string text(size_t(ftell(listing)), '\0');
	rewind(listing);
	ASSERT_EQ(fread(text.data(), 1, text.size(), listing), text.size());
	fclose(listing);

	// An embedded archive is listed when it is added, before the rest of
	// its container, and not again as a lump.
	std::string expected =
		"file: " + w + ", hash: " + Md5Text(wad) + ", size: " + std::to_string(wad.size()) + "\n" +
		"file: " + w + ", lump: ABC, hash: " + abc + ", size: 3\n" +
		"file: " + w + ", lump: EMPTY, hash: " + empty + ", size: 0\n" +
		"file: " + w + ", lump: MESSAGE, hash: " + message + ", size: 14\n" +
		"file: " + p + ":inner.wad, hash: " + Md5Text(inner) + ", size: " + std::to_string(inner.size()) + "\n" +
		"file: " + p + ":inner.wad, lump: ABC, hash: " + abc + ", size: 3\n" +
		"file: " + p + ", hash: " + Md5Text(pak) + ", size: " + std::to_string(pak.size()) + "\n" +
		"file: " + p + ", lump: docs/a.txt, hash: " + abc + ", size: 3\n";
	EXPECT_EQ(text, expected);
}

// A folder's file that cannot be opened has no reader; its line is left
// out and the rest of the listing stays whole. Run in a child: as the
// superuser, which reads any file, the child first becomes an ordinary user.
TEST_F(WadsTest, TheHashFileSkipsALumpThatCannotBeRead)
{
	// secret.txt gets mode 0, so an ordinary user cannot read it. The directory and the WAD get
	// modes that let such a user reach and read them.
	const std::string folder = Dir.Path() + "/hashed";
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	Dir.Write("hashed/a.txt", "abc");
	Dir.Write("hashed/secret.txt", "abc");
	ASSERT_EQ(chmod((folder + "/secret.txt").c_str(), 0), 0);
	ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
	std::string w = Write("h.wad", WadBuilder().Lump("ABC", TextBytes("abc")).Build());
	ASSERT_EQ(chmod(w.c_str(), 0644), 0);

	FILE *listing = tmpfile();
	ASSERT_NE(listing, nullptr);
	// Flushing all streams before fork keeps buffered output from being written twice, once by
	// each process.
	fflush(nullptr);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		const uid_t nobody = 65534;
		// As root, the child changes group and then user to the uid 65534. If either change fails
		// it exits with 3, which the parent's status check reports.
		if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
			_exit(3);
		hashfile = listing;
		Load({ w, folder });
		fflush(listing);
		// _exit leaves without running the child's copies of exit handlers and static destructors,
		// which is why the listing is flushed just before.
		_exit(0);
	}
	int status = 0;
	// Parent and child share the open file description, so the child's writes moved the offset
	// that the parent's ftell reads.
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
	ASSERT_EQ(WEXITSTATUS(status), 0);

	std::string text(size_t(ftell(listing)), '\0');
	rewind(listing);
	ASSERT_EQ(fread(text.data(), 1, text.size(), listing), text.size());
	fclose(listing);
	// A folder is listed with a "Directory structure" line instead of a hash. A readable file gets
	// its line, and the unreadable one appears nowhere.
	EXPECT_NE(text.find("file: " + folder + ", Directory structure\n"), std::string::npos) << text;
	EXPECT_NE(text.find("lump: a.txt, hash: 900150983CD24FB0D6963F7D28E17F72, size: 3\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("secret.txt"), std::string::npos) << text;
}

} // namespace
