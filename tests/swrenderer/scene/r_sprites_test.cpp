// The sprite and skin tables: pictures sorted into frames and rotations,
// voxel bindings by lump name, the other game's skin palette, the S_SKIN
// reader with its sounds and messages, and the skin lookups.

#include <gtest/gtest.h>

#include <deque>
#include <strings.h>
#include <tuple>
#include <string>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "actors/sprites.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "objects/objects_testing.h"
#include "player/d_player.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/fixed_class.h"
#include "support/kvx_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "swrenderer/scene/r_voxel.h"
#include "video/gi.h"
#include "writers/image_writer.h"

namespace
{

using SpriteLumps = std::vector<std::pair<std::string, Bytes>>;

// 768 bytes: entry i is (i, 255 - i, i / 2).
Bytes SpriteTablesPalette(size_t size = 768)
{
	Bytes pal;
	for (int i = 0; i < 256; i++)
	{
		pal.push_back(uint8_t(i));
		pal.push_back(uint8_t(255 - i));
		pal.push_back(uint8_t(i / 2));
	}
	pal.resize(size);
	return pal;
}

class SpriteTablesTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		for (int i = 0; i < 256; i++)
			GamePalette[i] = PalEntry{uint8_t(255 - i), uint8_t(i), uint8_t(i), 255};
		ColorMatcher.SetPalette(GamePalette);
		gameinfo.gametype = GAME_Yelk;
		PlayerClasses.Clear();
		ViewImports.Sprites = FSpriteImports();
		ViewImports.Sprites.FindSound = [](const char *name) { return SpriteTablesSoundId(name); };
		ViewImports.Sprites.AddPlayerSound = [](const char *pclass, int gender, int refid, int lump, bool fromskin) {
			SpriteTablesSounds.push_back(Describe("Add", pclass, gender, refid, lump, fromskin));
			return 1000 + refid;
		};
		ViewImports.Sprites.AddPlayerSoundExisting = [](const char *pclass, int gender, int refid, int alias, bool fromskin) {
			SpriteTablesSounds.push_back(Describe("Alias", pclass, gender, refid, alias, fromskin));
			return refid;
		};
		ViewImports.Sprites.HashSounds = [] { SpriteTablesSounds.push_back("Hash"); };
		ViewImports.Sprites.ShrinkPlayerSoundLists = [] { SpriteTablesSounds.push_back("Shrink"); };
		ViewImports.Sprites.GenderToInt = [](const char *g) { return std::string(g) == "female" ? 1 : 0; };
		SpriteTablesSounds.clear();
		TexMan.Init();
	}

	void TearDown() override
	{
		Wads.DeleteAll();
		TexMan.DeleteAll();
		R_DeinitVoxels();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Skins = SavedSkins;
		PlayerClasses = SavedClasses;
		gameinfo.gametype = SavedGameType;
		ColorMatcher = SavedMatcher;
		ViewImports.Sprites = SavedHooks;
		ObjectTest::TearDown();
	}

	static std::string Describe(const char *what, const char *pclass, int gender, int refid, int other, bool fromskin)
	{
		return std::string(what) + " " + pclass + " " + std::to_string(gender) + " " + std::to_string(refid) + " "
			+ std::to_string(other) + (fromskin ? " skin" : "");
	}

	// Player sounds by their position in this list, from 1.
	static int SpriteTablesSoundId(const char *name)
	{
		static const char *const names[] = {"*pain100", "*pain75", "*pain50", "*pain25", "*poison", "*grunt",
			"*land", "*death", "*wimpydeath", "*xdeath", "*crazydeath", "*usefail", "*puzzfail", "*gibbed", "*splat",
			"*fist", "*jump", "*taunt"};
		for (int i = 0; i < int(std::size(names)); i++)
			if (strcasecmp(names[i], name) == 0)
				return i + 1;
		return 0;
	}

	// The palettes in a file of their own, then the files given.
	void Load(std::vector<Bytes> files = {}, const Bytes &spal = SpriteTablesPalette())
	{
		files.insert(files.begin(), WadBuilder().Lump("SPALYELK", spal).Lump("SPALVLTR", SpriteTablesPalette()).Build());
		TArray<FString> names;
		for (size_t i = 0; i < files.size(); i++)
			names.Push(FString(WriteArchive(Dir, "file" + std::to_string(i) + ".wad", files[i]).c_str()));
		Wads.InitMultipleFiles(names);
	}

	static FTextureID Picture(const std::string &name)
	{
		return TexMan.AddTexture(new FTestTexture(name.c_str(), TEXUSE_Sprite, 4, 4));
	}

	const spritedef_t &Sprite(const char *name)
	{
		return sprites[unsigned(GetSpriteIndex(name, false))];
	}

	// The picture names of each rotation of a frame of the sprite, with
	// the sprite's four characters left out, and its flip bits.
	std::vector<std::string> Rotations(const char *name, int frame, uint16_t *flips = nullptr)
	{
		const spritedef_t &def = Sprite(name);
		std::vector<std::string> out;
		if (frame >= def.numFrames)
			return out;
		const spriteframe_t &f = SpriteFrames[def.firstFrame + unsigned(frame)];
		for (const FTextureID &id : f.rotations)
			out.push_back(id.GetIndex() > 0 ? std::string(TexMan[id]->Name.GetChars()).substr(4) : "-");
		if (flips != nullptr)
			*flips = f.flipBits;
		return out;
	}

	// A player class of its own sprite and colour range.
	PClassActor *PawnClass(const char *name, int sprite, uint8_t start, uint8_t end)
	{
		PClassActor *cls = FixedClass(name, RUNTIME_CLASS(APlayerPawn));
		auto *def = const_cast<APlayerPawn *>(static_cast<const APlayerPawn *>(GetDefaultByType(cls)));
		// The class lives for the program, so its state does too.
		static std::deque<FState> states;
		states.emplace_back();
		states.back().sprite = sprite;
		def->SpawnState = &states.back();
		def->ColorRangeStart = start;
		def->ColorRangeEnd = end;
		def->Scale = DVector2(1, 1);
		def->Face = NAME_None;
		return cls;
	}

	PalEntry GamePalette[256];
	TempDir Dir;
	static std::vector<std::string> SpriteTablesSounds;

	TArray<spritedef_t> SavedSprites = sprites;
	TArray<spriteframe_t> SavedFrames = SpriteFrames;
	TArray<FPlayerSkin> SavedSkins = Skins;
	TArray<FPlayerClass> SavedClasses = PlayerClasses;
	int SavedGameType = gameinfo.gametype;
	FColorMatcher SavedMatcher = ColorMatcher;
	FSpriteImports SavedHooks = ViewImports.Sprites;
};

