// UCDF dialogue text in its two namespaces: the pages, choices and item
// lists it builds, the speakers it registers, and what it says about text
// it cannot use.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "playsim/tick_testing.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Conversation IDs 1, 2 and 3 map to the peasant, a fresh AInventory subclass UcdfGold, and the
// rock. Gold is the only class the tests expect item keys to keep. The pages and the ID table are
// globals that TearDown frees.
class UCDFTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		Peasant = Class("UcdfPeasant");
		Gold = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "UcdfGold");
		Rock = Class("UcdfRock");
		// The type table is cleared before the three IDs are set, so no mapping from another test
		// remains.
		ClearCalvurTypes();
		SetCalvurType(1, Peasant);
		SetCalvurType(2, Gold);
		SetCalvurType(3, Rock);
	}
	void TearDown() override
	{
		// Pages, type mappings and loaded archives are all global, so each one is dropped before
		// the next test.
		P_FreeCalvurConversations();
		ClearCalvurTypes();
		Wads.DeleteAll();
		TickTest::TearDown();
	}

	// Reads the text as a map's own lump would be; what it printed goes to
	// Printed.
	bool Parse(const std::string &text)
	{
		MemoryReader reader(text.data(), long(text.size()));
		// The capture covers only this parse, so Printed holds just this text's messages.
		FPrintCapture capture;
		const bool read = P_ParseUCDF(-1, &reader, int(text.size()));
		Printed = capture.Text();
		return read;
	}

	void LoadLumps(const std::vector<std::pair<std::string, std::string>> &lumps)
	{
		// Builds one archive from the given lumps, writes it to the temp dir, and loads it as the
		// only file in the list.
		WadBuilder wad;
		for (const auto &[name, text] : lumps)
			wad.Lump(name, TextBytes(text));
		const Bytes built = wad.Build();
		Files.Write("ucdf.wad", std::string(built.begin(), built.end()));
		TArray<FString> names;
		names.Push(FString(Files.File("ucdf.wad").c_str()));
		Wads.InitMultipleFiles(names);
	}

	// A Quorvane name of a class made by the test.
	static std::string NameOf(PClassActor *cls) { return cls->TypeIdent.GetChars(); }

	// Keys are names and print in the spelling the name table keeps, so
	// the messages are compared without regard to case.
	bool Printed_Has(std::string text) const
	{
		std::string printed = Printed;
		// Both strings are lowered byte by byte through unsigned char, so tolower never sees a
		// negative value.
		for (std::string *s : {&printed, &text})
			for (char &ch : *s)
				ch = char(tolower(static_cast<unsigned char>(ch)));
		return printed.find(text) != std::string::npos;
	}

	PClassActor *Peasant = nullptr;
	PClassActor *Gold = nullptr;
	PClassActor *Rock = nullptr;
	std::string Printed;
	TempDir Files;
};

