// Zip archives: every method, the root folder of mods, skipped entries, the
// lazy local headers, memory images, damaged and hostile archives, and zips
// written by an independent tool.

#include <gtest/gtest.h>

#include "support/run_command.h"
#include <zlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// The zip form of LZMA is made with the LZMA SDK's encoder, which Debian
// ships as source; built single-threaded, inside this test alone.
#define _7ZIP_ST
#include <lzma/LzFind.c>
#include <lzma/LzmaEnc.c>

#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_zip.h"
#include "resourcefiles_testing.h"
#include "support/zip_builder.h"

namespace
{

// Copies the lump's short name into a string. Eight characters fill the field with no terminator,
// so strnlen stops at 8 rather than reading past it; a name shorter than that ends at its first
// NUL.
std::string ZipNameOf(const FResourceLump *lump)
{
	return std::string(lump->ShortName, strnlen(lump->ShortName, 8));
}

// Lists every lump's full path in index order. The tests compare this list with expected vectors,
// which shows the archive sorts lumps by path: "dehacked.exe" comes before "sounds/dspistol.lmp"
// whatever order the members were added in.
std::vector<std::string> FileZipPathsOf(FResourceFile *archive)
{
	std::vector<std::string> paths;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		paths.push_back(archive->GetLump(int(i))->PathName.GetChars());
	return paths;
}

// Sets the global batchrun for the lifetime of one scope and restores the earlier value on
// destruction, so a failing assertion inside the scope cannot leak the setting into later tests.
class ZipBatchRun
{
public:
	explicit ZipBatchRun(bool value) : Saved(batchrun) { batchrun = value; }
	~ZipBatchRun() { batchrun = Saved; }

private:
	bool Saved;
};

// Runs a shell command; its exit status and what it printed.
void *TestAlloc(void *, size_t size)
{
	// The LZMA SDK calls these allocator hooks with its own first argument. They ignore it and
	// forward to malloc and free, which is all LzmaEncode needs from TestAllocator.
	return malloc(size);
}
void TestFree(void *, void *address)
{
	free(address);
}
ISzAlloc TestAllocator = { TestAlloc, TestFree };

// Zip method 14: a version, the properties' size (5) and the properties,
// then the raw LZMA stream.
Bytes ZipLzma(const Bytes &data)
{
	// Uses the encoder's default properties except for a 64 KiB dictionary. The output buffer is
	// sized at the input plus half again plus 1024 bytes, so incompressible input still fits. The
	// first 9 bytes are the method-14 prefix: two version bytes, a little-endian 16-bit 5, and the
	// 5 property bytes that LzmaEncode writes at offset 4.
	CLzmaEncProps props;
	LzmaEncProps_Init(&props);
	props.dictSize = 1 << 16;
	Bytes out(9 + data.size() + data.size() / 2 + 1024);
	out[0] = 9;
	out[1] = 20;
	out[2] = 5;
	out[3] = 0;
	SizeT propsSize = 5;
	// destLen enters as the room left after the 9-byte prefix and comes back as the stream's real
	// length. The argument 1 asks for an end mark, so a reader can find the stream's end without
	// the size. The buffer is then cut to prefix plus stream.
	SizeT destLen = out.size() - 9;
	EXPECT_EQ(LzmaEncode(out.data() + 9, &destLen, data.data(), data.size(), &props, out.data() + 4, &propsSize, 1,
				  nullptr, &TestAllocator, &TestAllocator),
		SZ_OK);
	out.resize(9 + destLen);
	return out;
}

// Builds deterministic text: a linear congruential step picks one of the eight words from bits 16
// and up of the state. The same seed always gives the same bytes, and the result is cut to exactly
// size bytes, possibly mid-word.
Bytes FileZipSample(size_t size, uint32_t seed)
{
	// Compressible but not trivial: words from a small vocabulary.
	static const char *words[] = { "imp", "zombie", "shotgun", "door", "key", "lift", "secret", "\n" };
	std::string text;
	uint32_t state = seed;
	while (text.size() < size)
	{
		state = state * 1103515245 + 12345;
		text += words[(state >> 16) % 8];
		text += ' ';
	}
	text.resize(size);
	return TextBytes(text);
}

// Decodes the whole lump through LumpBytes and returns the CRC-32 of the result, so a mismatch
// shows wrong decoding, not only a wrong size.
uint32_t CrcOf(FResourceLump *lump)
{
	Bytes data = LumpBytes(lump);
	return Crc32(data);
}

// Opens an in-memory image under a display name; the name appears as the prefix of every printed
// message the tests count. quiet defaults to true so tests that check no output stay silent.
std::unique_ptr<FResourceFile> OpenZip(const Bytes &zip, const char *name = "test.pk3", bool quiet = true)
{
	return OpenFromMemory(zip, name, quiet, true);
}

// Opens an archive from disk, the counterpart to OpenZip, so tests can compare the file path with
// the memory path on the same bytes.
std::unique_ptr<FResourceFile> OpenZipFile(const std::string &path, bool quiet = true)
{
	return std::unique_ptr<FResourceFile>(FResourceFile::OpenResourceFile(path.c_str(), nullptr, quiet, true));
}

//==========================================================================
//
// Methods
//
//==========================================================================

struct MethodArchive
{
	// The built archive plus each member's expected CRC and unpacked size, keyed by the member
	// name that becomes the lump path.
	Bytes Zip;
	std::map<std::string, uint32_t> Crcs;
	std::map<std::string, uint32_t> Sizes;
};

// Builds one archive holding each supported method: stored, deflate, bzip2, LZMA from ZipLzma,
// shrink and implode taken from prepared data zips, and an empty deflated member. Member names
// must be distinct, because the test checks that the lump count equals the number of map keys.
MethodArchive EveryMethod()
{
	Bytes text = FileZipSample(30000, 1);
	std::vector<ZipMember> members = {
		StoredMember("stored.txt", text),
		DeflatedMember("deflated.txt", text),
		Bzip2Member("bzip2.txt", text),
		PackedMember("lzma.txt", text, 14, 2, ZipLzma(text)),
		MemberOfDataZip("shrink_text.zip", "shrunk.dat"),
		MemberOfDataZip("shrink_cleared.zip", "shrunk_cleared.dat"),
		MemberOfDataZip("implode_4k.zip", "imploded4k.dat"),
		MemberOfDataZip("implode_8k_literals.zip", "imploded8k.dat"),
		DeflatedMember("empty.txt", Bytes()),
	};
	MethodArchive result;
	ZipBuilder builder;
	for (const ZipMember &m : members)
	{
		builder.Add(m);
		result.Crcs[m.Name] = m.CRC;
		result.Sizes[m.Name] = m.Size;
	}
	result.Zip = builder.Build();
	return result;
}

TEST(ZipFileTest, EveryMethodDecodesFromFileAndMemory)
{
	MethodArchive methods = EveryMethod();
	TempDir dir;
	std::string path = WriteArchive(dir, "methods.pk3", methods.Zip);

	// The same bytes are opened both ways, since file-backed and memory-backed archives can take
	// different read paths.
	for (bool memory : { false, true })
	{
		SCOPED_TRACE(memory ? "memory" : "file");
		auto archive = memory ? OpenZip(methods.Zip) : OpenZipFile(path);
		ASSERT_NE(archive, nullptr);
		ASSERT_EQ(archive->LumpCount, methods.Crcs.size());
		for (uint32_t i = 0; i < archive->LumpCount; i++)
		{
			FResourceLump *lump = archive->GetLump(int(i));
			std::string name = lump->PathName.GetChars();
			SCOPED_TRACE(name);
			// Each lump path must match exactly one expected name. This catches both renamed
			// members and stripped prefixes before the size and CRC are checked.
			ASSERT_EQ(methods.Crcs.count(name), 1u);
			EXPECT_EQ(uint32_t(lump->Size), methods.Sizes[name]);
			EXPECT_EQ(CrcOf(lump), methods.Crcs[name]);
		}
	}
}

// The archive is a valid zip to an independent reader too, which also
// decodes the shrunk and imploded members.
TEST(ZipFileTest, BuiltArchivesPassUnzip)
{
	MethodArchive methods = EveryMethod();
	TempDir dir;
	// unzip has no LZMA.
	Bytes zip = methods.Zip;
	std::string path = WriteArchive(dir, "methods.zip", zip);
	// Looks for one "testing: <name> " line per member in unzip's output and requires it to end in
	// " OK". The trailing space in the search keeps "shrunk.dat" from matching
	// "shrunk_cleared.dat".
	auto [status, output] = RunCommand("unzip -t '" + path + "'");
	EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
	for (const char *name : { "stored.txt", "deflated.txt", "bzip2.txt", "shrunk.dat", "shrunk_cleared.dat",
			 "imploded4k.dat", "imploded8k.dat", "empty.txt" })
	{
		size_t at = output.find(std::string("testing: ") + name + " ");
		ASSERT_NE(at, std::string::npos) << name << "\n" << output;
		std::string line = output.substr(at, output.find('\n', at) - at);
		EXPECT_EQ(line.substr(line.size() - 3), " OK") << line;
	}
}

//==========================================================================
//
// The directory
//
//==========================================================================

TEST(ZipFileTest, RootFolders)
{
	Bytes a = TextBytes("a");
	struct Case
	{
		const char *name;
		std::vector<std::string> entries;
		std::vector<std::string> paths;
	};
	// Each case lists archive entries in order and the lump paths expected after opening. The
	// leading folder is stripped only when it is the first entry and a recognised definition entry
	// sits directly inside it, such as mapinfo, decorate with or without an extension, a maps
	// folder or yscript. The root is kept when the entry sits deeper, when the name only starts
	// with decorate, when any entry lies outside it, or when the first entry is no folder.
	const Case cases[] = {
		{ "a mod in its folder", { "mymod/", "mymod/mapinfo.txt", "mymod/sprites/a.png" }, { "mapinfo.txt", "sprites/a.png" } },
		{ "no definition lump", { "mymod/", "mymod/sprites/a.png" }, { "mymod/sprites/a.png" } },
		{ "a definition lump deeper down", { "mymod/", "mymod/sub/mapinfo.txt", "mymod/a.txt" }, { "mymod/a.txt", "mymod/sub/mapinfo.txt" } },
		{ "upper-case names", { "MyMod/", "MyMod/MAPINFO", "MyMod/Sprites/A.png" }, { "mapinfo", "sprites/a.png" } },
		{ "decorate alone", { "m/", "m/decorate" }, { "decorate" } },
		{ "decorate with an extension", { "m/", "m/decorate.txt" }, { "decorate.txt" } },
		{ "decorate with a longer name", { "m/", "m/decorations" }, { "m/decorations" } },
		{ "a maps folder", { "m/", "m/maps/", "m/maps/map01.wad" }, { "maps/map01.wad" } },
		{ "yscript", { "m/", "m/yscript", "m/zz.txt" }, { "yscript", "zz.txt" } },
		{ "one entry outside the root", { "mymod/", "mymod/gameinfo.txt", "other.txt" }, { "mymod/gameinfo.txt", "other.txt" } },
		{ "a namespace folder first", { "sprites/", "sprites/mapinfo.txt", "sprites/a.png" }, { "sprites/a.png", "sprites/mapinfo.txt" } },
		{ "a root-level file first", { "mapinfo.txt", "mapinfo.txt/x" }, { "mapinfo.txt", "mapinfo.txt/x" } },
		{ "a single entry", { "mymod/mapinfo.txt" }, { "mymod/mapinfo.txt" } },
		{ "a first entry that is no folder", { "mymod/mapinfo.txt", "mymod/mapinfo.txt2" }, { "mymod/mapinfo.txt", "mymod/mapinfo.txt2" } },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ZipBuilder builder;
		for (const std::string &entry : c.entries)
		{
			// Names ending in a slash become folder entries; every other entry holds the single
			// byte "a".
			if (entry.back() == '/')
				builder.Folder(entry);
			else
				builder.Stored(entry, a);
		}
		auto archive = OpenZip(builder.Build());
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(FileZipPathsOf(archive.get()), c.paths);
	}
}

// After stripping, "sprites/a.png" sits at the top level and gets the sprites namespace with short
// name "A". With the root kept, the same file stays under "mymod/", lands in the hidden namespace
// and gets an empty short name.
TEST(ZipFileTest, StrippedRootGivesNamespaces)
{
	auto archive = OpenZip(ZipBuilder()
							   .Folder("mymod/")
							   .Stored("mymod/mapinfo.txt", TextBytes("m"))
							   .Stored("mymod/sprites/a.png", TextBytes("s"))
							   .Build());
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 2u);
	EXPECT_EQ(archive->GetLump(1)->Space, NAMESPACE_SPRITES);
	EXPECT_EQ(ZipNameOf(archive->GetLump(1)), "A");

