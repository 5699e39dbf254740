// The zip writer, DOS time stamps, and the method decoder behind
// FCompressedBuffer.

#include "resourcefiles/w_zip.h"

#include <gtest/gtest.h>

#include "support/run_command.h"
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resourcefiles_testing.h"
#include "support/zip_builder.h"
#include "support/temp_dir.h"

namespace
{

// Blocks whose payloads the test owns.
class Contents
{
public:
	~Contents()
	{
		for (FCompressedBuffer &b : Buffers)
			delete[] b.Payload;
	}

	// Fills one buffer the way a zip member describes itself: the sizes and CRC-32 come from the
	// unpacked data, while the payload holds the packed bytes. Method 0 is stored and 8 is
	// deflate, as the zip format numbers them. The payload is allocated here and freed by the
	// destructor, so the buffers must not outlive this object.
	void Add(const char *name, int method, int flags, const Bytes &data, const Bytes &packed)
	{
		FCompressedBuffer buffer;
		buffer.UnpackedSize = uint32_t(data.size());
		buffer.PackedSize = uint32_t(packed.size());
		buffer.ZipMethod = method;
		buffer.ZipFlags = flags;
		buffer.Checksum = Crc32(data);
		// An empty payload still gets a valid zero-length array, which delete[] accepts. The copy
		// is skipped then, because data() of an empty vector may be null.
		buffer.Payload = new char[packed.size()];
		if (!packed.empty())
			memcpy(buffer.Payload, packed.data(), packed.size());
		Buffers.Push(buffer);
		Names.Push(name);
	}
	// A stored member's payload is the data itself, so both sizes are equal.
	void Stored(const char *name, const Bytes &data, int flags = 0) { Add(name, 0, flags, data, data); }
	void Deflated(const char *name, const Bytes &data, int flags = 0) { Add(name, 8, flags, data, DeflateRaw(data)); }

