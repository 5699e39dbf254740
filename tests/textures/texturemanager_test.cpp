/*
 * Unit tests for the texture manager's table. They cover adding textures into a case-insensitive
 * name hash with newest-first chains, id arithmetic and bounds, and lookups by name, use type and
 * flags. They also cover full-path lookups that make textures from archive lumps on demand,
 * replacement, listing, drawing through animations and palette substitutes, file-range
 * compatibility and teardown. With the fixture's registry, slot 0 holds the null texture, so the
 * first Add lands at 1. Add wraps an 8x8 FTestTexture. LoadFullPaths puts a zip behind a WAD
 * holding an IMGY image, a text file and a patch. Tests that reset globals such as PalSubstitutes
 * or cvars restore them before they end.
 */
#include "textures/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "core/superfasthash.h"
#include "textures/r_sky.h"
#include "textures_testing.h"

// Makes the cvar usable here so the drawing test can switch substitutes off.
EXTERN_CVAR(Bool, vid_nopalsubstitutions)

namespace
{

class TextureManagerTest : public TextureLumpTest
{
protected:
	FTextureID Add(const char *name, int usetype)
	{
		// The texture is handed to AddTexture, and the tests never delete one added this way.
		return TexMan.AddTexture(new FTestTexture(name, usetype, 8, 8));
	}

	// A lump made for full-path lookups: a patch, an IMGY image and
	// something no probe takes, in a zip after a WAD.
	void LoadFullPaths()
	{
		ZipBuilder zip;
		zip.Stored("graphics/logo.img", ImgyLump(2, 2, 0, 0, 0, {1, 2, 3, 4}))
			.Stored("graphics/notes.txt", TextBytes("hello"))
			.Stored("deep/dir/ring.lmp", EncodePatch(1, 1, 0, 0, {{{0, {5}}}}));
		Load(WadBuilder().Lump("STUFF", Bytes(3, 1)), &zip);
	}
};

} // namespace

TEST_F(TextureManagerTest, AddTextureHashesByNameNewestFirst)
{
	FTextureID first = Add("same", TEXUSE_Wall);
	FTextureID second = Add("SAME", TEXUSE_Flat);
	FTextureID unnamed = TexMan.AddTexture(new FTestTexture("", TEXUSE_Override));
	// Slot 0 is taken by the null texture, so additions start at 1.
	EXPECT_EQ(first.GetIndex(), 1);
	EXPECT_EQ(second.GetIndex(), 2);
	EXPECT_EQ(TexMan[first]->Id, first);

	// Names hash without regard to case, so "same" and "SAME" share a bucket. Its head is the
	// newer one, and HashNext leads back to the older.
	unsigned bucket = MakeKey("SAME") % FTextureManager::HASH_SIZE;
	EXPECT_EQ(TexMan.HashHeads[bucket], second.GetIndex());
	EXPECT_EQ(TexMan.Textures[second.GetIndex()].HashNext, first.GetIndex());
	// An unnamed texture gets a slot but joins no chain and heads no bucket.
	EXPECT_EQ(TexMan.Textures[unnamed.GetIndex()].HashNext, FTextureManager::HASH_END);
	for (int head : TexMan.HashHeads)
		EXPECT_NE(head, unnamed.GetIndex());
	// A new slot translates to itself until an animation changes it.
	EXPECT_EQ(TexMan.AnimTranslation[2], 2);
	EXPECT_EQ(TexMan.AddTexture(nullptr).GetIndex(), -1);
}

TEST_F(TextureManagerTest, IdsAddUpToTheEndOfTheRegistry)
{
	Add("A", TEXUSE_Wall);
	Add("B", TEXUSE_Wall);
	struct Case
	{
		int id, n, expected;
	} cases[] = {{1, 1, 2}, {1, 2, -1}, {2, 5, -1}, {0, 1, 0}, {-1, 2, -1}, {2, -1, 1}};
	for (const Case &c : cases)
		EXPECT_EQ((FTextureID(c.id) + c.n).GetIndex(), c.expected) << c.id << " + " << c.n;
}

