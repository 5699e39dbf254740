// Player sounds: the per-class, per-gender tables, reserving reference
// names, the lookup with its fallbacks, equivalence, precache marking,
// skin sounds and the listing.

#include <gtest/gtest.h>

#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "resourcefiles/gamenames.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "support/print_capture.h"
#include "video/gi.h"

namespace
{

class PlayerSoundTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedSounds = S_sfx;
		SavedLists = RandomSoundLists;
		SavedSkins = SkinPlayerSounds;
		SavedGame = gameinfo.gametype;
		S_sfx.Clear();
		RandomSoundLists.Clear();
		SkinPlayerSounds.Clear();
		S_ClearPlayerSounds();
		S_AddSoundLump("{ no sound }", -1);
		Sc.OpenString("SNDINFO", "x\n");
	}
	void TearDown() override
	{
		for (FRandomSoundList &list : RandomSoundLists)
			delete[] list.Choices;
		S_ClearPlayerSounds();
		S_sfx = SavedSounds;
		RandomSoundLists = SavedLists;
		SkinPlayerSounds = SavedSkins;
		gameinfo.gametype = SavedGame;
	}

	// A reference name reserved as the definitions reserve it.
	int Ref(const char *name)
	{
		int id = S_ReservePlayerSound(name, Sc);
		S_HashSounds();
		return id;
	}
	// A plain sound with a (made-up) sample lump.
	int Plain(const char *name, int lump = 1000)
	{
		int id = S_AddSoundLump(name, lump);
		S_HashSounds();
		return id;
	}

	FScanner Sc;
	TArray<sfxinfo_t> SavedSounds;
	TArray<FRandomSoundList> SavedLists;
	TArray<FSavedPlayerSoundInfo> SavedSkins;
	int32_t SavedGame = 0;
};

TEST_F(PlayerSoundTest, AConcretePlayerSoundIsNamedClassQuoteGenderQuoteReference)
{
	int pain = Ref("*pain100");
	int id = S_AddPlayerSound("player", 0, pain, 7);
	EXPECT_STREQ(S_sfx[id].Name.GetChars(), "player\"0\"*pain100");
	EXPECT_EQ(S_sfx[id].LumpNum, 7);
	int female = S_AddPlayerSound("Hero", 1, pain, 8);
	EXPECT_STREQ(S_sfx[female].Name.GetChars(), "Hero\"1\"*pain100");
	// Filled for the class and gender only.
	EXPECT_EQ(S_LookupPlayerSound("player", 0, pain), id);
	EXPECT_EQ(S_LookupPlayerSound("hero", 1, pain), female);
	// A name that is not a reference is its own sound; an absent one 0.
	int plain = Plain("door");
	EXPECT_EQ(S_LookupPlayerSound("player", 0, "door"), plain);
	EXPECT_EQ(S_LookupPlayerSound("player", 0, "nothing"), 0);
}

TEST_F(PlayerSoundTest, TheHashTableChainsByReservedNumberAndCopiesEveryNode)
{
	FPlayerSoundHashTable table;
	table.AddSound(1, 10);
	table.AddSound(24, 11); // the same bucket as 1
	table.AddSound(47, 12);
	table.AddSound(-1, 13); // (unsigned)-1 mod 23
	table.AddSound(24, 14); // replaces
	const unsigned negbucket = unsigned(-1) % 23;
	ASSERT_NE(table.Bucket(1), nullptr);
	EXPECT_EQ(table.Bucket(1)->PlayerSoundID, 47); // newest at the head
	EXPECT_EQ(table.Bucket(1)->Next->PlayerSoundID, 24);
	EXPECT_EQ(table.Bucket(1)->Next->SfxID, 14);
	EXPECT_EQ(table.Bucket(1)->Next->Next->PlayerSoundID, 1);
	EXPECT_EQ(table.Bucket(1)->Next->Next->Next, nullptr);
	ASSERT_NE(table.Bucket(negbucket), nullptr);
	EXPECT_EQ(table.Bucket(negbucket)->SfxID, 13);
	EXPECT_EQ(table.LookupSound(2), 0);

	// Copies are deep and keep the chains' order; assigning frees the
	// target's own nodes (the leak checker watches the rest).
	FPlayerSoundHashTable copy(table);
	table.AddSound(1, 99);
	EXPECT_EQ(copy.LookupSound(1), 10);
	EXPECT_EQ(copy.Bucket(1)->PlayerSoundID, 47);
	FPlayerSoundHashTable other;
	other.AddSound(5, 50);
	other = copy;
	EXPECT_EQ(other.LookupSound(5), 0);
	EXPECT_EQ(other.LookupSound(24), 14);
	other = other;
	EXPECT_EQ(other.LookupSound(47), 12);
	TArray<FPlayerSoundHashTable> many;
	for (int i = 0; i < 40; i++)
		many.Push(copy);
	EXPECT_EQ(many[39].LookupSound(-1), 13);
}