	TArray<FString> Names;
	TArray<FCompressedBuffer> Buffers;
};

// Returns an empty vector when the file cannot be opened, so a missing file compares equal to an
// empty one.
Bytes ReadFile(const std::string &path)
{
	FILE *file = fopen(path.c_str(), "rb");
	Bytes bytes;
	if (file == nullptr)
		return bytes;
	int c;
	while ((c = fgetc(file)) != EOF)
		bytes.push_back(uint8_t(c));
	fclose(file);
	return bytes;
}

// Clears the time stamps of every record, which differ between two writes.
void ZeroStamps(Bytes &zip)
{
	// A local header is 30 bytes: time and date at offset 10, packed size at 18, name and extra
	// lengths at 26 and 28. Record i+1 starts after the header, name, extra and payload. For
	// "info.json" with two stored bytes that is 30 + 9 + 0 + 2 = 41.
	size_t at = 0;
	while (at + 30 <= zip.size() && GetLittle32(zip, at) == 0x04034b50)
	{
		PutLittle32(zip, at + 10, 0);
		at += 30 + GetLittle16(zip, at + 26) + GetLittle16(zip, at + 28) + GetLittle32(zip, at + 18);
	}
	// Central directory records are 46 bytes, with the stamp at 12 and the name, extra and comment
	// lengths at 28, 30 and 32. The loop stops at the end record, whose signature differs, and the
	// end record is left as it is.
	while (at + 46 <= zip.size() && GetLittle32(zip, at) == 0x02014b50)
	{
		PutLittle32(zip, at + 12, 0);
		at += 46 + GetLittle16(zip, at + 28) + GetLittle16(zip, at + 30) + GetLittle16(zip, at + 32);
	}
}

bool Exists(const std::string &path)
{
	return access(path.c_str(), F_OK) == 0;
}

// DOS date packs (year - 1980) << 9 | month << 5 | day, and DOS time packs hour << 11 | minute <<
// 5 | second / 2. For 2017-03-01 that is 37 * 512 + 3 * 32 + 1 = 19041. At 23:59:59 the odd second
// is halved down to 29. Years before 1980, or a null time, give zero in both fields.
TEST(ZipDOSDateTimeTest, Stamps)
{
	struct Case
	{
		int year, month, day, hour, minute, second;
		uint16_t date, time;
	};
	const Case cases[] = {
		{ 2017, 3, 1, 0, 0, 0, 19041, 0 },
		{ 1980, 1, 1, 23, 59, 59, 33, 23 * 2048 + 59 * 32 + 29 },
		{ 2107, 12, 31, 12, 30, 1, 127 * 512 + 12 * 32 + 31, 12 * 2048 + 30 * 32 },
		{ 1979, 12, 31, 12, 0, 0, 0, 0 },
		{ 1900, 1, 1, 1, 1, 1, 0, 0 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.year);
		struct tm t = {};
		t.tm_year = c.year - 1900;
		t.tm_mon = c.month - 1;
		t.tm_mday = c.day;
		t.tm_hour = c.hour;
		t.tm_min = c.minute;
		t.tm_sec = c.second;
		// The outputs start non-zero so that a case expecting zero shows the function really wrote
		// them.
		uint16_t date = 1, time = 1;
		ZipDOSDateTime(&t, date, time);
		EXPECT_EQ(date, c.date);
		EXPECT_EQ(time, c.time);
	}
	uint16_t date = 1, time = 1;
	ZipDOSDateTime(nullptr, date, time);
	EXPECT_EQ(date, 0);
	EXPECT_EQ(time, 0);
}

TEST(WriteZipTest, RecordsAreLaidOutAsZipDefinesThem)
{
	TempDir dir;
	Contents contents;
	Bytes json = TextBytes("{\"objects\":[1,2,3]}{\"objects\":[1,2,3]}{\"objects\":[1,2,3]}");
	// The flags given in the high bits do not reach the file as they are: 0x10000 is expected as 2
	// for this deflated member, and 0x10808 as 0x0808 for the stored one.
	contents.Deflated("globals.json", json, 0x10000);
	contents.Stored("info.json", TextBytes("{}"), 0x10808);
	std::string path = dir.File("save.zip");

	// The stamp is taken before and after the write, and the file's stamp must equal one of the
	// two, so a clock tick during the write does not fail the test.
	auto now = [] {
		time_t t = time(nullptr);
		struct tm local;
		localtime_r(&t, &local);
		uint16_t date, dostime;
		ZipDOSDateTime(&local, date, dostime);
		return std::make_pair(date, dostime);
	};
	auto before = now();
	ASSERT_TRUE(WriteZip(path.c_str(), contents.Names, contents.Buffers));
	auto after = now();
	// A successful write leaves no temporary file beside the target.
	EXPECT_FALSE(Exists(path + ".tmp"));

	Bytes zip = ReadFile(path);
	struct Expected
	{
		const char *name;
		uint16_t flags;
		uint16_t method;
		const FCompressedBuffer &buffer;
	};
	const Expected entries[] = {
		{ "globals.json", 2, 8, contents.Buffers[0] },
		{ "info.json", 0x0808, 0, contents.Buffers[1] },
	};

	size_t at = 0;
	std::vector<size_t> offsets;
	for (const Expected &e : entries)
	{
		SCOPED_TRACE(e.name);
		offsets.push_back(at);
		// Checks the local header field by field: version needed 2.0, flags, method, time at 10,
		// date at 12, CRC, packed and unpacked sizes, name length, and no extra field. The header
		// is followed by the name and then the payload byte for byte.
		EXPECT_EQ(GetLittle32(zip, at), 0x04034b50u);
		EXPECT_EQ(zip[at + 4], 20);
		EXPECT_EQ(zip[at + 5], 0);
		EXPECT_EQ(GetLittle16(zip, at + 6), e.flags);
		EXPECT_EQ(GetLittle16(zip, at + 8), e.method);
		// The pair is ordered (date, time) to match what now() returns.
		auto stamp = std::make_pair(GetLittle16(zip, at + 12), GetLittle16(zip, at + 10));
		EXPECT_TRUE(stamp == before || stamp == after);
		EXPECT_EQ(GetLittle32(zip, at + 14), e.buffer.Checksum);
		EXPECT_EQ(GetLittle32(zip, at + 18), e.buffer.PackedSize);
		EXPECT_EQ(GetLittle32(zip, at + 22), e.buffer.UnpackedSize);
		EXPECT_EQ(GetLittle16(zip, at + 26), strlen(e.name));
		EXPECT_EQ(GetLittle16(zip, at + 28), 0);
		EXPECT_EQ(std::string(zip.begin() + long(at) + 30, zip.begin() + long(at + 30 + strlen(e.name))), e.name);
		at += 30 + strlen(e.name);
		EXPECT_TRUE(std::equal(zip.begin() + long(at), zip.begin() + long(at + e.buffer.PackedSize),
			reinterpret_cast<const uint8_t *>(e.buffer.Payload)));
		at += e.buffer.PackedSize;
	}

	// The central directory begins right after the last payload.
	size_t directory = at;
	for (size_t i = 0; i < std::size(entries); i++)
	{
		const Expected &e = entries[i];
		SCOPED_TRACE(e.name);
		EXPECT_EQ(GetLittle32(zip, at), 0x02014b50u);
		// Version made by and version needed are both 2.0.
		EXPECT_EQ(Bytes(zip.begin() + long(at) + 4, zip.begin() + long(at) + 8), (Bytes{ 20, 0, 20, 0 }));
		// The fields from the flags to the name length repeat the local
		// header's.
		size_t local = offsets[i];
		EXPECT_TRUE(std::equal(zip.begin() + long(at) + 8, zip.begin() + long(at) + 30, zip.begin() + long(local) + 6));
		// The comment length, disk number, and internal and external attributes (bytes 32 to 41)
		// are all zero. The local header offset follows at 42.
		EXPECT_EQ(Bytes(zip.begin() + long(at) + 30, zip.begin() + long(at) + 42), Bytes(12, 0));
		EXPECT_EQ(GetLittle32(zip, at + 42), local);
		EXPECT_EQ(std::string(zip.begin() + long(at) + 46, zip.begin() + long(at + 46 + strlen(e.name))), e.name);
		at += 46 + strlen(e.name);
	}

	// The end record names disk 0 and two entries on this disk and in all. It then gives the
	// directory's size and offset, with no comment, and nothing may follow its 22 bytes.
	EXPECT_EQ(GetLittle32(zip, at), 0x06054b50u);
	EXPECT_EQ(GetLittle16(zip, at + 4), 0);
	EXPECT_EQ(GetLittle16(zip, at + 6), 0);
	EXPECT_EQ(GetLittle16(zip, at + 8), 2);
	EXPECT_EQ(GetLittle16(zip, at + 10), 2);
	EXPECT_EQ(GetLittle32(zip, at + 12), at - directory);
	EXPECT_EQ(GetLittle32(zip, at + 16), directory);
	EXPECT_EQ(GetLittle16(zip, at + 20), 0);
	EXPECT_EQ(zip.size(), at + 22);
}

// A written file is a zip to an independent reader and to the engine's;
// copying raw members from one zip into another keeps them bit for bit.
TEST(WriteZipTest, WrittenZipsReadBack)
{
	TempDir dir;
	// The pattern varies from byte to byte, so deflate produces a real stream rather than a
	// trivial one.
	Bytes big(100000);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = uint8_t((i * 7) ^ (i >> 5));
	Contents contents;
	contents.Deflated("level.json", big);
	contents.Stored("info.json", TextBytes("{\"Software\":\"thyrrel\"}"));
	contents.Stored("empty", Bytes());
	std::string path = dir.File("save.zip");
	ASSERT_TRUE(WriteZip(path.c_str(), contents.Names, contents.Buffers));

	// unzip is an independent reader; -t checks every member's CRC without extracting.
	auto [status, output] = RunCommand("unzip -t '" + path + "'");
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;

	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, true));
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 3u);
	FResourceLump *level = archive->FindLump("level.json");
	ASSERT_NE(level, nullptr);
	EXPECT_EQ(LumpBytes(level), big);
	EXPECT_EQ(AsString(LumpBytes(archive->FindLump("info.json"))), "{\"Software\":\"thyrrel\"}");
	// The empty stored member still counts as a lump, of size zero.
	EXPECT_EQ(archive->FindLump("empty")->Size, 0);

	// The copy of the raw members.
	TArray<FString> names;
	TArray<FCompressedBuffer> raw;
	for (const char *name : { "level.json", "info.json", "empty" })
	{
		names.Push(name);
		// GetRawData hands back the packed bytes with their method, flags, CRC and sizes. The test
		// owns each payload and frees it below.
		raw.Push(archive->FindLump(name)->GetRawData());
	}
	std::string copy = dir.File("copy.zip");
	EXPECT_TRUE(WriteZip(copy.c_str(), names, raw));
	for (FCompressedBuffer &b : raw)
		delete[] b.Payload;
	Bytes original = ReadFile(path), copied = ReadFile(copy);
	// Only the time stamps may differ between the two writes. Everything else, including flags and
	// CRCs, must match byte for byte.
	ZeroStamps(original);
	ZeroStamps(copied);
	EXPECT_EQ(original, copied);
}