TEST_F(TextureManagerTest, IndexingGivesNullOutsideTheTable)
{
	Add("A", TEXUSE_Wall);
	const int count = TexMan.NumTextures();
	// Both operator[] and operator() give null for any index below 0 or at or past the count.
	EXPECT_EQ(TexMan[FTextureID(-1)], nullptr);
	EXPECT_EQ(TexMan[FTextureID(count)], nullptr);
	EXPECT_EQ(TexMan[FTextureID(count + 5)], nullptr);
	ASSERT_NE(TexMan[FTextureID(0)], nullptr);
	EXPECT_EQ(TexMan[FTextureID(0)]->UseType, TEXUSE_Null);
	EXPECT_EQ(TexMan(FTextureID(count)), nullptr);
	EXPECT_EQ(TexMan(FTextureID(-1)), nullptr);
}

TEST_F(TextureManagerTest, TheCountStaysAtOneAddress)
{
	// The pointer is taken once and read after each change. It must follow the count through adds,
	// DeleteAll and a refill.
	const uint32_t *address = TexMan.NumTexturesAddress();
	EXPECT_EQ(*address, 1u);
	Add("A", TEXUSE_Wall);
	EXPECT_EQ(*address, 2u);
	TexMan.DeleteAll();
	EXPECT_EQ(*address, 0u);
	// EmptyRegistry puts the null texture back, so B and C bring the count to 3.
	EmptyRegistry();
	Add("B", TEXUSE_Wall);
	Add("C", TEXUSE_Wall);
	EXPECT_EQ(TexMan.NumTexturesAddress(), address);
	EXPECT_EQ(*address, 3u);
	EXPECT_EQ(TexMan.NumTextures(), 3);
}

TEST_F(TextureManagerTest, SineTableTruncatesTowardZero)
{
	struct Case
	{
		int index, value;
	} cases[] = {{0, 0}, {256, 11585}, {512, 16384}, {1024, 0}, {1280, -11585}, {1536, -16384}, {1, 50}};
	for (const Case &c : cases)
		EXPECT_EQ(TexMan.SineTable[c.index], c.value) << c.index;
}

TEST_F(TextureManagerTest, SpecialNames)
{
	Add("WALL", TEXUSE_Wall);
	// "-" names the null texture. The empty string and null name nothing for CheckForTexture, but
	// GetTexture turns both into 0, and FindTexture gives null for both.
	EXPECT_EQ(TexMan.CheckForTexture("-", TEXUSE_Wall).GetIndex(), 0);
	EXPECT_EQ(TexMan.CheckForTexture("", TEXUSE_Wall).GetIndex(), -1);
	EXPECT_EQ(TexMan.CheckForTexture(nullptr, TEXUSE_Wall).GetIndex(), -1);
	EXPECT_EQ(TexMan.GetTexture("", TEXUSE_Wall).GetIndex(), 0);
	EXPECT_EQ(TexMan.GetTexture("-", TEXUSE_Wall).GetIndex(), 0);
	EXPECT_EQ(TexMan.FindTexture("-"), nullptr);
	EXPECT_EQ(TexMan.FindTexture(""), nullptr);
	EXPECT_EQ(TexMan.FindTexture("wall", TEXUSE_Wall), TexMan[FTextureID(1)]);
}

TEST_F(TextureManagerTest, GetTextureReportsUnknownNamesAndGivesTheDefault)
{
	FTextureID wall = Add("WALL", TEXUSE_Wall);
	TexMan.DefaultTexture = wall;
	PrintCapture capture;
	// An unknown name is printed once and answered with DefaultTexture.
	EXPECT_EQ(TexMan.GetTexture("NOPE", TEXUSE_Wall), wall);
	EXPECT_EQ(capture.Text(), "Unknown texture: \"NOPE\"\n");
	// Any use type is tried.
	FTextureID flat = Add("FLOOR", TEXUSE_Flat);
	// GetTexture looks up with every use type allowed, so a wall request finds a flat.
	EXPECT_EQ(TexMan.GetTexture("floor", TEXUSE_Wall), flat);
}

