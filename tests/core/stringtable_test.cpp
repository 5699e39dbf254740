// The localised string table: lookups, the chains, the LANGUAGE lump reader
// with its passes and errors, texts set at run time, and "language".

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/stringtable.h"
#include "core/superfasthash.h"
#include "gameflow/g_level.h"
#include "platform/i_language.h"
#include "platform/i_system.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

namespace
{

std::string TableErrorOf(auto &&action)
{
	try
	{
		action();
	}
	catch (CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

class StringTableTest : public ::testing::Test
{
protected:
	// The start-up code sets the language ids before anything is loaded.
	void SetUp() override { UseLanguage("auto"); }
	void TearDown() override
	{
		Wads.DeleteAll();
		gameinfo.gametype = 0;
		FBaseCVar::m_UseCallback = false;
		language = "auto";
		SetLanguageIDs();
	}

	// Loads one WAD whose lumps are the given LANGUAGE texts, in order.
	void LoadLanguageLumps(const std::vector<std::string> &lumps)
	{
		WadBuilder wad;
		for (const std::string &text : lumps)
			wad.Lump("LANGUAGE", TextBytes(text));
		LoadWad(wad.Build());
	}

	void LoadWad(const Bytes &bytes)
	{
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "lang" + std::to_string(++Serial) + ".wad", bytes).c_str()));
		Wads.InitMultipleFiles(files);
	}

	void UseLanguage(const char *lang)
	{
		language = lang;
		SetLanguageIDs();
	}

	// The pass of an identifier's entry, or -1 when it is absent.
	static int PassOf(FStringTable &table, const char *name)
	{
		FStringTable::StringEntry **link, *entry;
		table.FindString(name, link, entry);
		return entry != nullptr ? entry->Pass : -1;
	}

	static std::string TextOf(const FStringTable &table, const char *name)
	{
		const char *text = table[name];
		return text != nullptr ? text : "(null)";
	}

	TempDir Dir;
	int Serial = 0;
};

//==========================================================================
//
// Language ids
//
//==========================================================================

TEST_F(StringTableTest, LanguageIdsPackTheCodeFirstCharacterLowest)
{
	struct Case
	{
		const char *Value;
		uint32_t Id;
	};
	const Case cases[] = {
		{ "fr", 0x7266 },
		{ "frc", 0x637266 },
		{ "FR", 0x5246 }, // no case change
		{ "auto", 0x756E65 },
		{ "", 0x756E65 },
		{ "f", 0x756E65 },
		{ "abcd", 0x756E65 },
	};
	for (const Case &c : cases)
	{
		UseLanguage(c.Value);
		for (uint32_t id : LanguageIDs)
			EXPECT_EQ(id, c.Id) << c.Value;
	}
}

//==========================================================================
//
// Passes
//
//==========================================================================

