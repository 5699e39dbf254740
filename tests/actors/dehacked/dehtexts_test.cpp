// The Misc, Text, [STRINGS], [PARS] and [MUSIC] sections.

#include "dehacked_testing.h"

#include "gameflow/g_level.h"

namespace
{

// Fixture for text-style patches. infighting and wadlevelinfos are globals, so both are reset
// around each test to keep one test's patch from leaking into the next.
class DehTextsTest : public DehackedTest
{
protected:
	void SetUp() override
	{
		DehackedTest::SetUp();
		LoadSmall();
		infighting = 0;
	}
	void TearDown() override
	{
		infighting = 0;
		wadlevelinfos.Clear();
		DehackedTest::TearDown();
	}
	// Returns the default instance of the named class. The cast assumes the name is an actor
	// class.
	static AActor *Named(const char *name) { return Defaults(static_cast<PClassActor *>(PClass::FindClass(name))); }
	// Reads the BlendColor script variable as a packed 32-bit colour, compared below as alpha,
	// red, green, blue in hex.
	static uint32_t Blend(const char *name)
	{
		return *static_cast<uint32_t *>(Named(name)->ScriptVar("BlendColor", TypeColor));
	}
	// Maps a missing string to "(null)", since a std::string cannot be built from a null pointer;
	// an absent entry then compares like any other text.
	static std::string Text(const char *id)
	{
		const char *text = GStrings[id];
		return text != nullptr ? text : "(null)";
	}
};

TEST_F(DehTextsTest, MiscNumbers)
{
	std::string patch = "Misc 0\n";
	const char *keys[] = {"Initial Health", "Initial Bullets", "Max Health", "Max Armor", "Green Armor Class",
		"Blue Armor Class", "Max Soulsphere", "Soulsphere Health", "Megasphere Health", "God Mode Health",
		"DWIX Armor", "DWIX Armor Class", "SUMVO Armor", "SUMVO Armor Class", "No Autofreeze", "BFG Cells/Shot"};
	// Each key gets a distinct value from 1000 to 1015, so a key written to the wrong field shows
	// up as a mismatch at its own index.
	for (int i = 0; i < 16; i++)
		patch += std::string(keys[i]) + " = " + std::to_string(1000 + i) + "\n";
	// Trailing blanks after Translucent must not stop the style from matching. The unknown key is
	// only reported, and the rest of the section still applies.
	patch += "Rocket Explosion Style = Translucent  \nRocket Explosion Alpha = 0.25\nBogus Thing = 3\n";
	std::string out = Apply(Bex(patch));
	const int actual[] = {deh.StartHealth, deh.StartBullets, deh.MaxHealth, deh.MaxArmor, deh.GreenAC, deh.BlueAC,
		deh.MaxSoulsphere, deh.SoulsphereHealth, deh.MegasphereHealth, deh.GodHealth, deh.CheatArmor,
		deh.CheatArmorClass, deh.FullCheatArmor, deh.FullCheatArmorClass, deh.NoAutofreeze, deh.BFGCells};
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(actual[i], 1000 + i) << keys[i];
	EXPECT_EQ(deh.ExplosionStyle, 6);
	EXPECT_EQ(deh.ExplosionAlpha, 0.25);
	EXPECT_TRUE(Has(out, "Unknown miscellaneous info Bogus Thing.\n")) << out;
}

TEST_F(DehTextsTest, Infighting)
{
	struct Case
	{
		const char *Patch;
		int Before;
		int After;
	};
	const Case cases[] = {
		{"Monsters Infight = 221", 0, 1},
		{"Monsters Infight = 202", 1, 0},
		{"Monsters Ignore Each Other = 1", 0, -1},
		{"Monsters Ignore Each Other = 0", -1, 0},
		{"Initial Health = 100", 2, 0},
		{"Initial Health = 100", -1, -1},
		{"Initial Health = 100", 221, 1},
	};
	// infighting is set before each patch because the result depends on the prior value. A Misc
	// section with no infighting key still turns a prior 2 into 0 and a prior 221 into 1, while -1
	// is kept.
	for (const Case &c : cases)
	{
		infighting = c.Before;
		Apply(Bex(std::string("Misc 0\n") + c.Patch + "\n"));
		EXPECT_EQ(int(infighting), c.After) << c.Patch << " from " << c.Before;
	}
}

TEST_F(DehTextsTest, PowerupColors)
{
	// Components are clamped to 0..255 and the fourth value scales to the alpha byte. Speed = 300
	// -4 16 0.5 gives alpha 0x7F, red 0xFF, green 0x00, blue 0x10, that is 0x7FFF0010, which lands
	// on PowerMinotaur. Minotaur is no known key, and two components are rejected.
	std::string out = Apply(Bex("Misc 0\nPowerup Color Invulnerability = 255 255 255 1.0\nPowerup Color Speed = "
	                            "300 -4 16 0.5\nPowerup Color Minotaur = 1 1 1 1\nPowerup Color Berserk = 1 2\n"
	                            "Powerup Color Wings of Wrath = 1 2 3 1.0\n"));
	EXPECT_EQ(Blend("PowerInvulnerable"), 0xFFFFFFFFu);
	EXPECT_EQ(Blend("PowerMinotaur"), 0x7FFF0010u);
	EXPECT_TRUE(Has(out, "Unknown miscellaneous info Powerup Color Minotaur.\n")) << out;
	EXPECT_TRUE(Has(out, "Bad powerup color description \"1 2\" for Powerup Color Berserk\n")) << out;
	// An alpha of 0 clears the whole colour to 0, not just its alpha byte.
	Apply(Bex("Misc 0\nPowerup Color Invulnerability = 255 255 255 0\n"));
	EXPECT_EQ(Blend("PowerInvulnerable"), 0u);
}

TEST_F(DehTextsTest, MiscEndSteps)
{
	// One Misc section feeds several actor defaults at once.
	Apply(Bex("Misc 0\nGreen Armor Class = 1\nBlue Armor Class = 3\nMax Armor = 250\nMax Health = 120\n"
	          "Soulsphere Health = 90\nMax Soulsphere = 180\nMegasphere Health = 240\nInitial Health = 80\n"
	          "Initial Bullets = 25\n"));
	// Armor class scales by 100: class 1 gives SaveAmount 100 and SavePercent 33.335, while class
	// 3 gives 300 and 50.
	EXPECT_EQ(*static_cast<int *>(Named("GreenArmor")->ScriptVar("SaveAmount", TypeSInt32)), 100);
	EXPECT_EQ(*static_cast<double *>(Named("GreenArmor")->ScriptVar("SavePercent", TypeFloat64)), 33.335);
	EXPECT_EQ(*static_cast<int *>(Named("BlueArmor")->ScriptVar("SaveAmount", TypeSInt32)), 300);
	EXPECT_EQ(*static_cast<double *>(Named("BlueArmor")->ScriptVar("SavePercent", TypeFloat64)), 50.0);
	EXPECT_EQ(*static_cast<int *>(Named("ArmorBonus")->ScriptVar("MaxSaveAmount", TypeSInt32)), 250);
	// Megasphere Health also becomes the cap of the health bonus.
	EXPECT_EQ(static_cast<AInventory *>(Named("HealthBonus"))->MaxAmount, 240);
	EXPECT_EQ(static_cast<AInventory *>(Named("Soulsphere"))->Amount, 90);
	EXPECT_EQ(static_cast<AInventory *>(Named("Soulsphere"))->MaxAmount, 180);
	EXPECT_EQ(static_cast<AInventory *>(Named("MegasphereHealth"))->Amount, 240);
	EXPECT_EQ(static_cast<AInventory *>(Named("MegasphereHealth"))->MaxAmount, 240);
	EXPECT_EQ(Named("YelkPlayer")->health, 80);
	// Initial Bullets lands on the second drop item of the player class; the first keeps its
	// amount of 4.
	auto *player = static_cast<PClassActor *>(PClass::FindClass("YelkPlayer"));
	EXPECT_EQ(player->DropItems->Amount, 4);
	EXPECT_EQ(player->DropItems->Next->Amount, 25);
}

TEST_F(DehTextsTest, TextReplacesEveryMatchingString)
{
	// Level 4 is needed for the search trace checked below.
	DeveloperLevel level(4);
	// The old text "hi" matches HELLO, BYE and THIRD, which all become hello while OTHER is
	// untouched. The second chunk finds no match and is logged as unmatched.
	std::string out = Apply(Bex("Text 2 5\nhihello\nText 5 1\nnoneX\n"));
	EXPECT_EQ(Text("HELLO"), "hello");
	EXPECT_EQ(Text("BYE"), "hello");
	EXPECT_EQ(Text("THIRD"), "hello");
	EXPECT_EQ(Text("OTHER"), "other");
	EXPECT_TRUE(Has(out, "Searching for text:\nhi\n")) << out;
	EXPECT_TRUE(Has(out, "   (Unmatched)\n")) << out;
}

TEST_F(DehTextsTest, TextDropsCarriageReturns)
{
	// Carriage returns are skipped and not counted. The remaining 13 characters split into "other"
	// (5) and "an\nother" (8).
	Apply(Bex("Text 5 8\r\not\rheran\r\nother\n"));
	EXPECT_EQ(Text("OTHER"), "an\nother");
}

TEST_F(DehTextsTest, TextRenamesASprite)
{
	// sprites is global, so both names are restored at the end for other tests.
	const int pick = TestSpriteIndex("PICK");
	const int play = TestSpriteIndex("PLAY");
	LoadFiles(SmallDehSupport(C), {}, "[default] WORD = \"PICK\";");
	// Renaming keeps only the first four characters of a longer replacement. Renaming PLAY also
	// sets the player sprite.
	Apply(Bex("Text 4 4\nPICKPIKK\nText 4 6\nPLAYHEROIC\n"));
	EXPECT_EQ(std::string(sprites[unsigned(pick)].name, 4), "PIKK");
	EXPECT_EQ(std::string(sprites[unsigned(play)].name, 4), "HERO");
	EXPECT_STREQ(deh.PlayerSprite, "HERO");
	// The WORD string, whose text is PICK, is left alone because the chunk was taken as a sprite
	// rename.
	EXPECT_EQ(Text("WORD"), "PICK");
	memcpy(sprites[unsigned(pick)].name, "PICK", 4);
	memcpy(sprites[unsigned(play)].name, "PLAY", 4);
}

TEST_F(DehTextsTest, TextSizes)
{
	// Text with one size is reported, and parsing resumes at the next section header.
	std::string out = Apply(Bex("Text 5\nMisc 0\nInitial Health = 101\n"));
	EXPECT_TRUE(Has(out, "Text chunk is missing size of new string.\n")) << out;
	EXPECT_EQ(deh.StartHealth, 101);

	// Sizes never reach past the text, and a negative one reads nothing.
	Apply(Bex("Text -3 2\nhiMisc 0\nInitial Health = 102\n"));
	EXPECT_EQ(deh.StartHealth, 102);
	// A new size far past the end is cut to the three characters that remain.
	Apply(Bex("Text 5 2000000000\notherabc"));
	EXPECT_EQ(Text("OTHER"), "abc");
}

TEST_F(DehTextsTest, Strings)
{
	DeveloperLevel level(4);
	// A backslash at line end joins the next line to the value. A # inside a continued value is
	// kept as text.
	std::string out = Apply(Bex("[STRINGS]\nHELLO = one \\\n  # two  \\\n three\nGOTREDSKULL = red\n"
	                            "ESC = a\\nb\\Tc\\x41\\x4a2\\101\\7z\\q\\\\end\nCUT = ab\\xZc\n"));
	EXPECT_EQ(Text("HELLO"), "one # two  three");
	// The key is stored under its first ten characters, so GOTREDSKULL itself stays unset.
	EXPECT_EQ(Text("GOTREDSKUL"), "red");
	EXPECT_EQ(Text("GOTREDSKULL"), "(null)");
	EXPECT_EQ(Text("ESC"), "a\nb\tcAJ2A\az" "q\\end");
	EXPECT_EQ(Text("CUT"), "ab");
	EXPECT_TRUE(Has(out, "[Strings]\n")) << out;
	EXPECT_TRUE(Has(out, "GOTREDSKULL set to:\nred\n")) << out;
}

TEST_F(DehTextsTest, AValueContinuedOverThousandsOfLinesIsJoinedWhole)
{
	// 5000 continued lines check that the value is joined whole rather than capped.
	std::string patch = "[STRINGS]\nLONG = start \\\n";
	std::string expected = "start ";
	for (int i = 0; i < 5000; i++)
	{
		// Leading blanks go, and trailing ones before the backslash stay.
		patch += "\t  p" + std::to_string(i) + (i % 2 != 0 ? " \\  \n" : "\\\n");
		expected += "p" + std::to_string(i) + (i % 2 != 0 ? " " : "");
	}
	patch += "   end  \nAFTER = next\n";
	expected += "end";
	Apply(Bex(patch));
	EXPECT_EQ(Text("LONG"), expected);
	EXPECT_EQ(Text("AFTER"), "next");
}

TEST_F(DehTextsTest, Pars)
{
	// The level infos give the par lines maps to change; TearDown clears them.
	level_info_t e1m5, map32;
	e1m5.MapName = "E1M5";
	map32.MapName = "MAP32";
	wadlevelinfos.Push(e1m5);
	wadlevelinfos.Push(map32);
	DeveloperLevel level(4);
	// par with three numbers names an episode map, and with two a MAP number. A bare par reports
	// missing data, and an unknown key is reported. The section still ends at Misc.
	std::string out = Apply(Bex("[PARS]\npar 1 5 90\npar 32 120\nKey = 1\npar 7\nPAR 132 60\nMisc 0\n"
	                            "Initial Health = 103\n"));
	EXPECT_EQ(FindLevelInfo("E1M5", false)->partime, 90);
	// The later PAR 132 60 line is expected to leave MAP32 at 60.
	EXPECT_EQ(FindLevelInfo("MAP32", false)->partime, 60);
	EXPECT_TRUE(Has(out, "Par for E1M5 changed to 90\n")) << out;
	EXPECT_TRUE(Has(out, "Par for MAP32 changed to 120\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown key in [PARS] section: Key\n")) << out;
	EXPECT_TRUE(Has(out, "Need data after par.\n")) << out;
	EXPECT_EQ(deh.StartHealth, 103);
}

TEST_F(DehTextsTest, Music)
{
	DeveloperLevel level(4);
	// Each key is stored as MUSIC_ plus the key, and trailing blanks of the value are kept.
	std::string out = Apply(Bex("[MUSIC]\nE1M1 = song  \nRUNNIN = other\n"));
	EXPECT_EQ(Text("MUSIC_E1M1"), "song  ");
	EXPECT_EQ(Text("MUSIC_RUNNIN"), "other");
	EXPECT_TRUE(Has(out, "Music MUSIC_E1M1 set to:\nsong  \n")) << out;
}

} // namespace