TEST_F(TextureManagerTest, LookupRulesBetweenUseTypes)
{
	struct Entry
	{
		const char *name;
		int usetype;
	};
	struct Case
	{
		const char *what;
		std::vector<Entry> entries; // in order of adding; index 1 onwards
		const char *name;
		int usetype;
		uint32_t flags;
		int expected;
	};
	const uint32_t Any = TEXLOOKUP_TryAny;
	// The rules these cases fix: an exact use type beats others, newest first. TryAny opens other
	// types, and for a wall a wall patch beats a misc patch whatever their order. A null entry met
	// first in an exact lookup gives 0, but with TryAny it loses to any other candidate.
	// First-defined entries give 0 unless ReturnFirst is set. Skin graphics need AllowSkins.
	// Overrides need Overridable and then win over a wall.
	const Case cases[] = {
		{"exact type", {{"N", TEXUSE_Flat}, {"N", TEXUSE_Wall}}, "n", TEXUSE_Flat, 0, 1},
		{"newest of a type", {{"N", TEXUSE_Flat}, {"N", TEXUSE_Flat}}, "N", TEXUSE_Flat, 0, 2},
		{"other type without TryAny", {{"N", TEXUSE_Sprite}}, "N", TEXUSE_Flat, 0, -1},
		{"other type with TryAny", {{"N", TEXUSE_Sprite}}, "N", TEXUSE_Flat, Any, 1},
		{"wall patch after misc patch", {{"N", TEXUSE_MiscPatch}, {"N", TEXUSE_WallPatch}}, "N", TEXUSE_Wall, Any, 2},
		{"wall patch before misc patch", {{"N", TEXUSE_WallPatch}, {"N", TEXUSE_MiscPatch}}, "N", TEXUSE_Wall, Any, 1},
		{"patches without TryAny", {{"N", TEXUSE_MiscPatch}, {"N", TEXUSE_WallPatch}}, "N", TEXUSE_Wall, 0, -1},
		{"null then sprite for a flat", {{"N", TEXUSE_Null}, {"N", TEXUSE_Sprite}}, "N", TEXUSE_Flat, Any, 2},
		{"sprite then null for a flat", {{"N", TEXUSE_Sprite}, {"N", TEXUSE_Null}}, "N", TEXUSE_Flat, Any, 1},
		{"only null for a flat", {{"N", TEXUSE_Null}}, "N", TEXUSE_Flat, Any, 0},
		{"null met first by a wall lookup", {{"N", TEXUSE_Wall}, {"N", TEXUSE_Null}}, "N", TEXUSE_Wall, 0, 0},
		{"wall met before null", {{"N", TEXUSE_Null}, {"N", TEXUSE_Wall}}, "N", TEXUSE_Wall, 0, 2},
		{"first defined as wall", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Wall, 0, 0},
		{"first defined, ReturnFirst", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Wall, TEXLOOKUP_ReturnFirst, 1},
		{"first defined as any", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Any, 0, 0},
		{"first defined as any, ReturnFirst", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Any, TEXLOOKUP_ReturnFirst, 1},
		{"first defined as a flat candidate", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Flat, Any, 0},
		{"first defined flat candidate, ReturnFirst", {{"N", TEXUSE_FirstDefined}}, "N", TEXUSE_Flat,
			Any | TEXLOOKUP_ReturnFirst, 1},
		{"skin graphic", {{"N", TEXUSE_SkinGraphic}}, "N", TEXUSE_Any, 0, 0},
		{"skin graphic, AllowSkins", {{"N", TEXUSE_SkinGraphic}}, "N", TEXUSE_Any, TEXLOOKUP_AllowSkins, 1},
		{"null as any", {{"N", TEXUSE_Null}}, "N", TEXUSE_Any, 0, 0},
		{"any takes the newest", {{"N", TEXUSE_Wall}, {"N", TEXUSE_Flat}}, "N", TEXUSE_Any, 0, 2},
		{"override without Overridable", {{"N", TEXUSE_Override}}, "N", TEXUSE_Wall, 0, -1},
		{"override, Overridable", {{"N", TEXUSE_Wall}, {"N", TEXUSE_Override}}, "N", TEXUSE_Wall,
			TEXLOOKUP_Overridable, 2},
		{"override for a sprite, Overridable", {{"N", TEXUSE_Override}}, "N", TEXUSE_Sprite, TEXLOOKUP_Overridable, 1},
		{"other names do not count", {{"M", TEXUSE_Wall}}, "N", TEXUSE_Wall, Any, -1},
	};
	for (const Case &c : cases)
	{
		// Each case starts from a registry holding only the null texture, so entries take indices
		// 1, 2 and so on in order.
		EmptyRegistry();
		for (const Entry &e : c.entries)
			Add(e.name, e.usetype);
		EXPECT_EQ(TexMan.CheckForTexture(c.name, c.usetype, c.flags).GetIndex(), c.expected) << c.what;
		FTexture *found = TexMan.FindTexture(c.name, c.usetype, c.flags);
		// FindTexture gives the same slot's texture, but null wherever CheckForTexture gives 0 or
		// -1.
		EXPECT_EQ(found, c.expected > 0 ? TexMan[FTextureID(c.expected)] : nullptr) << c.what;
	}
}

