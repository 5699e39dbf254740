// Binary dialogue lumps: records made into pages, the two record sizes, the
// lumps that do not fit, the speakers' first pages and the order in which a
// map's candidate lumps are tried.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "maploader/mapdata.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "playsim/tick_testing.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "support/developer_level.h"
#include "support/dialogue_records.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

using LumpList = std::vector<std::pair<std::string, Bytes>>;

// Fixture that maps conversation ids 1, 2 and 3 to three actor classes, writes the lumps each test
// needs into a WAD in a temporary directory, and restores the game flags and game dialogue setting
// after each test.
class DialogueLumpTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// Peasant and Rock come from Class, while Gold is made as a new class derived from
		// AInventory, so only Gold passes the inventory-class checks on item checks and costs
		// below.
		Peasant = Class("TalkPeasant");
		Gold = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "TalkGold");
		Rock = Class("TalkRock");
		// Clearing before mapping 1–3 leaves other ids, such as 99 below, resolving to no class in
		// these tests.
		ClearCalvurTypes();
		SetCalvurType(1, Peasant);
		SetCalvurType(2, Gold);
		SetCalvurType(3, Rock);
		// Cases change GI_TEASER and gameinfo.dialogue, so both are kept here and put back in
		// TearDown.
		SavedFlags = gameinfo.flags;
		SavedDialogue = gameinfo.dialogue;
	}
	void TearDown() override
	{
		// Frees the loaded pages so the next test starts with an empty CalvurDialogues, then
		// undoes the type mapping, the gameinfo changes and the loaded WADs.
		P_FreeCalvurConversations();
		ClearCalvurTypes();
		gameinfo.flags = SavedFlags;
		gameinfo.dialogue = SavedDialogue;
		Wads.DeleteAll();
		TickTest::TearDown();
	}

	// With a map name, a text map of that name comes first; only a text
	// map carries a DIALOGUE lump of its own, the map's own when given.
	void LoadLumps(const LumpList &lumps, const char *mapname = nullptr, const Bytes *own = nullptr)
	{
		// The map block, written as marker, TEXTMAP, optional DIALOGUE and ENDMAP, always precedes
		// the other lumps in the WAD.
		WadBuilder wad;
		if (mapname != nullptr)
		{
			wad.Marker(mapname);
			wad.Lump("TEXTMAP", TextBytes("namespace = \"yelk\";"));
			if (own != nullptr)
				wad.Lump("DIALOGUE", *own);
			wad.Marker("ENDMAP");
		}
		for (const auto &[name, bytes] : lumps)
			wad.Lump(name, bytes);
		const Bytes built = wad.Build();
		// The WAD is written as a real file and loaded as the only name passed to
		// InitMultipleFiles.
		Files.Write("dialogue.wad", std::string(built.begin(), built.end()));
		TArray<FString> names;
		names.Push(FString(Files.File("dialogue.wad").c_str()));
		Wads.InitMultipleFiles(names);
	}

	// The pages' texts in load order.
	static std::vector<std::string> PageTexts()
	{
		std::vector<std::string> texts;
		// The order follows CalvurDialogues, so tests comparing these texts also check the order
		// in which lumps were read.
		for (FCalvurDialogueNode *node : CalvurDialogues)
			texts.push_back(node->Dialogue.GetChars());
		return texts;
	}

	// One record of one page with that text.
	static Bytes OnePage(const std::string &text, int speaker = 1)
	{
		DialogueRecordDesc rec;
		rec.Speaker = speaker;
		rec.Text = text;
		// All other record fields keep DialogueRecordDesc's defaults.
		return DialogueLump({rec});
	}

	PClassActor *Peasant = nullptr;
	PClassActor *Gold = nullptr;
	PClassActor *Rock = nullptr;
	uint32_t SavedFlags = 0;
	FString SavedDialogue;
	TempDir Files;
};