TEST(WriteZipTest, FailuresCreateNoFile)
{
	TempDir dir;
	Contents contents;
	contents.Stored("a", TextBytes("a"));
	// Two names against one buffer makes the counts disagree, which must fail before anything is
	// created.
	contents.Names.Push("b");

	std::string path = dir.File("mismatch.zip");
	EXPECT_FALSE(WriteZip(path.c_str(), contents.Names, contents.Buffers));
	EXPECT_FALSE(Exists(path));
	EXPECT_FALSE(Exists(path + ".tmp"));
	EXPECT_TRUE(FolderEntries(dir.Path()).empty());

	// The counts agree again, so only the missing folder can make this write fail.
	contents.Names.Pop();
	std::string nofolder = dir.File("missing/folder/save.zip");
	EXPECT_FALSE(WriteZip(nofolder.c_str(), contents.Names, contents.Buffers));
	EXPECT_FALSE(Exists(nofolder));
}

TEST(WriteZipTest, WritingOverAnExistingFileReplacesIt)
{
	TempDir dir;
	dir.Write("save.zip", std::string(50000, 'o'));
	Contents contents;
	contents.Stored("new.json", TextBytes("new"));
	std::string path = dir.File("save.zip");
	ASSERT_TRUE(WriteZip(path.c_str(), contents.Names, contents.Buffers));
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, true));
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(AsString(LumpBytes(archive->FindLump("new.json"))), "new");
	// An in-place write would leave the file at least 50000 bytes long. Under 200 bytes shows the
	// old contents are gone.
	EXPECT_LT(ReadFile(path).size(), 200u);
}

