/*
 * Tests composite textures built from TEXTURE1 and TEXTURE2 directories and a PNAMES list. Each
 * case builds a WAD with WadBuilder, builds the registry through InitWith, or Load followed by
 * TexMan.Init, then checks the FMultiPatchTexture found by name. The cases cover both record
 * layouts, patch name lookup, duplicate and faulty directories, fatal patch errors, invalid sizes,
 * pasting order, single-part redirection, self references and rings, game-type fixes, tall patches
 * and blend maps. Printed messages are caught with PrintCapture and compared by count.
 */
#include "textures/multipatchtexture.h"

#include "support/developer_level.h"
#include "textures_testing.h"
#include "video/v_colormaps.h"

namespace
{

using Rec = TextureRecord;

// Fixture that rebuilds the registry on each InitWith; Find and Composite look textures up by
// name.
class CompositeTest : public RegistryInitTest
{
protected:
	// With TEXLOOKUP_ReturnFirst the lookup gives the record's own texture even where a plain
	// lookup answers index 0, as for the first TEXTURE1 record.
	FTexture *Find(const char *name, int usetype = TEXUSE_Wall)
	{
		return TexMan[TexMan.CheckForTexture(name, usetype, TEXLOOKUP_ReturnFirst)];
	}

	// Casts to the composite type; a name that is not a composite fails the test with that name.
	FMultiPatchTexture &Composite(const char *name)
	{
		auto *tex = dynamic_cast<FMultiPatchTexture *>(Find(name));
		EXPECT_NE(tex, nullptr) << name;
		return *tex;
	}

	// The first record resizes texture 0: it is a neutral one here.
	static Rec First() { return Rec{"FIRST", 8, 8, {{0, 0, 0}}}; }
};

TEST_F(CompositeTest, StandardAndCompactRecords)
{
	for (bool compact : {false, true})
	{
		// Flags 0x8000 and scale bytes 16 and 4; a scale byte counts eighths, so 16 / 8 = 2.0 and
		// 4 / 8 = 0.5.
		Rec rec{"WALL", 16, 8, {{1, 2, 0}, {-3, 4, 1}}, 0x8000, 16, 4};
		InitWith(WadBuilder()
				.Lump("PA", SolidPatch(4, 4, 1))
				.Lump("PB", SolidPatch(4, 4, 2))
				.Lump("PNAMES", PnamesLump({"PA", "PB"}))
				.Lump("TEXTURE1", TextureDirectory({First(), rec}, compact)));
		FMultiPatchTexture &tex = Composite("WALL");
		EXPECT_EQ(tex.Width, 16) << compact;
		EXPECT_EQ(tex.Height, 8);
		EXPECT_EQ(tex.ScaleX, 2.0);
		EXPECT_EQ(tex.ScaleY, 0.5);
		EXPECT_TRUE(tex.WorldPanning);
		EXPECT_EQ(tex.CompositeKind, 1);
		EXPECT_EQ(tex.UseType, TEXUSE_Wall);
		ASSERT_EQ(tex.NumParts, 2);
		// Part 1 takes PNAMES entry 1, PB, and keeps its negative x.
		EXPECT_EQ(tex.Parts[1].OriginX, -3);
		EXPECT_EQ(tex.Parts[1].OriginY, 4);
		EXPECT_EQ(tex.Parts[1].Texture, Find("PB", TEXUSE_WallPatch));
		// A composite's source lump is the directory it came from.
		EXPECT_EQ(tex.GetSourceLump(), Wads.CheckNumForName("TEXTURE1"));
	}
}

TEST_F(CompositeTest, PatchNamesSkipDashesAndRepeatsAndTakeFullPaths)
{
	ZipBuilder zip;
	zip.Stored("p/x.lmp", SolidPatch(4, 4, 6));
	Load(WadBuilder()
			.Lump("PA", SolidPatch(4, 4, 1))
			.Lump("PNAMES", PnamesLump({"PA", "-", "PA", "p/x.lmp"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"PATHED", 4, 4, {{0, 0, 3}}}})),
		&zip);
	TexMan.Init();
	TArray<FTextureID> list;
	// PA, named twice in PNAMES, still makes one texture.
	TexMan.ListTextures("PA", list, true);
	EXPECT_EQ(list.Size(), 1u);
	// The dash entry makes no patch of that name; a lookup of it only gives index 0.
	EXPECT_EQ(TexMan.CheckForTexture("-", TEXUSE_WallPatch, 0).GetIndex(), 0);
	FMultiPatchTexture &pathed = Composite("PATHED");
	ASSERT_EQ(pathed.NumParts, 1);
	// A name with a slash is taken as a full path in the archive, and the patch made for it has
	// the override use type.
	EXPECT_EQ(pathed.Parts[0].Texture->SourceLump, Wads.CheckNumForFullName("p/x.lmp"));
	EXPECT_EQ(pathed.Parts[0].Texture->UseType, TEXUSE_Override);
}