TEST_F(PlayerSoundTest, ClassesAreAppendedSortedAndTheFirstIsTheDefault)
{
	EXPECT_EQ(S_AddPlayerClass("zeta"), 0);
	EXPECT_EQ(S_AddPlayerClass("Alpha"), 1);
	EXPECT_EQ(S_AddPlayerClass("ZETA"), 0);
	EXPECT_EQ(PlayerSoundClasses[1].GenderList[0], 0xFFFF);
	EXPECT_EQ(PlayerSoundClasses[1].GenderList[1], 0xFFFF);
	EXPECT_EQ(PlayerSoundClasses[1].GenderList[2], 0xFFFF);
	EXPECT_FALSE(PlayerSoundClassesSorted);
	EXPECT_STREQ(DefaultSoundClassName.GetChars(), "zeta");
	EXPECT_EQ(DefaultSoundClass, 0);
	S_AddPlayerClass("mid");
	S_ShrinkPlayerSoundLists();
	EXPECT_TRUE(PlayerSoundClassesSorted);
	ASSERT_EQ(PlayerSoundClasses.Size(), 3u);
	EXPECT_STREQ(PlayerSoundClasses[0].Name.GetChars(), "Alpha");
	EXPECT_STREQ(PlayerSoundClasses[1].Name.GetChars(), "mid");
	EXPECT_STREQ(PlayerSoundClasses[2].Name.GetChars(), "zeta");
	EXPECT_EQ(DefaultSoundClass, 2);
	EXPECT_EQ(S_FindPlayerClass("MID"), 1);
	EXPECT_EQ(S_FindPlayerClass("none"), -1);
	// A new class unsorts the list again.
	S_AddPlayerClass("beta");
	EXPECT_FALSE(PlayerSoundClassesSorted);

	// Clearing forgets classes, lists, reserved numbers and the default,
	// not the skins' saved sounds.
	int ref = Ref("*grunt");
	S_AddPlayerSound("skin", 0, ref, 3, true);
	S_ClearSoundData();
	EXPECT_EQ(PlayerSoundClasses.Size(), 0u);
	EXPECT_EQ(PlayerSoundLists.Size(), 0u);
	EXPECT_EQ(NumReservedPlayerSounds, 0);
	EXPECT_FALSE(PlayerSoundClassesSorted);
	EXPECT_EQ(DefaultSoundClass, -1);
	EXPECT_TRUE(DefaultSoundClassName.IsEmpty());
	EXPECT_EQ(SkinPlayerSounds.Size(), 1u);
	S_AddSoundLump("{ no sound }", -1);
}

