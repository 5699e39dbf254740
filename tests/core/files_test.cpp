// Stream and memory readers, writers.

#include "core/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/i_system.h"
#include "support/temp_dir.h"

namespace
{
const std::string Container = "0123456789abcdefghij"; // 20 bytes

// Counts the entries of /proc/self/fd, which exists on Linux; the iterator's own descriptor is
// counted on every call, so counts still compare.
size_t OpenDescriptors()
{
	size_t count = 0;
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
		count++;
	return count;
}

// Asks once for len bytes and returns what arrived; nothing or a failure gives an empty string.
std::string ReadAll(FileReaderBase &reader, long len)
{
	std::string out(static_cast<size_t>(len), '\0');
	long got = reader.Read(out.data(), len);
	out.resize(got > 0 ? static_cast<size_t>(got) : 0);
	return out;
}

// A disk file with a window of bytes 5 to 14 ("56789abcde"), the way a lump
// reader sees its lump inside an archive.
class StreamWindowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		dir.Write("container", Container);
		file = fopen(dir.File("container").c_str(), "rb");
		ASSERT_NE(file, nullptr);
		// The stream is positioned at 5 first, so the window starts there.
		fseek(file, 5, SEEK_SET);
		reader = std::make_unique<FileReader>(file, 10L); // takes the stream over
	}

	TempDir dir;
	FILE *file = nullptr;
	std::unique_ptr<FileReader> reader;
};

TEST_F(StreamWindowTest, ReadStopsAtTheWindowEnd)
{
	// Tell counts from the window start, not the file start.
	EXPECT_EQ(reader->GetWindowLength(), 10);
	EXPECT_EQ(ReadAll(*reader, 4), "5678");
	EXPECT_EQ(reader->Tell(), 4);
	EXPECT_EQ(ReadAll(*reader, 100), "9abcde");
	EXPECT_EQ(reader->Tell(), 10);
	EXPECT_EQ(ReadAll(*reader, 100), "");
}

TEST_F(StreamWindowTest, ReadOfNothingLeavesTheStreamAlone)
{
	char buffer[4] = {};
	EXPECT_EQ(reader->Read(buffer, 0), 0);
	// A negative length also returns 0, and neither read moves the stream, so ftell still gives 5.
	EXPECT_EQ(reader->Read(buffer, -3), 0);
	EXPECT_EQ(ftell(file), 5);
	EXPECT_EQ(reader->Tell(), 0);
}

TEST_F(StreamWindowTest, SeekIsRelativeToTheWindow)
{
	struct Case
	{
		long offset;
		int origin;
		long tell;
		const char *next;
	};
	// The cases run in order on one reader: after 3 and reading "89" it stands at 5, so -4 from
	// the end gives 6 and reads "bc" to 8, then -3 from the current place gives 5.
	const Case cases[] = {
		{ 3, SEEK_SET, 3, "89" },
		{ -4, SEEK_END, 6, "bc" },
		{ -3, SEEK_CUR, 5, "ab" },
		{ 0, SEEK_END, 10, "" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.tell);
		ASSERT_EQ(reader->Seek(c.offset, c.origin), 0);
		EXPECT_EQ(reader->Tell(), c.tell);
		EXPECT_EQ(ReadAll(*reader, 2), c.next);
	}
}

TEST_F(StreamWindowTest, FailedSeekKeepsThePosition)
{
	ASSERT_EQ(reader->Seek(2, SEEK_SET), 0);
	// 2 is absolute 7 in the file, but -100 would lie before its start, so the seek fails and
	// leaves the position at 2.
	EXPECT_EQ(reader->Seek(-100, SEEK_SET), -1); // before the file's start
	EXPECT_EQ(reader->Tell(), 2);
	EXPECT_EQ(ReadAll(*reader, 1), "7");
}