	auto kept = OpenZip(ZipBuilder().Folder("mymod/").Stored("mymod/sprites/a.png", TextBytes("s")).Build());
	ASSERT_NE(kept, nullptr);
	ASSERT_EQ(kept->LumpCount, 1u);
	EXPECT_EQ(kept->GetLump(0)->Space, NAMESPACE_HIDDEN);
	EXPECT_EQ(ZipNameOf(kept->GetLump(0)), "");
}

TEST(ZipFileTest, EntriesThatAreNoLumps)
{
	// Builds entries the reader must drop: bit 0 of the flags marks encryption, method 9 is
	// unsupported, an empty name names nothing, and "sounds/" is a pure folder. "x/" carries data
	// and is kept as a lump of its 12 bytes. Backslashes become slashes and names are lower-cased.
	ZipMember encrypted = StoredMember("secret.txt", TextBytes("s"));
	encrypted.Flags = 1;
	ZipMember method9 = StoredMember("deflate64.bin", TextBytes("d"));
	method9.Method = 9;
	ZipMember emptyName = StoredMember("", TextBytes("e"));

	Bytes zip = ZipBuilder()
					.Folder("sounds/")
					.Stored("x/", TextBytes("not a folder"))
					.Add(encrypted)
					.Add(method9)
					.Add(emptyName)
					.Stored("Sounds\\DSPISTOL.lmp", TextBytes("bang"))
					.Stored("DeHackEd.EXE", TextBytes("MZ"))
					.Build();
	PrintCapture capture;
	auto archive = OpenZip(zip, "skips.pk3", false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(FileZipPathsOf(archive.get()), (std::vector<std::string>{ "dehacked.exe", "sounds/dspistol.lmp", "x/" }));

	// An executable name at the top level gets the global namespace and no short name. The file
	// under sounds gets the sounds namespace and its base name, upper-cased, as short name.
	EXPECT_EQ(ZipNameOf(archive->GetLump(0)), "");
	EXPECT_EQ(archive->GetLump(0)->Space, NAMESPACE_GLOBAL);
	EXPECT_EQ(ZipNameOf(archive->GetLump(1)), "DSPISTOL");
	EXPECT_EQ(archive->GetLump(1)->Space, NAMESPACE_SOUNDS);
	EXPECT_EQ(archive->GetLump(2)->Size, 12);
	// Every surviving lump is archived and still unresolved, because opening reads no local
	// header.
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		EXPECT_EQ(archive->GetLump(int(i))->Flags, LUMPFLAG_ARCHIVED | LUMPFLAG_UNRESOLVED);
	EXPECT_EQ(archive->GetLump(3), nullptr);

	std::string text = capture.Text();
	EXPECT_EQ(capture.Count("skips.pk3: 'deflate64.bin' uses an unsupported compression algorithm (#9).\n"), 1) << text;
	EXPECT_EQ(capture.Count("skips.pk3: 'secret.txt' is encrypted. Encryption is not supported.\n"), 1) << text;
	// Two skipped members print one warning each. Each is counted by its text and by the "\034K"
	// sequence that precedes it. The summary line reports the 3 lumps kept.
	EXPECT_EQ(capture.Count("\034K"), 2) << text;
	EXPECT_EQ(capture.Count(", 3 lumps\n"), 1) << text;
	EXPECT_EQ(capture.Count("\034-, 3 lumps"), 1) << text;
}

TEST(ZipFileTest, QuietAndBatchRunSilenceTheOutput)
{
	// quiet silences everything. With quiet off but batchrun on, the unsupported-method warning
	// still prints while the lump-count summary does not.
	ZipMember method9 = StoredMember("a.bin", TextBytes("d"));
	method9.Method = 9;
	Bytes zip = ZipBuilder().Add(method9).Stored("b.txt", TextBytes("b")).Build();
	{
		PrintCapture capture;
		ASSERT_NE(OpenZip(zip, "q.pk3", true), nullptr);
		EXPECT_EQ(capture.Text(), "");
	}
	{
		ZipBatchRun batch(true);
		PrintCapture capture;
		ASSERT_NE(OpenZip(zip, "q.pk3", false), nullptr);
		EXPECT_EQ(capture.Count("unsupported compression algorithm"), 1);
		EXPECT_EQ(capture.Count("lumps"), 0);
	}
}

TEST(ZipFileTest, EmbeddedWads)
{
	// The same small wad is stored three times. The tests show that only the top-level and levels/
	// copies get LUMPFLAG_EMBEDDED; the maps/ copy does not.
	Bytes wad = WadBuilder().Lump("THING", TextBytes("t")).Build();
	Bytes zip = ZipBuilder().Stored("e1.wad", wad).Stored("maps/e1.wad", wad).Stored("levels/e1.wad", wad).Build();
	auto archive = OpenZip(zip, "/some/where/maps.pk3");
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(FileZipPathsOf(archive.get()), (std::vector<std::string>{ "e1.wad", "levels/e1.wad", "maps/e1.wad" }));
	EXPECT_TRUE(archive->GetLump(0)->Flags & LUMPFLAG_EMBEDDED);
	EXPECT_FALSE(archive->GetLump(1)->Flags & LUMPFLAG_EMBEDDED);
	EXPECT_TRUE(archive->GetLump(2)->Flags & LUMPFLAG_EMBEDDED);
}

TEST(ZipFileTest, TraversalNamesOnlyNameLumps)
{
	TempDir dir;
	// Names that climb out of a folder, start at the root or use backslashes are kept only as lump
	// paths: backslashes turn into slashes, and every lump still reads its single byte.
	Bytes zip = ZipBuilder()
					.Stored("../../x", TextBytes("1"))
					.Stored("/abs/x", TextBytes("2"))
					.Stored("a\\..\\b", TextBytes("3"))
					.Build();
	std::string path = WriteArchive(dir, "sub/t.pk3", zip);
	auto archive = OpenZipFile(path);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(FileZipPathsOf(archive.get()), (std::vector<std::string>{ "../../x", "/abs/x", "a/../b" }));
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		EXPECT_EQ(LumpBytes(archive->GetLump(int(i))).size(), 1u);
	// Nothing was written anywhere.
	size_t files = 0;
	// The temp dir must hold only the archive itself, so opening and reading created no files from
	// the member names.
	for (auto &entry : std::filesystem::recursive_directory_iterator(dir.Path()))
		files += entry.is_regular_file();
	EXPECT_EQ(files, 1u);
}

//==========================================================================
//
// The end record
//
//==========================================================================

TEST(ZipFileTest, EndRecordSearchCoversTheLast65535Bytes)
{
	// The end record is 22 bytes plus the comment. At 65513 comment bytes the two together span
	// exactly 65535 bytes and the record is found; one byte more puts its start outside the
	// searched tail, and the open fails with one "ZIP file corrupt!" line.
	struct Case
	{
		size_t comment;
		bool found;
	};
	// The search reads 1028 bytes per step, 1024 further back each time;
	// these lengths put the record at the edges of the steps.
	const Case cases[] = {
		{ 0, true }, { 1, true }, { 1002, true }, { 1003, true }, { 1006, true }, { 1007, true },
		{ 1010, true }, { 2030, true }, { 2031, true }, { 40000, true }, { 65513, true },
		{ 65514, false }, { 65535, false },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.comment);
		// The comment holds no signature of its own.
		Bytes zip = ZipBuilder().Stored("a.txt", TextBytes("a")).ArchiveComment(std::string(c.comment, 'c')).Build();
		PrintCapture capture;
		auto archive = OpenZip(zip, "c.pk3", false);
		EXPECT_EQ(archive != nullptr, c.found);
		EXPECT_EQ(capture.Count("c.pk3: ZIP file corrupt!\n"), c.found ? 0 : 1) << capture.Text();
	}
}

