// The format probe, lump naming, embedded archives and the lump cache.

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

// Tests how archives are opened and how their lumps are named and cached. OpenFromMemory and
// OpenResourceFile probe bytes against each format's signature and minimum length. When nothing
// matches they fall back to a single FLumpFile, or to null when only containers are wanted; KindOf
// reduces the result to a class name. LumpNameSetup derives ShortName and Space from a path, and
// CheckEmbedded marks nested WAD files. The cache tests follow the reference count that CacheLump,
// NewReader and ReleaseCache share: FillCache runs on the first reference, the last release frees
// the data, -1 marks data in a memory image and INT_MAX pins it.
std::string KindOf(const FResourceFile *archive)
{
	if (archive == nullptr)
		return "none";
	// typeid names are implementation-defined and may be decorated, so the class is found by
	// substring search; FWadFile is tried first, and an unknown type is returned as its raw name.
	std::string name = typeid(*archive).name();
	for (const char *kind : { "FWadFile", "FPakFile", "FGrpFile", "FRFFFile", "FLumpFile" })
	{
		if (name.find(kind) != std::string::npos)
			return kind;
	}
	return name;
}

Bytes WithHead(const Bytes &head, size_t size)
{
	// resize pads with zeros up to size, or cuts the head if it is longer.
	Bytes bytes = head;
	bytes.resize(size, 0);
	return bytes;
}

TEST(OpenResourceFileTest, ProbesSignaturesAndMinimumLengthsInOrder)
{
	Bytes wad = WadBuilder().Lump("A", 4).Build();
	Bytes iwad = WadBuilder().Iwad().Lump("A", 4).Build();
	Bytes pak = PakBuilder().Lump("a.txt", TextBytes("x")).Build();
	Bytes grp = GrpBuilder().Lump("A.ART", TextBytes("x")).Build();
	Bytes rff = RffBuilder().Lump("A", "RAW", TextBytes("x")).Build();
	// The padded heads test lengths: a correct signature in a file too short for its format is not
	// taken, so it falls back to FLumpFile, or to no file at all when container-only. Signatures
	// are compared case-sensitively, as the lower-case pwad shows.
	struct Case
	{
		const char *what;
		Bytes bytes;
		bool containeronly;
		const char *kind;
	} cases[] = {
		{ "PWAD", wad, false, "FWadFile" },
		{ "IWAD", iwad, false, "FWadFile" },
		{ "PACK", pak, false, "FPakFile" },
		{ "GRP", grp, false, "FGrpFile" },
		{ "RFF", rff, false, "FRFFFile" },
		{ "PACK container-only", pak, true, "FPakFile" },
		{ "11-byte PWAD head", WithHead(TextBytes("PWAD"), 11), false, "FLumpFile" },
		{ "11-byte file, container-only", WithHead(TextBytes("PWAD"), 11), true, "none" },
		{ "15-byte RFF head", WithHead({ 0x52, 0x46, 0x46, 0x1A }, 15), false, "FLumpFile" },
		{ "11-byte GRP head", WithHead(TextBytes("VashOrmecla"), 11), false, "FLumpFile" },
		{ "lower-case pwad", WithHead(TextBytes("pwad"), 64), false, "FLumpFile" },
		// A zip or 7z head without the rest of its archive is no archive.
		{ "zip head", WithHead({ 0x50, 0x4B, 0x03, 0x04 }, 30), false, "FLumpFile" },
		{ "zip head, container-only", WithHead({ 0x50, 0x4B, 0x03, 0x04 }, 30), true, "none" },
		{ "7z head", WithHead({ 0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C }, 6), false, "FLumpFile" },
		{ "empty file", Bytes(), false, "FLumpFile" },
		{ "empty file, container-only", Bytes(), true, "none" },
	};
	for (const Case &c : cases)
	{
		// With the container-only flag set, anything not recognised as an archive yields null.
		auto archive = OpenFromMemory(c.bytes, "probe.dat", true, c.containeronly);
		EXPECT_EQ(KindOf(archive.get()), c.kind) << c.what;
	}
}

TEST(OpenResourceFileTest, AnUnopenableFileGivesNullAndPrintsNothing)
{
	// Captures printed output so the test can check that the failed open stays silent.
	PrintCapture capture;
	EXPECT_EQ(FResourceFile::OpenResourceFile("/nonexistent/dir/file.wad", nullptr, false, false), nullptr);
	EXPECT_EQ(capture.Text(), "");
}