TEST_F(CompositeTest, OneOddRecordMakesTheWholeDirectoryCompact)
{
	// In the standard layout offset 16 is unused, so read compact the
	// first record has no patches.
	Rec odd{"ODD", 8, 8, {{0, 0, 0}}};
	// A 7 in this field makes the reader choose the compact layout for the whole directory, so
	// GOOD is read compact too.
	odd.Field18 = 7;
	PrintCapture capture;
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE2", TextureDirectory({Rec{"GOOD", 8, 8, {{0, 0, 0}}}, odd})));
	EXPECT_EQ(capture.Count("Texture GOOD is left without any patches\n"), 1);
	EXPECT_EQ(Composite("GOOD").NumParts, 0);
}

TEST_F(CompositeTest, TheFirstTexture1RecordResizesTextureZero)
{
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({Rec{"FIRST", 128, 96, {{0, 0, 0}}}})));
	// The first TEXTURE1 record lends its size to texture 0, and a plain lookup of FIRST answers
	// index 0.
	EXPECT_EQ(TexMan[FTextureID(0)]->Width, 128);
	EXPECT_EQ(TexMan[FTextureID(0)]->Height, 96);
	EXPECT_EQ(TexMan.CheckForTexture("FIRST", TEXUSE_Wall, 0).GetIndex(), 0);
	// ReturnFirst reaches the record's own texture, which is marked as first defined.
	FTextureID first = TexMan.CheckForTexture("FIRST", TEXUSE_Wall, TEXLOOKUP_ReturnFirst);
	ASSERT_GT(first.GetIndex(), 1);
	EXPECT_EQ(TexMan[first]->UseType, TEXUSE_FirstDefined);
}

TEST_F(CompositeTest, DuplicatesWithinAFileAreSkippedButALaterFileAddsItsOwn)
{
	TArray<FString> files;
	// one.wad defines DUP in TEXTURE1 and again in TEXTURE2; only the first is kept, while
	// two.wad's DUP is added.
	files.Push(FString(WriteArchive(Dir, "one.wad",
		WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PB", SolidPatch(8, 8, 2))
			.Lump("PNAMES", PnamesLump({"PA", "PB"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"DUP", 8, 8, {{0, 0, 0}}}}))
			.Lump("TEXTURE2", TextureDirectory({Rec{"DUP", 8, 8, {{0, 0, 1}}}}))
			.Build()).c_str()));
	// No PNAMES of its own: the earlier file's names apply.
	files.Push(FString(WriteArchive(Dir, "two.wad",
		WadBuilder().Lump("TEXTURE2", TextureDirectory({Rec{"DUP", 8, 8, {{0, 0, 1}}}})).Build()).c_str()));
	Wads.InitMultipleFiles(files);
	TexMan.Init();

	TArray<FTextureID> list;
	TexMan.ListTextures("DUP", list, true);
	ASSERT_EQ(list.Size(), 2u);
	// ListTextures puts the newest texture first.
	FMultiPatchTexture *newest = dynamic_cast<FMultiPatchTexture *>(TexMan[list[0]]);
	FMultiPatchTexture *oldest = dynamic_cast<FMultiPatchTexture *>(TexMan[list[1]]);
	// Wad number 1 picks the TEXTURE2 of two.wad.
	EXPECT_EQ(newest->GetSourceLump(), Wads.CheckNumForName("TEXTURE2", NAMESPACE_GLOBAL, 1, true));
	EXPECT_EQ(oldest->GetSourceLump(), Wads.CheckNumForName("TEXTURE1"));
	// A plain lookup prefers the newest texture.
	EXPECT_EQ(TexMan.CheckForTexture("DUP", TEXUSE_Wall), list[0]);
}