// A savegame reached through a link is replaced where the link points; the
// link stays a link.
TEST(WriteZipTest, WritingThroughALinkKeepsTheLink)
{
	TempDir elsewhere;
	elsewhere.Write("save.zip", "old savegame");
	TempDir dir;
	std::string link = dir.File("save.zip");
	ASSERT_EQ(symlink(elsewhere.File("save.zip").c_str(), link.c_str()), 0);

	Contents contents;
	contents.Stored("new.json", TextBytes("new"));
	ASSERT_TRUE(WriteZip(link.c_str(), contents.Names, contents.Buffers));

	// readlink does not add a terminator, so the buffer is zeroed and one byte is kept free.
	char pointed[4096] = {};
	ASSERT_GT(readlink(link.c_str(), pointed, sizeof(pointed) - 1), 0);
	EXPECT_EQ(std::string(pointed), elsewhere.File("save.zip"));
	std::unique_ptr<FResourceFile> archive(
		FResourceFile::OpenResourceFile(elsewhere.File("save.zip").c_str(), nullptr, true, true));
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(AsString(LumpBytes(archive->FindLump("new.json"))), "new");
	EXPECT_FALSE(Exists(link + ".tmp"));
	EXPECT_FALSE(Exists(elsewhere.File("save.zip.tmp")));
}

// A link planted under the name an older writer used for its temporary file
// is not written through, and a savegame the player made private stays so.
TEST(WriteZipTest, WritingOverASavegameIgnoresAPlantedTemporaryLink)
{
	TempDir dir;
	dir.Write("victim", "untouched");
	dir.Write("save.zip", "old savegame");
	std::string path = dir.File("save.zip");
	ASSERT_EQ(chmod(path.c_str(), 0600), 0);
	ASSERT_EQ(symlink(dir.File("victim").c_str(), (path + ".tmp").c_str()), 0);

	Contents contents;
	contents.Stored("new.json", TextBytes("new"));
	ASSERT_TRUE(WriteZip(path.c_str(), contents.Names, contents.Buffers));

	EXPECT_EQ(dir.Read("victim"), "untouched");
	struct stat info;
	ASSERT_EQ(lstat(path.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
	ASSERT_EQ(lstat((path + ".tmp").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	// Exactly these three entries remain: the new savegame, the untouched link and its target.
	EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"save.zip", "save.zip.tmp", "victim"}));
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, true));
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(AsString(LumpBytes(archive->FindLump("new.json"))), "new");
}

// A write that fails part-way (here the file size limit, as a full disk
// would) leaves the old savegame exactly as it was.
TEST(WriteZipTest, AFailedWriteKeepsTheOldFile)
{
	TempDir dir;
	std::string old(30000, '\0');
	for (size_t i = 0; i < old.size(); i++)
		old[i] = char(i * 13);
	dir.Write("save.zip", old);
	std::string path = dir.File("save.zip");

	Bytes big(200000);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = uint8_t(i * 31 + (i >> 9));
	Contents contents;
	contents.Stored("a.json", TextBytes("small"));
	contents.Stored("b.json", big);

	// Total output is 41 + 200036 bytes of members, then 104 bytes of directory, then 22. The
	// limits therefore cut inside the first header, inside the second header, inside the big
	// payload, and inside the central directory.
	for (rlim_t limit : { rlim_t(10), rlim_t(40), rlim_t(100000), rlim_t(200080) })
	{
		SCOPED_TRACE(limit);
		// Flushing first keeps buffered output from being written twice, once by each process.
		fflush(nullptr);
		pid_t child = fork();
		ASSERT_NE(child, -1);
		if (child == 0)
		{
			// Past the limit writes fail with EFBIG instead of a signal.
			signal(SIGXFSZ, SIG_IGN);
			struct rlimit rl = { limit, limit };
			setrlimit(RLIMIT_FSIZE, &rl);
			// _exit skips the test framework's exit handlers in the child. The exit code carries
			// only WriteZip's result.
			_exit(WriteZip(path.c_str(), contents.Names, contents.Buffers) ? 0 : 1);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFEXITED(status));
		// Exit code 1 means WriteZip reported the failure itself, rather than the process being
		// killed by SIGXFSZ.
		EXPECT_EQ(WEXITSTATUS(status), 1);
		EXPECT_EQ(dir.Read("save.zip"), old);
		EXPECT_FALSE(Exists(path + ".tmp"));
		EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"save.zip"});
	}
}