TEST_F(StringTableTest, PassesGiveTheUserLanguagePriority)
{
	struct Case
	{
		const char *Language;
		std::vector<std::string> Lumps;
		const char *Text; // of the identifier X
		int Pass;
	};
	const Case cases[] = {
		// Loads in the US-English passes and again, weaker, in the default
		// pass; the first stays.
		{ "auto", { "[enu default] X = \"enu\";" }, "enu", 2 },
		{ "fr", { "[enu default] X = \"def\";" }, "def", 14 },
		{ "fr", { "[enu default] X = \"def\"; [fr] X = \"fr\";" }, "fr", 2 },
		{ "fr", { "[fr] X = \"fr\"; [enu default] X = \"def\";" }, "fr", 2 },
		// A three-letter language: its two-letter form, then the family.
		{ "frc", { "[fr] X = \"fr\";" }, "fr", 3 },
		{ "frc", { "[fre] X = \"fre\";" }, "fre", 4 },
		{ "frc", { "[fre] X = \"fre\"; [fr] X = \"fr\";" }, "fr", 3 },
		{ "frc", { "[fr] X = \"fr\"; [fre] X = \"fre\"; [frc] X = \"frc\";" }, "frc", 2 },
		// The asterisk beats every language section.
		{ "auto", { "[enu] X = \"enu\"; [*] X = \"any\";" }, "any", 1 },
		{ "frc", { "[frc] X = \"frc\"; [*] X = \"any\";" }, "any", 1 },
		// A negated code keeps the section out of that language's passes.
		{ "auto", { "[default ~enu] X = \"def\";" }, "def", 14 },
		{ "auto", { "[default ~enu] X = \"def\"; [enu] X = \"enu\";" }, "enu", 2 },
		{ "fr", { "[default ~enu] X = \"def\";" }, "def", 14 },
		// The negation covers only the code after it.
		{ "fr", { "[~enu fr] X = \"fr\";" }, "fr", 2 },
		// Header codes are lower-cased, the user's code is not.
		{ "fr", { "[FR] X = \"fr\"; [default] X = \"def\";" }, "fr", 2 },
		{ "FR", { "[fr] X = \"fr\"; [default] X = \"def\";" }, "def", 14 },
		// With equal passes the later definition wins: in one section, or in
		// a later lump.
		{ "auto", { "[enu] X = \"one\"; X = \"two\";" }, "two", 2 },
		{ "auto", { "[enu] X = \"first\";", "[enu] X = \"second\";" }, "second", 2 },
		// A stronger pass of an earlier lump wins over a later lump.
		{ "auto", { "[enu] X = \"first\";", "[default] X = \"second\";" }, "first", 2 },
		// Every entry of the section, not only the first.
		{ "auto", { "[enu] Y = \"y\"; X = \"x\";" }, "x", 2 },
	};
	for (const Case &c : cases)
	{
		UseLanguage(c.Language);
		LoadLanguageLumps(c.Lumps);
		FStringTable table;
		table.LoadStrings(false);
		EXPECT_EQ(TextOf(table, "X"), c.Text) << c.Language << " " << c.Lumps[0];
		EXPECT_EQ(PassOf(table, "X"), c.Pass) << c.Language << " " << c.Lumps[0];
		Wads.DeleteAll();
	}
}

TEST_F(StringTableTest, DefaultsOnlyLoadInPassOne)
{
	LoadLanguageLumps({ "[enu] X = \"enu\"; Y = \"only enu\"; [*] X = \"any\"; [default] X = \"def\";" });
	FStringTable table;
	table.LoadStrings(true);
	EXPECT_EQ(TextOf(table, "X"), "def");
	EXPECT_EQ(PassOf(table, "X"), 1);
	EXPECT_EQ(table["Y"], nullptr);
}

TEST_F(StringTableTest, ReloadingDropsTextsOfLumpsThatAreGone)
{
	LoadLanguageLumps({ "[enu] X = \"x\"; Y = \"y\";" });
	FStringTable table;
	table.LoadStrings(false);
	ASSERT_EQ(TextOf(table, "Y"), "y");

	LoadLanguageLumps({ "[enu] X = \"new x\";" });
	table.LoadStrings(false);
	EXPECT_EQ(TextOf(table, "X"), "new x");
	EXPECT_EQ(table["Y"], nullptr);
}

//==========================================================================
//
// Texts set at run time
//
//==========================================================================

TEST_F(StringTableTest, SetStringTextsSurviveReloadsAndWinOverLumps)
{
	FStringTable table;
	table.SetString("X", "patched");
	table.SetString("FROMPATCH", "only patched");
	LoadLanguageLumps({ "[*] X = \"any\"; Y = \"y\";" });
	table.LoadStrings(false);
	table.LoadStrings(false);

	EXPECT_EQ(TextOf(table, "X"), "patched");
	EXPECT_EQ(PassOf(table, "X"), 0);
	EXPECT_EQ(TextOf(table, "FROMPATCH"), "only patched");
	EXPECT_EQ(TextOf(table, "Y"), "y");

	table.FreeNonDehackedStrings();
	EXPECT_EQ(TextOf(table, "X"), "patched");
	EXPECT_EQ(TextOf(table, "FROMPATCH"), "only patched");
	EXPECT_EQ(table["Y"], nullptr);
}

