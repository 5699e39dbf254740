/*
 * Checks how player colour translations are built. FillPlayerTranslation fills one remap table for
 * a skin's colour range, depending on gameinfo.gametype. It uses a hue, saturation and value ramp,
 * a colour set given as ranges or a lump, or another game's tables; some games also fill a second
 * and a pillar table. R_BuildPlayerTranslation fills a player's slots from the Color and Skin user
 * information, and the script native SetPlayerTranslation recolours a stored table. Tests that use
 * translationtables bracket that use with R_InitTranslationTables and R_DeinitTranslationTables.
 */
#include "player/r_playertranslate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/sprites.h"
#include "core/colormatcher.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/native_lookup.h"
#include "support/palette_builder.h"
#include "textures/r_sprites.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

namespace
{

// Fixture with an all-grey palette and an identity DrawRemap, so an expected index can be read
// straight off a grey level. It also installs two sprites and restores the game type, the sprites
// and the colour matcher afterwards.
class PlayerTranslationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Greys throughout, so a matched colour of grey level n is index n.
		PaletteBytes pal(768);
		for (int i = 0; i < 256; i++)
			SetColor(pal, i, {uint8_t(i), uint8_t(i), uint8_t(i)});
		// The palette is set before the matcher copies its colours; the other order would match
		// against the old palette.
		GPalette.SetPalette(pal.data());
		// Identity here, so colour-set indices pass through unchanged unless a test changes an
		// entry.
		for (int i = 0; i < 256; i++)
			GPalette.DrawRemap[i] = uint8_t(i);
		ColorMatcher.SetPalette(GPalette.Colors);
		SavedGame = gameinfo.gametype;
		SavedSprites = sprites;
		sprites.Clear();
		// Sprite 0 is the player sprite and sprite 1 another one; Orsek picks its ramp by which of
		// the two a skin uses.
		sprites.Push({"PLAY", 0, 0});
		sprites.Push({"OTHR", 0, 0});
	}
	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		sprites = SavedSprites;
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	// start and end are cut to uint8_t, so a value above 255 wraps.
	static FPlayerSkin Skin(int start, int end, int sprite = 0)
	{
		FPlayerSkin skin;
		skin.range0start = uint8_t(start);
		skin.range0end = uint8_t(end);
		skin.sprite = sprite;
		return skin;
	}

	int SavedGame = 0;
	TArray<spritedef_t> SavedSprites;
	// Reused by every call; each FillPlayerTranslation resets it to identity first, as the
	// disabled-skin test shows with entry 5.
	FRemapTable Table{256};
};

