// 7z archives: archives of libarchive's writer and of the 7-Zip program,
// solid and not, names beyond Latin-1, folders, encrypted and truncated
// archives, members that fail to decode, and the read handle that serves
// the lumps of a solid block in order.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "support/run_command.h"
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

std::vector<std::string> PathsOf(FResourceFile *archive)
{
	std::vector<std::string> paths;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		paths.push_back(archive->GetLump(int(i))->PathName.GetChars());
	return paths;
}

Bytes Sample(size_t size, uint32_t seed)
{
	Bytes bytes(size);
	uint32_t state = seed;
	for (size_t i = 0; i < size; i++)
	{
		state = state * 1103515245 + 12345;
		// Repetitive enough to compress, varied enough to fill blocks.
		bytes[i] = uint8_t("thyrrel archive "[(state >> 16) % 16]);
	}
	return bytes;
}

struct SevenZipEntry
{
	std::string Name;
	Bytes Data;
	bool Folder = false;
};

// A 7z archive written by libarchive with one of its methods; libarchive
// puts every file into one solid block.
Bytes WriteSevenZip(const std::vector<SevenZipEntry> &entries, const char *compression)
{
	size_t total = 4096;
	for (const SevenZipEntry &e : entries)
		total += e.Data.size() * 2 + 256;
	Bytes out(total);
	size_t used = 0;
	archive *a = archive_write_new();
	EXPECT_EQ(archive_write_set_format_7zip(a), ARCHIVE_OK);
	EXPECT_EQ(archive_write_set_format_option(a, "7zip", "compression", compression), ARCHIVE_OK);
	EXPECT_EQ(archive_write_open_memory(a, out.data(), out.size(), &used), ARCHIVE_OK);
	for (const SevenZipEntry &e : entries)
	{
		archive_entry *entry = archive_entry_new();
		archive_entry_set_pathname(entry, e.Name.c_str());
		archive_entry_set_filetype(entry, e.Folder ? AE_IFDIR : AE_IFREG);
		archive_entry_set_perm(entry, 0644);
		archive_entry_set_size(entry, la_int64_t(e.Data.size()));
		EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
		if (!e.Data.empty())
		{
			EXPECT_EQ(archive_write_data(a, e.Data.data(), e.Data.size()), la_ssize_t(e.Data.size()));
		}
		archive_entry_free(entry);
	}
	EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
	archive_write_free(a);
	out.resize(used);
	return out;
}

// Runs 7-Zip in a folder; names are UTF-8.
Bytes SevenZipTool(const TempDir &dir, const std::string &options, const std::string &files)
{
	std::string archive = dir.File("out.7z");
	std::remove(archive.c_str());
	auto [status, output] = RunCommand("cd '" + dir.File("src") + "' && LC_ALL=C.UTF-8 7zz a -bd -bso0 -bsp0 " + options + " '" +
		archive + "' " + files);
	EXPECT_EQ(status, 0) << output;
	std::string bytes = dir.Read("out.7z");
	return Bytes(bytes.begin(), bytes.end());
}

std::unique_ptr<FResourceFile> Open7z(const Bytes &bytes, const char *name = "test.7z", bool quiet = true)
{
	return OpenFromMemory(bytes, name, quiet, true);
}

const std::vector<SevenZipEntry> &SampleEntries()
{
	static const std::vector<SevenZipEntry> entries = {
		{ "Docs", {}, true },
		{ "README.txt", TextBytes("read me") },
		{ "Sprites/TROOA1.png", Sample(20000, 1) },
		{ "docs/manual.txt", Sample(70000, 2) },
		{ "empty.txt", {} },
	};
	return entries;
}

void ExpectSampleLumps(FResourceFile *archive)
{
	ASSERT_EQ(PathsOf(archive), (std::vector<std::string>{ "docs/manual.txt", "empty.txt", "readme.txt", "sprites/trooa1.png" }));
	std::map<std::string, Bytes> data = {
		{ "docs/manual.txt", Sample(70000, 2) },
		{ "empty.txt", {} },
		{ "readme.txt", TextBytes("read me") },
		{ "sprites/trooa1.png", Sample(20000, 1) },
	};
	for (uint32_t i = 0; i < archive->LumpCount; i++)
	{
		FResourceLump *lump = archive->GetLump(int(i));
		SCOPED_TRACE(lump->PathName.GetChars());
		EXPECT_EQ(lump->Flags, LUMPFLAG_ARCHIVED);
		EXPECT_EQ(lump->Size, int(data[lump->PathName.GetChars()].size()));
		if (lump->Size > 0)
		{
			EXPECT_EQ(LumpBytes(lump), data[lump->PathName.GetChars()]);
		}
		EXPECT_EQ(lump->GetReader(), nullptr);
	}
	EXPECT_EQ(archive->GetLump(3)->Space, NAMESPACE_SPRITES);
	EXPECT_EQ(archive->GetLump(4), nullptr);
}