TEST_F(TextureManagerTest, FullPathsMakeOneTexturePerImageLump)
{
	LoadFullPaths();
	// A name with a slash is looked up as a lump path. The first lookup makes the texture, here as
	// an override, whatever use type was asked for.
	FTextureID logo = TexMan.CheckForTexture("graphics/logo.img", TEXUSE_Wall);
	ASSERT_GT(logo.GetIndex(), 0);
	FTexture *tex = TexMan[logo];
	EXPECT_EQ(tex->UseType, TEXUSE_Override);
	// Path textures get no short name, so short-name lookups cannot reach them. They are linked
	// from their lump instead.
	EXPECT_TRUE(tex->Name.IsEmpty());
	EXPECT_EQ(tex->Width, 2);
	int lump = Wads.CheckNumForFullName("graphics/logo.img");
	EXPECT_EQ(Wads.GetLinkedTexture(lump), tex);
	const int count = TexMan.NumTextures();
	// The path matches without regard to case and with another use type, and it reuses the linked
	// texture without adding one.
	EXPECT_EQ(TexMan.CheckForTexture("GRAPHICS/LOGO.IMG", TEXUSE_Flat), logo);
	EXPECT_EQ(TexMan.NumTextures(), count);

	// A patch as well, found by GetTexture.
	EXPECT_GT(TexMan.GetTexture("deep/dir/ring.lmp", TEXUSE_Sprite).GetIndex(), 0);
}