TEST(ZipFileTest, HostileDirectoriesAreCorrupt)
{
	Bytes base = ZipBuilder().Stored("a.txt", TextBytes("aaaa")).Stored("b.txt", TextBytes("bb")).Build();
	ZipLayout layout;
	// The same archive is built a second time only to get its layout. EndRecord is the offset of
	// the end record, whose fields are at fixed places: disk numbers at +4 and +6, entry counts at
	// +8 and +10, directory size at +12 and directory offset at +16.
	ZipBuilder().Stored("a.txt", TextBytes("aaaa")).Stored("b.txt", TextBytes("bb")).Build(&layout);
	size_t end = layout.EndRecord;

	struct Case
	{
		const char *name;
		std::function<void(Bytes &)> damage;
		const char *message;
	};
	// Each case damages one field of a copy of base and names the message expected. Central
	// entries have the name length at +28 and the comment length at +32, and byte +3 lies in their
	// signature. Disk fields that disagree count as multipart, while a missing or truncated end
	// record counts as no zip at all.
	const Case cases[] = {
		{ "directory offset past the end", [&](Bytes &z) { PutLittle32(z, end + 16, uint32_t(z.size() + 10)); },
			"Central directory corrupted." },
		{ "directory size past the end", [&](Bytes &z) { PutLittle32(z, end + 12, 0xFFFFFF00); },
			"Central directory corrupted." },
		{ "more entries than the directory holds", [&](Bytes &z) { PutLittle16(z, end + 8, 3); PutLittle16(z, end + 10, 3); },
			"Central directory corrupted." },
		{ "a name running past the directory", [&](Bytes &z) { PutLittle16(z, layout.CentralEntries[1] + 28, 500); },
			"Central directory corrupted." },
		{ "a comment running past the directory", [&](Bytes &z) { PutLittle16(z, layout.CentralEntries[1] + 32, 1); },
			"Central directory corrupted." },
		{ "a wrong central signature", [&](Bytes &z) { z[layout.CentralEntries[1] + 3] = 9; },
			"Central directory corrupted." },
		{ "another disk", [&](Bytes &z) { PutLittle16(z, end + 4, 1); }, "Multipart Zip files are not supported.\n" },
		{ "directory on another disk", [&](Bytes &z) { PutLittle16(z, end + 6, 1); }, "Multipart Zip files are not supported.\n" },
		{ "fewer entries on this disk", [&](Bytes &z) { PutLittle16(z, end + 8, 1); }, "Multipart Zip files are not supported.\n" },
		{ "no end record", [&](Bytes &z) { z[end] = 'X'; }, "ZIP file corrupt!\n" },
		{ "an end record cut short", [&](Bytes &z) { z.resize(end + 10); }, "ZIP file corrupt!\n" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case starts from a fresh copy, so one case's damage cannot affect the next. The
		// non-quiet open must print exactly one error line and one "\034G" sequence; the quiet
		// open of the same bytes must print nothing.
		Bytes zip = base;
		c.damage(zip);
		PrintCapture capture;
		EXPECT_EQ(OpenZip(zip, "bad.pk3", false), nullptr);
		EXPECT_EQ(capture.Count(std::string("bad.pk3: ") + c.message), 1) << capture.Text();
		EXPECT_EQ(capture.Count("\034G"), 1) << capture.Text();

		PrintCapture quiet;
		EXPECT_EQ(OpenZip(zip, "bad.pk3", true), nullptr);
		EXPECT_EQ(quiet.Text(), "");
	}
}

// The one entry of a one-entry archive is never walked for a root folder;
// its name must be checked all the same.
TEST(ZipFileTest, OneEntryWithANameRunningPastTheDirectory)
{
	ZipLayout layout;
	Bytes zip = ZipBuilder().Stored("a.txt", TextBytes("a")).Build(&layout);
	// Sets the only entry's name length to 65535, far past the directory's end.
	PutLittle16(zip, layout.CentralEntries[0] + 28, 0xFFFF);
	PrintCapture capture;
	EXPECT_EQ(OpenZip(zip, "one.pk3", false), nullptr);
	EXPECT_EQ(capture.Count("one.pk3: Central directory corrupted."), 1);
}

TEST(ZipFileTest, ArchivesOfNoEntriesOpen)
{
	// The probe wants a local header first, so the record is not at 0.
	Bytes zip = ZipBuilder().Stored("a.txt", TextBytes("a")).Build();
	// The first 31 bytes are the 30-byte local header plus the one data byte "a". The end record
	// of an empty builder follows them, and its directory offset at 31 + 16 is set to 31, where
	// that zero-size directory begins.
	Bytes empty(zip.begin(), zip.begin() + 31);
	ZipLayout layout;
	Bytes tail = ZipBuilder().Build(&layout);
	empty.insert(empty.end(), tail.begin(), tail.end());
	PutLittle32(empty, 31 + 16, 31);
	auto archive = OpenZip(empty, "none.pk3");
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 0u);
	EXPECT_EQ(archive->GetLump(0), nullptr);
}