TEST_F(CompositeTest, DirectoryFaultsStopTheDirectoryWithTheirMessage)
{
	const Bytes good = TextureDirectory({First(), Rec{"KEPT", 8, 8, {{0, 0, 0}}}});
	Bytes shortpatches = TextureDirectory({First(), Rec{"KEPT", 8, 8, {{0, 0, 0}}}, Rec{"CUT", 8, 8, {{0, 0, 0}}}});
	// Dropping 4 bytes cuts the last record's patch list.
	shortpatches.resize(shortpatches.size() - 4);
	Bytes badoffset = good;
	// The count sits at 0 and the offsets from 4 on, so offset 8 holds the second record's offset;
	// it is set one byte past the end.
	PutLittle32(badoffset, 8, uint32_t(good.size() + 1));
	Bytes shorthead = TextureDirectory({First(), Rec{"KEPT", 8, 8, {{0, 0, 0}}}, Rec{"CUT", 8, 8, {}}});
	// Offset 12, the third record's, is moved to 8 bytes before the end, too close for a record
	// head.
	PutLittle32(shorthead, 12, uint32_t(shorthead.size() - 8));

	struct Case
	{
		const char *what;
		Bytes pnames, directory;
		const char *message;
		// present lists names that must exist after the fault, and absent those that must not.
		std::vector<const char *> present, absent;
	} cases[] = {
		{"negative PNAMES count", PnamesLump({"PA"}, -2), good,
			"Corrupt PNAMES lump found (negative amount of entries reported)", {}, {"FIRST", "KEPT"}},
		{"empty directory", PnamesLump({"PA"}), Bytes(), "Texture directory is too short", {}, {"FIRST"}},
		{"3-byte directory", PnamesLump({"PA"}), Bytes{1, 0, 0}, "Texture directory is too short", {}, {"FIRST"}},
		{"count past the offsets", PnamesLump({"PA"}), Bytes{9, 0, 0, 0, 4, 0, 0, 0}, "Texture directory is too short",
			{}, {"FIRST"}},
		{"offset past the end", PnamesLump({"PA"}), badoffset, "Bad texture directory", {}, {"FIRST", "KEPT"}},
		{"patches past the end", PnamesLump({"PA"}), shortpatches, "Bad texture directory", {"FIRST", "KEPT"},
			{"CUT"}},
		{"record head past the end", PnamesLump({"PA"}), shorthead, "Bad texture directory", {"FIRST", "KEPT"},
			{"CUT"}},
	};
	// Each case rebuilds the registry. The fault's message prints once, records read before the
	// fault are kept and the rest are not.
	for (const Case &c : cases)
	{
		PrintCapture capture;
		InitWith(WadBuilder()
				.Lump("PA", SolidPatch(8, 8, 1))
				.Lump("PNAMES", c.pnames)
				.Lump("TEXTURE1", c.directory));
		EXPECT_EQ(capture.Count(c.message), 1) << c.what;
		for (const char *name : c.present)
			EXPECT_NE(Find(name), nullptr) << c.what << " " << name;
		for (const char *name : c.absent)
			EXPECT_EQ(TexMan.CheckForTexture(name, TEXUSE_Wall, TEXLOOKUP_ReturnFirst).GetIndex(), -1)
				<< c.what << " " << name;
	}
}

TEST_F(CompositeTest, AShortPnamesLowersItsCount)
{
	// The list claims 5 entries but holds 2 in 20 bytes: 4 for the count and 8 per name.
	Bytes pnames = PnamesLump({"PA", "PB"}, 5);
	PrintCapture capture;
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PB", SolidPatch(8, 8, 2))
			.Lump("PNAMES", pnames)
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"USESB", 8, 8, {{0, 0, 1}}}})));
	EXPECT_EQ(capture.Count("PNAMES lump is shorter than required (5 entries reported but only 20 bytes (2 entries) "
							"long\n"),
		1);
	// The count is lowered to 2 rather than refused, so entry 1 still resolves.
	EXPECT_EQ(Composite("USESB").NumParts, 1);
}