TEST_F(PlayerTranslationTest, RampsOfEachGame)
{
	struct Case
	{
		const char *name;
		int gametype;
		int start, end, sprite;
		float h, s, v;
		int first[3], last[3]; // colours of the range's two ends
	};
	// Each case gives the colours expected at the two ends of the range. Yelk's dark end is 0.2177
	// x 255, which comes to 55. Valtrin at value 0.5 runs from dark to light, 67 to 167. With no
	// game, the range keeps its own greys, 112 and 127.
	const Case cases[] = {
	    // 1.1 - 15 x 0.94112 / 16 = 0.2177 at the dark end.
	    {"Yelk from white", 1, 112, 127, 0, 0, 0, 1, {255, 255, 255}, {55, 55, 55}},
	    {"Calvur from white", 8, 112, 127, 0, 0, 0, 1, {255, 255, 255}, {55, 55, 55}},
	    {"Quon from red", 16, 112, 127, 0, 0, 1, 1, {255, 58, 58}, {55, 0, 0}},
	    {"Valtrin", 2, 112, 127, 0, 0, 0, 0.5f, {67, 67, 67}, {167, 167, 167}},
	    {"Orsek player sprite", 4, 112, 129, 0, 0, 0, 1, {71, 71, 71}, {211, 211, 211}},
	    {"Orsek other sprite", 4, 112, 129, 1, 0, 1, 1, {40, 2, 2}, {255, 255, 255}},
	    {"no game", 0, 112, 127, 0, 0, 1, 1, {112, 112, 112}, {127, 127, 127}},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.gametype;
		FPlayerSkin skin = Skin(c.start, c.end, c.sprite);
		FillPlayerTranslation(c.h, c.s, c.v, nullptr, &skin, &Table, nullptr, nullptr);
		const PalEntry first = Table.Palette[c.start], last = Table.Palette[c.end];
		EXPECT_EQ(first.r, c.first[0]) << c.name;
		EXPECT_EQ(first.g, c.first[1]) << c.name;
		EXPECT_EQ(first.b, c.first[2]) << c.name;
		EXPECT_EQ(last.r, c.last[0]) << c.name;
		EXPECT_EQ(last.g, c.last[1]) << c.name;
		EXPECT_EQ(last.b, c.last[2]) << c.name;
		// Inside the range alpha is 255; entry 0 keeps the global palette's alpha, while entry 1
		// is 255.
		EXPECT_EQ(first.a, 255) << c.name;
		EXPECT_EQ(Table.Disabled, 0) << c.name;
		// Outside the range the table stays the identity.
		EXPECT_EQ(Table.Remap[c.start - 1], c.start - 1) << c.name;
		EXPECT_EQ(Table.Remap[c.end + 1], c.end + 1) << c.name;
		EXPECT_EQ(Table.Palette[0].a, GPalette.Colors[0].a) << c.name;
		EXPECT_EQ(Table.Palette[1].a, 255) << c.name;
	}
	// Grey entries are matched through the palette, not looked up.
	gameinfo.gametype = 1;
	FPlayerSkin skin = Skin(112, 127);
	FillPlayerTranslation(0, 0, 1, nullptr, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[127], 55);
	EXPECT_EQ(Table.Remap[112], ColorMatcher.Pick(255, 255, 255));
}

// A range of 0..0 counts as no range: the table is marked disabled and left as identity, which
// overwrites the 9 written below.
TEST_F(PlayerTranslationTest, ASkinWithoutARangeIsDisabled)
{
	gameinfo.gametype = 1;
	FPlayerSkin skin = Skin(0, 0);
	Table.Remap[5] = 9;
	FillPlayerTranslation(0, 1, 1, nullptr, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Disabled, 1);
	EXPECT_EQ(Table.Remap[5], 5);
}

// With othergame set, Remap and Palette start as copies of the other game's tables. Entry 10
// becomes 255 - 10 = 245, alpha is forced to 255 except at entry 0, and the skin range is still
// overwritten by the ramp, so 127 gives 55.
TEST_F(PlayerTranslationTest, OtherGameSkinsStartFromTheirOwnTables)
{
	gameinfo.gametype = 1;
	for (int i = 0; i < 256; i++)
	{
		OtherGameSkinRemap[i] = uint8_t(255 - i);
		OtherGameSkinPalette[i] = PalEntry{1, 2, 3, 0};
	}
	FPlayerSkin skin = Skin(112, 127);
	skin.othergame = true;
	FillPlayerTranslation(0, 0, 1, nullptr, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[10], 245);
	EXPECT_EQ(Table.Palette[10].r, 3);
	EXPECT_EQ(Table.Palette[10].a, 255);
	EXPECT_EQ(Table.Palette[0].a, 0);
	EXPECT_EQ(Table.Remap[127], 55);
}