TEST_F(TextureManagerTest, ALumpNoProbeTakesIsMarkedAndProbedOnce)
{
	LoadFullPaths();
	int lump = Wads.CheckNumForFullName("graphics/notes.txt");
	EXPECT_EQ(TexMan.CheckForTexture("graphics/notes.txt", TEXUSE_Any).GetIndex(), -1);
	// The lump's link is set to -1 cast to a pointer. This marks the lump as already tried, so the
	// second lookup adds no texture.
	EXPECT_EQ(Wads.GetLinkedTexture(lump), reinterpret_cast<FTexture *>(intptr_t(-1)));
	EXPECT_EQ(TexMan.CheckForTexture("graphics/notes.txt", TEXUSE_Any).GetIndex(), -1);
	EXPECT_EQ(TexMan.NumTextures(), 1);
	// No message: only CreateTexture of the registry reports.
	PrintCapture capture;
	TexMan.CheckForTexture("graphics/notes.txt", TEXUSE_Any);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(TextureManagerTest, FullPathFlags)
{
	LoadFullPaths();
	struct Case
	{
		const char *name;
		uint32_t flags;
		bool found;
	} cases[] = {
		{"graphics/logo.img", TEXLOOKUP_NoCreate, false},
		{"graphics/logo.img", TEXLOOKUP_ShortNameOnly, false},
		{"logo.img", 0, false},              // no slash, no path lookup
		{"graphics/none.img", 0, false},     // no such lump
		{"STUFF", 0, false},                 // short names are not paths
	};
	for (const Case &c : cases)
		EXPECT_EQ(TexMan.CheckForTexture(c.name, TEXUSE_Any, c.flags).GetIndex() > 0, c.found) << c.name;
	// None of these cases made a texture, so only the null texture remains.
	EXPECT_EQ(TexMan.NumTextures(), 1);

	// Once made, NoCreate finds it; ShortNameOnly still does not look.
	FTextureID logo = TexMan.CheckForTexture("graphics/logo.img", TEXUSE_Any);
	// NoCreate finds a texture already made. ShortNameOnly skips the path lookup altogether.
	EXPECT_EQ(TexMan.CheckForTexture("graphics/logo.img", TEXUSE_Any, TEXLOOKUP_NoCreate), logo);
	EXPECT_EQ(TexMan.CheckForTexture("graphics/logo.img", TEXUSE_Any, TEXLOOKUP_ShortNameOnly).GetIndex(), -1);
}

TEST_F(TextureManagerTest, CreateTextureReportsLumpsNoProbeTakes)
{
	LoadFullPaths();
	PrintCapture capture;
	int lump = Wads.CheckNumForFullName("graphics/notes.txt");
	EXPECT_EQ(TexMan.CreateTexture(lump, TEXUSE_Wall).GetIndex(), -1);
	// The message carries the lump's full path, formed from the archive name and the inner path
	// joined by a colon.
	EXPECT_EQ(capture.Text(), "\034IInvalid data encountered for texture " + std::string(Wads.GetLumpFullPath(lump).GetChars()) + "\n");
	EXPECT_NE(capture.Text().find("images.zip:graphics/notes.txt"), std::string::npos);
	EXPECT_EQ(TexMan.CreateTexture(-1, TEXUSE_Wall).GetIndex(), -1);

	int ring = Wads.CheckNumForFullName("deep/dir/ring.lmp");
	FTextureID id = TexMan.CreateTexture(ring, TEXUSE_Sprite);
	ASSERT_GT(id.GetIndex(), 0);
	// The texture takes the use type asked of CreateTexture.
	EXPECT_EQ(TexMan[id]->UseType, TEXUSE_Sprite);
}

TEST_F(TextureManagerTest, ReplaceTextureKeepsTheSlotAndFreesUnlessKeptAround)
{
	FTextureID wall = Add("WALL", TEXUSE_Wall);
	auto *replacement = new FTestTexture("OTHER", TEXUSE_Flat, 4, 4);
	// The third argument asks for the old texture to be freed. The new one takes over the slot's
	// name, use type and id, so lookups by WALL keep finding the slot.
	TexMan.ReplaceTexture(wall, replacement, true);
	EXPECT_EQ(TexMan[wall], replacement);
	EXPECT_EQ(replacement->Name, FString("WALL"));
	EXPECT_EQ(replacement->UseType, TEXUSE_Wall);
	EXPECT_EQ(replacement->Id, wall);
	EXPECT_EQ(TexMan.CheckForTexture("WALL", TEXUSE_Wall), wall);

	// A part of a composite survives with its id cleared.
	replacement->KeepAround = true;
	auto *third = new FTestTexture("THIRD", TEXUSE_Wall, 4, 4);
	TexMan.ReplaceTexture(wall, third, true);
	EXPECT_EQ(replacement->Id.GetIndex(), -1);
	EXPECT_EQ(TexMan[wall], third);
	delete replacement;

	// Not freed when not asked.
	auto *fourth = new FTestTexture("FOURTH", TEXUSE_Wall, 4, 4);
	TexMan.ReplaceTexture(wall, fourth, false);
	// Without the free request the old texture also survives with its id cleared.
	EXPECT_EQ(third->Id.GetIndex(), -1);
	delete third;

	// Outside the table nothing happens.
	FTestTexture outside("OUT", TEXUSE_Wall);
	TexMan.ReplaceTexture(FTextureID(-1), &outside, true);
	TexMan.ReplaceTexture(FTextureID(TexMan.NumTextures()), &outside, true);
	// An id outside the table changes nothing, so the texture keeps its name.
	EXPECT_EQ(outside.Name, FString("OUT"));
}

TEST_F(TextureManagerTest, ListTexturesKeepsOnePerUseTypeUnlessAll)
{
	Add("N", TEXUSE_Wall);
	Add("N", TEXUSE_Flat);
	Add("N", TEXUSE_Sprite);
	FTextureID newest = Add("N", TEXUSE_Sprite);
	Add("N", TEXUSE_Null);
	Add("M", TEXUSE_Wall);

	TArray<FTextureID> list;
	// Without all, one entry is kept per use type, newest first, and the null entry is left out.
	// Wall, flat and the newer sprite give 3.
	EXPECT_EQ(TexMan.ListTextures("n", list), 3);
	EXPECT_EQ(list[0], newest);
	// The returned count is the list's whole size: 3 already listed plus 4 non-null N entries.
	EXPECT_EQ(TexMan.ListTextures("N", list, true), 7);
	// Names that name nothing add nothing and count nothing.
	EXPECT_EQ(TexMan.ListTextures("-", list), 0);
	EXPECT_EQ(TexMan.ListTextures("", list), 0);
	EXPECT_EQ(TexMan.ListTextures(nullptr, list), 0);
	EXPECT_EQ(list.Size(), 7u);
	TArray<FTextureID> fresh;
	fresh.Push(FTextureID(1));
	// The wall already listed keeps the walls out.
	EXPECT_EQ(TexMan.ListTextures("N", fresh), 3);
}

TEST_F(TextureManagerTest, DrawingGoesThroughAnimationsAndSubstitutes)
{
	FTextureID a = Add("A", TEXUSE_Wall);
	FTextureID b = Add("B", TEXUSE_Wall);
	FTextureID c = Add("C", TEXUSE_Wall);
	TexMan.AnimTranslation[a.GetIndex()] = b.GetIndex();
	TexMan.PalSubstitutes[b.GetIndex()] = c.GetIndex();
	// A substitute of 0 is ignored, so c drawn paletted stays c.
	TexMan.PalSubstitutes[c.GetIndex()] = 0;

	// operator() follows the animation translation, and with true it also applies the palette
	// substitute of the animated slot: a → b → c.
	EXPECT_EQ(TexMan(a), TexMan[b]);
	EXPECT_EQ(TexMan(a, true), TexMan[c]);
	EXPECT_EQ(TexMan(c, true), TexMan[c]);
	EXPECT_EQ(TexMan.PalCheck(b), c);
	EXPECT_EQ(TexMan.PalCheck(a), a);

	const bool callbacks = FBaseCVar::m_UseCallback;
	// Callbacks must be on for setting the cvar to run its handler. The previous setting is
	// restored at the end.
	FBaseCVar::m_UseCallback = true;
	// Turning the substitutes off sets the sky up again: a null second sky
	// becomes the placeholder's id.
	const FTextureID savedSky1 = sky1texture, savedSky2 = sky2texture;
	sky1texture = FTextureID(-1);
	sky2texture = FTextureID(0);
	vid_nopalsubstitutions = true;
	EXPECT_NE(sky2texture, FTextureID(0));
	sky1texture = savedSky1;
	sky2texture = savedSky2;
	EXPECT_EQ(TexMan(a, true), TexMan[b]);
	vid_nopalsubstitutions = false;
	FBaseCVar::m_UseCallback = callbacks;
	// PalSubstitutes is global and not cleared by registry resets, so it is emptied here.
	TexMan.PalSubstitutes.Clear();
}

TEST_F(TextureManagerTest, CompatibleTexturesShareUseTypeAndFile)
{
	FTextureID a = Add("A", TEXUSE_Wall);
	FTextureID b = Add("B", TEXUSE_Wall);
	FTextureID flat = Add("F", TEXUSE_Flat);
	FTextureID d = Add("D", TEXUSE_Wall);
	TexMan.FileFirstTexture.Push(0);
	TexMan.FileFirstTexture.Push(3);
	// File ranges are [0,3), [3,5) and [5,…). a = 1 and b = 2 share the first file, while flat = 3
	// and d = 4 lie in the second.
	TexMan.FileFirstTexture.Push(5);
	struct Case
	{
		FTextureID x, y;
		bool expected;
	} cases[] = {
		{a, b, true},
		{a, flat, false},
		{b, d, false}, // different files
		{a, FTextureID(-1), false},
		{a, FTextureID(99), false},
		{d, d, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(TexMan.AreTexturesCompatible(c.x, c.y), c.expected) << c.x.GetIndex() << " " << c.y.GetIndex();
}

TEST_F(TextureManagerTest, UnloadAllAndDeleteAll)
{
	auto *tex = new FTestTexture("A", TEXUSE_Wall);
	TexMan.AddTexture(tex);
	TexMan.UnloadAll();
	// UnloadAll calls Unload on each texture once.
	EXPECT_EQ(tex->Unloads, 1);

	TexMan.DefaultTexture = FTextureID(1);
	TexMan.FileFirstTexture.Push(0);
	// These lists are filled with heap data so the test can check that DeleteAll empties them too.
	TexMan.AnimatedDoors.Push({FTextureID(1), new FTextureID[2], 2, NAME_None, NAME_None});
	TexMan.BuildTileFiles.Push(new uint8_t[16]);
	TexMan.PalSubstitutes[1] = 2;
	TexMan.DeleteAll();
	EXPECT_EQ(TexMan.NumTextures(), 0);
	EXPECT_EQ(TexMan.AnimTranslation.Size(), 0u);
	EXPECT_EQ(TexMan.DefaultTexture.GetIndex(), -1);
	EXPECT_EQ(TexMan.FileFirstTexture.Size(), 0u);
	EXPECT_EQ(TexMan.AnimatedDoors.Size(), 0u);
	EXPECT_EQ(TexMan.BuildTileFiles.Size(), 0u);
	// PalSubstitutes survives DeleteAll, so the test clears it itself.
	EXPECT_NE(TexMan.PalSubstitutes.CheckKey(1), nullptr);
	for (int head : TexMan.HashHeads)
		EXPECT_EQ(head, FTextureManager::HASH_END);
	TexMan.PalSubstitutes.Clear();
	// Nothing animates yet.
	TexMan.UpdateAnimations(1000);
}

TEST_F(TextureManagerTest, FullPathsFromAFolderArchive)
{
	Dir.Write("pack/graphics/logo.img", AsString(ImgyLump(3, 1, 0, 0, 0, {1, 2, 3})));
	Dir.Write("pack/sprites/dot.lmp", AsString(EncodePatch(1, 1, 0, 0, {{{0, {5}}}})));
	TArray<FString> files;
	files.Push(FString(Dir.File("pack").c_str()));
	Wads.InitMultipleFiles(files);

	FTextureID logo = TexMan.CheckForTexture("graphics/logo.img", TEXUSE_MiscPatch);
	ASSERT_GT(logo.GetIndex(), 0);
	EXPECT_EQ(TexMan[logo]->Width, 3);
	// The second path lookup makes the next texture, so indices follow the order of first lookups.
	EXPECT_EQ(TexMan.CheckForTexture("sprites/dot.lmp", TEXUSE_Sprite, TEXLOOKUP_TryAny).GetIndex(), logo.GetIndex() + 1);
	// Destroying the registry's textures unlinks them from their lumps.
	int lump = Wads.CheckNumForFullName("graphics/logo.img");
	TexMan.DeleteAll();
	EXPECT_EQ(Wads.GetLinkedTexture(lump), nullptr);
}