TEST(ZipFileTest, OversizedEntriesAreSkipped)
{
	struct Case
	{
		const char *name;
		size_t field; // offset inside the central entry
		uint32_t value;
	};
	// Each case writes a value of at least 0x80000000 into the first central entry: +24 is the
	// unpacked size, +20 the packed size and +42 the local header offset. The entry is dropped
	// with one warning while the other member opens normally.
	const Case cases[] = {
		{ "uncompressed 0x80000000", 24, 0x80000000 },
		{ "uncompressed 0xFFFFFFFF", 24, 0xFFFFFFFF },
		{ "compressed 0x80000000", 20, 0x80000000 },
		{ "compressed 0xFFFFFFFF", 20, 0xFFFFFFFF },
		{ "local header at 0x80000000", 42, 0x80000000 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ZipLayout layout;
		Bytes zip = ZipBuilder().Stored("big.bin", TextBytes("b")).Stored("small.txt", TextBytes("s")).Build(&layout);
		PutLittle32(zip, layout.CentralEntries[0] + c.field, c.value);
		PrintCapture capture;
		auto archive = OpenZip(zip, "big.pk3", false);
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(FileZipPathsOf(archive.get()), (std::vector<std::string>{ "small.txt" }));
		EXPECT_EQ(capture.Count("\034K\nbig.pk3: 'big.bin' is larger than 2 GiB or lies beyond 2 GiB. This is not supported.\n"), 1)
			<< capture.Text();
	}
}

// A directory entry claims a size; the bytes stored for the member bound
// what it can really unpack to. A member that claims more is refused at
// open, before anything is allocated for it.
TEST(ZipFileTest, MembersClaimingMoreThanTheirBytesCanHoldAreSkipped)
{
	// Copies a member and overwrites only the size the directory claims; packed bytes and CRC stay
	// as built.
	auto claiming = [](ZipMember member, uint32_t size) {
		member.Size = size;
		return member;
	};
	Bytes data = FileZipSample(100, 3);
	ZipMember shrunk = MemberOfDataZip("shrink_text.zip", "shrunk.dat");
	ZipMember imploded = MemberOfDataZip("implode_4k.zip", "imploded.dat");
	// The bound for deflate is 1032 unpacked bytes per packed byte. If the packed data were 50
	// bytes, a claim of 51600 would be kept and 51601 refused; the last two cases test exactly
	// that edge.
	uint32_t deflatedPacked = uint32_t(DeflatedMember("x", data).Packed.size());
	struct Case
	{
		ZipMember member;
		bool kept;
	};
	const Case cases[] = {
		// 2 GiB from a few dozen bytes.
		{ claiming(DeflatedMember("deflated.bin", data), INT_MAX), false },
		{ claiming(Bzip2Member("bzip2.bin", data), INT_MAX), false },
		{ claiming(PackedMember("lzma.bin", data, 14, 2, ZipLzma(data)), INT_MAX), false },
		{ claiming(shrunk, INT_MAX), false },
		{ claiming(imploded, INT_MAX), false },
		// Stored data is exactly its own size.
		{ claiming(StoredMember("longer.txt", data), 101), false },
		{ claiming(StoredMember("shorter.txt", data), 99), false },
		// At the bound a member is taken as it is.
		{ claiming(DeflatedMember("at_bound.bin", data), deflatedPacked * 1032), true },
		{ claiming(DeflatedMember("past_bound.bin", data), deflatedPacked * 1032 + 1), false },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.member.Name);
		Bytes zip = ZipBuilder().Add(c.member).Stored("small.txt", TextBytes("s")).Build();
		PrintCapture capture;
		auto archive = OpenZip(zip, "claims.pk3", false);
		ASSERT_NE(archive, nullptr);
		std::vector<std::string> expected{ "small.txt" };
		if (c.kept)
			expected.insert(expected.begin(), c.member.Name);
		EXPECT_EQ(FileZipPathsOf(archive.get()), expected);
		// The warning names the claimed and the packed sizes. Kept members print nothing, and
		// refused ones print one "\034K" sequence each. A quiet open of the same archive must stay
		// silent.
		std::string line = "\034K\nclaims.pk3: '" + c.member.Name + "' cannot unpack to the " + std::to_string(c.member.Size) +
			" bytes it claims from " + std::to_string(c.member.Packed.size()) + " packed bytes.\n";
		EXPECT_EQ(capture.Count(line), c.kept ? 0 : 1) << capture.Text();
		EXPECT_EQ(capture.Count("\034K"), c.kept ? 0 : 1) << capture.Text();

		PrintCapture quiet;
		ASSERT_NE(OpenZip(zip, "claims.pk3", true), nullptr);
		EXPECT_EQ(quiet.Text(), "");
	}

	// The whole hostile archive is smaller than a sector.
	Bytes tiny = ZipBuilder().Add(claiming(DeflatedMember("huge.bin", Bytes(10)), INT_MAX)).Build();
	EXPECT_LT(tiny.size(), 200u);
	auto archive = OpenZip(tiny, "tiny.pk3");
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 0u);
}