TEST(SevenZipTest, ArchivesOfLibarchive)
{
	for (const char *compression : { "copy", "lzma1", "lzma2", "ppmd", "deflate", "bzip2" })
	{
		SCOPED_TRACE(compression);
		auto archive = Open7z(WriteSevenZip(SampleEntries(), compression));
		ASSERT_NE(archive, nullptr);
		ExpectSampleLumps(archive.get());
	}
}

TEST(SevenZipTest, ArchivesOfSevenZip)
{
	TempDir dir;
	for (const SevenZipEntry &e : SampleEntries())
	{
		if (e.Folder)
			std::filesystem::create_directories(dir.File("src/" + e.Name));
		else
			dir.Write("src/" + e.Name, AsString(e.Data));
	}
	struct Case
	{
		const char *name;
		const char *options;
	};
	const Case cases[] = {
		{ "solid LZMA2", "-ms=on" },
		{ "not solid", "-ms=off" },
		{ "LZMA with BCJ2", "-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0:1 -mb0s1:2 -mb0s2:3" },
		{ "PPMd", "-m0=PPMd" },
		{ "solid blocks of two files", "-ms=2f" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Bytes bytes = SevenZipTool(dir, c.options, "*");
		PrintCapture capture;
		auto archive = Open7z(bytes, "tool.7z", false);
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(capture.Text(), ", 4 lumps\n");
		ExpectSampleLumps(archive.get());
	}
}

TEST(SevenZipTest, OutputIsSilencedByQuietAndBatchRun)
{
	Bytes bytes = WriteSevenZip(SampleEntries(), "copy");
	{
		PrintCapture capture;
		ASSERT_NE(Open7z(bytes, "q.7z", true), nullptr);
		EXPECT_EQ(capture.Text(), "");
	}
	{
		bool saved = batchrun;
		batchrun = true;
		PrintCapture capture;
		EXPECT_NE(Open7z(bytes, "q.7z", false), nullptr);
		batchrun = saved;
		EXPECT_EQ(capture.Text(), "");
	}
}

TEST(SevenZipTest, FoldersOnly)
{
	TempDir dir;
	std::filesystem::create_directories(dir.File("src/a/b"));
	std::filesystem::create_directories(dir.File("src/c"));
	Bytes bytes = SevenZipTool(dir, "", "a c");
	PrintCapture capture;
	auto archive = Open7z(bytes, "folders.7z", false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 0u);
	EXPECT_EQ(capture.Text(), ", 0 lumps\n");
}

// Each UTF-16 unit of a name becomes one character of its low 8 bits.
TEST(SevenZipTest, NamesAreNarrowedPerUtf16Unit)
{
	TempDir dir;
	dir.Write("src/\xC5\x81x.txt", "L with stroke"); // U+0141
	dir.Write("src/\xE2\x82\xAC.txt", "euro");        // U+20AC
	dir.Write("src/\xF0\x9D\x84\x9E.txt", "clef");    // U+1D11E: D834 DD1E
	dir.Write("src/\xC3\xA9t\xC3\xA9.txt", "summer"); // U+00E9 stays
	Bytes bytes = SevenZipTool(dir, "", "*");
	auto archive = Open7z(bytes);
	ASSERT_NE(archive, nullptr);
	std::map<std::string, std::string> expected = {
		{ "\x34\x1E.txt", "clef" },
		{ "ax.txt", "L with stroke" },
		{ "\xAC.txt", "euro" },
		{ "\xE9t\xE9.txt", "summer" },
	};
	ASSERT_EQ(archive->LumpCount, expected.size());
	for (const auto &[name, data] : expected)
	{
		FResourceLump *lump = archive->FindLump(name.c_str());
		ASSERT_NE(lump, nullptr) << name;
		EXPECT_EQ(AsString(LumpBytes(lump)), data);
	}
}

TEST(SevenZipTest, ArchivesThatCannotBeRead)
{
	TempDir dir;
	dir.Write("src/a.txt", AsString(Sample(5000, 3)));
	dir.Write("src/b.txt", AsString(Sample(5000, 4)));
	struct Case
	{
		const char *name;
		const char *options;
		const char *message;
	};
	const Case cases[] = {
		{ "encrypted members", "-pSECRET", "\nbad.7z: unsupported 7z/LZMA file!\n" },
		{ "an encrypted header", "-pSECRET -mhe=on", "\n\034Gbad.7z: Decoder does not support this archive\n" },
		{ "a method libarchive lacks", "-m0=Deflate64", "\nbad.7z: unsupported 7z/LZMA file!\n" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Bytes bytes = SevenZipTool(dir, c.options, "*");
		PrintCapture capture;
		EXPECT_EQ(Open7z(bytes, "bad.7z", false), nullptr);
		EXPECT_EQ(capture.Text(), c.message);

		PrintCapture quiet;
		EXPECT_EQ(Open7z(bytes, "bad.7z", true), nullptr);
		EXPECT_EQ(quiet.Text(), "");
	}
}

// Whatever is cut off, the archive is refused with one message, or opened
// with lumps whose data is whole or zero-filled.
TEST(SevenZipTest, TruncatedArchives)
{
	TempDir dir;
	for (const SevenZipEntry &e : SampleEntries())
	{
		if (!e.Folder)
			dir.Write("src/" + e.Name, AsString(e.Data));
	}
	const std::vector<std::pair<const char *, Bytes>> archives = {
		{ "libarchive copy", WriteSevenZip(SampleEntries(), "copy") },
		{ "libarchive lzma2", WriteSevenZip(SampleEntries(), "lzma2") },
		{ "libarchive ppmd", WriteSevenZip(SampleEntries(), "ppmd") },
		{ "7-Zip solid", SevenZipTool(dir, "-ms=on", "*") },
		{ "7-Zip not solid", SevenZipTool(dir, "-ms=off -mhc=off", "*") },
	};
	for (const auto &[name, bytes] : archives)
	{
		for (size_t keep : { size_t(6), size_t(32), bytes.size() / 3, bytes.size() / 2, bytes.size() - 40, bytes.size() - 1 })
		{
			SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
			Bytes cut(bytes.begin(), bytes.begin() + long(keep));
			PrintCapture capture;
			auto archive = Open7z(cut, "cut.7z", false);
			EXPECT_EQ(archive, nullptr);
			std::string text = capture.Text();
			EXPECT_TRUE(text.rfind("\n\034Gcut.7z: ", 0) == 0 || text == "\ncut.7z: unsupported 7z/LZMA file!\n") << text;
		}
	}
}

TEST(SevenZipTest, OpenErrorsInTheDecodersWords)
{
	TempDir dir;
	dir.Write("src/a.txt", AsString(Sample(5000, 3)));
	Bytes bytes = SevenZipTool(dir, "", "a.txt");
	struct Case
	{
		const char *name;
		size_t at;
		const char *message;
	};
	// The archive ends with the description of its encoded header, whose
	// last bytes hold the header's checksum.
	const Case cases[] = {
		{ "a header that fails its checksum", bytes.size() - 2, "CRC error\n" },
		{ "a malformed header", bytes.size() - 10, "error #-1\n" },
		// With the header past the end libarchive gives no error number, and
		// its result code stands in.
		{ "a header offset past the end", 13, "error #-30\n" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Bytes damaged = bytes;
		damaged[c.at] ^= 0x40;
		PrintCapture capture;
		EXPECT_EQ(Open7z(damaged, "hdr.7z", false), nullptr);
		std::string text = capture.Text();
		EXPECT_EQ(text.rfind(std::string("\n\034Ghdr.7z: ") + c.message, 0), 0u) << text;
	}
}

// A member that fails to decode after the archive was opened reads as
// zeros past the fault, says so, and does not stop later reads.
TEST(SevenZipTest, MembersThatFailLater)
{
	TempDir dir;
	dir.Write("src/a.txt", AsString(Sample(3000, 5)));
	dir.Write("src/b.txt", AsString(Sample(3000, 6)));
	dir.Write("src/c.txt", AsString(Sample(3000, 7)));
	Bytes bytes = SevenZipTool(dir, "-m0=Copy -ms=off", "a.txt b.txt c.txt");
	// Copied data follows the 32-byte start header in order: spoil b.txt.
	bytes[32 + 3000 + 1500] ^= 0x55;
	auto archive = Open7z(bytes, "late.7z");
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(PathsOf(archive.get()), (std::vector<std::string>{ "a.txt", "b.txt", "c.txt" }));

	PrintCapture capture;
	FResourceLump *b = archive->GetLump(1);
	const char *data = b->CacheLump();
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(b->CacheRefs, 1);
	EXPECT_EQ(capture.Count("\034G\nlate.7z: 'b.txt' could not be decoded; the bytes not decoded read as zero.\n"), 1)
		<< capture.Text();
	EXPECT_EQ(data[b->Size - 1], 0);
	b->ReleaseCache();

	EXPECT_EQ(LumpBytes(archive->GetLump(2)), Sample(3000, 7));
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), Sample(3000, 5));
}

// Lumps far into a well-packed solid block read back in any order, also
// when the read handle starts afresh and passes over most of the block.
TEST(SevenZipTest, WellPackedSolidBlocksReadInAnyOrder)
{
	std::vector<SevenZipEntry> entries;
	uint32_t state = 1;
	for (int i = 0; i < 12; i++)
	{
		Bytes data(65536);
		for (uint8_t &b : data)
		{
			state = state * 1103515245 + 12345;
			b = uint8_t('a' + (state >> 16) % 16);
		}
		entries.push_back({ "lump" + std::to_string(10 + i), data });
	}
	Bytes bytes = WriteSevenZip(entries, "lzma2");
	auto archive = Open7z(bytes);
	ASSERT_NE(archive, nullptr);
	PrintCapture capture;
	for (int i : { 11, 3, 7, 0, 10, 5, 6 })
		EXPECT_EQ(LumpBytes(archive->GetLump(i)), entries[size_t(i)].Data) << i;
	EXPECT_EQ(capture.Text(), "");
}

// A block that cannot be decoded keeps only its own lumps from being read.
TEST(SevenZipTest, AnUndecodableBlockBetweenOthers)
{
	TempDir dir;
	Bytes a = Sample(30000, 8), b = Sample(30000, 9), c = Sample(30000, 10);
	dir.Write("src/a.txt", AsString(a));
	dir.Write("src/b.txt", AsString(b));
	dir.Write("src/c.txt", AsString(c));
	SevenZipTool(dir, "-ms=off -m0=LZMA2", "a.txt");
	std::string archivePath = dir.File("out.7z");
	for (const char *add : { "-ms=off -m0=Deflate64 b.txt", "-ms=off -m0=LZMA2 c.txt" })
	{
		auto [status, output] = RunCommand("cd '" + dir.File("src") + "' && 7zz a -bd -bso0 -bsp0 " +
			std::string(add).substr(0, std::string(add).rfind(' ')) + " '" + archivePath + "' " +
			std::string(add).substr(std::string(add).rfind(' ') + 1));
		ASSERT_EQ(status, 0) << output;
	}
	std::string stored = dir.Read("out.7z");
	auto archive = Open7z(Bytes(stored.begin(), stored.end()), "mixed.7z");
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(PathsOf(archive.get()), (std::vector<std::string>{ "a.txt", "b.txt", "c.txt" }));

	EXPECT_EQ(LumpBytes(archive->GetLump(2)), c);
	PrintCapture capture;
	LumpBytes(archive->GetLump(1));
	EXPECT_EQ(capture.Count("mixed.7z: 'b.txt' could not be decoded"), 1) << capture.Text();
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), a);
	EXPECT_EQ(LumpBytes(archive->GetLump(2)), c);
}