TEST_F(UCDFTest, ACalvurConversationBuildsItsPagesAndChoices)
{
	// The lowercase "calvur" is accepted as the namespace. Keys of the other namespace, such as
	// goodbye, require and exclude, are read without any message and dropped. unknownblock and its
	// nested block are skipped whole.
	ASSERT_TRUE(Parse(R"(
namespace = "calvur";
conversation
{
	actor = 1;
	page
	{
		name = "Guard";
		panel = "PANEL1";
		dialog = "Halt.";
		link = 2;
		drop = 2;
		goodbye = "not here";
		ifitem { item = 2; amount = 5; }
		ifitem { item = 3; }
		choice
		{
			text = "Pay";
			displaycost = true;
			yesmessage = "Paid.";
			nomessage = "Poor.";
			log = "log12";
			giveitem = 2;
			nextpage = 3;
			special = -5;
			arg0 = 1;
			arg4 = 5;
			cost { item = 2; amount = 7; }
			require { item = 2; amount = 1; }
			exclude { item = 2; }
			unknownblock { a = 1; { nested = 2; } }
		}
		choice
		{
			text = "Leave";
			nextpage = 3;
			closedialog = true;
			displaycost = true;
			cost { amount = 5; }
			nomessage = "unused";
		}
	}
	page { dialog = "Second."; }
}
)"));
	EXPECT_EQ(Printed, "");
	ASSERT_EQ(CalvurDialogues.Size(), 2u);
	const FCalvurDialogueNode *page = CalvurDialogues[0];
	EXPECT_EQ(page->ThisNodeNum, 0);
	EXPECT_EQ(page->SpeakerType, Peasant);
	EXPECT_EQ(page->MenuClassName, NAME_None);
	EXPECT_STREQ(page->SpeakerName.GetChars(), "Guard");
	EXPECT_STREQ(page->Backdrop.GetChars(), "PANEL1");
	EXPECT_STREQ(page->Dialogue.GetChars(), "Halt.");
	// Goodbye is a key of the other namespace.
	EXPECT_STREQ(page->Goodbye.GetChars(), "");
	// link 2 becomes ItemCheckNode 2, and drop 2 resolves through the type table to Gold.
	EXPECT_EQ(page->ItemCheckNode, 2);
	EXPECT_EQ(page->DropType, Gold);
	ASSERT_EQ(page->PageItemChecks.Size(), 2u);
	EXPECT_EQ(page->PageItemChecks[0].Item, Gold);
	EXPECT_EQ(page->PageItemChecks[0].Amount, 5);
	// No inventory class: the entry stays, without an item.
	EXPECT_EQ(page->PageItemChecks[1].Item, nullptr);
	EXPECT_EQ(page->PageItemChecks[1].Amount, -1);
	// The second page has no actor of its own and takes the conversation's speaker. With no link,
	// its ItemCheckNode is -1.
	EXPECT_EQ(CalvurDialogues[1]->SpeakerType, Peasant);
	EXPECT_EQ(CalvurDialogues[1]->ItemCheckNode, -1);

	const FCalvurDialogueReply *pay = page->Children;
	ASSERT_NE(pay, nullptr);
	EXPECT_STREQ(pay->Reply.GetChars(), "Pay");
	EXPECT_TRUE(pay->NeedsGold);
	EXPECT_STREQ(pay->QuickYes.GetChars(), "Paid.");
	EXPECT_STREQ(pay->QuickNo.GetChars(), "Poor.");
	// "log12" is read as log number 12. A Calvur log fills LogNumber and leaves LogString empty.
	EXPECT_EQ(pay->LogNumber, 12);
	EXPECT_STREQ(pay->LogString.GetChars(), "");
	EXPECT_EQ(pay->GiveType, Gold);
	// nextpage 3 on a choice that goes on is stored negated as -3. The Leave choice, with
	// closedialog, keeps 3.
	EXPECT_EQ(pay->NextNode, -3);
	// A special of -5 is not kept, so ActionSpecial stays 0 while args 1 and 5 are kept.
	EXPECT_EQ(pay->ActionSpecial, 0);
	EXPECT_EQ(pay->Args[0], 1);
	EXPECT_EQ(pay->Args[4], 5);
	ASSERT_EQ(pay->CostItems.Size(), 1u);
	EXPECT_EQ(pay->CostItems[0].Item, Gold);
	// displaycost sets NeedsGold, and PrintAmount takes the cost amount of 7.
	EXPECT_EQ(pay->PrintAmount, 7);
	// Require and exclude blocks belong to the other namespace.
	EXPECT_EQ(pay->RequiredItems.Size(), 0u);
	EXPECT_EQ(pay->ExcludedItems.Size(), 0u);

	const FCalvurDialogueReply *leave = pay->Next;
	ASSERT_NE(leave, nullptr);
	EXPECT_EQ(leave->Next, nullptr);
	EXPECT_EQ(leave->NextNode, 3);
	ASSERT_EQ(leave->CostItems.Size(), 1u);
	// A cost with no item keeps its amount of 5 with a null item. The nomessage on this choice is
	// not kept.
	EXPECT_EQ(leave->CostItems[0].Item, nullptr);
	EXPECT_EQ(leave->CostItems[0].Amount, 5);
	EXPECT_STREQ(leave->QuickNo.GetChars(), "");
	EXPECT_TRUE(leave->NeedsGold);

	// Lookups by ID 1 and by the peasant's TypeIdent both give page index 0, the conversation's
	// first page.
	EXPECT_EQ(GetConversation(1), 0);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), 0);
}