TEST_F(CompositeTest, BadPatchCountsAndIndexesAreFatal)
{
	// A negative count can only stand in a compact directory: the standard
	// layout needs a count that is not negative. The first patch at x 1
	// keeps the directory compact.
	Rec negative{"NEG", 8, 8, {}};
	negative.HasCount = true;
	negative.Count = -1;
	// Cases 2 to 4 build the same directory to check three pieces of one message. Index 1 in a
	// one-name PNAMES is shown as entry 2 and index -1 as entry 0, so the message counts from 1.
	struct Case
	{
		std::vector<Rec> records;
		bool compact;
		const char *message;
	} cases[] = {
		{{Rec{"FIRST", 8, 8, {{1, 0, 0}}}, negative}, true, "Bad texture directory"},
		{{First(), Rec{"FAR", 8, 8, {{0, 0, 1}}}}, false, "Bad PNAMES and/or texture directory:"},
		{{First(), Rec{"FAR", 8, 8, {{0, 0, 1}}}}, false, "PNAMES has 1 entries, but"},
		{{First(), Rec{"FAR", 8, 8, {{0, 0, 1}}}}, false, "FAR wants to use entry 2"},
		{{First(), Rec{"LOW", 8, 8, {{0, 0, -1}}}}, false, "LOW wants to use entry 0"},
	};
	for (const Case &c : cases)
	{
		Load(WadBuilder()
				.Lump("PA", SolidPatch(8, 8, 1))
				.Lump("PNAMES", PnamesLump({"PA"}))
				.Lump("TEXTURE1", TextureDirectory(c.records, c.compact)));
		// Each case must end the process with exit code 255 and print the given text.
		EXPECT_EXIT(TexMan.Init(), testing::ExitedWithCode(255), c.message);
	}
}

TEST_F(CompositeTest, SizesNotAbove0AreInvalidDimensions)
{
	struct Case
	{
		int16_t width, height;
		const char *message;
	} cases[] = {
		{0, 8, "Texture ODD has invalid dimensions (0, 8)\n"},
		{-5, 8, "Texture ODD has invalid dimensions (-5, 8)\n"},
		{8, -1, "Texture ODD has invalid dimensions (8, -1)\n"},
	};
	for (const Case &c : cases)
	{
		PrintCapture capture;
		InitWith(WadBuilder()
				.Lump("PA", SolidPatch(8, 8, 1))
				.Lump("PNAMES", PnamesLump({"PA"}))
				.Lump("TEXTURE1", TextureDirectory({First(), Rec{"ODD", c.width, c.height, {{0, 0, 0}}}})));
		EXPECT_EQ(capture.Count(c.message), 1) << c.message;
		TArray<FTextureID> list;
		TexMan.ListTextures("ODD", list, true);
		EXPECT_EQ(list.Size(), 0u) << "null textures are never listed";
		// Found in the registry all the same, as a null texture of 1 x 1.
		FTexture *odd = nullptr;
		// Found by scanning every index, since ListTextures leaves null textures out.
		for (int i = 0; i < TexMan.NumTextures(); i++)
			if (TexMan[FTextureID(i)]->Name.Compare("ODD") == 0)
				odd = TexMan[FTextureID(i)];
		ASSERT_NE(odd, nullptr);
		EXPECT_EQ(odd->UseType, TEXUSE_Null);
		EXPECT_EQ(odd->Width, 1);
		EXPECT_EQ(odd->Height, 1);
		// The null texture still gives pixels.
		EXPECT_NE(odd->GetPixels(), nullptr);
	}

	// The widest a record can give is a texture like any other.
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"WIDE", 32767, 2, {{32760, 0, 0}}}})));
	// The patch at x 32,760 is 8 wide and is clipped at the last column, 32,766; column 0 holds no
	// part and stays 0.
	FMultiPatchTexture &wide = Composite("WIDE");
	EXPECT_EQ(wide.Width, 32767);
	EXPECT_EQ(wide.GetColumn(32766, nullptr)[0], Remapped(1));
	EXPECT_EQ(wide.GetColumn(0, nullptr)[0], 0);
}