// Counts the bytes read from the archive, to see how often a block is
// decoded.
class CountingReader : public MemoryArrayReader
{
public:
	using MemoryArrayReader::MemoryArrayReader;
	long Read(void *buffer, long len) override
	{
		long got = MemoryArrayReader::Read(buffer, len);
		Delivered += got;
		return got;
	}
	long Delivered = 0;
};

TEST(SevenZipTest, InOrderReadsDecodeEachBlockOnce)
{
	std::vector<SevenZipEntry> entries;
	for (int i = 0; i < 20; i++)
		entries.push_back({ "lump" + std::to_string(100 + i) + ".bin", Sample(30000, uint32_t(i)) });
	Bytes bytes = WriteSevenZip(entries, "lzma2");

	auto *reader = new CountingReader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile("solid.7z", reader, true, true));
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 20u);

	reader->Delivered = 0;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		EXPECT_EQ(LumpBytes(archive->GetLump(int(i))), entries[i].Data);
	long inOrder = reader->Delivered;
	// The block once, and the headers again when reading starts afresh.
	EXPECT_LT(inOrder, long(bytes.size()) * 3 / 2);

	// Out of order, the entries passed over on the way are kept for their
	// own reads: any order costs about one pass.
	const std::vector<std::pair<const char *, std::vector<int>>> orders = {
		{ "reverse", { 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } },
		{ "shuffled", { 7, 3, 15, 0, 19, 11, 4, 8, 1, 16, 12, 5, 18, 2, 9, 14, 6, 13, 10, 17 } },
	};
	for (const auto &[name, order] : orders)
	{
		SCOPED_TRACE(name);
		reader->Delivered = 0;
		for (int i : order)
			EXPECT_EQ(LumpBytes(archive->GetLump(i)), entries[size_t(i)].Data) << i;
		EXPECT_LT(reader->Delivered, inOrder * 3 / 2);
		for (uint32_t i = 0; i < archive->LumpCount; i++)
			EXPECT_EQ(static_cast<FResourceLump *>(archive->GetLump(int(i)))->CacheData, nullptr) << i;
	}
}