TEST(WriteZipTest, AppendFunctionsReportFailedWrites)
{
	TempDir dir;
	Contents contents;
	contents.Stored("a.txt", TextBytes("abc"));
	dir.Write("readonly", "x");

	FILE *file = fopen(dir.File("append.zip").c_str(), "wb");
	ASSERT_NE(file, nullptr);
	// AppendToZip returns the offset where its record began: 0 the first time and 30 + 5 + 3 = 38
	// the second. AppendCentralDirectory returns 0 on success.
	EXPECT_EQ(AppendToZip(file, "a.txt", contents.Buffers[0], 1, 2), 0);
	EXPECT_EQ(AppendToZip(file, "a.txt", contents.Buffers[0], 1, 2), 30 + 5 + 3);
	EXPECT_EQ(AppendCentralDirectory(file, "a.txt", contents.Buffers[0], 1, 2, 38), 0);
	// Two local records of 38 bytes plus one 46-byte directory header and the five-byte name make
	// 127.
	EXPECT_EQ(ftell(file), 2 * (30 + 5 + 3) + 46 + 5);
	fclose(file);

	FILE *readonly = fopen(dir.File("readonly").c_str(), "rb");
	ASSERT_NE(readonly, nullptr);
	// A stream opened for reading cannot be written, and both functions report that as -1.
	EXPECT_EQ(AppendToZip(readonly, "a.txt", contents.Buffers[0], 1, 2), -1);
	EXPECT_EQ(AppendCentralDirectory(readonly, "a.txt", contents.Buffers[0], 1, 2, 0), -1);
	fclose(readonly);
}

TEST(CompressedBufferTest, MethodsAndFailures)
{
	Bytes data = TextBytes(std::string(3000, 'q') + "the end");
	Contents contents;
	contents.Stored("stored", data);
	contents.Deflated("deflated", data);
	contents.Add("bzip2", 12, 0, data, Bzip2Compress(data));
	for (unsigned i = 0; i < contents.Buffers.Size(); i++)
	{
		SCOPED_TRACE(contents.Names[i].GetChars());
		// 0xEE marks bytes the decoder never wrote, so a short output shows as a mismatch.
		Bytes out(data.size(), 0xEE);
		PrintCapture capture;
		EXPECT_TRUE(contents.Buffers[i].Decompress(reinterpret_cast<char *>(out.data())));
		EXPECT_EQ(out, data);
		// A successful decode prints nothing.
		EXPECT_EQ(capture.Text(), "");
	}

	struct Case
	{
		const char *name;
		int method;
		Bytes packed;
		const char *message;
	};
	Bytes deflated = DeflateRaw(data);
	// Messages without a trailing newline are matched as substrings of the decoder's output. Each
	// failure must print its message exactly once.
	const Case cases[] = {
		{ "unknown method", 9, data, "Unsupported compression method 9\n" },
		{ "stored data short of its size", 0, Bytes(data.begin(), data.end() - 1), "Ran out of data in stored entry\n" },
		{ "deflate cut short", 8, Bytes(deflated.begin(), deflated.begin() + 10), "zlib stream" },
		{ "garbage deflate", 8, Bytes(100, 0xFF), "Corrupt zlib stream\n" },
		{ "garbage bzip2", 12, Bytes(100, 0x42), "Corrupt bzip2 stream\n" },
		{ "lzma without its header", 14, Bytes(4, 0), "FileReaderLZMA" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Contents bad;
		bad.Add(c.name, c.method, 0, data, c.packed);
		Bytes out(data.size(), 0xEE);
		PrintCapture capture;
		EXPECT_FALSE(bad.Buffers[0].Decompress(reinterpret_cast<char *>(out.data())));
		EXPECT_EQ(capture.Count(c.message), 1) << capture.Text();
	}
}

} // namespace