TEST_F(UCDFTest, AQuorvaneConversationNamesItsClassesAndKeys)
{
	// The sound table is saved and replaced with two defined sounds for the voice lookups, then
	// restored right after parsing. The voices are compared as plain numbers, so the restore
	// leaves them as they were.
	const TArray<sfxinfo_t> savedSounds = S_sfx;
	S_sfx.Clear();
	S_AddSoundLump("{ no sound }", -1);
	const int own = S_DefineSound("ownvoice", -1, nullptr);
	const int svox = S_DefineSound("svox/boxed", -1, nullptr);
	S_HashSounds();

	// In this namespace, actor takes a class name, id registers conversation ID 40, and class sets
	// the menu class. Names that match nothing resolve to null or 0.
	const std::string text = R"(namespace = "Quorvane";
conversation
{
	actor = ")" + NameOf(Peasant) + R"(";
	id = 40;
	class = "TalkMenu";
	page
	{
		voice = "ownvoice";
		goodbye = "Bye.";
		userstring = "data";
		drop = "NoSuchClass";
		choice
		{
			text = "Ask";
			log = "$LOGTEXT";
			giveitem = ")" + NameOf(Rock) + R"(";
			specialname = "NoSuchSpecial";
			require { item = ")" + NameOf(Gold) + R"("; amount = 2; }
			exclude { item = ")" + NameOf(Gold) + R"("; amount = 9; }
			exclude { amount = 1; }
		}
	}
	page { voice = "boxed"; }
	page { voice = "nothing"; }
}
)";
	ASSERT_TRUE(Parse(text));
	S_sfx = savedSounds;
	S_HashSounds();

	// An unknown drop class is reported and leaves DropType null, without failing the read.
	EXPECT_TRUE(Printed_Has("Unknown actor class 'NoSuchClass'")) << Printed;
	ASSERT_EQ(CalvurDialogues.Size(), 3u);
	const FCalvurDialogueNode *page = CalvurDialogues[0];
	EXPECT_EQ(page->SpeakerType, Peasant);
	EXPECT_EQ(page->MenuClassName, FName("TalkMenu"));
	EXPECT_STREQ(page->Goodbye.GetChars(), "Bye.");
	EXPECT_STREQ(page->UserData.GetChars(), "data");
	EXPECT_EQ(page->DropType, nullptr);
	// "svox/" first, then the value's own sound.
	EXPECT_EQ(page->SpeakerVoice, own);
	EXPECT_EQ(CalvurDialogues[1]->SpeakerVoice, svox);
	EXPECT_EQ(CalvurDialogues[2]->SpeakerVoice, 0);

	const FCalvurDialogueReply *ask = page->Children;
	ASSERT_NE(ask, nullptr);
	// The log is kept as the given text, and LogNumber stays 0.
	EXPECT_STREQ(ask->LogString.GetChars(), "$LOGTEXT");
	EXPECT_EQ(ask->LogNumber, 0);
	EXPECT_EQ(ask->GiveType, Rock);
	// An unknown specialname leaves ActionSpecial at 0.
	EXPECT_EQ(ask->ActionSpecial, 0);
	ASSERT_EQ(ask->RequiredItems.Size(), 1u);
	EXPECT_EQ(ask->RequiredItems[0].Item, Gold);
	EXPECT_EQ(ask->RequiredItems[0].Amount, 2);
	ASSERT_EQ(ask->ExcludedItems.Size(), 2u);
	// Both exclude blocks are kept, the second one with no item.
	EXPECT_EQ(ask->ExcludedItems[0].Amount, 9);
	EXPECT_EQ(ask->ExcludedItems[1].Item, nullptr);

	EXPECT_EQ(GetConversation(40), 0);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), 0);
}