// Bytes of a 7z archive with one copied member under a size of our
// choosing, written field by field: a plain header whose stream sizes and
// checksum libarchive accepts whatever the size claims.
Bytes HandMadeSevenZip(const std::string &name, const Bytes &data, uint64_t claimed)
{
	auto number = [](Bytes &b, uint64_t v) {
		// A first byte of all ones announces eight bytes of value.
		if (v < 0x80)
		{
			b.push_back(uint8_t(v));
			return;
		}
		b.push_back(0xFF);
		for (int i = 0; i < 8; i++)
			b.push_back(uint8_t(v >> (8 * i)));
	};
	auto little = [](Bytes &b, uint64_t v, int count) {
		for (int i = 0; i < count; i++)
			b.push_back(uint8_t(v >> (8 * i)));
	};
	Bytes header = { 0x01, 0x04, 0x06 }; // header, main streams, pack info
	number(header, 0);                   // packed data at the start
	number(header, 1);                   // one packed stream
	header.push_back(0x09);
	number(header, data.size());
	header.insert(header.end(), { 0x00, 0x07, 0x0B }); // end; unpack info, folders
	number(header, 1);                                 // one folder
	header.insert(header.end(), { 0x00, 0x01, 0x01, 0x00, 0x0C }); // inline; one coder: copy; unpack sizes
	number(header, claimed);
	header.insert(header.end(), { 0x00, 0x08, 0x0A, 0x01 }); // end; substreams, checksums, all defined
	little(header, Crc32(data), 4);
	header.insert(header.end(), { 0x00, 0x00, 0x05 }); // end, end; files
	number(header, 1);
	header.push_back(0x11); // names
	number(header, 1 + 2 * (name.size() + 1));
	header.push_back(0x00);
	for (char c : name)
		header.insert(header.end(), { uint8_t(c), 0x00 });
	header.insert(header.end(), { 0x00, 0x00, 0x00, 0x00 }); // name end; end of files, of header

	Bytes next;
	little(next, data.size(), 8);
	little(next, header.size(), 8);
	little(next, Crc32(header), 4);
	Bytes archive = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4 };
	little(archive, Crc32(next), 4);
	archive.insert(archive.end(), next.begin(), next.end());
	archive.insert(archive.end(), data.begin(), data.end());
	archive.insert(archive.end(), header.begin(), header.end());
	return archive;
}