std::vector<std::string> SpriteTablesTest::SpriteTablesSounds;

std::vector<int> SpriteTablesSkinList(unsigned pclass)
{
	const TArray<int> &list = PlayerClasses[pclass].Skins;
	return std::vector<int>(list.begin(), list.end());
}

TEST_F(SpriteTablesTest, PicturesFillTheRotationsOfTheirFrames)
{
	struct Case
	{
		const char *sprite;
		std::vector<const char *> pictures; // added in this order
		std::vector<std::string> rotations;
		uint16_t flips;
	};
	const std::vector<std::string> same(16, "A0");
	const Case cases[] = {
		{"SPONE", {"A0"}, same, 0},
		{"SPEIG", {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"},
			{"A1", "A1", "A2", "A2", "A3", "A3", "A4", "A4", "A5", "A5", "A6", "A6", "A7", "A7", "A8", "A8"}, 0},
		{"SPSIX", {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "AA", "AB", "AC", "AD", "AE", "AF", "AG"},
			{"A1", "A9", "A2", "AA", "A3", "AB", "A4", "AC", "A5", "AD", "A6", "AE", "A7", "AF", "A8", "AG"}, 0},
		// A picture that serves a second rotation mirrored.
		{"SPMIR", {"A1", "A2A8", "A3A7", "A4A6", "A5"},
			{"A1", "A1", "A2A8", "A2A8", "A3A7", "A3A7", "A4A6", "A4A6", "A5", "A5", "A4A6", "A4A6", "A3A7", "A3A7",
				"A2A8", "A2A8"},
			0xFC00},
		// A one-picture frame that is mirrored is mirrored from every side.
		{"SPFLP", {"B0A0"}, std::vector<std::string>(16, "B0A0"), 0xFFFF},
		// A rotation-0 picture makes the frame a one-picture frame whichever
		// of the two comes first: it fills the even rotations a rotation-3
		// picture leaves and marks the frame as seen from every side, and a
		// rotation-3 picture after it finds its rotation taken.
		{"SPZER", {"A3", "A0"}, same, 0},
		{"SPZEB", {"A0", "A3"}, same, 0},
	};
	for (const Case &c : cases)
	{
		GetSpriteIndex(std::string(c.sprite, 4).c_str());
		for (const char *pic : c.pictures)
			Picture(std::string(c.sprite, 4) + pic);
	}
	Load();
	R_InitSprites();
	for (const Case &c : cases)
	{
		const std::string name(c.sprite, 4);
		const spritedef_t &def = Sprite(name.c_str());
		ASSERT_EQ(def.numFrames, name == "SPFL" ? 2 : 1) << c.sprite;
		uint16_t flips = 0;
		EXPECT_EQ(Rotations(name.c_str(), 0, &flips), c.rotations) << c.sprite;
		EXPECT_EQ(flips, c.flips) << c.sprite;
	}
	// The picture of the flip case is frame B's as drawn.
	uint16_t flips = 0xFFFF;
	EXPECT_EQ(Rotations("SPFL", 1, &flips), std::vector<std::string>(16, "B0A0"));
	EXPECT_EQ(flips, 0);

	// A picture of a frame with separate rotations turns with its frame;
	// a one-picture frame's does not.
	const spritedef_t &eight = Sprite("SPEI");
	EXPECT_EQ(TexMan.FindTexture("SPEIA3", TEXUSE_Sprite)->Rotations, eight.firstFrame);
	EXPECT_EQ(TexMan.FindTexture("SPONA0", TEXUSE_Sprite)->Rotations, FTexture::NoRotations);
}

// Sprites whose frames lie at 65,535 and 65,536 in the frame table (the
// most a 16-bit index holds, and one past it) keep their own pictures, and
// their pictures turn with their own frames.
TEST_F(SpriteTablesTest, FramesBeyondSixteenBitsKeepTheirOwnPictures)
{
	spriteframe_t blank = {};
	for (FTextureID &id : blank.rotations)
		id = FTextureID(0);
	SpriteFrames.Clear();
	for (unsigned i = 0; i < 0xFFFF; i++)
		SpriteFrames.Push(blank);
	const char *const names[] = {"SPBA", "SPBB"};
	for (const char *name : names)
	{
		GetSpriteIndex(name);
		for (const char *rotation : {"1", "2", "3", "4", "5", "6", "7", "8"})
			Picture(std::string(name) + "A" + rotation);
	}
	Load();
	R_InitSprites();
	const std::vector<std::string> eight = {
		"A1", "A1", "A2", "A2", "A3", "A3", "A4", "A4", "A5", "A5", "A6", "A6", "A7", "A7", "A8", "A8"};
	for (unsigned i = 0; i < std::size(names); i++)
	{
		const spritedef_t &def = Sprite(names[i]);
		EXPECT_EQ(def.firstFrame, 0xFFFFu + i) << names[i];
		EXPECT_EQ(Rotations(names[i], 0), eight) << names[i];
		EXPECT_EQ(TexMan.FindTexture((std::string(names[i]) + "A3").c_str(), TEXUSE_Sprite)->Rotations,
			def.firstFrame)
			<< names[i];
		EXPECT_EQ(TexMan[SpriteFrames[def.firstFrame].rotations[0]]->Name.GetChars(), std::string(names[i]) + "A1");
	}
}

TEST_F(SpriteTablesTest, FramesWithoutPicturesAreEmptyAndBadNamesAreReported)
{
	GetSpriteIndex("SPBD");
	// Frame C only: A and B are empty frames. The bad names include frame
	// characters before 'A', which would name records before the first.
	for (const char *pic : {"SPBDC0", "SPBD@A", "SPBD0A1", "SPBDAH", "SPBD^1A1"})
		Picture(pic);
	Load();
	FPrintCapture capture;
	R_InitSprites();
	const std::string printed = capture.Text();
	for (const char *bad : {"SPBD@A", "SPBD0A1", "SPBDAH", "SPBD^1A1"})
		EXPECT_NE(printed.find(std::string("\034GR_InstallSpriteLump: Bad frame characters in lump ") + bad + "\n"),
			std::string::npos)
			<< bad << " in " << printed;
	const spritedef_t &def = Sprite("SPBD");
	ASSERT_EQ(def.numFrames, 3);
	EXPECT_EQ(Rotations("SPBD", 0), std::vector<std::string>(16, "-"));
	EXPECT_EQ(Rotations("SPBD", 1), std::vector<std::string>(16, "-"));
	EXPECT_EQ(Rotations("SPBD", 2), std::vector<std::string>(16, "C0"));
	// A frame character before 'A' would have written a record before the
	// first; the sanitizer build reports such a write.
}

TEST_F(SpriteTablesTest, AFrameMissingARotationEndsTheProgram)
{
	GetSpriteIndex("SPMS");
	Picture("SPMSA1");
	Picture("SPMSA3");
	Load();
	// The child runs the program from the start: other tests may have left
	// worker threads, which a forked child does not have.
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(R_InitSprites(), testing::ExitedWithCode(255), "R_InstallSprite: Sprite SPMS frame A is missing rotations");
	GTEST_FLAG_SET(death_test_style, style.c_str());
}

TEST_F(SpriteTablesTest, VoxelLumpsBindByTheirNames)
{
	GetSpriteIndex("SVAL");
	GetSpriteIndex("SVON");
	GetSpriteIndex("SVSP");
	GetSpriteIndex("SVBD");
	Picture("SVONA0");
	const Bytes model = KvxFile({KvxLevelFromGrid(KvxGrid(1, 1, 1, 5))});
	WadBuilder wad;
	wad.Marker("VX_START");
	// Every frame; frame B; frame A turning -10 degrees each half second;
	// a spin that is no number.
	wad.Lump("SVAL", model).Lump("SVONB", model).Lump("SVSPA-10", model).Lump("SVBDAX", model).Lump("SV", model);
	wad.Marker("VX_END");
	Load({wad.Build()});
	R_InitSprites();

	const spritedef_t &all = Sprite("SVAL");
	ASSERT_EQ(all.numFrames, 29);
	FVoxelDef *def = SpriteFrames[all.firstFrame].voxelDef;
	ASSERT_NE(def, nullptr);
	for (unsigned f = 0; f < 29; f++)
		EXPECT_EQ(SpriteFrames[all.firstFrame + f].voxelDef, def) << f;
	EXPECT_EQ(def->PlacedSpin, 0);

	const spritedef_t &one = Sprite("SVON");
	ASSERT_EQ(one.numFrames, 2);
	EXPECT_EQ(SpriteFrames[one.firstFrame].voxelDef, nullptr);
	EXPECT_NE(SpriteFrames[one.firstFrame + 1u].voxelDef, nullptr);
	EXPECT_EQ(Rotations("SVON", 1), std::vector<std::string>(16, "-"));

	const spritedef_t &spin = Sprite("SVSP");
	ASSERT_EQ(spin.numFrames, 1);
	EXPECT_EQ(SpriteFrames[spin.firstFrame].voxelDef->PlacedSpin, -20);
	EXPECT_EQ(SpriteFrames[spin.firstFrame].voxelDef->DroppedSpin, -20);

	EXPECT_EQ(Sprite("SVBD").numFrames, 0);
	EXPECT_EQ(Voxels.Size(), 3u);
}

TEST_F(SpriteTablesTest, VoxAddVoxelLengthensInPlaceOrMovesTheFrames)
{
	GetSpriteIndex("SVA1");
	GetSpriteIndex("SVA2");
	Picture("SVA1A0");
	Picture("SVA2A0");
	Load();
	R_InitSprites();
	FVoxelDef def;
	// The last sprite's frames end the table: lengthened where they are.
	const unsigned last = sprites[unsigned(GetSpriteIndex("SVA2", false))].firstFrame;
	const unsigned size = SpriteFrames.Size();
	ASSERT_EQ(last + 1, size);
	VOX_AddVoxel(GetSpriteIndex("SVA2", false), 2, &def);
	EXPECT_EQ(Sprite("SVA2").firstFrame, last);
	EXPECT_EQ(Sprite("SVA2").numFrames, 3);
	EXPECT_EQ(SpriteFrames.Size(), size + 2);
	EXPECT_EQ(SpriteFrames[last + 2].voxelDef, &def);
	EXPECT_EQ(SpriteFrames[last + 1].voxelDef, nullptr);
	EXPECT_EQ(SpriteFrames[last + 1].flipBits, 0);
	for (const FTextureID &id : SpriteFrames[last + 1].rotations)
		EXPECT_EQ(id.GetIndex(), 0);

	// Another sprite's frames are copied to the end first.
	const unsigned first = Sprite("SVA1").firstFrame;
	VOX_AddVoxel(GetSpriteIndex("SVA1", false), 1, &def);
	EXPECT_EQ(Sprite("SVA1").firstFrame, size + 2);
	EXPECT_EQ(Sprite("SVA1").numFrames, 2);
	EXPECT_EQ(SpriteFrames[size + 2].rotations[0], SpriteFrames[first].rotations[0]);
	EXPECT_EQ(SpriteFrames[size + 3].voxelDef, &def);
	EXPECT_EQ(Rotations("SVA1", 0), std::vector<std::string>(16, "A0"));
}

TEST_F(SpriteTablesTest, TheOtherGamesPaletteIsReadByGameAndAShortOneEndsInBlack)
{
	struct Case
	{
		int gametype;
		size_t yelkSize;
		unsigned firstBlack;
	};
	const Case cases[] = {{GAME_Orsek, 768, 256}, {GAME_Orsek, 500, 166}, {GAME_Yelk, 500, 256}, {GAME_Quon, 10, 256}};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.gametype;
		Load({}, SpriteTablesPalette(c.yelkSize));
		R_InitSprites();
		for (unsigned i = 0; i < 256; i++)
		{
			const bool black = i >= c.firstBlack;
			const int r = black ? 0 : int(i), g = black ? 0 : 255 - int(i), b = black ? 0 : int(i) / 2;
			const PalEntry e = OtherGameSkinPalette[i];
			EXPECT_EQ(std::make_tuple(int(e.r), int(e.g), int(e.b), int(e.a)), std::make_tuple(r, g, b, 0))
				<< c.gametype << " " << c.yelkSize << " " << i;
			EXPECT_EQ(OtherGameSkinRemap[i], ColorMatcher.Pick(r, g, b)) << i;
		}
		Wads.DeleteAll();
	}
}