TEST_F(DialogueLumpTest, AFullRecordBecomesAPageWithItsReplies)
{
	DialogueRecordDesc rec;
	rec.Speaker = 1;
	// Drop 2 is Gold. Of the items, 2 is Gold, 3 is Rock (not inventory) and 99 maps to no class,
	// so only the first check gets an item.
	rec.Drop = 2;
	rec.Items = {2, 3, 99};
	rec.Link = 4;
	// The name fills sixteen characters, and SpeakerName is expected to hold all of them.
	rec.Name = "SIXTEEN CHARS ID";
	rec.Backdrop = "PANELBIG";
	rec.Text = "Welcome, stranger.";
	// Slot 0 gives Gold and costs 10 Gold and 1 Rock. Its "_" yes text comes back as an empty
	// QuickYes. The -2 link and log 7 are kept, and since the first cost is Gold, PrintAmount
	// becomes 10 and NeedsGold is set.
	rec.Slots[0] = {.Give = 2, .Costs = {2, 3, 0}, .Amounts = {10, 1, 0}, .Reply = "Buy", .Yes = "_", .Link = -2,
	    .Log = 7, .No = "Too poor."};
	// Something to give, but neither a reply text nor a link.
	rec.Slots[1].Give = 3;
	// Slot 2 has no reply text but links to page 3, so it still becomes a reply. Its first cost is
	// Rock, which is not inventory, so its "unused" no text is dropped and no price is shown.
	rec.Slots[2] = {.Costs = {3, 0, 0}, .Amounts = {-1, 0, 0}, .Reply = "", .Yes = "Thanks", .Link = 3,
	    .No = "unused"};
	LoadLumps({{"SCRIPT07", DialogueLump({rec})}});
	// The second argument and DIALOGUE_AnyFormat are used here so that any record layout that fits
	// the game is accepted.
	ASSERT_TRUE(LoadScriptFile("SCRIPT07", true, DIALOGUE_AnyFormat));

	ASSERT_EQ(CalvurDialogues.Size(), 1u);
	const FCalvurDialogueNode *page = CalvurDialogues[0];
	// As the first page loaded, it is node 0.
	EXPECT_EQ(page->ThisNodeNum, 0);
	EXPECT_EQ(page->SpeakerType, Peasant);
	EXPECT_EQ(page->DropType, Gold);
	EXPECT_STREQ(page->SpeakerName.GetChars(), "SIXTEEN CHARS ID");
	EXPECT_STREQ(page->Backdrop.GetChars(), "PANELBIG");
	EXPECT_STREQ(page->Dialogue.GetChars(), "Welcome, stranger.");
	EXPECT_EQ(page->SpeakerVoice, 0);
	EXPECT_EQ(page->ItemCheckNode, 4);
	// Only inventory classes count as checked items, each with any amount.
	ASSERT_EQ(page->PageItemChecks.Size(), 3u);
	EXPECT_EQ(page->PageItemChecks[0].Item, Gold);
	EXPECT_EQ(page->PageItemChecks[1].Item, nullptr);
	EXPECT_EQ(page->PageItemChecks[2].Item, nullptr);
	for (const FDialogueItemAmount &check : page->PageItemChecks)
		EXPECT_EQ(check.Amount, -1);

	// The empty slot without a link makes no reply; the linked one does.
	const FCalvurDialogueReply *buy = page->Children;
	ASSERT_NE(buy, nullptr);
	const FCalvurDialogueReply *linked = buy->Next;
	ASSERT_NE(linked, nullptr);
	EXPECT_EQ(linked->Next, nullptr);

	EXPECT_EQ(buy->GiveType, Gold);
	ASSERT_EQ(buy->CostItems.Size(), 3u);
	EXPECT_EQ(buy->CostItems[0].Item, Gold);
	EXPECT_EQ(buy->CostItems[0].Amount, 10);
	EXPECT_EQ(buy->CostItems[1].Item, nullptr);
	EXPECT_EQ(buy->CostItems[1].Amount, 1);
	EXPECT_EQ(buy->PrintAmount, 10);
	EXPECT_TRUE(buy->NeedsGold);
	EXPECT_STREQ(buy->Reply.GetChars(), "Buy");
	EXPECT_STREQ(buy->QuickYes.GetChars(), "");
	EXPECT_STREQ(buy->QuickNo.GetChars(), "Too poor.");
	EXPECT_EQ(buy->NextNode, -2);
	EXPECT_EQ(buy->LogNumber, 7);
	EXPECT_EQ(buy->ActionSpecial, 0);
	EXPECT_TRUE(buy->RequiredItems.Size() == 0 && buy->ExcludedItems.Size() == 0);

	EXPECT_STREQ(linked->Reply.GetChars(), "");
	EXPECT_EQ(linked->GiveType, nullptr);
	EXPECT_STREQ(linked->QuickYes.GetChars(), "Thanks");
	// The first cost is no inventory class: no refusal text, no price.
	EXPECT_STREQ(linked->QuickNo.GetChars(), "");
	EXPECT_EQ(linked->PrintAmount, -1);
	EXPECT_FALSE(linked->NeedsGold);
	EXPECT_EQ(linked->NextNode, 3);
}

