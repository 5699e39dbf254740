// RFF files: the scrambled directory, scrambled lumps and index numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

TEST(RffFileTest, TheDirectoryIsDescrambledIntoNamesExtensionsAndIndexNumbers)
{
	Bytes bang = PatternBytes(40, 1), raw = PatternBytes(30, 2);
	// Each entry gives a name, an extension, data, a scrambled flag and an index number, and the
	// path is name.extension.
	Bytes rff = RffBuilder()
		.Lump("BANG", "SFX", bang, false, 101)
		.Lump("BANG", "RAW", raw, false, 102)
		.Lump("quiet", "sfx", TextBytes("q"), false, 103)
		.Lump("LONGNAME", "TXT", TextBytes("t"), false, -5)
		.Build();
	// The key is not a round number, so descrambling must really happen.
	ASSERT_NE(GetLittle32(rff, 8) & 0xFF, 0u);

	auto archive = OpenFromMemory(rff, "sounds.rff", true);
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 4u);
	struct Expected
	{
		const char *path;
		const char *shortname;
		int space;
		int index;
	} expected[] = {
		{ "BANG.SFX", "BANG", NAMESPACE_RFF_SFX, 101 },
		{ "BANG.RAW", "BANG", NAMESPACE_RFF_RAW, 102 },
		{ "quiet.sfx", "QUIET", NAMESPACE_GLOBAL, 103 },
		{ "LONGNAME.TXT", "LONGNAME", NAMESPACE_GLOBAL, -5 },
	};
	// Upper-case SFX and RAW extensions give the RFF namespaces, while "quiet.sfx" stays global.
	// Index numbers, including -5, are kept as stored.
	for (int i = 0; i < 4; i++)
	{
		FResourceLump *lump = archive->GetLump(i);
		EXPECT_STREQ(lump->PathName.GetChars(), expected[i].path);
		EXPECT_STREQ(lump->ShortName, expected[i].shortname);
		EXPECT_EQ(lump->Space, expected[i].space) << i;
		EXPECT_EQ(lump->GetIndexNum(), expected[i].index);
		EXPECT_EQ(lump->Flags, 0);
		// Unscrambled lumps have a shared reader.
		EXPECT_NE(lump->GetReader(), nullptr);
	}
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), bang);
	EXPECT_EQ(LumpBytes(archive->GetLump(1)), raw);
	EXPECT_EQ(archive->GetLump(4), nullptr);
}

TEST(RffFileTest, ScrambledLumpsAreDescrambledInTheirFirst256Bytes)
{
	Bytes small = PatternBytes(10, 3), large = PatternBytes(1000, 4);
	TempDir dir;
	std::string path = WriteArchive(dir, "s.rff", RffBuilder()
		.Lump("SMALL", "RAW", small, true)
		.Lump("LARGE", "RAW", large, true)
		.Build());
	// The same checks run on the file on disk and on an image in memory.
	for (bool memory : { false, true })
	{
		std::unique_ptr<FResourceFile> archive;
		if (memory)
		{
			Bytes bytes = TextBytes(dir.Read("s.rff"));
			archive = OpenFromMemory(bytes, "s.rff", true);
			ASSERT_NE(archive, nullptr);
			// The image must stay as stored.
			Bytes before(archive->Stream->GetBuffer(), archive->Stream->GetBuffer() + bytes.size());
			EXPECT_EQ(LumpBytes(archive->GetLump(0)), small);
			EXPECT_EQ(LumpBytes(archive->GetLump(1)), large);
			EXPECT_EQ(Bytes(archive->Stream->GetBuffer(), archive->Stream->GetBuffer() + bytes.size()), before);
		}
		else
		{
			archive.reset(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
			ASSERT_NE(archive, nullptr);
			EXPECT_EQ(LumpBytes(archive->GetLump(0)), small);
			EXPECT_EQ(LumpBytes(archive->GetLump(1)), large);
		}
		for (int i = 0; i < 2; i++)
		{
			FResourceLump *lump = archive->GetLump(i);
			// Scrambled lumps have no shared reader, so each load copies the bytes and descrambles
			// the copy.
			EXPECT_EQ(lump->Flags, LUMPFLAG_SCRAMBLED);
			EXPECT_EQ(lump->GetReader(), nullptr);
			// Every load gets its own, descrambled once.
			lump->CacheLump();
			// One load gives one reference, which the release then gives back.
			EXPECT_EQ(lump->CacheRefs, 1);
			lump->ReleaseCache();
		}
		// Loading again after the release still gives the plain data, so the descrambling is not
		// applied a second time.
		EXPECT_EQ(LumpBytes(archive->GetLump(1)), large) << memory;
	}
}

TEST(RffFileTest, ADirectoryLargerThanTheFileIsBroken)
{
	for (uint32_t count : { 0xFFFFFFFFu, 0x05555556u, 100u })
	{
		Bytes rff = RffBuilder().Lump("A", "RAW", TextBytes("a")).Build();
		// Byte 12 holds the entry count, and each of the three values is more than this small file
		// can hold.
		PutLittle32(rff, 12, count);
		try
		{
			OpenFromMemory(rff, "broken.rff", true);
			ADD_FAILURE() << count;
		}
		catch (CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), "Cannot load broken RFF file broken.rff\n") << count;
		}
	}
}

TEST(RffFileTest, ProgressLine)
{
	Bytes rff = RffBuilder().Lump("A", "RAW", TextBytes("a")).Build();
	PrintCapture capture;
	OpenFromMemory(rff, "p.rff", false);
	OpenFromMemory(rff, "p.rff", true);
	// Only the open that is not quiet prints, and its line gives the lump count.
	EXPECT_EQ(capture.Text(), ", 1 lumps\n");
}

} // namespace