// A skin file: the S_SKIN text, the lumps after it, then filler lumps so
// that the skin is not among the directory's last 23.
Bytes SkinFile(const std::string &text, const SpriteLumps &lumps, int filler = 24)
{
	WadBuilder wad;
	wad.Lump("S_SKIN", Bytes(text.begin(), text.end()));
	for (const auto &lump : lumps)
		wad.Lump(lump.first, lump.second);
	for (int i = 0; i < filler; i++)
		wad.Lump("FILL" + std::to_string(i), Bytes(4, uint8_t(i)));
	return wad.Build();
}

SpriteLumps SkinSprites(const char *name)
{
	return {{std::string(name) + "A0", SolidPatch(4, 4, 7)}, {std::string(name) + "B0", SolidPatch(4, 4, 8)}};
}

TEST_F(SpriteTablesTest, ASkinTakesItsKeysSpritesAndSounds)
{
	const int base = GetSpriteIndex("SKBS");
	PlayerClasses.Push(FPlayerClass(PawnClass("YelkPlayer", base, 112, 127)));
	Picture("SKBSA0");
	SpriteLumps lumps = SkinSprites("SKNA");
	lumps.push_back({"DSSKPAIN", Bytes(8, 1)});
	lumps.push_back({"DSSKOOF", Bytes(8, 2)});
	lumps.push_back({"DSSKTAUN", Bytes(8, 3)});
	Load({SkinFile("name = Lean\n"
	               "*taunt = DSSKTAUN\n"
	               "gender = female\n"
	               "sprite = skna\n"
	               "face = LNXY\n"
	               "scale = 1000\n"
	               "dsplpain = DSSKPAIN\n"
	               "dsoof = DSSKOOF\n"
	               "dsjump = DSSKOOF\n"
	               "unknown = whatever\n",
		lumps)});
	R_InitSprites();

	ASSERT_EQ(Skins.Size(), 2u);
	const FPlayerSkin &skin = Skins[1];
	EXPECT_STREQ(skin.SkinName.GetChars(), "Lean");
	EXPECT_STREQ(skin.Face.GetChars(), "LNX");
	EXPECT_EQ(skin.gender, 1);
	EXPECT_EQ(skin.Scale, DVector2(256, 256));
	EXPECT_EQ(skin.range0start, 112);
	EXPECT_EQ(skin.range0end, 127);
	EXPECT_FALSE(skin.othergame);
	EXPECT_EQ(skin.crouchsprite, -1);
	EXPECT_GE(skin.namespc, NAMESPACE_FIRSTSKIN);
	ASSERT_EQ(unsigned(skin.sprite), sprites.Size() - 1);
	EXPECT_EQ(std::string(sprites[unsigned(skin.sprite)].name), "SKNA");
	EXPECT_EQ(NumStdSprites, sprites.Size() - 1);
	EXPECT_EQ(Rotations(sprites[unsigned(skin.sprite)].name, 1), std::vector<std::string>(16, "B0"));
	EXPECT_EQ(TexMan[SpriteFrames[sprites[unsigned(skin.sprite)].firstFrame].rotations[0]]->UseType, TEXUSE_SkinSprite);

	// The class's own skin.
	EXPECT_STREQ(Skins[0].SkinName.GetChars(), "Base");
	EXPECT_STREQ(Skins[0].Face.GetChars(), "STF");
	EXPECT_EQ(Skins[0].sprite, base);
	EXPECT_EQ(SpriteTablesSkinList(0), (std::vector<int>{1, 0}));

	// The '*' key goes at once, under the name known then and the gender
	// not yet read; the table sounds after the lump, with the final ones,
	// a repeated lump as an alias of the row before.
	const int pain = Wads.CheckNumForName("DSSKPAIN", skin.namespc);
	const int oof = Wads.CheckNumForName("DSSKOOF", skin.namespc);
	const int taunt = Wads.CheckNumForName("DSSKTAUN", skin.namespc);
	const auto p = [](const char *s) { return std::string(s); };
	const std::vector<std::string> expected = {
		Describe("Add", "Lean", 0, 18, taunt, true),
		Describe("Add", "Lean", 1, 1, pain, true),
		Describe("Alias", "Lean", 1, 2, 1001, true),
		Describe("Alias", "Lean", 1, 3, 1001, true),
		Describe("Alias", "Lean", 1, 4, 1001, true),
		Describe("Alias", "Lean", 1, 5, 1001, true),
		Describe("Add", "Lean", 1, 6, oof, true),
		Describe("Alias", "Lean", 1, 7, 1006, true),
		Describe("Add", "Lean", 1, 17, oof, true),
		p("Hash"),
		p("Shrink"),
	};
	EXPECT_EQ(SpriteTablesSounds, expected);
}