TEST_F(DialogueLumpTest, LumpsThatDoNotHoldWholeRecordsAreRefused)
{
	// Builds "ab", a zero byte, then text, so a zero falls at the third byte even though the rest
	// reads as a conversation script.
	Bytes textWithZero = TextBytes("ab");
	textWithZero.push_back(0);
	const Bytes rest = TextBytes("dnamespace = \"Calvur\"; conversation { actor = 1; page { dialog = \"x\"; } }");
	textWithZero.insert(textWithZero.end(), rest.begin(), rest.end());
	const Bytes twoFull = DialogueLump({DialogueRecordDesc{}, DialogueRecordDesc{}});
	// The true argument lays the records out in the teaser format.
	const Bytes twoTeaser = DialogueLump({DialogueRecordDesc{}, DialogueRecordDesc{}}, true);
	const Bytes text = TextBytes("namespace = \"Calvur\";");

	struct Case
	{
		const char *what;
		Bytes lump;
		bool teaser;
		int format;
		bool loaded;
		unsigned pages;
	};
	const Case cases[] = {
	    {"two full records", twoFull, false, DIALOGUE_AnyFormat, true, 2},
	    {"3,000 bytes", Bytes(3000, 0), false, DIALOGUE_AnyFormat, false, 0},
	    {"three bytes", {'a', 'b', 'c'}, false, DIALOGUE_AnyFormat, false, 0},
	    {"a zero among the first four bytes", textWithZero, false, DIALOGUE_AnyFormat, false, 0},
	    {"two teaser records", twoTeaser, true, DIALOGUE_AnyFormat, true, 2},
	    {"full records in a teaser game", twoFull, true, DIALOGUE_AnyFormat, false, 0},
	    {"binary where text is asked for", twoFull, false, DIALOGUE_Text, false, 0},
	    {"text where binary is asked for", text, false, DIALOGUE_Binary, false, 0},
	};
	DeveloperLevel developer(1);
	for (const Case &c : cases)
	{
		// Each case starts from no pages, so the expected count covers only that case's lump.
		P_FreeCalvurConversations();
		// Teaser games accept only teaser records and refuse full ones of the same count.
		gameinfo.flags = c.teaser ? SavedFlags | GI_TEASER : SavedFlags & ~GI_TEASER;
		LoadLumps({{"SCRIPT07", c.lump}});
		bool loaded;
		std::string printed;
		{
			// The capture wraps only the load call, so just that call's output is compared.
			FPrintCapture capture;
			loaded = LoadScriptFile("SCRIPT07", true, c.format);
			printed = capture.Text();
		}
		EXPECT_EQ(loaded, c.loaded) << c.what;
		EXPECT_EQ(CalvurDialogues.Size(), c.pages) << c.what;
		// Every refused lump prints exactly this one line naming the lump, and every accepted lump
		// prints nothing.
		const std::string message = c.loaded ? "" : "Incorrect data format for conversation script in SCRIPT07.\n";
		EXPECT_EQ(printed, message) << c.what;
	}
	// A lump name that is not in the WAD also yields false.
	EXPECT_FALSE(LoadScriptFile("NOSUCH", true, DIALOGUE_AnyFormat));
}

TEST_F(DialogueLumpTest, AReaderShorterThanTheLumpStopsWithTheMessage)
{
	const Bytes lump = DialogueLump({DialogueRecordDesc{}, DialogueRecordDesc{}});
	// Claims two records, holds one and a half.
	MemoryReader reader(reinterpret_cast<const char *>(lump.data()), long(DialogueFullSize * 3 / 2));
	DeveloperLevel developer(1);
	FPrintCapture capture;
	// The first whole record still becomes a page before the load stops. With lump number -1, the
	// message names DIALOGUE.
	EXPECT_FALSE(LoadScriptFile(-1, &reader, int(lump.size()), true, DIALOGUE_AnyFormat));
	EXPECT_EQ(CalvurDialogues.Size(), 1u);
	EXPECT_EQ(capture.Text(), "Incorrect data format for conversation script in DIALOGUE.\n");
}