TEST_F(StringTableTest, SetStringReplacesALoadedTextAndItsOwn)
{
	LoadLanguageLumps({ "[enu] X = \"loaded\";" });
	FStringTable table;
	table.LoadStrings(false);
	table.SetString("x", "patched");
	EXPECT_EQ(TextOf(table, "X"), "patched");
	EXPECT_EQ(PassOf(table, "X"), 0);
	table.SetString("X", "patched again, and longer than before");
	EXPECT_EQ(TextOf(table, "x"), "patched again, and longer than before");

	// Still one entry: freeing the loaded texts leaves it, freeing all
	// removes it.
	table.FreeNonDehackedStrings();
	EXPECT_EQ(TextOf(table, "X"), "patched again, and longer than before");
	table.FreeData();
	EXPECT_EQ(table["X"], nullptr);
}

//==========================================================================
//
// Lookups and chains
//
//==========================================================================

TEST_F(StringTableTest, LookupsOfMissingIdentifiers)
{
	FStringTable table;
	table.SetString("Present", "text");

	EXPECT_EQ(table[nullptr], nullptr);
	EXPECT_EQ(table["absent"], nullptr);
	EXPECT_STREQ(table["PRESENT"], "text");

	const char *absent = "absent";
	EXPECT_EQ(table(absent), absent); // the very same pointer
	EXPECT_EQ(table(nullptr), nullptr);
	EXPECT_STREQ(table("present"), "text");
}

TEST_F(StringTableTest, MatchStringComparesTextsExactlyAndGivesTheIdentifier)
{
	FStringTable table;
	table.SetString("Greeting", "Hello");
	EXPECT_STREQ(table.MatchString("Hello"), "Greeting");
	EXPECT_EQ(table.MatchString("hello"), nullptr);
	EXPECT_EQ(table.MatchString("Hell"), nullptr);

	// Of two identifiers with the same text, the one of the lower chain.
	std::vector<std::string> names;
	for (int i = 0; names.size() < 2; i++)
	{
		std::string name = "NAME" + std::to_string(i);
		if (names.empty() || (MakeKey(name.c_str()) & 0x7F) != (MakeKey(names[0].c_str()) & 0x7F))
			names.push_back(name);
	}
	for (const std::string &name : names)
		table.SetString(name.c_str(), "same");
	const std::string &lower =
		(MakeKey(names[0].c_str()) & 0x7F) < (MakeKey(names[1].c_str()) & 0x7F) ? names[0] : names[1];
	EXPECT_EQ(table.MatchString("same"), lower);
}

TEST_F(StringTableTest, ChainsAreSortedWithOneEntryPerIdentifier)
{
	std::string lump = "[enu]\n";
	std::set<std::string> upper;
	for (int i = 0; i < 400; i++)
	{
		// Every identifier twice, in two letter cases.
		std::string name = "Id_" + std::to_string(i * 7919 % 1000);
		lump += name + " = \"first " + std::to_string(i) + "\";\n";
		std::string shouted = name;
		for (char &c : shouted)
			c = char(toupper(uint8_t(c)));
		lump += shouted + " = \"second " + std::to_string(i) + "\";\n";
		upper.insert(shouted);
	}
	LoadLanguageLumps({ lump });
	FStringTable table;
	table.LoadStrings(false);

	for (const std::string &name : upper)
	{
		FStringTable::StringEntry **link, *entry;
		table.FindString(name.c_str(), link, entry);
		ASSERT_NE(entry, nullptr) << name;
		EXPECT_EQ(*link, entry);
		EXPECT_STRCASEEQ(entry->Key, name.c_str());
		EXPECT_STREQ(entry->Key, name.c_str()); // the later definition's spelling
		EXPECT_EQ(std::string(entry->EntryText).rfind("second ", 0), 0u) << name;
		// Identifier right behind the text in the same block.
		EXPECT_EQ(entry->Key, entry->EntryText + strlen(entry->EntryText) + 1);
		if (entry->Next != nullptr)
		{
			EXPECT_LT(strcasecmp(entry->Key, entry->Next->Key), 0);
			EXPECT_EQ(MakeKey(entry->Next->Key) & 0x7F, MakeKey(entry->Key) & 0x7F);
		}
	}

	// A missing identifier's link is where it would go: after every smaller
	// identifier of its chain.
	FStringTable::StringEntry **link, *entry;
	table.FindString("Id_5000", link, entry);
	EXPECT_EQ(entry, nullptr);
	if (*link != nullptr)
	{
		EXPECT_GT(strcasecmp((*link)->Key, "Id_5000"), 0);
	}
}

