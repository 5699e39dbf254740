// GRP files.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/i_system.h"
#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

// A GRP has a 16-byte header and 16 bytes per entry, so with four entries the data starts at 16 *
// 5 = 80. Each offset is 80 plus the sizes before it: 80, 380, 1148, 1154. Short names drop the
// extension, are upper-cased and are cut to 8, so "ABCDEFGHIJKL" becomes ABCDEFGH and "lower.txt"
// becomes LOWER.
TEST(GrpFileTest, LumpsFollowTheDirectoryInOrder)
{
	Bytes tiles = PatternBytes(300, 1), palette = PatternBytes(768, 2);
	auto archive = OpenFromMemory(GrpBuilder()
		.Lump("TILES000.ART", tiles)
		.Lump("PALETTE.DAT", palette)
		.Lump("ABCDEFGHIJKL", TextBytes("twelve"))
		.Lump("lower.txt", TextBytes("x"))
		.Build(), "game.grp", true);
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 4u);

	struct Expected
	{
		const char *path;
		const char *shortname;
		int offset;
		int size;
	} expected[] = {
		{ "TILES000.ART", "TILES000", 16 * 5, 300 },
		{ "PALETTE.DAT", "PALETTE", 16 * 5 + 300, 768 },
		{ "ABCDEFGHIJKL", "ABCDEFGH", 16 * 5 + 1068, 6 },
		{ "lower.txt", "LOWER", 16 * 5 + 1074, 1 },
	};
	for (int i = 0; i < 4; i++)
	{
		FResourceLump *lump = archive->GetLump(i);
		EXPECT_STREQ(lump->PathName.GetChars(), expected[i].path);
		EXPECT_STREQ(lump->ShortName, expected[i].shortname);
		EXPECT_EQ(lump->GetFileOffset(), expected[i].offset);
		EXPECT_EQ(lump->Size, expected[i].size);
		EXPECT_EQ(lump->Space, NAMESPACE_GLOBAL);
		EXPECT_EQ(lump->Flags, 0);
	}
	EXPECT_EQ(LumpBytes(archive->GetLump(0)), tiles);
	EXPECT_EQ(LumpBytes(archive->GetLump(1)), palette);
	EXPECT_EQ(archive->GetLump(4), nullptr);
}

// The ", 2 lumps" line appears only when the open is neither quiet nor part of a batch run.
// batchrun is restored before the check.
TEST(GrpFileTest, ProgressLineUnlessQuietOrBatchRun)
{
	Bytes grp = GrpBuilder().Lump("A.DAT", TextBytes("a")).Lump("B.DAT", TextBytes("b")).Build();
	{
		PrintCapture capture;
		OpenFromMemory(grp, "p.grp", false);
		EXPECT_EQ(capture.Text(), ", 2 lumps\n");
	}
	{
		PrintCapture capture;
		OpenFromMemory(grp, "p.grp", true);
		EXPECT_EQ(capture.Text(), "");
	}
	{
		bool saved = batchrun;
		batchrun = true;
		PrintCapture capture;
		OpenFromMemory(grp, "p.grp", false);
		batchrun = saved;
		EXPECT_EQ(capture.Text(), "");
	}
}

TEST(GrpFileTest, ADirectoryLargerThanTheFileIsBroken)
{
	// The count at byte 12 is set to three values too large for the 50-byte file. The last, 3, is
	// only one over, but 3 entries need 16 + 48 = 64 bytes. Each value must throw.
	for (uint32_t count : { 0xFFFFFFFFu, 0x10000000u, 3u })
	{
		Bytes grp = GrpBuilder().Lump("A.DAT", TextBytes("a")).Lump("B.DAT", TextBytes("b")).Build();
		PutLittle32(grp, 12, count);
		try
		{
			OpenFromMemory(grp, "broken.grp", true);
			// Reached only when the open did not throw.
			ADD_FAILURE() << count;
		}
		catch (CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), "Cannot load broken GRP file broken.grp\n") << count;
		}
	}
}

TEST(GrpFileTest, SizesPastTheEndAreCutAndLaterLumpsAreEmpty)
{
	Bytes grp = GrpBuilder().Lump("A.DAT", TextBytes("aaaa")).Lump("B.DAT", TextBytes("bbbb")).Lump("C.DAT", TextBytes("cccc")).Build();
	// Byte 16 + 16 + 12 is B's size field: the header, then A's entry, then B's 12-byte name.
	PutLittle32(grp, 16 + 16 + 12, 0xFFFFFFFF); // B claims 4 GiB
	PrintCapture capture;
	auto archive = OpenFromMemory(grp, "cut.grp", false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->GetLump(0)->Size, 4);
	// B's size is cut to the end of the file. Data follows the directory, so what remains from B's
	// offset is its own 4 bytes plus C's 4.
	EXPECT_EQ(archive->GetLump(1)->Size, 8);
	EXPECT_EQ(LumpBytes(archive->GetLump(1)), TextBytes("bbbbcccc"));
	// C starts 4 GiB further on: nothing of it is in the file.
	EXPECT_EQ(archive->GetLump(2)->Size, 0);
	// One warning names B, the lump whose size was damaged.
	EXPECT_EQ(capture.Count("\034KWARNING: cut.grp is damaged: lump B.DAT"), 1) << capture.Text();
}

} // namespace
