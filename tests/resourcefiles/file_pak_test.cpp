// PAK files.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/i_system.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles_testing.h"

namespace
{

// Only a lower-case "sounds/" folder gives a namespace here. "sound/", "SOUNDS/" and "maps/" lumps
// become hidden with empty short names, and a root file stays global with its extension dropped.
TEST(PakFileTest, PathsGiveNamesAndNamespaces)
{
	Bytes talk = PatternBytes(50, 4);
	auto archive = OpenFromMemory(PakBuilder()
		.Lump("sound/misc/talk.wav", talk)
		.Lump("sounds/talk.wav", talk)
		.Lump("SOUNDS/talk.wav", talk)
		.Lump("maps/e1m1.bsp", TextBytes("bsp"))
		.Lump("default.cfg", TextBytes("cfg"))
		.Build(), "base.pak", true);
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 5u);

	struct Expected
	{
		const char *shortname;
		int space;
	} expected[] = {
		{ "", NAMESPACE_HIDDEN },
		{ "TALK", NAMESPACE_SOUNDS },
		{ "", NAMESPACE_HIDDEN },
		{ "", NAMESPACE_HIDDEN },
		{ "DEFAULT", NAMESPACE_GLOBAL },
	};
	for (int i = 0; i < 5; i++)
	{
		EXPECT_STREQ(archive->GetLump(i)->ShortName, expected[i].shortname) << i;
		EXPECT_EQ(archive->GetLump(i)->Space, expected[i].space) << i;
	}
	// PathName keeps the stored case even when the namespace match failed.
	EXPECT_STREQ(archive->GetLump(2)->PathName.GetChars(), "SOUNDS/talk.wav");
	EXPECT_EQ(LumpBytes(archive->GetLump(1)), talk);
	EXPECT_EQ(LumpBytes(archive->GetLump(4)), TextBytes("cfg"));
}

TEST(PakFileTest, ProgressLineUnlessQuiet)
{
	Bytes pak = PakBuilder().Lump("a.txt", TextBytes("a")).Lump("b.txt", TextBytes("b")).Build();
	PrintCapture capture;
	OpenFromMemory(pak, "p.pak", false);
	OpenFromMemory(pak, "p.pak", true);
	// Of the two opens, only the one that is not quiet prints, so there is exactly one line.
	EXPECT_EQ(capture.Text(), ", 2 lumps\n");
}

TEST(PakFileTest, ARemainderOfTheDirectoryLengthIsIgnored)
{
	Bytes pak = PakBuilder().Lump("a.txt", TextBytes("a")).Lump("b.txt", TextBytes("b")).Build();
	// Ten bytes more directory: still two entries.
	pak.resize(pak.size() + 10, 0xEE);
	// The directory length at byte 8 becomes 2 * 64 + 10 = 138. Entries are counted in whole
	// 64-byte steps, giving two, and the extra ten bytes are not read as an entry.
	PutLittle32(pak, 8, 2 * 64 + 10);
	auto archive = OpenFromMemory(pak, "rest.pak", true);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 2u);
	EXPECT_STREQ(archive->GetLump(1)->PathName.GetChars(), "b.txt");
}

TEST(PakFileTest, APathOf56BytesWithoutATerminatorIsCutAtItsField)
{
	// "textures/" (9) plus 43 letters plus ".png" (4) is 56 bytes, filling the name field with no
	// terminator.
	std::string path = "textures/" + std::string(43, 'a') + ".png";
	ASSERT_EQ(path.size(), 56u);
	auto archive = OpenFromMemory(PakBuilder().Lump(path, TextBytes("img")).Build(), "long.pak", true);
	ASSERT_NE(archive, nullptr);
	FResourceLump *lump = archive->GetLump(0);
	EXPECT_EQ(std::string(lump->PathName.GetChars()), path);
	EXPECT_STREQ(lump->ShortName, "AAAAAAAA");
	// The "textures/" folder gives NAMESPACE_TEXTURES, and the short name is the base name cut to
	// 8 and upper-cased.
	EXPECT_EQ(lump->Space, NAMESPACE_TEXTURES);
	EXPECT_EQ(LumpBytes(lump), TextBytes("img"));
}

// Byte 4 holds the directory offset and byte 8 its length. The cases are: an offset far past the
// end, a length near 4 GiB, both at their maximum so their sum wraps in 32 bits, and ten entries
// from offset 12 in a one-lump file.
TEST(PakFileTest, ADirectoryPastTheEndIsBroken)
{
	struct Case
	{
		uint32_t offset;
		uint32_t length;
	} cases[] = {
		{ 0x10000000, 64 },
		{ 12, 0xFFFFFFC0 },
		{ 0xFFFFFFFF, 0xFFFFFFFF },
		{ 12, 64 * 10 },
	};
	for (const Case &c : cases)
	{
		Bytes pak = PakBuilder().Lump("a.txt", TextBytes("a")).Build();
		PutLittle32(pak, 4, c.offset);
		PutLittle32(pak, 8, c.length);
		try
		{
			OpenFromMemory(pak, "broken.pak", true);
			ADD_FAILURE() << c.offset << " " << c.length;
		}
		catch (CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), "Cannot load broken PAK file broken.pak\n");
		}
	}
}

TEST(PakFileTest, EntriesPastTheEndAreCut)
{
	Bytes pak = PakBuilder().Lump("a.txt", TextBytes("aaaa")).Lump("b.txt", TextBytes("bbbb")).Build();
	// Within a 64-byte entry, 56 is the offset field and 60 the size field. a.txt gets an offset
	// past the end, and b.txt a size of 0xFFFFFFFF.
	PutLittle32(pak, PakBuilder::EntryOffset(pak, 0) + 56, 0x7FFFFFFF);
	PutLittle32(pak, PakBuilder::EntryOffset(pak, 1) + 60, 0xFFFFFFFF);
	PrintCapture capture;
	auto archive = OpenFromMemory(pak, "cut.pak", false);
	EXPECT_EQ(archive->GetLump(0)->Size, 0);
	FResourceLump *b = archive->GetLump(1);
	// b.txt is cut so that it ends exactly at the end of the file.
	EXPECT_EQ(b->GetFileOffset() + b->Size, int(pak.size()));
	// a.txt, whose offset is outside the file, is named in one warning.
	EXPECT_EQ(capture.Count("\034KWARNING: cut.pak is damaged: lump a.txt"), 1) << capture.Text();
}

// e1.wad and maps/e2.wad are both flagged as embedded. Paths starting with ".." or "/" are not,
// and "/etc/passwd" is hidden. The embedded e1.wad gets an empty short name.
TEST(PakFileTest, WadsAtTheRootAreMarkedEmbedded)
{
	auto archive = OpenFromMemory(PakBuilder()
		.Lump("e1.wad", WadBuilder().Lump("E1M1", 10).Build())
		.Lump("maps/e2.wad", TextBytes("x"))
		.Lump("../../x.wad", TextBytes("x"))
		.Lump("/etc/passwd", TextBytes("x"))
		.Build(), "/some/dir/maps.pak", true);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->GetLump(0)->Flags, LUMPFLAG_EMBEDDED);
	EXPECT_STREQ(archive->GetLump(0)->ShortName, "");
	EXPECT_EQ(archive->GetLump(1)->Flags, LUMPFLAG_EMBEDDED);
	EXPECT_EQ(archive->GetLump(2)->Flags, 0);
	EXPECT_EQ(archive->GetLump(3)->Flags, 0);
	EXPECT_EQ(archive->GetLump(3)->Space, NAMESPACE_HIDDEN);
}

} // namespace