// The bounds are the methods' best cases: data that packs as well as data
// can still opens and reads back whole.
TEST(ZipFileTest, MembersThatPackAsWellAsPossibleAreKept)
{
	// 4 MiB of zeros packs about as tightly as each method allows. All three members must pass the
	// claim check and read back whole.
	Bytes zeros(4 << 20, 0);
	const ZipMember members[] = {
		DeflatedMember("deflated.bin", zeros),
		Bzip2Member("bzip2.bin", zeros),
		PackedMember("lzma.bin", zeros, 14, 2, ZipLzma(zeros)),
	};
	ZipBuilder builder;
	for (const ZipMember &m : members)
		builder.Add(m);
	auto archive = OpenZip(builder.Build());
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 3u);
	for (uint32_t i = 0; i < archive->LumpCount; i++)
	{
		FResourceLump *lump = archive->GetLump(int(i));
		SCOPED_TRACE(lump->PathName.GetChars());
		EXPECT_EQ(LumpBytes(lump), zeros);
	}
}

//==========================================================================
//
// Local headers and data
//
//==========================================================================

TEST(ZipFileTest, LocalHeadersAreReadOnFirstUse)
{
	Bytes data = FileZipSample(5000, 2);
	ZipMember stored = StoredMember("stored.txt", data);
	// The local header carries a longer name and 37 bytes of extra field that the central entry
	// lacks, so the data offset can only be found by reading the local header: its offset plus 30
	// fixed bytes plus the local name plus 37.
	stored.LocalName = "a much longer local name than the central one.txt";
	stored.LocalExtra = Bytes(37, 0xEE);
	ZipMember deflated = DeflatedMember("deflated.txt", data);
	deflated.CentralExtra = Bytes(12, 0xDD);
	deflated.EntryComment = "comment";
	ZipLayout layout;
	Bytes zip = ZipBuilder().Add(stored).Add(deflated).Build(&layout);

	auto archive = OpenZip(zip);
	ASSERT_NE(archive, nullptr);
	// Lumps are sorted, so deflated.txt is index 0 and stored.txt index 1.
	FResourceLump *deflatedLump = archive->GetLump(0);
	FResourceLump *storedLump = archive->GetLump(1);
	EXPECT_TRUE(storedLump->Flags & LUMPFLAG_UNRESOLVED);
	EXPECT_TRUE(deflatedLump->Flags & LUMPFLAG_UNRESOLVED);

	size_t storedData = layout.LocalHeaders[0] + 30 + stored.LocalName->size() + 37;
	// Asking the stored lump for its offset resolves its local header and clears its unresolved
	// flag, while the deflated lump stays unresolved until its data is read. A packed lump reports
	// offset -1, since no raw byte range equals its contents.
	EXPECT_EQ(storedLump->GetFileOffset(), int(storedData));
	EXPECT_FALSE(storedLump->Flags & LUMPFLAG_UNRESOLVED);
	EXPECT_TRUE(deflatedLump->Flags & LUMPFLAG_UNRESOLVED);
	EXPECT_EQ(LumpBytes(storedLump), data);
	EXPECT_EQ(LumpBytes(deflatedLump), data);
	EXPECT_FALSE(deflatedLump->Flags & LUMPFLAG_UNRESOLVED);
	EXPECT_EQ(deflatedLump->GetFileOffset(), -1);
}