// The skin range 112..127 is spread over 32..40 as 32 + (i x 8) / 15, where i is the offset in the
// range. For example, i = 8 gives 32 + 64 / 15 = 36, and i = 15 gives 40. The extra range {200,
// 201, 10, 20} maps 200 to 10 and 201 to 20. On the grey palette, each palette entry equals its
// remap index.
TEST_F(PlayerTranslationTest, ColourSetsFromRanges)
{
	gameinfo.gametype = 1;
	FPlayerColorSet set;
	set.Lump = -1;

	// Stretched with integer division: 16 entries onto 32..40.
	set.FirstColor = 32;
	set.LastColor = 40;
	set.NumExtraRanges = 1;
	set.Extra[0] = {200, 201, 10, 20};
	FPlayerSkin skin = Skin(112, 127);
	FillPlayerTranslation(0, 0, 0, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[112], 32);
	EXPECT_EQ(Table.Remap[113], 32 + 8 / 15);
	EXPECT_EQ(Table.Remap[120], 32 + (8 * 8) / 15);
	EXPECT_EQ(Table.Remap[127], 40);
	EXPECT_EQ(Table.Remap[200], 10);
	EXPECT_EQ(Table.Remap[201], 20);
	EXPECT_EQ(Table.Palette[120].r, Table.Remap[120]);
	EXPECT_EQ(Table.Disabled, 0);

	// One entry takes the middle colour.
	FPlayerSkin one = Skin(100, 100);
	set.NumExtraRanges = 0;
	FillPlayerTranslation(0, 0, 0, &set, &one, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[100], 36);

	// A set that maps its range onto itself, with a reversed extra range
	// that writes nothing.
	set.FirstColor = 112;
	set.LastColor = 127;
	set.NumExtraRanges = 1;
	set.Extra[0] = {50, 40, 1, 2};
	FillPlayerTranslation(0, 0, 0, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Disabled, 1);
	EXPECT_EQ(Table.Remap[45], 45);

	// Colours go through the substitutes of colour 0.
	GPalette.DrawRemap[40] = 7;
	set.FirstColor = 32;
	set.LastColor = 40;
	set.NumExtraRanges = 0;
	FillPlayerTranslation(0, 0, 0, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[127], 7);
}

TEST_F(PlayerTranslationTest, ColourSetsFromLumps)
{
	// REVERSED maps i to 255 - i, IDENTITY maps i to i, and SHORT, at 100 bytes, is too short to
	// serve as a 256-entry set.
	Bytes reversed(256), identity(256), shortlump(100);
	for (int i = 0; i < 256; i++)
	{
		reversed[i] = uint8_t(255 - i);
		identity[i] = uint8_t(i);
	}
	TempDir dir;
	TArray<FString> files;
	files.Push(FString(WriteArchive(dir, "sets.wad",
	    WadBuilder().Lump("REVERSED", reversed).Lump("IDENTITY", identity).Lump("SHORT", shortlump).Build())
	                       .c_str()));
	// The archive is loaded here and unloaded by Wads.DeleteAll at the end of the test.
	Wads.InitMultipleFiles(files);

	gameinfo.gametype = 1;
	FPlayerSkin skin = Skin(112, 127);
	FPlayerColorSet set;
	set.Lump = Wads.CheckNumForName("REVERSED");
	// Only the skin range takes values from the lump: 112 gives 143, 127 gives 128, and 128 itself
	// stays identity.
	FillPlayerTranslation(0, 0, 1, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[112], 143);
	EXPECT_EQ(Table.Remap[127], 128);
	EXPECT_EQ(Table.Remap[128], 128);
	EXPECT_EQ(Table.Palette[112].r, 143);
	EXPECT_EQ(Table.Disabled, 0);

	set.Lump = Wads.CheckNumForName("IDENTITY");
	FillPlayerTranslation(0, 0, 1, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Disabled, 1);

	// Too short for a colour set: the game's own ramp.
	set.Lump = Wads.CheckNumForName("SHORT");
	FillPlayerTranslation(0, 0, 1, &set, &skin, &Table, nullptr, nullptr);
	EXPECT_EQ(Table.Remap[127], 55);
	Wads.DeleteAll();
}