// A directory claims sizes; the archive's bytes bound what they can really
// unpack to. A member that claims more is refused before anything is
// allocated for it.
TEST(SevenZipTest, MembersClaimingMoreThanTheArchiveCanHoldAreSkipped)
{
	Bytes data = TextBytes("hello");
	{
		auto honest = Open7z(HandMadeSevenZip("small.bin", data, data.size()));
		ASSERT_NE(honest, nullptr);
		ASSERT_EQ(PathsOf(honest.get()), (std::vector<std::string>{ "small.bin" }));
		EXPECT_EQ(LumpBytes(honest->GetLump(0)), data);
	}

	Bytes hostile = HandMadeSevenZip("big.bin", data, INT_MAX);
	ASSERT_LT(hostile.size(), 200u);
	for (bool quiet : { false, true })
	{
		SCOPED_TRACE(quiet ? "quiet" : "not quiet");
		PrintCapture capture;
		auto archive = Open7z(hostile, "claims.7z", quiet);
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(archive->LumpCount, 0u);
		std::string expected = quiet ? "" : "\034K\nclaims.7z: 'big.bin' cannot unpack to the 2147483647 bytes it claims from an archive of " +
			std::to_string(hostile.size()) + " bytes.\n, 0 lumps\n";
		EXPECT_EQ(capture.Text(), expected);
	}
}

} // namespace