TEST_F(SpriteTablesTest, SkinMessagesAndRemovals)
{
	const int base = GetSpriteIndex("SKBS");
	PlayerClasses.Push(FPlayerClass(PawnClass("YelkPlayer", base, 112, 127)));
	Picture("SKBSA0");
	FPrintCapture capture;
	Load({
		SkinFile("name = First\nsprite = SKFA\n", SkinSprites("SKFA")),
		// Same name: renamed after its index.
		SkinFile("name = first\nsprite = SKFB\n", SkinSprites("SKFB")),
		// A key without "=": the rest is ignored, the skin still made.
		SkinFile("name = Broken\nsprite = SKFC\nface STX\nname = Other\n", SkinSprites("SKFC")),
		// No pictures: removed, and its index taken by the next.
		SkinFile("name = Empty\nsprite = SKFD\n", {}),
		// Made for a game not played: removed silently.
		SkinFile("name = Calv\ngame = calvur\nsprite = SKFE\n", SkinSprites("SKFE")),
		SkinFile("name = Last\nsprite = SKFF\n", SkinSprites("SKFF")),
		// Among the last 23 lumps: ignored.
		SkinFile("name = Late\nsprite = SKFG\n", SkinSprites("SKFG"), 3),
	});
	R_InitSprites();
	const std::string printed = capture.Text();
	EXPECT_NE(printed.find("Skin First duplicated as skin2\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Bad format for skin 3: face\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Skin Empty (#4) has no frames. Removing.\n"), std::string::npos) << printed;

	std::vector<std::string> names;
	for (const FPlayerSkin &skin : Skins)
		names.push_back(skin.SkinName.GetChars());
	// The two removed entries were deleted and their index taken again; the
	// ignored skin's entry stays empty at the end.
	EXPECT_EQ(names, (std::vector<std::string>{"Base", "First", "skin2", "Broken", "Last", ""}));
	EXPECT_EQ(SpriteTablesSkinList(0), (std::vector<int>{1, 2, 3, 4, 0}));

	// Lookups: "base", a skin the class wears, an unknown name.
	EXPECT_EQ(R_FindSkin("base", 0), 0);
	EXPECT_EQ(R_FindSkin("BROKEN", 0), 3);
	EXPECT_EQ(R_FindSkin("nobody", 0), 0);

	// Commands wait while the game starts.
	const int savedstate = gamestate;
	gamestate = FullConsole;
	FPrintCapture listing;
	C_DoCommand("skins");
	EXPECT_EQ(listing.Text(), "  0 Base\n  1 First\n  2 skin2\n  3 Broken\n  4 Last\n  5 \n");
	gamestate = savedstate;
}