// In Valtrin the second table's changed entries lie strictly inside 144..169, because both ends
// stay identity. The pillar table mixes in each entry's own palette value.
TEST_F(PlayerTranslationTest, SecondAndPillarTables)
{
	FRemapTable second(256), pillar(256), second2(256);
	second.MakeIdentity();
	pillar.MakeIdentity();
	second2.MakeIdentity();
	FPlayerSkin skin = Skin(112, 127);

	gameinfo.gametype = 2;
	FillPlayerTranslation(0, 0.5f, 0.5f, nullptr, &skin, &Table, &second, &pillar);
	// Entry 161: saturation min(0.8965, 0.65), value 1.0415 x 0.65.
	EXPECT_NEAR(second.Palette[161].r, 172, 1);
	EXPECT_NEAR(second.Palette[161].g, 60, 1);
	// The pillar mixes in the palette's own value 161 / 255.
	EXPECT_NEAR(pillar.Palette[161].r, 163, 1);
	EXPECT_NEAR(pillar.Palette[161].g, 57, 1);
	EXPECT_EQ(second.Remap[144], 144);
	EXPECT_EQ(second.Remap[169], 169);

	// Orsek: the value scaled by each palette entry's own.
	gameinfo.gametype = 4;
	// In Orsek the second table changes entries strictly inside 163..186.
	FillPlayerTranslation(0, 1, 0.5f, nullptr, &skin, &Table, &second2, nullptr);
	EXPECT_NEAR(second2.Palette[170].r, 85, 1);
	EXPECT_NEAR(second2.Palette[170].g, 85, 1);
	EXPECT_EQ(second2.Remap[163], 163);
	EXPECT_EQ(second2.Remap[186], 186);

	// A colour set over exactly 164..185 copies the first table.
	FPlayerColorSet set;
	set.FirstColor = 10;
	set.LastColor = 31;
	FPlayerSkin exact = Skin(164, 185);
	// With a colour set and a skin range of exactly 164..185, the second table takes the first
	// table's mapping, so the ends read 10 and 31.
	FillPlayerTranslation(0, 1, 0.5f, &set, &exact, &Table, &second2, nullptr);
	EXPECT_EQ(second2.Remap[164], 10);
	EXPECT_EQ(second2.Remap[185], 31);

	// Other games leave the second table alone.
	gameinfo.gametype = 1;
	FRemapTable untouched(256);
	untouched.MakeIdentity();
	FillPlayerTranslation(0, 1, 1, nullptr, &skin, &Table, &untouched, nullptr);
	EXPECT_TRUE(untouched.IsIdentity());
}

// Slot 2's Color cvar is white (0xFFFFFF) and its Skin cvar picks entry 1, range 112..127. In
// Valtrin this fills the player, extra and rain-pillar tables for slot 2 only. A skin index of 9
// is past the two-entry table, so the slot keeps its Valtrin values even after the game changes.
TEST_F(PlayerTranslationTest, PlayerSlotsFollowTheirUserInformation)
{
	R_InitTranslationTables();
	const TArray<FPlayerSkin> savedskins = Skins;
	Skins.Clear();
	Skins.Push(Skin(0, 0));
	Skins.Push(Skin(112, 127));
	// Unnamed cvars, inserted into userinfo under the keys the build reads. They are removed from
	// userinfo before being deleted, so no freed cvar stays in it.
	FBaseCVar *color = C_CreateCVar(nullptr, CVT_Int, 0);
	FBaseCVar *skin = C_CreateCVar(nullptr, CVT_Int, 0);
	UCVarValue value;
	value.AsInt = 0xFFFFFF;
	color->ForceSet(value, CVT_Int);
	value.AsInt = 1;
	skin->ForceSet(value, CVT_Int);
	players[2].userinfo.Insert(FName("Color"), color);
	players[2].userinfo.Insert(FName("Skin"), skin);

	gameinfo.gametype = 2;
	R_BuildPlayerTranslation(2);
	EXPECT_EQ(translationtables[TRANSLATION_Players][2]->Remap[112], ColorMatcher.Pick(195, 195, 195));
	EXPECT_NE(translationtables[TRANSLATION_PlayersExtra][2]->Remap[150], 150);
	EXPECT_NE(translationtables[TRANSLATION_RainPillar][2]->Remap[150], 150);
	// Other slots are left alone.
	EXPECT_EQ(translationtables[TRANSLATION_Players][3]->Remap[112], 112);

	// A skin index outside the table changes nothing.
	value.AsInt = 9;
	skin->ForceSet(value, CVT_Int);
	gameinfo.gametype = 1;
	R_BuildPlayerTranslation(2);
	EXPECT_EQ(translationtables[TRANSLATION_Players][2]->Remap[112], ColorMatcher.Pick(195, 195, 195));

	players[2].userinfo.Remove(FName("Color"));
	players[2].userinfo.Remove(FName("Skin"));
	delete color;
	delete skin;
	Skins = savedskins;
	R_DeinitTranslationTables();
}