int OpenDescriptors()
{
	int count = 0;
	// /proc/self/fd lists this process's open descriptors; the iterator's own handle is counted
	// both times, so only the difference matters.
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
		count++;
	return count;
}

TEST(OpenResourceFileTest, AFileNoProbeTakesIsClosedAgainWhenTheProbeOpenedIt)
{
	TempDir dir;
	std::string path = WriteArchive(dir, "tiny.bin", TextBytes("0123456789"));
	int before = OpenDescriptors();
	// Ten bytes match no archive, and container-only refuses a plain lump, so the descriptor the
	// probe opened must be closed again.
	EXPECT_EQ(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, true), nullptr);
	EXPECT_EQ(OpenDescriptors(), before);

	// Opened by name, the archive reads through its own reader.
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), TextBytes("0123456789"));
}

TEST(OpenResourceFileTest, TheCallersReaderSurvivesARefusalAndAFailedOpen)
{
	Bytes garbage = TextBytes("no archive here");
	// It lives on the stack, so OpenResourceFile cannot free it; after the refusal it still reads
	// from its first byte.
	MemoryReader refused(reinterpret_cast<const char *>(garbage.data()), long(garbage.size()));
	EXPECT_EQ(FResourceFile::OpenResourceFile("x", &refused, true, true), nullptr);
	char first = 0;
	EXPECT_EQ(refused.Read(&first, 1), 1);
	EXPECT_EQ(first, 'n');

	// A WAD whose directory lies past the end in both byte orders.
	Bytes broken = WadBuilder().Lump("A", 4).Build();
	PutLittle32(broken, 8, 0x7fff0000);
	MemoryReader kept(reinterpret_cast<const char *>(broken.data()), long(broken.size()));
	// The failed open throws CRecoverableError rather than returning null; the reader must then
	// still exist and seek back to the signature.
	EXPECT_THROW(FResourceFile::OpenResourceFile("broken.wad", &kept, true, false), CRecoverableError);
	kept.Seek(0, SEEK_SET);
	char head[4];
	EXPECT_EQ(kept.Read(head, 4), 4);
	EXPECT_EQ(memcmp(head, "PWAD", 4), 0);
}

//==========================================================================
//
// Lump naming
//
//==========================================================================

TEST(LumpNameSetupTest, ShortNameAndNamespaceComeFromThePath)
{
	// ShortName is the upper-cased name after the last slash, cut at the last dot and then to 8
	// characters: archive.tar.gz gives archive.tar, then ARCHIVE. Only a known lower-case first
	// folder gives a namespace, and any other folder hides the lump. A backslash is an ordinary
	// character, and bytes above 127 are not upper-cased.
	struct Case
	{
		const char *path;
		const char *shortname; // 8 bytes compared
		int space;
	} cases[] = {
		{ "sprites/TROOA^1.png", "TROOA\\1", NAMESPACE_SPRITES },
		{ "voxels/a^b.kvx", "A\\B", NAMESPACE_VOXELS },
		{ "flats/floor4_8.png", "FLOOR4_8", NAMESPACE_FLATS },
		{ "textures/wall.png", "WALL", NAMESPACE_TEXTURES },
		{ "hires/x.png", "X", NAMESPACE_HIRES },
		{ "colormaps/fog.lmp", "FOG", NAMESPACE_COLORMAPS },
		{ "acs/lib.o", "LIB", NAMESPACE_ACS },
		{ "voices/hello.wav", "HELLO", NAMESPACE_VOICES },
		{ "patches/p1.lmp", "P1", NAMESPACE_PATCHES },
		{ "graphics/title.png", "TITLE", NAMESPACE_GRAPHICS },
		{ "sounds/dspistol.wav", "DSPISTOL", NAMESPACE_SOUNDS },
		{ "music/d_e1m1.mus", "D_E1M1", NAMESPACE_MUSIC },
		// '^' is only a frame character in sprites and voxels.
		{ "graphics/a^b.png", "A^B", NAMESPACE_GRAPHICS },
		{ "abcdefgh.lmp", "ABCDEFGH", NAMESPACE_GLOBAL },
		{ "abcdefghijk.txt", "ABCDEFGH", NAMESPACE_GLOBAL },
		{ "archive.tar.gz", "ARCHIVE.", NAMESPACE_GLOBAL },
		{ "readme", "README", NAMESPACE_GLOBAL },
		{ "sub/dir/x.lmp", "", NAMESPACE_HIDDEN },
		{ "SOUNDS/talk.wav", "", NAMESPACE_HIDDEN },
		{ "sound/misc/talk.wav", "", NAMESPACE_HIDDEN },
		{ "sprites", "SPRITES", NAMESPACE_GLOBAL },
		// Names are only names: what looks like a path outside the archive
		// is a folder like any other.
		{ "../../x.wad", "", NAMESPACE_HIDDEN },
		{ "/etc/passwd", "", NAMESPACE_HIDDEN },
		{ "a/../sprites/x.png", "", NAMESPACE_HIDDEN },
		{ "sprites/../../x.png", "X", NAMESPACE_SPRITES },
		{ "sprites\\troo.png", "SPRITES\\", NAMESPACE_GLOBAL },
		{ "music/\xe9t\xe9.ogg", "\xe9T\xe9", NAMESPACE_MUSIC },
	};
	for (const Case &c : cases)
	{
		FUncompressedLump lump;
		lump.LumpNameSetup(c.path);
		// expected is zero-padded to 9 bytes, so the comparison also checks the padding and the
		// terminator after the name.
		char expected[9] = {};
		strncpy(expected, c.shortname, 8);
		EXPECT_EQ(memcmp(lump.ShortName, expected, 9), 0) << c.path << " gave " << lump.ShortName;
		EXPECT_EQ(lump.Space, c.space) << c.path;
		EXPECT_STREQ(lump.PathName.GetChars(), c.path);
	}
}