// "scale" is clamped; a value that is not a number leaves the class's own.
TEST_F(SpriteTablesTest, ASkinsScaleIsClampedAndNotANumberKeepsTheClasssScale)
{
	const int base = GetSpriteIndex("SKBS");
	PClassActor *cls = PawnClass("YelkPlayer", base, 112, 127);
	const_cast<AActor *>(GetDefaultByType(cls))->Scale = DVector2(0.75, 1.25);
	PlayerClasses.Push(FPlayerClass(cls));
	Picture("SKBSA0");
	struct Case
	{
		const char *value;
		DVector2 scale;
	};
	const Case cases[] = {
		{"0.5", DVector2(0.5, 0.5)},
		{"1000", DVector2(256, 256)},
		{"0", DVector2(1. / 65536, 1. / 65536)},
		{"-inf", DVector2(1. / 65536, 1. / 65536)},
		{"nan", DVector2(0.75, 1.25)},
		{"-nan", DVector2(0.75, 1.25)},
	};
	const char *const names[] = {"SKSA", "SKSB", "SKSC", "SKSD", "SKSE", "SKSF"};
	std::vector<Bytes> files;
	for (size_t i = 0; i < std::size(cases); i++)
		files.push_back(SkinFile(std::string("sprite = ") + names[i] + "\nscale = " + cases[i].value + "\n",
			SkinSprites(names[i])));
	Load(files);
	R_InitSprites();
	ASSERT_EQ(Skins.Size(), std::size(cases) + 1);
	for (size_t i = 0; i < std::size(cases); i++)
		EXPECT_EQ(Skins[unsigned(i + 1)].Scale, cases[i].scale) << cases[i].value;
}