// Opening reads the central directory only: damaged local headers do not
// keep an archive from opening.
TEST(ZipFileTest, OpeningReadsNoLocalHeader)
{
	ZipLayout layout;
	Bytes zip = ZipBuilder().Stored("a.txt", TextBytes("a")).Stored("b.txt", TextBytes("b")).Build(&layout);
	// Overwrites the 26 bytes after each local signature, meaning every fixed field. Opening must
	// still succeed because it reads only the central directory.
	for (size_t header : layout.LocalHeaders)
		memset(&zip[header + 4], 0xFF, 26);
	auto archive = OpenZip(zip);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 2u);
}

TEST(ZipFileTest, ReadersOfStoredAndPackedMembers)
{
	Bytes data = FileZipSample(3000, 3);
	Bytes zip = ZipBuilder().Stored("a.txt", data).Deflated("b.txt", data).Build();
	TempDir dir;
	std::string path = WriteArchive(dir, "r.pk3", zip);

	for (bool memory : { false, true })
	{
		SCOPED_TRACE(memory ? "memory" : "file");
		auto archive = memory ? OpenZip(zip) : OpenZipFile(path);
		ASSERT_NE(archive, nullptr);
		FResourceLump *stored = archive->GetLump(0);
		// A stored member reads straight from the archive's own stream, positioned at its data. A
		// packed member has no such reader and returns null.
		FileReader *reader = stored->GetReader();
		ASSERT_NE(reader, nullptr);
		EXPECT_EQ(reader, archive->Stream);
		Bytes read(data.size());
		EXPECT_EQ(reader->Read(read.data(), long(read.size())), long(read.size()));
		EXPECT_EQ(read, data);
		EXPECT_EQ(archive->GetLump(1)->GetReader(), nullptr);

		// A stored member of an image is served from the image itself.
		const char *cached = stored->CacheLump();
		// For a memory image the cache points into the image buffer at the member's offset, and
		// CacheRefs is -1. A file-backed lump gets its own buffer with one reference.
		if (memory)
		{
			EXPECT_EQ(stored->CacheRefs, -1);
			EXPECT_EQ(cached, archive->Stream->GetBuffer() + stored->GetFileOffset());
		}
		else
		{
			EXPECT_EQ(stored->CacheRefs, 1);
		}
		stored->ReleaseCache();

		FResourceLump *packed = archive->GetLump(1);
		// A decoded lump's cache is counted, and releasing the last reference frees CacheData.
		packed->CacheLump();
		EXPECT_EQ(packed->CacheRefs, 1);
		packed->ReleaseCache();
		EXPECT_EQ(packed->CacheData, nullptr);
	}
}