TEST_F(StreamWindowTest, SeekToTheSamePlaceAfterAnotherReaderMovedTheStream)
{
	// Two lumps of one archive share the stream; a seek to where this
	// reader stood must still move the stream back there.
	ASSERT_EQ(ReadAll(*reader, 2), "56");
	// A window of 4 starting where reader stands, absolute 7; its offset 2 is absolute 9, so it
	// reads "9a".
	FileReader other(*reader, 4L);
	ASSERT_EQ(other.Seek(2, SEEK_SET), 0);
	EXPECT_EQ(ReadAll(other, 2), "9a");
	ASSERT_EQ(reader->Seek(2, SEEK_SET), 0);
	EXPECT_EQ(ReadAll(*reader, 3), "789");
	// A zero seek from the current place also succeeds and leaves the position at 5.
	ASSERT_EQ(reader->Seek(0, SEEK_CUR), 0);
	EXPECT_EQ(ReadAll(*reader, 2), "ab");
}

TEST_F(StreamWindowTest, NoReadLeavesTheWindow)
{
	// Outside the window lie the neighbours' bytes; neither side may leak.
	ASSERT_EQ(reader->Seek(-3, SEEK_SET), 0);
	EXPECT_EQ(reader->Tell(), -3);
	EXPECT_EQ(ReadAll(*reader, 5), "");
	char line[16];
	EXPECT_EQ(reader->Gets(line, sizeof(line)), nullptr);

	// 4 past the window end is absolute 14, still inside the file.
	ASSERT_EQ(reader->Seek(4, SEEK_END), 0);
	EXPECT_EQ(ReadAll(*reader, 5), "");
	EXPECT_EQ(reader->Gets(line, sizeof(line)), nullptr);

	// Seeking back in is allowed.
	ASSERT_EQ(reader->Seek(9, SEEK_SET), 0);
	EXPECT_EQ(ReadAll(*reader, 5), "e");
}

TEST(FileReaderTest, GetsReadsLinesAndCutsThemAtTheWindowEnd)
{
	TempDir dir;
	dir.Write("text", "xx\nfirst\nsecond line\nafter");
	FILE *file = fopen(dir.File("text").c_str(), "rb");
	ASSERT_NE(file, nullptr);
	fseek(file, 3, SEEK_SET);
	FileReader reader(file, 12L); // "first\nsecon"

	char line[32];
	ASSERT_NE(reader.Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "first\n");
	ASSERT_NE(reader.Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "second");
	// The window ends after "second", so the line is cut there without its newline and the next
	// call finds nothing.
	EXPECT_EQ(reader.Gets(line, sizeof(line)), nullptr);
	// A length of 0 gives nothing.
	EXPECT_EQ(reader.Gets(line, 0), nullptr);
}

TEST(FileReaderTest, GetsKeepsAtMostLenMinusOneBytes)
{
	TempDir dir;
	dir.Write("text", "abcdef\n");
	FileReader reader(dir.File("text").c_str());
	char line[4];
	ASSERT_NE(reader.Gets(line, sizeof(line)), nullptr);
	// With 4 bytes of room only 3 are kept; Tell of 3 shows the rest waits for the next call.
	EXPECT_STREQ(line, "abc");
	EXPECT_EQ(reader.Tell(), 3);
}

TEST(FileReaderTest, NamedFileOpensWholeOrRaises)
{
	TempDir dir;
	dir.Write("data", Container);
	FileReader reader(dir.File("data").c_str());
	EXPECT_EQ(reader.GetWindowLength(), 20);
	EXPECT_EQ(ReadAll(reader, 3), "012");

	std::string missing = dir.File("missing");
	try
	{
		FileReader none(missing.c_str());
		FAIL() << "no error raised";
	}
	catch (const CRecoverableError &err)
	{
		// The message is "Could not open " followed by the path as given.
		EXPECT_EQ(std::string(err.GetMessage()), "Could not open " + missing);
	}
}

