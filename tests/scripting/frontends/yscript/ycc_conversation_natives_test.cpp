// A mod's dialogue menu through the engine archive's declarations: the page
// and reply fields, the reply filter and the reply sender, and the menu's
// Init called by the engine when a conversation starts.

#include "ycc_compiler_testing.h"

#include <string>
#include <vector>

#include "gameflow/g_players.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vmbuildlist.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// Each field read lands in its own decimal place, so that a field read
// from the wrong place shows.
constexpr const char *TalkMenuScript =
    "version \"2.4\"\n"
    "class TalkProbeMenu : ConversationMenu\n"
    "{\n"
    "\toverride int Init(Menu parent, CalvurDialogueNode page, PlayerInfo player, int selected)\n"
    "\t{\n"
    "\t\tint shown = 0;\n"
    "\t\tint sum = 0;\n"
    "\t\tfor (CalvurDialogueReply r = page.Children; r != null; r = r.Next)\n"
    "\t\t{\n"
    "\t\t\tif (r.ShouldSkipReply(player)) continue;\n"
    "\t\t\tshown++;\n"
    "\t\t\tsum += r.Args[2] + r.NextNode * 10 + r.LogNumber * 100 + r.PrintAmount * 1000;\n"
    "\t\t\tif (r.NeedsGold) sum += 10000;\n"
    "\t\t\tif (r.QuickYes == \"yes\" && r.Reply == \"Buy\") sum += 20000;\n"
    "\t\t}\n"
    "\t\tSendConversationReply(sum, selected + 1);\n"
    "\t\tint text = page.Dialogue.Length() + page.SpeakerName.Length() * 100;\n"
    "\t\tif (page.MenuClassName == 'TalkProbeMenu') text += 10000;\n"
    "\t\treturn page.ThisNodeNum * 1000000 + page.ItemCheckNode * 100000 + shown * 10000 + text;\n"
    "\t}\n"
    "}\n";

class YScriptConversationTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		P_FreeCalvurConversations();
		M_ClearMenus();
		players[0].ConversationNPC = nullptr;
		players[0].ConversationPC = nullptr;
		players[0].mo = nullptr;
		playeringame[0] = false;
		Net_ResetLocalStream();
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptConversationTest, AModMenuReadsThePageAndSendsItsChoice)
{
	LoadScriptArchive(Dir, "talk.wad", TalkMenuScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_NE(PClass::FindClass("TalkProbeMenu"), nullptr);

	for (int i = 0; i < 2; i++)
	{
		auto *page = new FCalvurDialogueNode;
		page->ThisNodeNum = int(CalvurDialogues.Push(page));
	}
	FCalvurDialogueNode *page = CalvurDialogues[1];
	page->ItemCheckNode = 3;
	page->Dialogue = "Hello";
	page->SpeakerName = "Ann";
	page->MenuClassName = FName("TalkProbeMenu");
	auto *buy = new FCalvurDialogueReply;
	buy->Reply = "Buy";
	buy->QuickYes = "yes";
	buy->Args[2] = 7;
	buy->NextNode = 2;
	buy->LogNumber = 4;
	buy->PrintAmount = 5;
	buy->NeedsGold = true;
	page->AppendReply(buy);
	auto *hidden = new FCalvurDialogueReply;
	page->AppendReply(hidden);

	// The engine starts the conversation and opens the mod's menu.
	auto *pawn = static_cast<AActor *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	auto *npc = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	npc->ConversationRoot = 0;
	npc->Conversation = page;
	playeringame[0] = true;
	consoleplayer = 0;
	players[0].mo = static_cast<APlayerPawn *>(pawn);
	pawn->player = &players[0];
	LastDialogueReply = 4;
	P_StartConversation(npc, pawn, false, false);

	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->GetClass(), PClass::FindClass("TalkProbeMenu"));
	// Page 1, link 3, one reply shown, texts of 5 and 3 characters, and
	// the page's menu class.
	EXPECT_EQ(DialogueMenuY, 1000000 + 300000 + 10000 + 5 + 300 + 10000);
	// The reply's fields summed into the page word, and the selection the
	// menu was given plus one.
	const int sum = 7 + 2 * 10 + 4 * 100 + 5 * 1000 + 10000 + 20000;
	const TArray<uint8_t> &stream = Net_LocalStream();
	const std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
	EXPECT_EQ(bytes, (std::vector<uint8_t>{59, uint8_t(sum >> 8), uint8_t(sum), 5}));
	EXPECT_EQ(menuactive, 3);
	pawn->Destroy();
	npc->Destroy();
}

} // namespace