TEST(ZipFileTest, RawDataIsTheStoredMember)
{
	Bytes data = FileZipSample(8000, 4);
	ZipMember deflated = DeflatedMember("d.txt", data);
	// The raw data must report the member's own method and flags, unchanged by the reader.
	deflated.Flags = 0x0806; // maximum compression, language encoding
	ZipMember lzma = PackedMember("l.txt", data, 14, 2, ZipLzma(data));
	auto archive = OpenZip(ZipBuilder().Add(deflated).Add(lzma).Stored("s.txt", data).Build());
	ASSERT_NE(archive, nullptr);

	struct Case
	{
		int lump;
		const ZipMember member;
	};
	const Case cases[] = { { 0, deflated }, { 1, lzma }, { 2, StoredMember("s.txt", data) } };
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.lump);
		// GetRawData returns the packed bytes as stored, along with sizes, method, flags and CRC.
		// The caller owns Payload and frees it with delete[]. Decompress must rebuild the original
		// text from it.
		FCompressedBuffer raw = archive->GetLump(c.lump)->GetRawData();
		EXPECT_EQ(raw.ZipMethod, c.member.Method);
		EXPECT_EQ(raw.ZipFlags, c.member.Flags);
		EXPECT_EQ(raw.UnpackedSize, data.size());
		EXPECT_EQ(raw.PackedSize, c.member.Packed.size());
		EXPECT_EQ(raw.Checksum, Crc32(data));
		EXPECT_EQ(Bytes(raw.Payload, raw.Payload + raw.PackedSize), c.member.Packed);

		Bytes out(raw.UnpackedSize);
		EXPECT_TRUE(raw.Decompress(reinterpret_cast<char *>(out.data())));
		EXPECT_EQ(out, data);
		delete[] raw.Payload;
	}
}

// A member that cannot be decoded keeps what was decoded before the fault
// and reads as zeros after it, with one line telling why.
TEST(ZipFileTest, DamagedMembersReadAsZerosAfterTheFault)
{
	Bytes data = FileZipSample(40000, 5);
	auto truncated = [](ZipMember m, size_t keep) {
		m.Packed.resize(keep);
		return m;
	};
	// An implode member (method 6) whose stream is malformed from its first byte, so none of its
	// 16 bytes can be decoded.
	ZipMember brokenTree;
	brokenTree.Name = "tree.dat";
	brokenTree.Method = 6;
	brokenTree.Size = 16;
	// A length tree of 63 codes: the stream is malformed from its start.
	brokenTree.Packed = { 3, 0xF5, 0xF5, 0xF5, 0xE5 };
	brokenTree.Packed.resize(70, 0xAA);
	ZipMember badShrink;
	badShrink.Name = "shrunk.dat";
	badShrink.Method = 1;
	badShrink.Size = 4;
	// One 9-bit code, 300, where the first code must be a byte.
	badShrink.Packed = { 0x2C, 0x01 };

	struct Case
	{
		ZipMember member;
		const char *message;
		size_t intact; // bytes that must match the data
	};
	// intact is the prefix that must still match the original. Cutting the packed data to 2000
	// bytes leaves at least 1000 good bytes for the deflate and LZMA cases; bzip2 decodes in
	// blocks, and the last two cases fail at once, so none is required there.
	const Case cases[] = {
		{ truncated(DeflatedMember("deflate.txt", data), 2000), "Corrupt zlib stream\n", 1000 },
		{ truncated(Bzip2Member("bzip2.txt", data), 2000), "Corrupt bzip2 stream\n", 0 },
		{ truncated(PackedMember("lzma.txt", data, 14, 2, ZipLzma(data)), 2000), "Corrupt LZMA stream\n", 1000 },
		{ brokenTree, "Corrupt implode stream\n", 0 },
		{ badShrink, "Corrupt shrink stream\n", 0 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.member.Name);
		auto archive = OpenZip(ZipBuilder().Add(c.member).Build());
		ASSERT_NE(archive, nullptr);
		FResourceLump *lump = archive->GetLump(0);
		PrintCapture capture;
		// The cache is still built on failure, with one reference, and exactly one message names
		// the stream type.
		const char *cached = lump->CacheLump();
		ASSERT_NE(cached, nullptr);
		EXPECT_EQ(lump->CacheRefs, 1);
		EXPECT_EQ(capture.Count(c.message), 1) << capture.Text();
		Bytes got(cached, cached + lump->Size);
		EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(c.intact), data.begin())) << c.intact;
		// The tail of every failed decode is zero.
		EXPECT_TRUE(std::all_of(got.end() - std::min<long>(64, lump->Size), got.end(), [](uint8_t b) { return b == 0; }));
		lump->ReleaseCache();
	}

}