TEST_F(DialogueLumpTest, EachRunOfASpeakersRecordsStartsAtItsFirstPage)
{
	std::vector<DialogueRecordDesc> recs(6);
	// Runs start at record 0 (speaker 0), 1 (speaker 1, two records), 3 (speaker 3), 4 (speaker 1
	// again) and 5 (speaker -4).
	const int speakers[] = {0, 1, 1, 3, 1, -4};
	for (size_t i = 0; i < recs.size(); i++)
		recs[i].Speaker = speakers[i];
	LoadLumps({{"SCRIPT07", DialogueLump(recs)}});
	ASSERT_TRUE(LoadScriptFile("SCRIPT07", true, DIALOGUE_AnyFormat));

	// Leading records of speaker 0 register nothing; the later run of
	// speaker 1 replaces the earlier; negative speakers register nothing.
	EXPECT_EQ(GetConversation(0), -1);
	EXPECT_EQ(GetConversation(1), 4);
	EXPECT_EQ(GetConversation(3), 3);
	EXPECT_EQ(GetConversation(-4), -1);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), 4);
	EXPECT_EQ(GetConversation(Rock->TypeIdent), 3);
	// Record 5's speaker -4 maps to no class.
	EXPECT_EQ(CalvurDialogues[5]->SpeakerType, nullptr);

	// A second lump starts again from speaker 0.
	LoadLumps({{"SCRIPT08", OnePage("again")}});
	ASSERT_TRUE(LoadScriptFile("SCRIPT08", true, DIALOGUE_AnyFormat));
	EXPECT_EQ(GetConversation(1), 6);

	// Freeing clears both the pages and the speaker lookups, by id and by class.
	P_FreeCalvurConversations();
	EXPECT_EQ(CalvurDialogues.Size(), 0u);
	EXPECT_EQ(GetConversation(1), -1);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), -1);
}

TEST_F(DialogueLumpTest, VoicesAreNamedByTheVoiceFieldOrTheTeaserVoiceNumber)
{
	const TArray<sfxinfo_t> savedSounds = S_sfx;
	// The sound table is emptied so the indexes of the two voices below are known; it is restored
	// at the end.
	S_sfx.Clear();
	// This entry goes in before the voices, so both voices get indexes above 0 and 0 is left for
	// cases that find no sound.
	S_AddSoundLump("{ no sound }", -1);
	const int named = S_DefineSound("svox/greeter", -1, nullptr);
	const int numbered = S_DefineSound("svox/voc12", -1, nullptr);
	S_HashSounds();
	ASSERT_GT(named, 0);
	ASSERT_GT(numbered, 0);

	struct Case
	{
		const char *what;
		bool teaser;
		std::string voice;
		uint32_t number;
		int sound;
	};
	// Full records look the voice up by name, as GREETER finds svox/greeter. Teaser records build
	// svox/vocN from the number, and number 0 gives no sound.
	const Case cases[] = {
	    {"a named voice", false, "GREETER", 0, named},
	    {"an unknown voice", false, "NOBODY", 0, 0},
	    {"voice number 12", true, "", 12, numbered},
	    {"voice number 0", true, "", 0, 0},
	};
	for (const Case &c : cases)
	{
		P_FreeCalvurConversations();
		gameinfo.flags = c.teaser ? SavedFlags | GI_TEASER : SavedFlags & ~GI_TEASER;
		DialogueRecordDesc rec;
		rec.Voice = c.voice;
		rec.VoiceNumber = c.number;
		// Every case sets a backdrop, so the teaser cases show that their layout drops it.
		rec.Backdrop = "BACK";
		LoadLumps({{"SCRIPT07", DialogueLump({rec}, c.teaser)}});
		ASSERT_TRUE(LoadScriptFile("SCRIPT07", true, DIALOGUE_AnyFormat)) << c.what;
		ASSERT_EQ(CalvurDialogues.Size(), 1u) << c.what;
		EXPECT_EQ(CalvurDialogues[0]->SpeakerVoice, c.sound) << c.what;
		// The teaser layout has no backdrop and no item checks.
		EXPECT_STREQ(CalvurDialogues[0]->Backdrop.GetChars(), c.teaser ? "" : "BACK") << c.what;
		if (c.teaser)
		{
			for (const FDialogueItemAmount &check : CalvurDialogues[0]->PageItemChecks)
				EXPECT_EQ(check.Item, nullptr) << c.what;
		}
	}
	// Puts the saved table back and rehashes so later tests see the old sounds.
	S_sfx = savedSounds;
	S_HashSounds();
}