TEST(LumpTest, ANewLumpIsEmpty)
{
	FUncompressedLump lump;
	char zeros[9] = {};
	EXPECT_TRUE(lump.PathName.IsEmpty());
	EXPECT_EQ(memcmp(lump.ShortName, zeros, 9), 0);
	EXPECT_EQ(lump.Flags, 0);
	EXPECT_EQ(lump.CacheRefs, 0);
	EXPECT_EQ(lump.CacheData, nullptr);
	EXPECT_EQ(lump.OwnerFile, nullptr);
	EXPECT_EQ(lump.LinkedTex, nullptr);
	EXPECT_EQ(lump.Space, 0);
	EXPECT_EQ(lump.Size, 0);
}

// A lump whose data is produced in memory, counting its loads.
class CountingLump : public FResourceLump
{
public:
	// Size is set before any caching; FillCache below allocates exactly Size bytes.
	explicit CountingLump(int size) { Size = size; }
	int Fills = 0;

protected:
	// Fills counts how often the base class asks for data. The letters a to z repeat every 26
	// bytes, and CacheRefs is set to 1 for the reference the first CacheLump takes.
	int FillCache() override
	{
		Fills++;
		CacheData = new char[Size];
		for (int i = 0; i < Size; i++)
			CacheData[i] = char('a' + i % 26);
		CacheRefs = 1;
		return 1;
	}
};

TEST(LumpTest, TheBaseClassHasNoStreamOffsetOrIndex)
{
	CountingLump lump(4);
	EXPECT_EQ(lump.GetReader(), nullptr);
	EXPECT_EQ(lump.GetFileOffset(), -1);
	EXPECT_EQ(lump.GetIndexNum(), 0);
}

// An archive that only lends its name to lumps.
class NamedArchive : public FResourceFile
{
public:
	// CheckEmbedded reads the archive's file name, so a name is all this archive provides.
	explicit NamedArchive(const char *name) : FResourceFile(name, nullptr) {}
	bool Open(bool) override { return true; }
	FResourceLump *GetLump(int) override { return nullptr; }
};