TEST_F(UCDFTest, TextItCannotUseIsReportedAndEndsOrSkipped)
{
	struct Case
	{
		const char *what;
		std::string text;
		bool read;
		const char *message;
		unsigned pages;
	};
	// Each case gives the expected return, a message that must appear (an empty one means nothing
	// printed) and the pages left. Pages built before an error remain, as the ID 0 speaker and
	// missing semicolon cases show. Keys with a value of the wrong type are reported, and reading
	// goes on.
	const Case cases[] = {
	    {"no namespace", "conversation { actor = 1; page { dialog = \"x\"; } }", false,
	        "Map does not define a namespace.", 0},
	    {"an unknown namespace", "namespace = \"Other\"; conversation { actor = 1; page { } }", false,
	        "Unknown namespace Other. Ignoring dialogue lump.", 0},
	    {"a speaker of ID 0 without a class", "namespace = \"Calvur\"; conversation { actor = 0; page { } }", false,
	        "No valid actor type defined in conversation.", 1},
	    {"a conversation without a speaker", "namespace = \"Calvur\"; conversation { page { } }", true, "", 1},
	    {"a malformed log", "namespace = \"Calvur\"; conversation { actor = 1; page { choice { log = \"LOG\"; } } }",
	        true, "Log must be in the format of LOG# to compile, ignoring.", 1},
	    {"a log not starting with LOG",
	        "namespace = \"Calvur\"; conversation { actor = 1; page { choice { log = \"note5\"; } } }", true,
	        "Log must be in the format of LOG# to compile, ignoring.", 1},
	    {"an integer key given text", "namespace = \"Calvur\"; conversation { actor = 1; page { link = \"x\"; } }",
	        true, "Integer value expected for key 'link'", 1},
	    {"a boolean key given a number",
	        "namespace = \"Calvur\"; conversation { actor = 1; page { choice { closedialog = 3; } } }", true,
	        "Boolean value expected for key 'closedialog'", 1},
	    {"a string key given a number", "namespace = \"Calvur\"; conversation { actor = 1; page { name = 5; } }",
	        true, "String value expected for key 'name'", 1},
	    {"a missing semicolon", "namespace = \"Calvur\"; conversation { actor = 1; page { } page { link = 1 } }",
	        false, "Script error", 2},
	    {"an unterminated conversation", "namespace = \"Calvur\"; conversation { actor = 1; page { ", false,
	        "Script error", 1},
	    {"an unterminated skipped block", "namespace = \"Calvur\"; other { { { a = 1;", true, "", 0},
	    {"unknown top-level keys", "namespace = \"Calvur\"; other = 5; block { x = 1; }", true, "", 0},
	    {"nothing after the namespace", "namespace = \"Calvur\";", true, "", 0},
	    {"an empty lump", "", false, "Map does not define a namespace.", 0},
	};
	for (const Case &c : cases)
	{
		// Pages are freed per case, so the count belongs to that case alone.
		P_FreeCalvurConversations();
		EXPECT_EQ(Parse(c.text), c.read) << c.what;
		EXPECT_TRUE(c.message[0] == 0 ? Printed.empty() : Printed_Has(c.message)) << c.what << ": " << Printed;
		EXPECT_EQ(CalvurDialogues.Size(), c.pages) << c.what;
	}
}

TEST_F(UCDFTest, DeeplyNestedUnknownBlocksAreSkippedWhole)
{
	std::string text = "namespace = \"Calvur\"; conversation { actor = 1; page { dialog = \"deep\"; extra ";
	// 100000 opening braces, then as many closing ones, follow the unknown key extra. The read
	// must skip the whole run and still keep the page's dialog.
	text += std::string(100000, '{') + std::string(100000, '}');
	text += " } }";
	EXPECT_TRUE(Parse(text));
	ASSERT_EQ(CalvurDialogues.Size(), 1u);
	EXPECT_STREQ(CalvurDialogues[0]->Dialogue.GetChars(), "deep");
}