TEST_F(SpriteTablesTest, ASkinOfAnotherClassIsNotWornAndRangesFollowTheTranslationClass)
{
	gameinfo.gametype = GAME_Valtrin;
	const int yelk = GetSpriteIndex("SKBY");
	const int valtrin = GetSpriteIndex("SKBV");
	PlayerClasses.Push(FPlayerClass(PawnClass("ValtrinPlayer", valtrin, 1, 2)));
	PlayerClasses.Push(FPlayerClass(PawnClass("YelkPlayer", yelk, 112, 127)));
	Picture("SKBYA0");
	Picture("SKBVA0");
	Load({
		// A skin of the other game: worn by the Valtrin class with the
		// Yelk class's colour range.
		SkinFile("name = Visitor\nsprite = SKGA\n", SkinSprites("SKGA")),
		SkinFile("name = Native\ngame = valtrin\nsprite = SKGB\n", SkinSprites("SKGB")),
	});
	R_InitSprites();
	ASSERT_EQ(Skins.Size(), 4u);
	EXPECT_TRUE(Skins[2].othergame);
	EXPECT_EQ(Skins[2].range0start, 112);
	EXPECT_FALSE(Skins[3].othergame);
	EXPECT_EQ(Skins[3].range0start, 1);
	EXPECT_EQ(SpriteTablesSkinList(0), (std::vector<int>{2, 3, 0}));
	EXPECT_EQ(SpriteTablesSkinList(1), (std::vector<int>{1}));
	EXPECT_EQ(R_FindSkin("Visitor", 0), 2);
	// The Yelk class may not wear it: its own skin instead.
	EXPECT_EQ(R_FindSkin("Visitor", 1), 1);
}

TEST_F(SpriteTablesTest, ThePlayerSpriteOfTheDehackedTableReplacesTheStandardOne)
{
	char saved[5];
	memcpy(saved, deh.PlayerSprite, 5);
	memcpy(deh.PlayerSprite, "SKDH", 5);
	const int play = GetSpriteIndex("PLAY");
	const int replacement = GetSpriteIndex("SKDH");
	PlayerClasses.Push(FPlayerClass(PawnClass("SkinDehPlayer", play, 0, 0)));
	Load();
	R_InitSprites();
	EXPECT_EQ(Skins[0].sprite, replacement);
	memcpy(deh.PlayerSprite, saved, 5);
}

} // namespace
