// Single files as archives of one lump.

#include <gtest/gtest.h>

#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

// The short name comes from the file name: the folder is stripped, the last extension is dropped,
// and the rest is upper-cased and cut to 8. So "archive.tar.gz" gives the first 8 of
// "archive.tar", "ARCHIVE.", and "a.b.c" gives "A.B".
TEST(LumpFileTest, OneLumpNamedAfterTheFile)
{
	struct Case
	{
		const char *path;
		const char *shortname;
	} cases[] = {
		{ "/x/y/Long Name.lmp", "LONG NAM" },
		{ "dehacked.exe", "DEHACKED" },
		{ "/data/archive.tar.gz", "ARCHIVE." },
		{ "/data/noext", "NOEXT" },
		{ "relative/dir/a.b.c", "A.B" },
	};
	Bytes content = PatternBytes(77, 6);
	for (const Case &c : cases)
	{
		auto archive = OpenFromMemory(content, c.path, true);
		ASSERT_NE(archive, nullptr);
		ASSERT_EQ(archive->LumpCount, 1u);
		FResourceLump *lump = archive->GetLump(0);
		EXPECT_STREQ(lump->ShortName, c.shortname) << c.path;
		// Byte 8 is a terminator even when the name fills all eight characters.
		EXPECT_EQ(lump->ShortName[8], '\0');
		EXPECT_TRUE(lump->PathName.IsEmpty());
		EXPECT_EQ(lump->Space, NAMESPACE_GLOBAL);
		EXPECT_EQ(lump->Flags, 0);
		EXPECT_EQ(lump->GetFileOffset(), 0);
		EXPECT_EQ(lump->Size, 77);
		EXPECT_EQ(LumpBytes(lump), content);
		EXPECT_EQ(archive->GetLump(1), nullptr);
	}
}

// When not quiet, the only output is a newline.
TEST(LumpFileTest, EndsTheAddingLineUnlessQuiet)
{
	Bytes content = TextBytes("text");
	{
		PrintCapture capture;
		OpenFromMemory(content, "a.txt", false);
		EXPECT_EQ(capture.Text(), "\n");
	}
	{
		PrintCapture capture;
		OpenFromMemory(content, "a.txt", true);
		EXPECT_EQ(capture.Text(), "");
	}
}

TEST(LumpFileTest, AnElevenByteFileIsAOneLumpArchive)
{
	TempDir dir;
	// Eleven bytes beginning with "PWAD" are one short of the 12-byte WAD header, so the file
	// opens as a single lump named after the file.
	std::string path = WriteArchive(dir, "short.lmp", TextBytes("PWAD1234567"));
	std::unique_ptr<FResourceFile> archive(FResourceFile::OpenResourceFile(path.c_str(), nullptr, true, false));
	ASSERT_NE(archive, nullptr);
	EXPECT_STREQ(archive->GetLump(0)->ShortName, "SHORT");
	EXPECT_EQ(archive->GetLump(0)->Size, 11);
	// Read straight from the file.
	EXPECT_NE(archive->GetLump(0)->GetReader(), nullptr);
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), TextBytes("PWAD1234567"));
}

} // namespace