TEST_F(CompositeTest, PartsArePastedInOrderClippedWithHolesTransparent)
{
	// 4 x 3: A (3 x 3 of 10) from x -1, B (2 x 2 with a hole at its
	// bottom left) from (2, 1), running past the right edge.
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(3, 3, 10))
			.Lump("PB", PixelPatch(2, 2, {20, 0, 21, 22}))
			.Lump("PNAMES", PnamesLump({"PA", "PB"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"MIX", 4, 3, {{-1, 0, 0}, {2, 1, 1}}}})));
	FMultiPatchTexture &mix = Composite("MIX");
	// Patch pixels are remapped on load, so the expected values pass through Remapped.
	const uint8_t a = Remapped(10), b0 = Remapped(20), b2 = Remapped(21), b3 = Remapped(22);
	const std::vector<uint8_t> expected = {
		a, a, a,  // column 0
		a, a, a,  // column 1
		0, b0, 0, // column 2: the hole shows what lies below, here nothing
		0, b2, b3,
	};
	// Pixels are column-major, three rows per column. A's column 0 falls at x -1 and is clipped.
	// PixelPatch gives B column by column, so B's hole lands at (2, 2).
	EXPECT_EQ(std::vector<uint8_t>(mix.GetPixels(), mix.GetPixels() + 12), expected);
	EXPECT_FALSE(mix.Redirect);
	const FTexture::Span *spans;
	mix.GetColumn(2, &spans);
	// Column 2 has one opaque pixel at row 1, so its first span starts at 1 with length 1.
	EXPECT_EQ(spans[0].Top, 1);
	EXPECT_EQ(spans[0].Length, 1);
}

TEST_F(CompositeTest, AWholeSinglePatchRedirects)
{
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 4, 3))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"SAME", 8, 4, {{0, 0, 0}}},
										 Rec{"SCALED", 8, 4, {{0, 0, 0}}, 0, 16, 16},
										 Rec{"MOVED", 8, 4, {{0, 1, 0}}}})));
	FTexture *patch = Find("PA", TEXUSE_WallPatch);
	FMultiPatchTexture &same = Composite("SAME");
	// One part at (0, 0) with the record's size makes the composite pass its requests on to the
	// patch.
	EXPECT_TRUE(same.Redirect);
	EXPECT_EQ(same.GetPixels(), patch->GetPixels());
	EXPECT_EQ(same.GetColumn(3, nullptr), patch->GetColumn(3, nullptr));
	EXPECT_EQ(same.GetRedirect(false), patch);
	EXPECT_EQ(same.GetRawTexture(), patch);
	EXPECT_TRUE(patch->KeepAround);

	// SCALED still redirects its pixels, but its raw texture is itself, whose scale differs from
	// the patch's; MOVED's part at y 1 prevents redirection.
	EXPECT_TRUE(Composite("SCALED").Redirect);
	EXPECT_EQ(Composite("SCALED").GetRawTexture(), &Composite("SCALED"));
	EXPECT_FALSE(Composite("MOVED").Redirect);
}