TEST(CheckEmbeddedTest, WadFilesAtTheRootOrInTheArchivesOwnFolderAreEmbedded)
{
	// A .wad lump is embedded at the root, or one folder deep when the folder matches the
	// archive's base name ignoring case (MAPS.pk3 and maps/). The .wad ending must be lower case
	// and final, and the ../../ and leading-slash paths do not qualify.
	struct Case
	{
		const char *archive;
		const char *path;
		bool embedded;
	} cases[] = {
		{ "/data/x.pak", "e1m1.wad", true },
		{ "/data/maps.pk3", "maps/e1.wad", true },
		{ "/data/MAPS.pk3", "maps/E1.wad", true },
		{ "/data/maps.pk3", "levels/e1.wad", false },
		{ "/data/maps.pk3", "maps/sub/e1.wad", false },
		{ "/data/x.pak", "maps/e1m1.wad", false },
		{ "/data/x.pak", "E1.WAD", false },
		{ "/data/x.pak", "e1.wad.bak", false },
		{ "/data/x.pak", "e1.wadx", false },
		{ "/data/x.pak", "x.wad.wad", false },
		{ "/data/x.pak", "a.wa", false },
		{ "/data/x.pak", ".wad", true },
		{ "/data/x.pak", "../../x.wad", false },
		{ "/data/x.pak", "/x.wad", false },
	};
	for (const Case &c : cases)
	{
		NamedArchive archive(c.archive);
		FUncompressedLump lump;
		lump.OwnerFile = &archive;
		lump.LumpNameSetup(c.path);
		lump.CheckEmbedded();
		char zeros[9] = {};
		EXPECT_EQ((lump.Flags & LUMPFLAG_EMBEDDED) != 0, c.embedded) << c.archive << " " << c.path;
		// An embedded lump's ShortName is cleared to zeros.
		if (c.embedded)
		{
			EXPECT_EQ(memcmp(lump.ShortName, zeros, 9), 0) << c.path;
		}
	}
}

//==========================================================================
//
// Cache
//
//==========================================================================

TEST(LumpCacheTest, EachCallTakesAReferenceAndTheLastReleaseFrees)
{
	CountingLump lump(10);
	const char *first = lump.CacheLump();
	ASSERT_NE(first, nullptr);
	// Later calls reuse the cached data and only add references, so FillCache runs once.
	EXPECT_EQ(lump.CacheLump(), first);
	EXPECT_EQ(lump.CacheLump(), first);
	EXPECT_EQ(lump.Fills, 1);
	EXPECT_EQ(lump.CacheRefs, 3);

	EXPECT_EQ(lump.ReleaseCache(), 2);
	EXPECT_EQ(lump.ReleaseCache(), 1);
	EXPECT_NE(lump.CacheData, nullptr);
	EXPECT_EQ(lump.ReleaseCache(), 0);
	EXPECT_EQ(lump.CacheData, nullptr);
	// A release with no reference left stays at 0 rather than going negative.
	EXPECT_EQ(lump.ReleaseCache(), 0);

	// After the data was freed, the next CacheLump fills it again.
	EXPECT_NE(lump.CacheLump(), nullptr);
	EXPECT_EQ(lump.Fills, 2);
}

// However many users hold a lump, the count never wraps: the data stays
// until the last of them lets go, and is freed then.
TEST(LumpCacheTest, ManyReferencesAreCountedWithoutWrapping)
{
	CountingLump lump(10);
	const char *data = lump.CacheLump();
	ASSERT_NE(data, nullptr);
	std::vector<std::unique_ptr<FileReader>> readers;
	for (int i = 1; i < 300; i++)
	{
		if (i % 2 == 0)
			readers.emplace_back(lump.NewReader());
		else
			EXPECT_EQ(lump.CacheLump(), data);
	}
	// 1 from the first call, plus 150 CacheLump calls for odd i and 149 readers for even i.
	EXPECT_EQ(lump.CacheRefs, 300);
	EXPECT_EQ(lump.Fills, 1);

	// The readers' 149 references, then the other 150 but one.
	readers.clear();
	EXPECT_EQ(lump.CacheRefs, 151);
	for (int i = 0; i < 150; i++)
		lump.ReleaseCache();
	EXPECT_EQ(lump.CacheRefs, 1);
	EXPECT_EQ(lump.CacheData, data);
	EXPECT_EQ(lump.ReleaseCache(), 0);
	EXPECT_EQ(lump.CacheData, nullptr);
}

// At the largest count the data is kept for good: nothing can free it
// while a user still holds it.
TEST(LumpCacheTest, ACountAtItsLimitStays)
{
	CountingLump lump(10);
	const char *data = lump.CacheLump();
	ASSERT_NE(data, nullptr);
	// Set just below the maximum so that one more CacheLump reaches INT_MAX.
	lump.CacheRefs = INT_MAX - 1;
	EXPECT_EQ(lump.CacheLump(), data);
	EXPECT_EQ(lump.CacheRefs, INT_MAX);
	EXPECT_EQ(lump.CacheLump(), data);
	// A reader taken and dropped at the limit leaves the count unchanged.
	delete lump.NewReader();
	EXPECT_EQ(lump.CacheRefs, INT_MAX);
	EXPECT_EQ(lump.ReleaseCache(), INT_MAX);
	EXPECT_EQ(lump.CacheData, data);
	EXPECT_EQ(lump.Fills, 1);
}