TEST(FileReaderTest, OpenReportsFailureAndReopenClosesTheOldStream)
{
	TempDir dir;
	dir.Write("a", "first");
	dir.Write("b", "second!");
	FileReader reader;
	EXPECT_FALSE(reader.Open(dir.File("missing").c_str()));

	ASSERT_TRUE(reader.Open(dir.File("a").c_str()));
	// Counted with one file open; each of the five reopens closes the old stream, so the count
	// stays the same.
	size_t open = OpenDescriptors();
	for (int i = 0; i < 5; i++)
	{
		ASSERT_TRUE(reader.Open(dir.File(i % 2 ? "a" : "b").c_str()));
	}
	EXPECT_EQ(OpenDescriptors(), open);
	// The last reopen, i = 4, took "b", 7 bytes.
	EXPECT_EQ(reader.GetWindowLength(), 7);
	EXPECT_EQ(ReadAll(reader, 100), "second!");

	// A failed Open keeps what was open.
	EXPECT_FALSE(reader.Open(dir.File("missing").c_str()));
	ASSERT_EQ(reader.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(ReadAll(reader, 3), "sec");
}

TEST(FileReaderTest, AFolderDoesNotOpenAsAFile)
{
	TempDir dir;
	dir.Write("a", "first");
	FileReader reader;
	// A directory is refused and the reader stays empty, window length 0.
	EXPECT_FALSE(reader.Open(dir.Path().c_str()));
	EXPECT_EQ(reader.GetWindowLength(), 0);

	// What was open stays open.
	ASSERT_TRUE(reader.Open(dir.File("a").c_str()));
	EXPECT_FALSE(reader.Open(dir.Path().c_str()));
	EXPECT_EQ(reader.GetWindowLength(), 5);
	EXPECT_EQ(ReadAll(reader, 100), "first");

	try
	{
		FileReader named(dir.Path().c_str());
		ADD_FAILURE() << "a folder opened";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_EQ(std::string(err.GetMessage()), "Could not open " + dir.Path());
	}
}

TEST(FileReaderTest, StreamOwnership)
{
	TempDir dir;
	dir.Write("data", Container);
	FILE *file = fopen(dir.File("data").c_str(), "rb");
	ASSERT_NE(file, nullptr);
	fseek(file, 7, SEEK_SET);
	{
		// The whole stream, from offset 0; the caller keeps the stream.
		FileReader whole(file);
		EXPECT_EQ(whole.GetWindowLength(), 20);
		// The constructor moved the stream from 7 back to 0.
		EXPECT_EQ(ftell(file), 0);
		EXPECT_EQ(ReadAll(whole, 2), "01");

		// A window over the same stream from its current position.
		FileReader lump(whole, 4);
		EXPECT_EQ(lump.Tell(), 0);
		EXPECT_EQ(ReadAll(lump, 10), "2345");
		// Returns 6, where the shared stream stands after the lump's read of 2345.
		EXPECT_EQ(whole.ResetFilePtr(), 6);
	}
	// Counted after both readers are gone; fclose must then drop exactly one descriptor, proving
	// neither reader closed it.
	size_t open = OpenDescriptors();
	// The stream survived both readers.
	EXPECT_EQ(fseek(file, 0, SEEK_SET), 0);
	fclose(file);
	EXPECT_EQ(OpenDescriptors(), open - 1);
	// A reader that never opened anything has no buffer.
	EXPECT_EQ(FileReader().GetBuffer(), nullptr);
}

TEST(FileReaderTest, ClosedReaderDeliversNothing)
{
	FileReader reader;
	char buffer[8];
	EXPECT_EQ(reader.Read(buffer, 8), 0);
	EXPECT_EQ(reader.Seek(0, SEEK_SET), -1);
	EXPECT_EQ(reader.Gets(buffer, 8), nullptr);
	EXPECT_EQ(reader.Tell(), 0);
}

TEST(FileReaderTest, LittleEndianExtraction)
{
	// In order: 01, FE as -2, 34 12 as 0x1234, FE FF as -2, 78 56 34 12, four FF as -1, then one
	// byte AB left over.
	const char bytes[] = "\x01\xFE\x34\x12\xFE\xFF\x78\x56\x34\x12\xFF\xFF\xFF\xFF\xAB";
	MemoryReader reader(bytes, 15);
	uint8_t u8;
	int8_t s8;
	uint16_t u16;
	int16_t s16;
	uint32_t u32;
	int32_t s32;
	reader >> u8 >> s8 >> u16 >> s16 >> u32 >> s32;
	EXPECT_EQ(u8, 1);
	EXPECT_EQ(s8, -2);
	EXPECT_EQ(u16, 0x1234);
	EXPECT_EQ(s16, -2);
	EXPECT_EQ(u32, 0x12345678u);
	EXPECT_EQ(s32, -1);
	// One byte left: the missing high byte reads as zero.
	reader >> u16;
	EXPECT_EQ(u16, 0xAB);
	reader >> u32;
	EXPECT_EQ(u32, 0u);
}

//==========================================================================
//
// Memory readers: the same rules over a borrowed and an owned buffer
//
//==========================================================================

template<class Reader> class MemoryReaderTest : public testing::Test
{
protected:
	std::unique_ptr<FileReader> Make(const std::string &data)
	{
		// The string is kept in the fixture so MemoryReader's borrowed pointer stays valid while
		// the reader lives.
		source = data;
		return std::make_unique<Reader>(source.data(), static_cast<long>(source.size()));
	}
	std::string source;
};

using MemoryReaderTypes = testing::Types<MemoryReader, MemoryArrayReader>;
TYPED_TEST_SUITE(MemoryReaderTest, MemoryReaderTypes);

TYPED_TEST(MemoryReaderTest, SeekClampsAndAlwaysSucceeds)
{
	auto reader = this->Make(Container);
	struct Case
	{
		long offset;
		int origin;
		long tell;
	};
	// In order on one reader, clamped to 0 to 20: -5 gives 0, 10 past the end gives 20, 4 on from
	// 7 gives 11, -30 from 11 gives 0, 25 gives 20.
	const Case cases[] = {
		{ -5, SEEK_SET, 0 }, { 10, SEEK_END, 20 }, { 7, SEEK_SET, 7 },
		{ 4, SEEK_CUR, 11 }, { -30, SEEK_CUR, 0 }, { -1, SEEK_END, 19 },
		{ 25, SEEK_SET, 20 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.tell);
		EXPECT_EQ(reader->Seek(c.offset, c.origin), 0);
		EXPECT_EQ(reader->Tell(), c.tell);
	}
}

TYPED_TEST(MemoryReaderTest, ReadClipsAtTheEnd)
{
	auto reader = this->Make(Container);
	EXPECT_EQ(ReadAll(*reader, 5), "01234");
	char buffer[4];
	EXPECT_EQ(reader->Read(buffer, 0), 0);
	// Negative lengths read nothing, as zero does.
	EXPECT_EQ(reader->Read(buffer, -1), 0);
	EXPECT_EQ(ReadAll(*reader, 100), "56789abcdefghij");
	EXPECT_EQ(ReadAll(*reader, 1), "");
	EXPECT_EQ(reader->Tell(), 20);
	ASSERT_NE(reader->GetBuffer(), nullptr);
	EXPECT_EQ(std::string(reader->GetBuffer(), 20), Container);
}

TYPED_TEST(MemoryReaderTest, GetsSplitsLines)
{
	struct Case
	{
		std::string data;
		int len;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		// Carriage returns are dropped; the last byte of the text is kept.
		{ "a\r\nb", 80, { "a\n", "b" } },
		{ "one\ntwo\n", 80, { "one\n", "two\n" } },
		// A zero byte ends the line and is consumed.
		{ std::string("x\0y", 3), 80, { "x", "y" } },
		// At most len - 1 bytes; a carriage return does not count.
		{ "abcdef", 4, { "abc", "def" } },
		{ "a\r\rbc\n", 3, { "ab", "c\n" } },
		{ "z", 2, { "z" } },
		// A line of only a zero byte reads as the end.
		{ std::string("\0rest", 5), 80, {} },
		{ "", 80, {} },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::PrintToString(c.data));
		auto reader = this->Make(c.data);
		char line[80];
		for (const std::string &expected : c.lines)
		{
			ASSERT_NE(reader->Gets(line, c.len), nullptr);
			EXPECT_EQ(std::string(line), expected);
		}
		EXPECT_EQ(reader->Gets(line, c.len), nullptr);
	}
}