//==========================================================================
//
// Lump syntax
//
//==========================================================================

TEST_F(StringTableTest, EscapesAreDecodedInPlace)
{
	struct Case
	{
		const char *In;
		const char *Out;
	};
	const Case cases[] = {
		{ "a\\nb", "a\nb" },
		{ "\\cGred", "\034Gred" },
		{ "a\\rb\\tc", "a\rb\tc" },
		{ "one\\\ntwo", "onetwo" },
		{ "\\q\\\\\\\"", "q\\\"" },
		{ "cut\\", "cut" },
		{ "", "" },
	};
	for (const Case &c : cases)
	{
		std::string text = c.In;
		size_t len = FStringTable::ProcessEscapes(text.data());
		EXPECT_EQ(len, strlen(c.Out)) << c.In;
		EXPECT_STREQ(text.c_str(), c.Out) << c.In;
	}
}

TEST_F(StringTableTest, PartsAreJoinedAfterTheirEscapes)
{
	LoadLanguageLumps({ "[enu]\n"
		"JOINED = \"first\\n\" \"sec\\\\ond\" \"\\cDthird\";\n"
		"QUOTED = \"say \\\"hi\\\"\";\n"
		"// a comment\n"
		"/* another */ BARE = word;\n" });
	FStringTable table;
	table.LoadStrings(false);
	EXPECT_EQ(TextOf(table, "JOINED"), "first\nsec\\ond\034Dthird");
	EXPECT_EQ(TextOf(table, "QUOTED"), "say \"hi\"");
	EXPECT_EQ(TextOf(table, "BARE"), "word");
}

TEST_F(StringTableTest, IfgameKeepsEntriesOfTheCurrentGameOnly)
{
	const std::string lump = "[enu]\n"
		"$ifgame(orsek) ORSEK = \"o\";\n"
		"$IFGAME ( YELK ) YELK = \"y\";\n"
		"ALWAYS = \"a\";\n";
	struct Case
	{
		int GameType;
		const char *Orsek, *Yelk;
	};
	const Case cases[] = {
		{ 4, "o", "(null)" },
		{ 1, "(null)", "y" },
		{ 0, "(null)", "(null)" }, // before a game is chosen
		{ 16, "(null)", "(null)" },
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.GameType;
		LoadLanguageLumps({ lump });
		FStringTable table;
		table.LoadStrings(false);
		EXPECT_EQ(TextOf(table, "ORSEK"), c.Orsek) << c.GameType;
		EXPECT_EQ(TextOf(table, "YELK"), c.Yelk) << c.GameType;
		EXPECT_EQ(TextOf(table, "ALWAYS"), "a") << c.GameType;
		Wads.DeleteAll();
	}
}