TEST(LumpCacheTest, AnEmptyLumpHasNoDataAndTakesNoReference)
{
	CountingLump lump(0);
	// A zero-sized lump returns null without calling FillCache.
	EXPECT_EQ(lump.CacheLump(), nullptr);
	EXPECT_EQ(lump.CacheRefs, 0);
	EXPECT_EQ(lump.ReleaseCache(), 0);
	EXPECT_EQ(lump.Fills, 0);

	// A reader is still made, and it simply reads nothing.
	std::unique_ptr<FileReader> reader(lump.NewReader());
	char byte;
	EXPECT_EQ(reader->Read(&byte, 1), 0);
}

TEST(LumpCacheTest, DataInAMemoryImageIsPermanent)
{
	Bytes pak = PakBuilder().Lump("a.txt", TextBytes("alpha")).Lump("b.txt", TextBytes("bravo")).Build();
	auto archive = OpenFromMemory(pak, "mem.pak", true);
	ASSERT_NE(archive, nullptr);
	FResourceLump *lump = archive->GetLump(1);
	const char *data = lump->CacheLump();
	// -1 marks data that points into the archive's own buffer rather than a copy, as the next
	// check shows.
	EXPECT_EQ(lump->CacheRefs, -1);
	EXPECT_EQ(data, archive->Stream->GetBuffer() + lump->GetFileOffset());
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(lump->ReleaseCache(), -1);
	EXPECT_EQ(lump->CacheLump(), data);
	EXPECT_EQ(memcmp(data, "bravo", 5), 0);
}

TEST(LumpCacheTest, NewReaderHoldsOneReferenceUntilDeleted)
{
	TempDir dir;
	std::string path = WriteArchive(dir, "r.pak", PakBuilder().Lump("a.txt", TextBytes("line one\nline two\n")).Build());
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	ASSERT_NE(archive, nullptr);
	FResourceLump *lump = archive->GetLump(0);

	FileReader *reader = lump->NewReader();
	// The reader holds one reference; the CacheLump below adds a second.
	EXPECT_EQ(lump->CacheRefs, 1);
	lump->CacheLump();
	EXPECT_EQ(lump->CacheRefs, 2);
	char line[64];
	ASSERT_NE(reader->Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "line one\n");
	delete reader;
	// Deleting the reader gives back its reference, and the last release then frees the data.
	EXPECT_EQ(lump->CacheRefs, 1);
	EXPECT_EQ(lump->ReleaseCache(), 0);
	EXPECT_EQ(lump->CacheData, nullptr);
}

TEST(LumpCacheTest, GetRawDataIsTheStoredBytesWithTheirChecksum)
{
	Bytes content = PatternBytes(300, 9);
	CountingLump lump(26);
	// For stored data (method 0), packed and unpacked sizes are equal. The payload is a copy the
	// caller frees with delete[], and no cache reference is held afterwards.
	FCompressedBuffer raw = lump.GetRawData();
	EXPECT_EQ(raw.ZipMethod, 0);
	EXPECT_EQ(raw.ZipFlags, 0);
	EXPECT_EQ(raw.PackedSize, 26u);
	EXPECT_EQ(raw.UnpackedSize, 26u);
	EXPECT_EQ(memcmp(raw.Payload, "abcdefghijklmnopqrstuvwxyz", 26), 0);
	EXPECT_EQ(raw.Checksum, crc32(0, reinterpret_cast<const Bytef *>("abcdefghijklmnopqrstuvwxyz"), 26));
	EXPECT_EQ(lump.CacheRefs, 0);
	delete[] raw.Payload;

	// For a lump in an archive, the payload is the lump's stored bytes from the file.
	auto archive = OpenFromMemory(PakBuilder().Lump("p.bin", content).Build(), "raw.pak", true);
	raw = archive->GetLump(0)->GetRawData();
	EXPECT_EQ(Bytes(raw.Payload, raw.Payload + raw.PackedSize), content);
	EXPECT_EQ(raw.Checksum, crc32(0, content.data(), uInt(content.size())));
	delete[] raw.Payload;
}