TYPED_TEST(MemoryReaderTest, GetsConsumesTheZeroByte)
{
	auto reader = this->Make(std::string("x\0y", 3));
	char line[8];
	ASSERT_NE(reader->Gets(line, sizeof(line)), nullptr);
	EXPECT_STREQ(line, "x");
	// The zero byte was consumed with "x", so the next read starts at "y", offset 2.
	EXPECT_EQ(reader->Tell(), 2);
}

TYPED_TEST(MemoryReaderTest, GetsNeedsRoomForOneByte)
{
	auto reader = this->Make("abc");
	char line[8];
	// A length of 1 leaves room only for the terminator, so nothing is read and the position stays
	// 0.
	EXPECT_EQ(reader->Gets(line, 1), nullptr);
	EXPECT_EQ(reader->Gets(line, 0), nullptr);
	EXPECT_EQ(reader->Tell(), 0);
}

TEST(MemoryArrayReaderTest, OwnsACopy)
{
	std::string data = "original";
	// The bytes are copied here, so changing data later does not reach the reader.
	MemoryArrayReader reader(data.data(), static_cast<long>(data.size()));
	data = "changed!";
	EXPECT_EQ(ReadAll(reader, 100), "original");
}

TEST(MemoryArrayReaderTest, DataBuiltInPlaceIsReadAfterSyncLength)
{
	MemoryArrayReader reader(nullptr, 0);
	EXPECT_EQ(reader.GetWindowLength(), 0);
	// The reader's own byte array; pushing to it does not change the window until SyncLength.
	TArray<uint8_t> &bytes = reader.GetByteArray();
	for (char c : std::string("MThd\0\0\0\6", 8))
		bytes.Push(static_cast<uint8_t>(c));
	EXPECT_EQ(ReadAll(reader, 10), ""); // not yet synced
	reader.SyncLength();
	EXPECT_EQ(reader.GetWindowLength(), 8);
	EXPECT_EQ(ReadAll(reader, 10), std::string("MThd\0\0\0\6", 8));
}