TEST_F(StringTableTest, ErrorsNameTheLumpAndLine)
{
	struct Case
	{
		const char *Lump;
		const char *Message;
	};
	const Case cases[] = {
		{ "[]", "The language code must be 2 or 3 characters long.\n']' is 1 characters long." },
		{ "[enu]\n[abcd]", "The language code must be 2 or 3 characters long.\n'abcd' is 4 characters long." },
		{ "[~]", "You must specify a language after ~" },
		{ "[enu ~]", "You must specify a language after ~" },
		{ "X = \"a\";", "Found a string without a language specified." },
		{ "[enu]\nX \"a\";", "Expected '=', got 'a'." },
		{ "[enu]\nX = \"a\"", "Missing string (unexpected end of file)." },
		{ "[enu]\nX =", "Missing string (unexpected end of file)." },
		{ "[enu]\n$ifmod(yelk) X = \"a\";", "Expected 'ifgame', got 'ifmod'." },
		{ "[enu]\n$ifgame yelk) X = \"a\";", "Expected '(', got 'yelk'." },
		{ "[enu]\n$ifgame(yelk X = \"a\";", "Expected ')', got 'X'." },
	};
	for (const Case &c : cases)
	{
		LoadLanguageLumps({ c.Lump });
		FStringTable table;
		std::string error = TableErrorOf([&] { table.LoadStrings(false); });
		EXPECT_NE(error.find(c.Message), std::string::npos) << c.Lump << "\n" << error;
		EXPECT_NE(error.find("LANGUAGE"), std::string::npos) << error;
		Wads.DeleteAll();
	}

	// The line of the fault.
	LoadLanguageLumps({ "[enu]\nX = \"a\";\n\n[abcd]\n" });
	FStringTable table;
	std::string error = TableErrorOf([&] { table.LoadStrings(false); });
	EXPECT_NE(error.find("line 4"), std::string::npos) << error;
}

// The only test of this program with a binary lump, so that the one-time
// message has not been printed before it.
TEST_F(StringTableTest, BinaryLumpIsSkippedWithOneMessagePerRun)
{
	WadBuilder wad;
	wad.Lump("LANGUAGE", Bytes{ 0x01, 0xFF, 0x80, 'A', 0x02, 0x00, 0x03 });
	wad.Lump("LANGUAGE", TextBytes("[enu] X = \"text\";"));
	LoadWad(wad.Build());

	PrintCapture capture;
	FStringTable table;
	table.LoadStrings(false);
	table.LoadStrings(false);
	EXPECT_EQ(capture.Count("Skipping binary 'LANGUAGE' lump.\n"), 1);
	EXPECT_EQ(TextOf(table, "X"), "text");
}

//==========================================================================
//
// The language variable
//
//==========================================================================

TEST_F(StringTableTest, ChangingTheLanguageReloadsTheTableAndTheLevelName)
{
	LoadLanguageLumps({ "[enu default]\nGREETING = \"hello\";\nLEVELNAME_1 = \"level 1: front hall\";\n"
						"[fr]\nGREETING = \"bonjour\";\nLEVELNAME_1 = \"niveau 1: entree\";\n" });
	UseLanguage("auto");
	GStrings.LoadStrings(false);
	ASSERT_EQ(TextOf(GStrings, "GREETING"), "hello");

	level_info_t info;
	info.MapName = "MAP01";
	info.LevelName = "LEVELNAME_1";
	info.flags = LEVEL_LOOKUPLEVELNAME;
	wadlevelinfos.Push(info);
	level.MapName = "map01";
	level.LevelName = info.LookupLevelName();
	ASSERT_EQ(std::string(level.LevelName.GetChars()), "front hall");

	FBaseCVar::m_UseCallback = true;
	language = "fr";
	EXPECT_EQ(LanguageIDs[0], 0x7266u);
	EXPECT_EQ(TextOf(GStrings, "GREETING"), "bonjour");
	EXPECT_EQ(std::string(level.LevelName.GetChars()), "entree");

	// Without a level nothing is renamed.
	level.MapName = "";
	level.LevelName = "kept";
	language = "auto";
	EXPECT_EQ(TextOf(GStrings, "GREETING"), "hello");
	EXPECT_EQ(std::string(level.LevelName.GetChars()), "kept");

	wadlevelinfos.Clear();
	level.LevelName = "";
	GStrings.FreeData();
}

} // namespace