TEST_F(PlayerSoundTest, ReservingAReferenceName)
{
	int plain = Plain("door");
	int tentative = S_FindSoundTentative("*later");
	S_HashSounds();
	int first = Ref("*pain");
	EXPECT_TRUE(S_sfx[first].IsPlayerReserved);
	EXPECT_FALSE(S_sfx[first].IsTentative);
	EXPECT_EQ(S_sfx[first].Link, 0u);
	// A tentative record becomes the next reference.
	EXPECT_EQ(Ref("*later"), tentative);
	EXPECT_TRUE(S_sfx[tentative].IsPlayerReserved);
	EXPECT_FALSE(S_sfx[tentative].IsTentative);
	EXPECT_EQ(S_sfx[tentative].Link, 1u);
	// A reference is used unchanged.
	EXPECT_EQ(Ref("*PAIN"), first);
	EXPECT_EQ(S_sfx[first].Link, 0u);
	EXPECT_EQ(NumReservedPlayerSounds, 2);
	// An ordinary sound may not become one.
	try
	{
		Ref("door");
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		std::string text = error.what();
		EXPECT_NE(text.find("door has already been used for a non-player sound."), std::string::npos) << text;
	}
	EXPECT_FALSE(S_sfx[plain].IsPlayerReserved);
	EXPECT_EQ(NumReservedPlayerSounds, 2);
}