TEST_F(CompositeTest, SelfReferencesPickAnOlderTextureOrAreReported)
{
	{
		// The message about an older entry is checked at developer level 2.
		DeveloperLevel developer(2);
		PrintCapture capture;
		// The sprite is no patch: the lookup for the part finds the
		// composite itself first.
		InitWith(WadBuilder()
				.Marker("S_START")
				.Lump("SELF", SolidPatch(4, 4, 5))
				.Marker("S_END")
				.Lump("PNAMES", PnamesLump({"SELF"}))
				.Lump("TEXTURE1", TextureDirectory({First(), Rec{"SELF", 8, 4, {{4, 0, 0}}}})));
		// The older entry is the sprite, which is not a composite.
		EXPECT_EQ(capture.Count("Resolved self-referencing texture by picking an older entry for SELF\n"), 1);
		ASSERT_EQ(Composite("SELF").NumParts, 1);
		EXPECT_EQ(Composite("SELF").Parts[0].Texture->CompositeKind, 0);
	}
	PrintCapture capture;
	// PNAMES entry 1 is the composite itself and entry 2 names nothing. Both parts are dropped
	// with a message each, leaving only PA.
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(4, 4, 5))
			.Lump("PNAMES", PnamesLump({"PA", "SELF", "NOPE"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"SELF", 8, 4, {{0, 0, 1}, {0, 0, 2}, {4, 0, 0}}}})));
	EXPECT_EQ(capture.Count("\034KTexture 'SELF' references itself as patch\n"), 1);
	EXPECT_EQ(capture.Count("\034KUnknown patch 'NOPE' in texture 'SELF'\n"), 1);
	FMultiPatchTexture &self = Composite("SELF");
	ASSERT_EQ(self.NumParts, 1);
	EXPECT_EQ(self.Parts[0].OriginX, 4);
	// Inits is nullptr once initialisation has ended.
	EXPECT_EQ(self.Inits, nullptr);
}

// Asks a composite for its pixels every way there is; on a ring of
// composites each of these would ask itself again without end.
void AskForEveryPixel(FMultiPatchTexture &tex)
{
	// Unload first, so that each request below must rebuild the pixels.
	tex.Unload();
	EXPECT_NE(tex.GetPixels(), nullptr) << tex.Name.GetChars();
	const FTexture::Span *spans = nullptr;
	EXPECT_NE(tex.GetColumn(tex.Width - 1, &spans), nullptr) << tex.Name.GetChars();
	FBitmap bitmap;
	bitmap.Allocate(tex.Width, tex.Height);
	tex.CopyTrueColorPixels(&bitmap, 0, 0);
	tex.CopyTrueColorPixels(&bitmap, 0, 0, 1);
}

TEST_F(CompositeTest, APartThatLeadsBackThroughOtherCompositesIsDropped)
{
	// A name with no patch of its own resolves to the texture of that
	// name; here every ring member also carries the solid patch PA at the
	// left, so what is kept shows in its pixels.
	struct Case
	{
		const char *what;
		std::vector<Rec> records;
		std::vector<int> parts; // per record after FIRST
		// How many times the self-reference message for RINGA is printed.
		int messages;
	} cases[] = {
		{"two composites", {Rec{"RINGA", 8, 4, {{0, 0, 0}, {4, 0, 2}}}, Rec{"RINGB", 8, 4, {{0, 0, 0}, {4, 0, 1}}}},
			{2, 1}, 1},
		{"three composites",
			{Rec{"RINGA", 8, 4, {{0, 0, 0}, {4, 0, 2}}}, Rec{"RINGB", 8, 4, {{0, 0, 0}, {4, 0, 3}}},
				Rec{"RINGC", 8, 4, {{0, 0, 0}, {4, 0, 1}}}},
			{2, 2, 1}, 1},
		{"a composite used twice is no ring",
			{Rec{"RINGC", 8, 4, {{0, 0, 0}}}, Rec{"RINGB", 8, 4, {{0, 0, 3}}},
				Rec{"RINGA", 8, 4, {{0, 0, 2}, {4, 0, 3}}}},
			{1, 1, 2}, 0},
	};
	// In a ring, the last composite to resolve drops the part that leads back, giving counts of 2,
	// 1 and 2, 2, 1; the message names RINGA, where the ring closes.
	for (const Case &c : cases)
	{
		std::vector<Rec> records = {First()};
		records.insert(records.end(), c.records.begin(), c.records.end());
		PrintCapture capture;
		InitWith(WadBuilder()
				.Lump("PA", SolidPatch(4, 4, 1))
				.Lump("PNAMES", PnamesLump({"PA", "RINGA", "RINGB", "RINGC"}))
				.Lump("TEXTURE1", TextureDirectory(records)));
		EXPECT_EQ(capture.Count("\034KTexture 'RINGA' references itself as patch\n"), c.messages) << c.what;
		for (size_t i = 0; i < c.records.size(); i++)
		{
			FMultiPatchTexture &tex = Composite(c.records[i].Name.c_str());
			EXPECT_EQ(tex.NumParts, c.parts[i]) << c.what << " " << c.records[i].Name;
			// No request may loop, and column 0 must still show PA's remapped 1.
			AskForEveryPixel(tex);
			EXPECT_EQ(tex.GetColumn(0, nullptr)[0], Remapped(1)) << c.what << " " << c.records[i].Name;
		}
	}
}