TEST(LumpCacheTest, APlainLumpOfAFileThatShrankReadsItsMissingTailAsZeros)
{
	// Lumps larger than a stdio buffer, so that the read goes to the file.
	Bytes first = PatternBytes(10000, 1), second = PatternBytes(10000, 2);
	TempDir dir;
	std::string path = WriteArchive(dir, "shrunk.pak", PakBuilder().Lump("first.bin", first).Lump("second.bin", second).Build());
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	ASSERT_NE(archive, nullptr);
	// The file is cut to 12 + 10000 + 2500 bytes after the archive has read its directory, so only
	// the first 2500 bytes of the second lump remain.
	ASSERT_EQ(truncate(path.c_str(), 12 + 10000 + 2500), 0);

	PrintCapture capture;
	FResourceLump *lump = archive->GetLump(1);
	Bytes expected(second.begin(), second.begin() + 2500);
	// The read falls 7500 bytes short, yet the lump comes back at its full size, with zeros after
	// the bytes that remain.
	expected.resize(10000, 0);
	EXPECT_EQ(LumpBytes(lump), expected);
	// One warning names the counts, the lump and the archive path.
	EXPECT_EQ(capture.Count("\034KWARNING: only 2500 of 10000 bytes of lump second.bin in " + path), 1) << capture.Text();
}

TEST(LumpCacheTest, FindLumpMatchesThePathIgnoringCase)
{
	auto archive = OpenFromMemory(PakBuilder()
		.Lump("maps/map01.txt", TextBytes("1"))
		.Lump("MAPS/MAP01.TXT", TextBytes("2"))
		.Build(), "find.pak", true);
	ASSERT_NE(archive, nullptr);
	// Both entries match ignoring case, and the first in directory order is returned.
	EXPECT_EQ(archive->FindLump("Maps/Map01.txt"), archive->GetLump(0));
	EXPECT_EQ(archive->FindLump("maps/map02.txt"), nullptr);
	// An index past the last lump gives null.
	EXPECT_EQ(archive->GetLump(2), nullptr);
}

//==========================================================================
//
// External lumps
//
//==========================================================================

TEST(ExternalLumpTest, MeasuresItsFileAndReadsItWhole)
{
	TempDir dir;
	dir.Write("ext.lmp", "external data");
	FExternalLump lump(dir.File("ext.lmp").c_str());
	// The size is taken from the file when the lump is made: 13 bytes.
	EXPECT_EQ(lump.Size, 13);
	const char *data = lump.CacheLump();
	EXPECT_EQ(std::string(data, 13), "external data");
	EXPECT_EQ(lump.CacheRefs, 1);
	lump.ReleaseCache();

	FExternalLump missing(dir.File("missing.lmp").c_str());
	// A missing file measures 0, and a zero-sized lump gives no data.
	EXPECT_EQ(missing.Size, 0);
	EXPECT_EQ(missing.CacheLump(), nullptr);
}

TEST(ExternalLumpTest, AnUnreadableFileReadsAsZerosWithAWarning)
{
	TempDir dir;
	PrintCapture capture;
	// The size passed in is used although the file does not exist: the 6 bytes read as zeros, and
	// a reference is still taken.
	FExternalLump lump(dir.File("missing.lmp").c_str(), 6);
	const char *data = lump.CacheLump();
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Bytes(data, data + 6), Bytes(6, 0));
	EXPECT_EQ(lump.CacheRefs, 1);
	EXPECT_EQ(capture.Count("\034KWARNING: only 0 of 6 bytes"), 1) << capture.Text();
}

TEST(ExternalLumpTest, AFileThatShrankReadsItsMissingTailAsZeros)
{
	TempDir dir;
	dir.Write("shrink.lmp", "0123456789");
	FExternalLump lump(dir.File("shrink.lmp").c_str());
	ASSERT_EQ(lump.Size, 10);
	// The file shrinks after construction, so Size still says 10.
	dir.Write("shrink.lmp", "0123");

	PrintCapture capture;
	const char *data = lump.CacheLump();
	// The 4 remaining bytes are followed by 6 zeros.
	EXPECT_EQ(std::string(data, 10), std::string("0123\0\0\0\0\0\0", 10));
	EXPECT_EQ(lump.CacheRefs, 1);
	EXPECT_EQ(capture.Count("only 4 of 10 bytes"), 1) << capture.Text();
	// The warning names the file exactly once.
	EXPECT_EQ(capture.Count("shrink.lmp"), 1);
}

} // namespace