// Calls _Translation.SetPlayerTranslation; its result.
int SetPlayerTranslation(int group, int index, int player, FPlayerClass *cls)
{
	// Calls the native with four arguments, passing the class pointer as void *, and collects one
	// int result. If no native record is found, the test fails through EXPECT_NE and the helper
	// returns -1.
	const AFuncDesc *desc = FindNativeRecord("_Translation", "SetPlayerTranslation");
	EXPECT_NE(desc, nullptr);
	if (desc == nullptr)
		return -1;
	std::vector<VMValue> args = {VMValue(group), VMValue(index), VMValue(player), VMValue(static_cast<void *>(cls))};
	TArray<VMValue> defaults;
	int result = -1;
	VMReturn ret;
	ret.IntAt(&result);
	desc->Function(args.data(), defaults, int(args.size()), &ret, 1);
	return result;
}

TEST_F(PlayerTranslationTest, ScriptsRecolourStoredTables)
{
	gameinfo.gametype = 1;
	R_InitTranslationTables();
	// A null entry in the Blood group makes index 0 there a missing table, which the native
	// answers with 0.
	translationtables[TRANSLATION_Blood].Push(nullptr);
	const TArray<FPlayerClass> savedclasses = PlayerClasses;
	const TArray<FPlayerSkin> savedskins = Skins;
	PlayerClasses.Clear();
	PlayerClasses.Push({nullptr});
	Skins.Clear();
	Skins.Push(Skin(112, 127));

	// Default user information: colour 0 (black), skin 0, no colour set.
	struct Case
	{
		int group, index, player;
		bool withclass;
		int result;
	};
	// Only two cases succeed: player table 8 for player 0 with a class, and standard table 0 with
	// a null class. An out-of-range index, player or group, and a missing table all return 0.
	const Case cases[] = {
	    {TRANSLATION_Players, 8, 0, true, 1},
	    {TRANSLATION_Players, 9, 0, true, 0},
	    {TRANSLATION_Players, 0, 8, true, 0},
	    {TRANSLATION_Players, 0, -1, true, 0},
	    {-1, 0, 0, true, 0},
	    {11, 0, 0, true, 0},
	    {TRANSLATION_Players, -1, 0, true, 0},
	    {TRANSLATION_Blood, 0, 0, true, 0},
	    {TRANSLATION_Standard, 0, 0, false, 1},
	};
	const uint8_t standard112 = translationtables[TRANSLATION_Standard][0]->Remap[112];
	for (const Case &c : cases)
		EXPECT_EQ(SetPlayerTranslation(c.group, c.index, c.player, c.withclass ? &PlayerClasses[0] : nullptr), c.result)
		    << c.group << " " << c.index << " " << c.player;

	// The ninth player table now shows the black ramp; a null class left
	// standard table 0 alone.
	EXPECT_EQ(translationtables[TRANSLATION_Players][8]->Remap[112], 25);
	EXPECT_EQ(translationtables[TRANSLATION_Standard][0]->Remap[112], standard112);

	PlayerClasses = savedclasses;
	Skins = savedskins;
	R_DeinitTranslationTables();
}

} // namespace