TEST_F(DialogueLumpTest, AMapTriesItsCandidateLumpsInOrder)
{
	const Bytes ucdf07 = TextBytes("namespace = \"Calvur\";\nconversation { actor = 1; page { dialog = \"dialog07\"; } }");
	const Bytes own = OnePage("own");

	struct Case
	{
		const char *what;
		const char *mapname;
		const Bytes *own;
		LumpList lumps;
		const char *gamedialogue;
		std::vector<std::string> pages;
		bool refused;
	};
	// MAP07 with its own DIALOGUE reads SCRIPT00 then that lump and skips DIALOG07. A text
	// DIALOG07 alone is then read. A binary DIALOG07 is refused, giving SCRIPT00 then SCRIPT07. A
	// MAP05 read uses gameinfo.dialogue or, when it is empty, SCRIPT00 a second time. E1M1 reads
	// nothing.
	const Case cases[] = {
	    {"the map's own lump decides alone", "MAP07", &own,
	        {{"DIALOG07", ucdf07}, {"SCRIPT00", OnePage("shared")}}, "",
	        {"shared", "own"}, false},
	    {"a text lump named after the map", "MAP07", nullptr,
	        {{"DIALOG07", ucdf07}, {"SCRIPT07", OnePage("script07")}, {"SCRIPT00", OnePage("shared")}}, "",
	        {"dialog07"}, false},
	    {"a binary DIALOG07 is refused and the search goes on", "MAP07", nullptr,
	        {{"DIALOG07", OnePage("binary07")}, {"SCRIPT07", OnePage("script07")}, {"SCRIPT00", OnePage("shared")}},
	        "", {"shared", "script07"}, true},
	    {"the game's dialogue lump", "MAP05", nullptr, {{"GAMEDLG", OnePage("game")}, {"SCRIPT00", OnePage("shared")}},
	        "GAMEDLG", {"shared", "game"}, false},
	    {"only the shared lump, read twice", "MAP05", nullptr, {{"SCRIPT00", OnePage("shared")}}, "",
	        {"shared", "shared"}, false},
	    {"a map not named MAPxx gets nothing more", "E1M1", nullptr,
	        {{"SCRIPT00", OnePage("shared")}, {"GAMEDLG", OnePage("game")}}, "GAMEDLG", {}, false},
	};
	DeveloperLevel developer(1);
	for (const Case &c : cases)
	{
		// An empty string means the game names no dialogue lump.
		gameinfo.dialogue = c.gamedialogue;
		LoadLumps(c.lumps, c.mapname, c.own);
		std::unique_ptr<MapData> data(P_OpenMapData(c.mapname, false));
		ASSERT_NE(data, nullptr) << c.what;
		// This stray page must be gone afterwards, since the expected texts never include it, so
		// loading a map starts from an empty page list.
		CalvurDialogues.Push(new FCalvurDialogueNode);
		std::string printed;
		{
			FPrintCapture capture;
			P_LoadCalvurConversations(data.get(), c.mapname);
			printed = capture.Text();
		}
		EXPECT_EQ(PageTexts(), c.pages) << c.what;
		// Only the binary DIALOG07 case prints, naming DIALOG07 as the refused lump.
		const std::string refusal = c.refused ? "Incorrect data format for conversation script in DIALOG07.\n" : "";
		EXPECT_EQ(printed, refusal) << c.what;
	}
}

TEST_F(DialogueLumpTest, TheRootsOfTheSharedLumpReadTwicePointToTheSecondCopy)
{
	LoadLumps({{"SCRIPT00", OnePage("shared")}});
	// Called with no map data, MAP05 still reads SCRIPT00 twice. Speaker 1's conversation then
	// points to node 1, the copy read second.
	P_LoadCalvurConversations(nullptr, "MAP05");
	ASSERT_EQ(CalvurDialogues.Size(), 2u);
	EXPECT_EQ(GetConversation(1), 1);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), 1);
}

} // namespace