TEST_F(PlayerSoundTest, LookupFallsBackByGenderAndClass)
{
	int pain = Ref("*pain");
	int death = Ref("*death");
	int fall = Ref("*fall");
	int usefail = Ref("*usefail");
	// The default class "player" has every sound, male.
	int ppain = S_AddPlayerSound("player", 0, pain, 10);
	int pdeath = S_AddPlayerSound("player", 0, death, 11);
	int pdeathf = S_AddPlayerSound("player", 1, death, 12);
	int pusefail = S_AddPlayerSound("player", 0, usefail, 13);
	// "witch" has female sounds only; its death has no sample.
	int wpain = S_AddPlayerSound("witch", 1, pain, 20);
	S_AddPlayerSound("witch", 1, death, -1);
	// "drone" has a list for the third gender only.
	int dpain = S_AddPlayerSound("drone", 2, pain, 30);
	// "mute" says nothing on purpose: its fall is bound to the empty sound.
	int mfall = S_AddPlayerSound("mute", 0, fall, sfx_empty);
	S_sfx[mfall].IsPlayerSilent = true;
	int mpain = S_AddPlayerSound("mute", 0, pain, -1);

	// While reading, the first result is final, unavailable or not.
	EXPECT_EQ(S_LookupPlayerSound("witch", 0, death), S_LookupClassSound(S_FindPlayerClass("witch"), 1, death));
	EXPECT_NE(S_LookupPlayerSound("witch", 0, death), pdeathf);
	EXPECT_EQ(S_LookupPlayerSound("mute", 0, pain), mpain);

	S_ShrinkPlayerSoundLists();
	struct Case
	{
		const char *cls;
		int gender;
		int ref;
		int expect;
	} cases[] = {
		// Female only, asked for male: the female list answers.
		{"witch", 0, pain, wpain},
		{"witch", 1, pain, wpain},
		// Unavailable there: the default class with the female gender.
		{"witch", 0, death, pdeathf},
		// Third gender only: heard for any gender.
		{"drone", 0, pain, dpain},
		{"drone", 1, pain, dpain},
		{"drone", 2, pain, dpain},
		// Defined only for the default class: heard for every class.
		{"drone", 1, usefail, pusefail},
		{"witch", 2, usefail, pusefail},
		{"unknown", 0, usefail, pusefail},
		// The empty sound counts as available.
		{"mute", 0, fall, mfall},
		// Unavailable: the default class's sound.
		{"mute", 0, pain, ppain},
		// The default class, female: female, or male for what it lacks.
		{"player", 1, death, pdeathf},
		{"player", 1, pain, ppain},
		{"player", 0, death, pdeath},
		// Nobody defines it: no sound.
		{"player", 0, fall, 0},
		{"unknown", 2, fall, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(S_LookupPlayerSound(c.cls, c.gender, c.ref), c.expect) << c.cls << " " << c.gender << " " << S_sfx[c.ref].Name.GetChars();
}

TEST_F(PlayerSoundTest, ActorsThatAreNoPawnHearThePlayerOrFighterClassMale)
{
	int pain = Ref("*pain");
	int player = S_AddPlayerSound("player", 0, pain, 10);
	S_AddPlayerSound("player", 1, pain, 11);
	int fighter = S_AddPlayerSound("fighter", 0, pain, 12);
	int plain = Plain("door");
	S_ShrinkPlayerSoundLists();
	gameinfo.gametype = 0;
	EXPECT_EQ(S_FindSkinnedSound(nullptr, FSoundID(pain)), FSoundID(player));
	EXPECT_EQ(S_FindSkinnedSound(nullptr, FSoundID(plain)), FSoundID(plain));
	EXPECT_EQ(S_FindSkinnedSound(nullptr, FSoundID(0)), FSoundID(0));
	EXPECT_EQ(S_FindSkinnedSound(nullptr, FSoundID(99999)), FSoundID(99999));
	gameinfo.gametype = GAME_Orsek;
	EXPECT_EQ(S_FindSkinnedSound(nullptr, FSoundID(pain)), FSoundID(fighter));
}

TEST_F(PlayerSoundTest, TheExtendedNameIsTriedFirst)
{
	int pain = Ref("*pain");
	int painfire = Ref("*pain-fire");
	int p1 = S_AddPlayerSound("player", 0, pain, 10);
	int p2 = S_AddPlayerSound("player", 0, painfire, 11);
	int plain = Plain("hiss");
	int hissfire = Plain("hiss-fire");
	S_HashSounds();
	S_ShrinkPlayerSoundLists();
	EXPECT_EQ(S_FindSkinnedSoundEx(nullptr, "*pain", "fire"), FSoundID(p2));
	EXPECT_EQ(S_FindSkinnedSoundEx(nullptr, "*pain", "ice"), FSoundID(p1));
	EXPECT_EQ(S_FindSkinnedSoundEx(nullptr, "hiss", "fire"), FSoundID(hissfire));
	EXPECT_EQ(S_FindSkinnedSoundEx(nullptr, "hiss", "ice"), FSoundID(plain));
	EXPECT_EQ(S_FindSkinnedSoundEx(nullptr, "absent", "ice"), FSoundID(0));
}

// A random sound of its own list.
int RandomOf(const char *name, std::initializer_list<int> choices)
{
	int id = S_AddSoundLump(name, -1);
	FRandomSoundList list;
	list.Owner = uint16_t(id);
	list.NumChoices = uint16_t(choices.size());
	list.Choices = new uint16_t[choices.size()];
	int i = 0;
	for (int c : choices)
		list.Choices[i++] = uint16_t(c);
	S_sfx[id].Link = RandomSoundLists.Push(list);
	S_sfx[id].IsRandomList = true;
	return id;
}

TEST_F(PlayerSoundTest, EquivalenceFollowsAliasesAndReferences)
{
	int grunt = Ref("*grunt");
	int land = Ref("*land");
	int other = Ref("*other");
	int concrete = S_AddPlayerSound("player", 0, grunt, 10);
	S_AddPlayerSoundExisting("player", 0, land, concrete);
	S_AddPlayerSound("player", 0, other, 11);
	int alias = S_AddSoundLump("alias", -1);
	S_sfx[alias].Link = unsigned(concrete);
	int list = RandomOf("list", {concrete});
	int list2 = RandomOf("list2", {concrete});
	// Two references aliased to each other (F55's cycle).
	int loopa = Ref("*loopa");
	int loopb = Ref("*loopb");
	S_AddPlayerSoundExisting("player", 0, loopa, loopb);
	S_AddPlayerSoundExisting("player", 0, loopb, loopa);
	S_HashSounds();
	S_ShrinkPlayerSoundLists();

	struct Case
	{
		int a, b;
		bool expect;
	} cases[] = {
		{0, 0, true},
		{grunt, grunt, true},
		{grunt, 0, false},
		{0, grunt, false},
		{grunt, land, true},
		{land, concrete, true},
		{alias, grunt, true},
		{grunt, other, false},
		{list, concrete, false},
		{list, list2, false},
		{list, list, true},
		// The cycle ends, comparing where each walk stopped.
		{loopa, loopa, true},
		{loopa, grunt, false},
		{grunt, loopb, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(S_AreSoundsEquivalent(nullptr, c.a, c.b), c.expect) << c.a << " " << c.b;
	EXPECT_TRUE(S_AreSoundsEquivalent(nullptr, "*grunt", "*land"));
	EXPECT_FALSE(S_AreSoundsEquivalent(nullptr, "*grunt", "*other"));
}

TEST_F(PlayerSoundTest, MarkingAClassMarksEveryListOfIt)
{
	S_MarkPlayerSounds("anything"); // no classes: nothing happens
	int pain = Ref("*pain");
	int death = Ref("*death");
	int a = S_AddPlayerSound("player", 0, pain, 10);
	int b = S_AddPlayerSound("player", 2, death, 11);
	int c = S_AddPlayerSound("witch", 1, pain, 12);
	S_ShrinkPlayerSoundLists();
	S_MarkPlayerSounds("witch");
	EXPECT_TRUE(S_sfx[c].IsUsed);
	EXPECT_FALSE(S_sfx[a].IsUsed);
	EXPECT_FALSE(S_sfx[b].IsUsed);
	// An unknown class means the default one.
	S_MarkPlayerSounds("nobody");
	EXPECT_TRUE(S_sfx[a].IsUsed);
	EXPECT_TRUE(S_sfx[b].IsUsed);
	EXPECT_FALSE(S_sfx[pain].IsUsed);
}

TEST_F(PlayerSoundTest, SkinSoundsAreSavedOnceAndEnteredAgain)
{
	int pain = Ref("*pain");
	int death = Ref("*death");
	int target = Plain("scream");
	S_AddPlayerSound("skinny", 1, pain, 42, true);
	S_AddPlayerSoundExisting("skinny", 1, death, target, true);
	S_AddPlayerSound("skinny", 0, pain, 43); // not from a skin
	ASSERT_EQ(SkinPlayerSounds.Size(), 2u);
	EXPECT_EQ(SkinPlayerSounds[0].ClassName, FName("skinny"));
	EXPECT_EQ(SkinPlayerSounds[0].Gender, 1);
	EXPECT_EQ(SkinPlayerSounds[0].RefID, pain);
	EXPECT_EQ(SkinPlayerSounds[0].LumpOrTarget, 42);
	EXPECT_FALSE(SkinPlayerSounds[0].IsAlias);
	EXPECT_EQ(SkinPlayerSounds[1].LumpOrTarget, target);
	EXPECT_TRUE(SkinPlayerSounds[1].IsAlias);

	// A re-reading forgets the lists; the skins' sounds come back.
	S_ClearPlayerSounds();
	EXPECT_EQ(S_LookupPlayerSound("skinny", 1, pain), 0);
	S_RestoreSkinPlayerSounds();
	S_ShrinkPlayerSoundLists();
	int restored = S_LookupPlayerSound("skinny", 1, pain);
	ASSERT_GT(restored, 0);
	EXPECT_EQ(S_sfx[restored].LumpNum, 42);
	EXPECT_EQ(S_LookupPlayerSound("skinny", 1, death), target);
	EXPECT_EQ(SkinPlayerSounds.Size(), 2u);
}

TEST_F(PlayerSoundTest, TheListingShowsEveryClassGenderAndReference)
{
	int pain = Ref("*pain");
	Ref("*death");
	S_AddPlayerSound("player", 0, pain, 10);
	S_AddPlayerSound("witch", 1, pain, 11);
	S_AddPlayerSound("witch", 2, pain, 12);
	// Commands wait while the game starts.
	const int savedstate = gamestate;
	gamestate = FullConsole;
	FPrintCapture capture;
	C_DoCommand("playersounds");
	gamestate = savedstate;
	EXPECT_EQ(capture.Text(),
		"\n"
		"player, male:\n"
		" *pain           player\"0\"*pain\n"
		" *death          { no sound }\n"
		"\n"
		"witch, female:\n"
		" *pain           witch\"1\"*pain\n"
		" *death          { no sound }\n"
		"\n"
		"witch, other:\n"
		" *pain           witch\"2\"*pain\n"
		" *death          { no sound }\n");
}

} // namespace