TEST(ZipFileTest, DamagedLocalHeaders)
{
	Bytes data = TextBytes("local data");
	struct Case
	{
		const char *name;
		std::function<void(Bytes &, const ZipLayout &)> damage;
	};
	// The second member is damaged; the first keeps the archive a zip.
	const Case cases[] = {
		{ "header offset past the end", [](Bytes &z, const ZipLayout &l) { PutLittle32(z, l.CentralEntries[1] + 42, uint32_t(z.size() + 5)); } },
		{ "header cut by the end", [](Bytes &z, const ZipLayout &l) { PutLittle32(z, l.CentralEntries[1] + 42, uint32_t(z.size() - 10)); } },
		{ "wrong local signature", [](Bytes &z, const ZipLayout &l) { z[l.LocalHeaders[1] + 2] = 1; } },
		{ "data past the end", [](Bytes &z, const ZipLayout &l) { PutLittle16(z, l.LocalHeaders[1] + 28, 0xFFFF); } },
		{ "header pointing at the directory", [](Bytes &z, const ZipLayout &l) { PutLittle32(z, l.CentralEntries[1] + 42, uint32_t(l.CentralDirectory)); } },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ZipLayout layout;
		Bytes zip = ZipBuilder().Stored("0.txt", TextBytes("first")).Stored("a.txt", data).Build(&layout);
		c.damage(zip, layout);
		auto archive = OpenZip(zip, "local.pk3");
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(AsString(LumpBytes(archive->GetLump(0))), "first");
		FResourceLump *lump = archive->GetLump(1);

		// A damaged header resolves to no reader and offset -1. Reading then returns zeros of the
		// claimed size and prints one "\034G" line.
		EXPECT_EQ(lump->GetReader(), nullptr);
		EXPECT_FALSE(lump->Flags & LUMPFLAG_UNRESOLVED);
		EXPECT_EQ(lump->GetFileOffset(), -1);
		PrintCapture capture;
		EXPECT_EQ(LumpBytes(lump), Bytes(data.size(), 0));
		EXPECT_EQ(capture.Count("\034G\nlocal.pk3: 'a.txt' has a damaged local header; its data reads as zeros.\n"), 1)
			<< capture.Text();

		// The raw data of such a member is reported as stored (method 0), with a payload of zeros
		// the size of the data.
		FCompressedBuffer raw = lump->GetRawData();
		EXPECT_EQ(raw.ZipMethod, 0);
		EXPECT_EQ(raw.PackedSize, data.size());
		EXPECT_EQ(Bytes(raw.Payload, raw.Payload + raw.PackedSize), Bytes(data.size(), 0));
		delete[] raw.Payload;
	}
}

//==========================================================================
//
// Zips of an independent writer
//
//==========================================================================

TEST(ZipFileTest, ZipsOfTheZipToolReadBack)
{
	TempDir tree;
	std::map<std::string, Bytes> files = {
		{ "mapinfo.txt", FileZipSample(700, 6) },
		{ "Sprites/TROOA1.png", FileZipSample(20000, 7) },
		{ "sounds/dsbang.lmp", FileZipSample(5000, 8) },
		{ "maps/map01.wad", WadBuilder().Lump("MAP01", Bytes()).Build() },
		{ "empty.txt", Bytes() },
	};
	for (const auto &[name, data] : files)
		tree.Write("src/" + name, AsString(data));

	struct Case
	{
		const char *name;
		const char *options;
	};
	const Case cases[] = {
		{ "stored", "-0" },
		{ "deflated", "-9" },
		{ "bzip2", "-Z bzip2" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string zipfile = tree.File(std::string(c.name) + ".pk3");
		// The zip tool packs the source tree: -X leaves out extra attribute fields, -0 stores, -9
		// deflates at the highest level and "-Z bzip2" uses bzip2. A nonzero exit stops the case.
		auto [status, output] = RunCommand("cd '" + tree.File("src") + "' && zip -q -r -X " + c.options + " '" + zipfile + "' .");
		ASSERT_EQ(status, 0) << output;

		auto archive = OpenZipFile(zipfile);
		ASSERT_NE(archive, nullptr);
		// zip -r also writes folder entries such as "sounds/"; these are skipped, so the lump
		// count equals the number of files.
		ASSERT_EQ(archive->LumpCount, files.size());
		for (const auto &[name, data] : files)
		{
			// Lump paths are lower-cased on open, so lookups use the lower-cased name;
			// "Sprites/TROOA1.png" is found as "sprites/trooa1.png".
			FString lower = name.c_str();
			lower.ToLower();
			FResourceLump *lump = archive->FindLump(lower.GetChars());
			ASSERT_NE(lump, nullptr) << name;
			EXPECT_EQ(LumpBytes(lump), data) << name;
		}
	}
}

} // namespace