//==========================================================================
//
// Writers
//
//==========================================================================

TEST(FileWriterTest, OpenInAMissingFolderGivesNothing)
{
	TempDir dir;
	size_t open = OpenDescriptors();
	// Open returns null on failure and the caller owns what it returns; no descriptor may stay
	// open and no folder may be created.
	FileWriter *writer = FileWriter::Open(dir.File("no/such/folder/file").c_str());
	EXPECT_EQ(writer, nullptr);
	EXPECT_EQ(OpenDescriptors(), open);
	EXPECT_FALSE(dir.Exists("no"));
}

TEST(FileWriterTest, WritesAndPrintsToTheFile)
{
	TempDir dir;
	std::unique_ptr<FileWriter> writer(FileWriter::Open(dir.File("out").c_str()));
	ASSERT_NE(writer, nullptr);
	EXPECT_EQ(writer->Write("abc", 3), 3u);
	// Printf returns the count of characters written: "[42:x]" is 6.
	EXPECT_EQ(writer->Printf("[%d:%s]", 42, "x"), 6u);
	// Destroying the writer closes the file, so its contents are complete before being read back.
	writer.reset(); // closes the file
	EXPECT_EQ(dir.Read("out"), "abc[42:x]");
}

TEST(BufferWriterTest, CollectsBytesWithoutTerminators)
{
	BufferWriter writer;
	// Zero bytes are kept as data; Printf adds no terminator, so an empty format adds nothing and
	// the total is 2 + 7 + 0 + 1 = 10.
	EXPECT_EQ(writer.Write("\x00\x01", 2), 2u);
	EXPECT_EQ(writer.Printf("%s=%03d", "key", 7), 7u);
	EXPECT_EQ(writer.Printf("%s", ""), 0u);
	EXPECT_EQ(writer.Write("!", 1), 1u);

	TArray<uint8_t> *bytes = writer.GetBuffer();
	std::string collected(reinterpret_cast<const char *>(bytes->Data()), bytes->Size());
	EXPECT_EQ(collected, std::string("\x00\x01key=007!", 10));
}

TEST(BufferWriterTest, LargeWritesAccumulate)
{
	BufferWriter writer;
	std::string block(5000, 'q');
	for (int i = 0; i < 4; i++)
	{
		// The first byte tags each 5000-byte block, so offset 15000, the start of the fourth,
		// reads 'd'.
		block[0] = static_cast<char>('a' + i);
		ASSERT_EQ(writer.Write(block.data(), block.size()), block.size());
	}
	TArray<uint8_t> *bytes = writer.GetBuffer();
	ASSERT_EQ(bytes->Size(), 20000u);
	EXPECT_EQ((*bytes)[0], 'a');
	EXPECT_EQ((*bytes)[15000], 'd');
	EXPECT_EQ((*bytes)[19999], 'q');
}
}