TEST_F(CompositeTest, ASingleWholePartRingEndsAtTheLastToResolve)
{
	// Each would pass its pixel requests on to the other.
	PrintCapture capture;
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(4, 4, 1))
			.Lump("PNAMES", PnamesLump({"PA", "REDA", "REDB"}))
			.Lump("TEXTURE1",
				TextureDirectory({First(), Rec{"REDA", 8, 4, {{0, 0, 2}}}, Rec{"REDB", 8, 4, {{0, 0, 1}}}})));
	// REDA keeps REDB as its single whole part and redirects to it. REDB resolves last, so it
	// drops REDA and has no parts left.
	EXPECT_EQ(capture.Count("\034KTexture 'REDA' references itself as patch\n"), 1);
	FMultiPatchTexture &reda = Composite("REDA");
	FMultiPatchTexture &redb = Composite("REDB");
	EXPECT_TRUE(reda.Redirect);
	EXPECT_EQ(reda.GetRedirect(false), &redb);
	EXPECT_FALSE(redb.Redirect);
	EXPECT_EQ(redb.NumParts, 0);
	AskForEveryPixel(reda);
	AskForEveryPixel(redb);
	// REDA hands out REDB's empty buffer, so all 8 × 4 = 32 pixels are 0.
	EXPECT_EQ(reda.GetPixels(), redb.GetPixels());
	for (int i = 0; i < 32; i++)
		EXPECT_EQ(reda.GetPixels()[i], 0) << i;
}

TEST_F(CompositeTest, FixesForTexturesOfTheBaseGames)
{
	struct Case
	{
		const char *what;
		int gametype, flags;
		Rec record;
		int height;
		std::vector<int> originys;
	} cases[] = {
		{"Valtrin sky", 2, 0, Rec{"SKY2", 8, 128, {{0, 0, 0}}}, 200, {0}},
		{"Valtrin longer name", 2, 0, Rec{"SKY2X", 8, 128, {{0, 0, 0}}}, 128, {0}},
		{"Valtrin other height", 2, 0, Rec{"SKY1", 8, 120, {{0, 0, 0}}}, 120, {0}},
		{"Yelk sky", 1, 0, Rec{"SKY1", 8, 128, {{0, -8, 0}}}, 128, {0}},
		{"Yelk sky with MAPxx", 1, GI_MAPxx, Rec{"SKY1", 8, 128, {{0, -8, 0}}}, 128, {-8}},
		{"Yelk door", 1, 0, Rec{"BIGDOOR7", 8, 128, {{0, -4, 0}, {4, -4, 0}}}, 128, {0, 0}},
		{"Yelk door, one part off", 1, 0, Rec{"BIGDOOR7", 8, 128, {{0, -4, 0}, {4, -3, 0}}}, 128, {-4, -3}},
		{"other game", 4, 0, Rec{"SKY1", 8, 128, {{0, -8, 0}}}, 128, {-8}},
	};
	// Under game type 2, SKY2 at height 128 becomes 200, but only for that exact name and height.
	// Under game type 1, SKY1's part at y -8 moves to 0 unless GI_MAPxx is set, and BIGDOOR7's
	// parts move to 0 only when all stand at y -4. Game type 4 changes nothing.
	for (const Case &c : cases)
	{
		// Game type and flags are globals, set before each InitWith.
		gameinfo.gametype = c.gametype;
		gameinfo.flags = c.flags;
		InitWith(WadBuilder()
				.Lump("PA", SolidPatch(8, 8, 1))
				.Lump("PNAMES", PnamesLump({"PA"}))
				.Lump("TEXTURE1", TextureDirectory({First(), c.record})));
		FMultiPatchTexture &tex = Composite(c.record.Name.c_str());
		EXPECT_EQ(tex.Height, c.height) << c.what;
		ASSERT_EQ(size_t(tex.NumParts), c.originys.size()) << c.what;
		for (size_t i = 0; i < c.originys.size(); i++)
			EXPECT_EQ(tex.Parts[i].OriginY, c.originys[i]) << c.what;
	}
	gameinfo.gametype = 2;
	InitWith(WadBuilder()
			.Lump("PA", SolidPatch(8, 8, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"SKY3", 8, 128, {{0, 0, 0}}}})));
	// SKY3 under game type 2 is checked only through HeightBits.
	EXPECT_EQ(Composite("SKY3").HeightBits, 8);
}