TEST_F(UCDFTest, NextPagesAtTheEndsOfTheIntegerRangeAreKept)
{
	// A choice that goes on keeps its page negated; the most negative page
	// has no negation and stays itself, a link to no page either way.
	struct Case
	{
		const char *choice;
		int next;
	};
	const Case cases[] = {
	    {"nextpage = -2147483648;", INT_MIN},
	    {"nextpage = -2147483648; closedialog = true;", INT_MIN},
	    {"nextpage = 2147483647;", -INT_MAX},
	    {"nextpage = 2147483647; closedialog = true;", INT_MAX},
	};
	for (const Case &c : cases)
	{
		P_FreeCalvurConversations();
		// Each choice text is placed in a one-page conversation for actor 1.
		ASSERT_TRUE(Parse(std::string("namespace = \"calvur\";\nconversation { actor = 1; page { dialog = \"d\"; "
		                              "choice { text = \"c\"; ") +
		                  c.choice + " } } }\n"))
		    << c.choice;
		ASSERT_EQ(CalvurDialogues.Size(), 1u) << c.choice;
		ASSERT_NE(CalvurDialogues[0]->Children, nullptr) << c.choice;
		EXPECT_EQ(CalvurDialogues[0]->Children->NextNode, c.next) << c.choice;
	}
}

TEST_F(UCDFTest, TheLaterConversationOfOneIdWins)
{
	ASSERT_TRUE(Parse(R"(namespace = "Calvur";
conversation { actor = 1; page { dialog = "first"; } }
conversation { actor = 1; page { dialog = "second"; } }
conversation { actor = 3; page { dialog = "rock"; } }
)"));
	// Both conversations of actor 1 build pages, and the lookups give 1, the later one's first
	// page. Actor 3's conversation starts at page 2.
	EXPECT_EQ(GetConversation(1), 1);
	EXPECT_EQ(GetConversation(Peasant->TypeIdent), 1);
	EXPECT_EQ(GetConversation(3), 2);
	EXPECT_EQ(CalvurDialogues[2]->SpeakerType, Rock);
}

TEST_F(UCDFTest, IncludesAreReadAtOnceAndACycleIsBroken)
{
	// DLGA includes DLGB in the middle, and DLGB includes DLGA back. An include is read where it
	// stands, so DLGB's page falls between a1 and a2. The return to DLGA is refused with a message
	// naming DLGA, and DLGB also appears in the printed text.
	LoadLumps({
	    {"DLGA", "namespace = \"Calvur\"; conversation { actor = 1; page { dialog = \"a1\"; } }\n"
	             "include = \"DLGB\";\nconversation { actor = 3; page { dialog = \"a2\"; } }"},
	    {"DLGB", "namespace = \"Calvur\"; include = \"DLGA\"; conversation { page { dialog = \"b\"; } }"},
	});
	FPrintCapture capture;
	const bool loaded = LoadScriptFile("DLGA", true, DIALOGUE_AnyFormat);
	const std::string printed = capture.Text();
	EXPECT_TRUE(loaded);
	std::vector<std::string> texts;
	for (FCalvurDialogueNode *node : CalvurDialogues)
		texts.push_back(node->Dialogue.GetChars());
	// DLGB's conversation has no actor, yet it still adds its page.
	EXPECT_EQ(texts, (std::vector<std::string>{"a1", "b", "a2"}));
	EXPECT_NE(printed.find("Recursive include of DLGA ignored"), std::string::npos) << printed;
	EXPECT_NE(printed.find("DLGB"), std::string::npos) << printed;
}

TEST_F(UCDFTest, ALumpOfTextIsReadWhateverTheReaderSays)
{
	// A lump without a namespace fails to read but counts as loaded: the
	// map's search for more dialogue lumps ends with it.
	LoadLumps({{"DIALOG07", "conversation { }"}});
	FPrintCapture capture;
	EXPECT_TRUE(LoadScriptFile("DIALOG07", true, DIALOGUE_Text));
	EXPECT_NE(capture.Text().find("Map does not define a namespace."), std::string::npos);
}

} // namespace