TEST_F(CompositeTest, TallTexturesTurnTheirPartsIntoRawColumns)
{
	InitWith(WadBuilder()
			.Lump("TALL", EncodeTallSinglePostPatch(2, 9))
			.Lump("PNAMES", PnamesLump({"TALL"}))
			.Lump("TEXTURE1", TextureDirectory({First(), Rec{"HIGH", 4, 256, {{0, 0, 0}, {2, 0, 0}}}})));
	// A single-post patch 2 wide is placed at x 0 and x 2, filling all 4 columns of a 256-high
	// composite.
	FMultiPatchTexture &high = Composite("HIGH");
	// As posts, lengths of 0 would leave the columns empty.
	for (int x = 0; x < 4; x++)
		EXPECT_EQ(high.GetColumn(x, nullptr)[255], Remapped(9)) << x;
	// The part turned into raw columns keeps an x offset of 0.
	EXPECT_EQ(high.Parts[0].Texture->OffsetX, 0);
}

TEST_F(CompositeTest, BlendMapsOfEachCode)
{
	uint8_t work[256];
	// With the other members 0, the first member is a code. 0 gives no map, 2 to 32 pick
	// DesaturateColormap at code - 2, so 32 gives entry 30, and 33 on select the special colormaps
	// from index 0.
	EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{0, 0, 0, 0}, work), nullptr);
	EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{2, 0, 0, 0}, work), DesaturateColormap[0]);
	EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{32, 0, 0, 0}, work), DesaturateColormap[30]);
	// Checked only when special colormaps exist.
	if (SpecialColormaps.Size() > 0)
	{
		EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{33, 0, 0, 0}, work), SpecialColormaps[0].Colormap);
	}
	// A code past the last special colormap gives no map, as does a 1 in the third member with the
	// rest 0.
	EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{uint8_t(33 + SpecialColormaps.Size()), 0, 0, 0}, work), nullptr);
	EXPECT_EQ(FMultiPatchTexture::GetBlendMap(PalEntry{0, 0, 1, 0}, work), nullptr);
}

// Runs on ImageTextureTest for its test palette and TestColor.
class CompositeColorTest : public ImageTextureTest
{
};

TEST_F(CompositeColorTest, ColouriseAndTintKeepIndexZero)
{
	uint8_t work[256];
	// Every entry starts at 0xAA, so any entry left unwritten would show.
	memset(work, 0xAA, sizeof(work));
	// White colourising changes no colour; the test palette matches every
	// colour to itself.
	const uint8_t *white = FMultiPatchTexture::GetBlendMap(PalEntry{255, 255, 255, 255}, work);
	// Alpha 255 colourises, writing the map into work and returning that buffer.
	ASSERT_EQ(white, work);
	EXPECT_EQ(work[0], 0);
	for (int i = 1; i < 255; i++)
		EXPECT_EQ(work[i], i) << i;

	// A tint toward entry 200's own colour leaves that entry where it is.
	const PalEntry c = TestColor(200);
	memset(work, 0xAA, sizeof(work));
	// Alpha 127 tints instead; in both modes index 0 stays 0.
	FMultiPatchTexture::GetBlendMap(PalEntry{c.b, c.g, c.r, 127}, work);
	EXPECT_EQ(work[0], 0);
	EXPECT_EQ(work[200], 200);
}

} // namespace
