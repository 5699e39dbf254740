// Conversations on a small level: starting one, the page the player's items
// choose, the dialogue menu on the talking player's machine, and the replies
// sent as net commands and applied by every machine.

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "music/i_music.h"
#include "network/d_net.h"
#include "objects/dthinker.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/tick_testing.h"
#include "scripting/vm/vmfunction.h"
#include "sound/s_sound.h"
#include "statusbar/hudmessages.h"
#include "support/hud_harness.h"
#include "support/item_scripts.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/virtual_slots.h"
#include "video/v_scale.h"
#include "support/sound_harness.h"

namespace
{

// What the menu's Init was given, as a script menu would see it.
struct FMenuInit
{
	// Counts calls to the recorded Init. Tests assign a fresh FMenuInit before any step whose
	// calls they want to count, so a stale count from an earlier Talk cannot pass.
	int Calls = 0;
	PClass *MenuClass = nullptr;
	FCalvurDialogueNode *Page = nullptr;
	player_t *Player = nullptr;
	int Selected = -1;
	// The value the recorded Init returns. StartingFreezesBothSidesAndOpensTheMenu sets 17 and
	// then expects DialogueMenuY to be 17, so whatever Init returns is where the dialogue menu's Y
	// ends up.
	int Result = 0;
};
// One global shared by the native Init and every test. SetUp resets it so each test starts from
// zero calls and a null page.
FMenuInit MenuInit;

// Reads the call's parameters by position: 0 is the menu object, 2 the page, 3 the player and 4
// the selected reply. Parameter 1 is not read. The recorded Result goes back to the caller through
// ReturnInt.
int RecordMenuInit(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	MenuInit.Calls++;
	MenuInit.MenuClass = static_cast<DObject *>(params[0].a)->GetClass();
	MenuInit.Page = static_cast<FCalvurDialogueNode *>(params[2].a);
	MenuInit.Player = static_cast<player_t *>(params[3].a);
	MenuInit.Selected = params[4].i;
	return ReturnInt(rets, numrets, MenuInit.Result);
}

// The script menu class as the engine archive declares it, with an Init
// that records its arguments; made once per program.
PClass *ConversationMenuClass()
{
	// SetUp runs once per test but the class registry lives for the whole program, so every call
	// after the first must return the class the first call made.
	if (PClass *found = PClass::FindClass("ConversationMenu"))
		return found;
	PClass *base = RUNTIME_CLASS(DMenu);
	PClass *cls = base->CreateDerivedClass(FName("ConversationMenu"), base->Size);
	cls->InitializeDefaults();
	// The new Init goes at the current end of the virtual table. VirtualIndex must equal the
	// position it is pushed to below, or a virtual call through that index would reach another
	// function.
	const unsigned slot = cls->VirtualTable.Size();
	auto *impl = new VMNativeFunction(RecordMenuInit, FName("Init"));
	impl->VirtualIndex = slot;
	// Registering the symbol under the name Init lets name lookups on the class find the native
	// function.
	auto *symbol = new PFunction(cls, FName("Init"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
	cls->TypeSymbols.AddSymbol(symbol);
	cls->VirtualTable.Push(impl);
	return cls;
}

class ConversationTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The level must exist before the bodies, the speaker and the items are spawned into it.
		LoadLevel();
		Menu = ConversationMenuClass();
		// A class derived from the conversation menu. ThePageOrTheGameChoosesTheMenuClass expects
		// it to be accepted when a page or the game names it.
		DerivedMenu = ExactClass("TalkTestMenu", Menu);
		auto *inventory = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
		Gold = Item(NewActorClass(inventory, "TalkCoin"));
		Gem = Item(NewActorClass(inventory, "TalkGem"));
		// These classes get exactly these names because the tests expect behaviour tied to them.
		// Key, quest-item and Sigil costs stay held after payment, SlideshowStarter starts a
		// slideshow, and FlameThrower is given like any non-weapon.
		Quest = static_cast<PClassActor *>(ExactClass("QuestItem", inventory));
		QuestChild = Item(NewActorClass(Quest, "TalkQuest"));
		Key = static_cast<PClassActor *>(ExactClass("Key", inventory));
		Sigil = static_cast<PClassActor *>(ExactClass("Sigil", inventory));
		Gun = Item(NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "TalkGun"));
		Slides = static_cast<PClassActor *>(ExactClass("SlideshowStarter", inventory));
		// A plain actor class with no inventory parent. It serves as a give type that is no
		// inventory item, and as a menu class name that is no conversation menu.
		Rock = Class("TalkRock");
		Flamer = static_cast<PClassActor *>(ExactClass("FlameThrower", inventory));
		PClassActor *body = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "TalkBody");
		SetUpClass(body, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		InstallItemScripts();

		// Player 0 becomes this machine's player, so only its talks open the menu here. Player 1
		// acts as another machine's player. The old value is restored in TearDown.
		SavedConsole = consoleplayer;
		consoleplayer = 0;
		for (int i = 0; i < 2; i++)
		{
			// With i at 0 and 1 the bodies stand 40 and 20 units left of the room centre. The
			// speaker stands 30 to the right and 20 up, so the player turns toward it when a talk
			// starts.
			Bodies[i] = static_cast<APlayerPawn *>(Spawn(body, Grid->CenterX(0) - 40 + 20 * i, Grid->CenterY(0)));
			players[i].mo = Bodies[i];
			Bodies[i]->player = &players[i];
			playeringame[i] = true;
		}
		Npc = Spawn(Class("TalkNpc"), Grid->CenterX(0) + 30, Grid->CenterY(0) + 20);
		// The tests expect 200 as the saved ConversationNPCAngle and as the angle the speaker
		// returns to when a reply frees it.
		Npc->angle = DAngle(200.);
		// Three pages whose numbers equal their index. A link L under root R names page R + L - 1,
		// so link 2 with root 0 is the second page and link 9 is the missing page 8.
		for (int i = 0; i < 3; i++)
		{
			auto *page = new FCalvurDialogueNode;
			page->ThisNodeNum = int(CalvurDialogues.Push(page));
			page->Dialogue.Format("page %d", i);
		}
		Npc->ConversationRoot = 0;
		Npc->Conversation = CalvurDialogues[0];
		// The menu record, the remembered reply and page, the menu's Y and the pending game action
		// are all globals that an earlier test or menu may have changed.
		MenuInit = FMenuInit();
		LastDialogueReply = 0;
		LastDialoguePage = nullptr;
		DialogueMenuY = 0;
		gameaction = EGameAction::Nothing;
		SavedMenuClass = gameinfo.defaultconversationmenuclass;
		// The text printed when the item a reply gives is refused.
		GStrings.SetString("txt_haveenough", "You have enough.");
		// Empties the local command stream so RepliesAreSentAsNetCommands sees only the bytes it
		// sends itself.
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		P_FreeCalvurConversations();
		M_ClearMenus();
		// Both players' conversation fields are cleared, because several tests leave a talk half
		// open on purpose.
		for (int i = 0; i < 2; i++)
		{
			players[i].ConversationNPC = nullptr;
			players[i].ConversationPC = nullptr;
			players[i].ConversationFaceTalker = false;
			players[i].ConversationNPCAngle = 0;
			players[i].LogText = "";
			players[i].mo = nullptr;
			playeringame[i] = false;
		}
		consoleplayer = SavedConsole;
		gameaction = EGameAction::Nothing;
		demoplayback = false;
		gameinfo.defaultconversationmenuclass = SavedMenuClass;
		I_SetMusicVolume(1.f);
		Net_ResetLocalStream();
		// Items a reply spawned stay linked into the level, as the pickup
		// stand-in leaves them: they go while it still exists.
		FThinkerIterator items(RUNTIME_CLASS(AInventory));
		while (DThinker *thinker = items.Next())
		{
			auto *item = static_cast<AInventory *>(thinker);
			// Only ownerless items are destroyed here. Items in a body's chain have an owner and
			// are skipped by this loop.
			if (item->Owner == nullptr)
				item->Destroy();
		}
		TickTest::TearDown();
	}

	// A class of exactly that name under parent, made once per program.
	static PClass *ExactClass(const char *name, PClass *parent)
	{
		if (PClass *found = PClass::FindClass(name))
			return found;
		PClass *cls = parent->CreateDerivedClass(FName(name), parent->Size);
		// Actor classes need a spawn state before they can be spawned. Other classes, such as the
		// menu classes, only need their defaults.
		if (parent->InheritsFrom(RUNTIME_CLASS(AActor)))
			SetUpClass(static_cast<PClassActor *>(cls), {{.Label = "Spawn", .Frames = "THNG A 100"}});
		else
			cls->InitializeDefaults();
		return cls;
	}

	static PClassActor *Item(PClassActor *cls)
	{
		SetUpClass(cls, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		return cls;
	}

	// Puts amount of the class into the body's chain.
	AInventory *Give(AActor *owner, PClassActor *cls, int amount)
	{
		// The item is spawned, turned into an inventory item and appended to the end of the
		// owner's chain. Walking a pointer to each link handles the empty chain too: it then sets
		// owner->Inv itself.
		auto *item = static_cast<AInventory *>(Spawn(cls, Grid->CenterX(0), Grid->CenterY(0)));
		item->BecomeItem();
		item->Amount = amount;
		TGCPtr<AInventory> *link = &owner->Inv;
		while (*link != nullptr)
			link = &(*link)->Inv;
		*link = item;
		item->Owner = owner;
		return item;
	}

	// A class the owner does not hold reads as 0.
	static int Held(AActor *owner, PClassActor *cls)
	{
		AInventory *item = owner->FindInventory(cls);
		return item != nullptr ? item->Amount : 0;
	}

	// Replies are numbered in the order they are appended. The second AddReply on a page is reply
	// 1 for Choose.
	FCalvurDialogueReply *AddReply(int page, const char *text)
	{
		auto *reply = new FCalvurDialogueReply;
		reply->Reply = text;
		CalvurDialogues[page]->AppendReply(reply);
		return reply;
	}

	void Talk(int player = 0)
	{
		P_StartConversation(Npc, Bodies[player], true, true);
	}

	// The menu's choice, sent and run on this machine; what it printed.
	std::string Choose(int page, int reply)
	{
		FPrintCapture capture;
		SendConversationReply(page, reply);
		RunLocalNetCommands();
		return capture.Text();
	}

	// A talk counts as open only while both of the player's conversation fields point at this
	// speaker and this body.
	bool Talking(int player = 0) const
	{
		return players[player].ConversationNPC == Npc && players[player].ConversationPC == Bodies[player];
	}

	PClass *Menu = nullptr, *DerivedMenu = nullptr;
	PClassActor *Gold = nullptr, *Gem = nullptr, *Quest = nullptr, *QuestChild = nullptr, *Key = nullptr;
	PClassActor *Sigil = nullptr, *Gun = nullptr, *Slides = nullptr, *Rock = nullptr, *Flamer = nullptr;
	APlayerPawn *Bodies[2] = {};
	AActor *Npc = nullptr;
	int SavedConsole = 0;
	FName SavedMenuClass;
	FVirtualSlotsScope Slots;
};

TEST_F(ConversationTest, StartingFreezesBothSidesAndOpensTheMenu)
{
	// Nonzero body and player velocities show that starting a talk sets both to zero.
	Bodies[0]->Vel = DVector3(3, 4, 5);
	players[0].Vel = DVector2(1, 2);
	// The remembered reply goes to Init. Because the first talk opens a new page, the remembered
	// reply is then reset to 0.
	LastDialogueReply = 2;
	MenuInit.Result = 17;
	HeardLog().Clear();
	const FString savedChatSound = gameinfo.chatSound;
	gameinfo.chatSound = "misc/chat";
	FSoundHarness sound;
	sound.Playable({"misc/chat"});
	// The control panel's preparation shows in the back button it resets.
	BackbuttonTime = 9;
	Talk();
	// The chat sound is restored at once, before the checks, so a failed check cannot leave it
	// changed for later tests.
	gameinfo.chatSound = savedChatSound;

	EXPECT_EQ(Bodies[0]->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(players[0].Vel, DVector2(0, 0));
	EXPECT_TRUE(Talking());
	EXPECT_TRUE(players[0].ConversationFaceTalker);
	EXPECT_TRUE(Npc->flags5 & MF5_INCONVERSATION);
	EXPECT_EQ(Npc->reactiontime, 2);
	EXPECT_EQ(players[0].ConversationNPCAngle, 200.);
	EXPECT_EQ(Npc->target, Bodies[0]);
	const std::vector<FSoundStart> heard = sound.Sounds();
	EXPECT_NE(std::find(heard.begin(), heard.end(), ExpectSound(34, FSoundID("misc/chat"), 1., 0.)), heard.end());
	// On starting, the player turns to face the speaker.
	EXPECT_EQ(Bodies[0]->angle.Degrees, Bodies[0]->AngleTo(Npc).Degrees);

	// The menu got the old selection; a new page starts at the first reply.
	ASSERT_EQ(MenuInit.Calls, 1);
	EXPECT_EQ(MenuInit.MenuClass, Menu);
	EXPECT_EQ(MenuInit.Page, CalvurDialogues[0]);
	EXPECT_EQ(MenuInit.Player, &players[0]);
	EXPECT_EQ(MenuInit.Selected, 2);
	EXPECT_EQ(DialogueMenuY, 17);
	EXPECT_EQ(LastDialogueReply, 0);
	EXPECT_EQ(LastDialoguePage, CalvurDialogues[0]);
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_EQ(CurrentMenu->GetClass(), Menu);
	EXPECT_EQ(menuactive, 3);
	EXPECT_EQ(BackbuttonTime, 0);

	// The same page again keeps the selection the menu sent.
	LastDialogueReply = 1;
	Talk();
	EXPECT_EQ(MenuInit.Selected, 1);
	EXPECT_EQ(LastDialogueReply, 1);
}

TEST_F(ConversationTest, WhoMayTalkAndWhoSeesTheMenu)
{
	// A friendly speaker faces the player but keeps its own target.
	AActor *enemy = Spawn(Rock, Grid->CenterX(0), Grid->CenterY(0));
	Npc->target = enemy;
	Npc->flags |= MF_FRIENDLY;
	Talk();
	EXPECT_EQ(Npc->target, enemy);
	ASSERT_TRUE(Talking());

	// A second player using the busy speaker is ignored.
	Talk(1);
	EXPECT_EQ(players[1].ConversationNPC, nullptr);

	// Another machine's player talks without a menu here.
	players[0].ConversationNPC = nullptr;
	// Closing the menu and resetting the record make sure that any Init call or open menu seen
	// next comes from player 1's talk.
	M_ClearMenus();
	MenuInit = FMenuInit();
	Talk(1);
	EXPECT_TRUE(Talking(1));
	EXPECT_EQ(MenuInit.Calls, 0);
	EXPECT_EQ(CurrentMenu, nullptr);

	// A speaker whose page was cleared says nothing and changes nothing.
	players[1].ConversationNPC = nullptr;
	// The busy flag is cleared, so only the missing page can stop this talk.
	Npc->flags5 &= ~MF5_INCONVERSATION;
	Npc->Conversation = nullptr;
	Talk();
	EXPECT_EQ(players[0].ConversationNPC, nullptr);
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
}

TEST_F(ConversationTest, TheItemsHeldChooseThePage)
{
	FCalvurDialogueNode *first = CalvurDialogues[0];
	FCalvurDialogueNode *second = CalvurDialogues[1];
	// The page jumps only when every check passes. A class-less check does not block it: in
	// "everything held" the player holds no such item, yet the second page is shown.
	first->PageItemChecks.Push({Gold, -1});
	first->PageItemChecks.Push({Gem, 5});
	first->PageItemChecks.Push({nullptr, 9});
	// Link 2 names the second page (root 0 + 2 - 1 = 1).
	first->ItemCheckNode = 2;

	struct Case
	{
		const char *what;
		int gold, gems;
		int link;
		bool secondLinksBack;
		FCalvurDialogueNode *shown;
		const char *printed;
	};
	const Case cases[] = {
	    {"nothing held", 0, 0, 2, false, first, ""},
	    {"too few gems", 1, 4, 2, false, first, ""},
	    {"everything held", 1, 5, 2, false, second, ""},
	    {"no link", 1, 5, 0, false, first, ""},
	    {"a link past the pages", 1, 5, 9, false, first, "Next node 8 is invalid, no such dialog page\n"},
	    {"a chain back to the first page", 1, 5, 2, true, first, ""},
	};
	for (const Case &c : cases)
	{
		// Each case starts from an empty chain, so only that case's gold and gems count.
		Bodies[0]->Inv = nullptr;
		if (c.gold > 0)
			Give(Bodies[0], Gold, c.gold);
		if (c.gems > 0)
			Give(Bodies[0], Gem, c.gems);
		first->ItemCheckNode = c.link;
		second->PageItemChecks.Clear();
		// The second page sends a player holding one gold back to the first page, so following the
		// chain ends where it began.
		if (c.secondLinksBack)
		{
			second->PageItemChecks.Push({Gold, 1});
			second->ItemCheckNode = 1;
		}
		// Clearing the player's partner lets the next Talk start afresh.
		players[0].ConversationNPC = nullptr;
		MenuInit = FMenuInit();
		std::string printed;
		{
			FPrintCapture capture;
			Talk();
			printed = capture.Text();
		}
		EXPECT_EQ(MenuInit.Page, c.shown) << c.what;
		EXPECT_EQ(printed, c.printed) << c.what;
	}
}

TEST_F(ConversationTest, ThePageOrTheGameChoosesTheMenuClass)
{
	struct Case
	{
		const char *what;
		FName page;
		FName game;
		PClass *shown;
	};
	const Case cases[] = {
	    {"the default", NAME_None, NAME_None, Menu},
	    {"the page's class", FName("TalkTestMenu"), NAME_None, DerivedMenu},
	    {"the game's class", NAME_None, FName("TalkTestMenu"), DerivedMenu},
	    {"a class that does not exist", FName("NoSuchMenuClass"), NAME_None, Menu},
	    {"a class that is no conversation menu", Rock->TypeIdent, NAME_None, Menu},
	};
	for (const Case &c : cases)
	{
		// The page's class is tried first and then the game's default. A name that matches no
		// class, or names a class that is no conversation menu, falls back to ConversationMenu.
		CalvurDialogues[0]->MenuClassName = c.page;
		gameinfo.defaultconversationmenuclass = c.game;
		players[0].ConversationNPC = nullptr;
		MenuInit = FMenuInit();
		Talk();
		EXPECT_EQ(MenuInit.MenuClass, c.shown) << c.what;
		ASSERT_NE(CurrentMenu, nullptr) << c.what;
		EXPECT_EQ(CurrentMenu->GetClass(), c.shown) << c.what;
	}
	// Freeing the pages closes a conversation menu, derived ones too.
	P_FreeCalvurConversations();
	EXPECT_EQ(CurrentMenu, nullptr);
	EXPECT_EQ(menuactive, 0);
}

TEST_F(ConversationTest, RepliesAreSentAsNetCommands)
{
	// The page goes as two bytes with the high one first, so 258 becomes 1, 2, followed by the
	// reply 3. Pages -2 and -1 each become a single byte with no reply. The reply is remembered in
	// every case.
	SendConversationReply(258, 3);
	EXPECT_EQ(LastDialogueReply, 3);
	SendConversationReply(-2, 4);
	EXPECT_EQ(LastDialogueReply, 4);
	SendConversationReply(-1, 5);
	EXPECT_EQ(LastDialogueReply, 5);
	const TArray<uint8_t> &stream = Net_LocalStream();
	const std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
	EXPECT_EQ(bytes, (std::vector<uint8_t>{59, 1, 2, 3, 60, 61}));
}

TEST_F(ConversationTest, ClosingKeepsTheDialogueResumableAndEndingEndsIt)
{
	Talk();
	Npc->angle = DAngle(10.);
	// Page -2 closes the menu and frees the speaker, turning it back to 200 degrees from the 10
	// set above. The player's fields remain, so the talk can be resumed.
	Choose(-2, 0);
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
	EXPECT_EQ(Npc->angle.Degrees, 200.);
	EXPECT_TRUE(Talking());

	// After an intermission the menu opens again, not turning the speaker.
	M_ClearMenus();
	MenuInit = FMenuInit();
	// Resuming reopens the menu and marks the speaker busy again.
	P_ResumeConversation();
	EXPECT_EQ(MenuInit.Calls, 1);
	EXPECT_TRUE(Npc->flags5 & MF5_INCONVERSATION);

	// Page -1 ends the talk and clears every conversation field of the player.
	Choose(-1, 0);
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
	EXPECT_EQ(players[0].ConversationNPC, nullptr);
	EXPECT_EQ(players[0].ConversationPC, nullptr);
	EXPECT_FALSE(players[0].ConversationFaceTalker);
	EXPECT_EQ(players[0].ConversationNPCAngle, 0.);

	// Nothing to resume now, nor with a destroyed partner.
	MenuInit = FMenuInit();
	P_ResumeConversation();
	EXPECT_EQ(MenuInit.Calls, 0);
	Talk();
	// With the partner destroyed, resuming opens no menu and drops the player's reference to it.
	Npc->Destroy();
	MenuInit = FMenuInit();
	P_ResumeConversation();
	EXPECT_EQ(MenuInit.Calls, 0);
	EXPECT_EQ(players[0].ConversationNPC, nullptr);
}

TEST_F(ConversationTest, ACostNotHeldIsRefusedAndTakesNothing)
{
	FCalvurDialogueReply *buy = AddReply(0, "Buy");
	buy->CostItems.Push({Gold, 10});
	buy->QuickNo = "Too poor.";
	buy->QuickYes = "Done.";
	buy->GiveType = Gem;
	Give(Bodies[0], Gold, 5);
	Talk();
	Npc->angle = DAngle(0.);
	// Holding 5 gold against a cost of 10 prints QuickNo, takes and gives nothing, frees the
	// speaker, and turns it back to its saved 200 degrees.
	const std::string printed = Choose(0, 0);
	EXPECT_EQ(printed, "Too poor.\n");
	EXPECT_EQ(Held(Bodies[0], Gold), 5);
	EXPECT_EQ(Held(Bodies[0], Gem), 0);
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
	EXPECT_EQ(Npc->angle.Degrees, 200.);
	EXPECT_TRUE(Talking());

	// Without its pawn the player holds nothing.
	Npc->flags5 |= MF5_INCONVERSATION;
	Give(Bodies[0], Gold, 50);
	// With no conversation pawn, the cost check sees nothing held even though 55 gold is in the
	// chain. The first stack still holds 5.
	players[0].ConversationPC = nullptr;
	EXPECT_EQ(Choose(0, 0), "Too poor.\n");
	EXPECT_EQ(Held(Bodies[0], Gold), 5);
}

TEST_F(ConversationTest, APaidReplyGivesTakesLogsAndMovesThePage)
{
	FCalvurDialogueReply *buy = AddReply(0, "Buy");
	buy->CostItems.Push({Gold, 10});
	buy->CostItems.Push({Key, 1});
	buy->CostItems.Push({QuestChild, 1});
	buy->CostItems.Push({Sigil, 1});
	// A cost of 0 gems must not take any of the 3 gems held.
	buy->CostItems.Push({Gem, 0});
	buy->GiveType = Gem;
	buy->QuickYes = "Done.";
	buy->LogString = "Bought a gem.";
	buy->NextNode = 2;
	Give(Bodies[0], Gold, 12);
	Give(Bodies[0], Key, 1);
	Give(Bodies[0], QuestChild, 1);
	Give(Bodies[0], Sigil, 1);
	Give(Bodies[0], Gem, 3);
	Talk();
	// The music volume is lowered so the test can see it restored when the talk closes.
	I_SetMusicVolume(0.25f);
	HeardLog().Clear();
	const std::string printed = Choose(0, 0);

	EXPECT_NE(printed.find("Done.\n"), std::string::npos) << printed;
	// 12 gold minus the cost of 10 leaves 2.
	EXPECT_EQ(Held(Bodies[0], Gold), 2);
	// Keys, quest items and the sigil stay; an amount of 0 takes nothing.
	EXPECT_EQ(Held(Bodies[0], Key), 1);
	EXPECT_EQ(Held(Bodies[0], QuestChild), 1);
	EXPECT_EQ(Held(Bodies[0], Sigil), 1);
	EXPECT_EQ(Held(Bodies[0], Gem), 3);
	// The gem is given through exactly one pickup attempt.
	EXPECT_EQ(ItemScripts.PickedUp, true);
	EXPECT_EQ(std::count_if(HeardLog().begin(), HeardLog().end(),
	              [](const FString &call) { return strncmp(call.GetChars(), "AInventory::CallTryPickup", 25) == 0; }),
	    1);
	EXPECT_STREQ(players[0].LogText.GetChars(), "Bought a gem.");
	// The next talk starts at the second page; this one is over.
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[1]);
	EXPECT_FALSE(Talking());
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
	// Closing the talk puts the music back to the song's own volume.
	EXPECT_EQ(relative_volume, saved_relative_volume);
}

TEST_F(ConversationTest, ARefusedItemTakesNothingButStillLogsAndMoves)
{
	FCalvurDialogueReply *buy = AddReply(0, "Buy");
	buy->CostItems.Push({Gold, 10});
	buy->GiveType = Gem;
	buy->QuickYes = "Done.";
	buy->LogString = "Tried.";
	buy->NextNode = 3;
	Give(Bodies[0], Gold, 10);
	Talk();
	ItemScripts.PickedUp = false;
	const std::string printed = Choose(0, 0);
	EXPECT_NE(printed.find("You have enough.\n"), std::string::npos) << printed;
	EXPECT_EQ(Held(Bodies[0], Gold), 10);
	EXPECT_EQ(Held(Bodies[0], Gem), 0);
	EXPECT_STREQ(players[0].LogText.GetChars(), "Tried.");
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[2]);
}

TEST_F(ConversationTest, WhatAReplyGivesDecidesWhetherItsCostIsTaken)
{
	struct Case
	{
		const char *what;
		PClassActor *give;
		bool holdsGun;
		int goldLeft;
		const char *printed;
		bool slideshow;
	};
	const Case cases[] = {
	    {"nothing to give", nullptr, false, 0, "Done.\n", false},
	    {"a weapon already held", Gun, true, 10, "You have enough.\n", false},
	    {"a weapon not held", Gun, false, 0, "Done.\n", false},
	    {"no inventory class", Rock, false, 10, "Attempting to give non-inventory item TalkRock", false},
	    {"a slideshow", Slides, false, 0, "Done.\n", true},
	    {"a flame thrower that is no weapon", Flamer, false, 0, "Done.\n", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each case deletes the page's replies so that reply 0 is the one it adds.
		while (CalvurDialogues[0]->Children != nullptr)
		{
			FCalvurDialogueReply *next = CalvurDialogues[0]->Children->Next;
			delete CalvurDialogues[0]->Children;
			CalvurDialogues[0]->Children = next;
		}
		FCalvurDialogueReply *reply = AddReply(0, "Take");
		reply->CostItems.Push({Gold, 10});
		reply->GiveType = c.give;
		reply->QuickYes = "Done.";
		Bodies[0]->Inv = nullptr;
		Give(Bodies[0], Gold, 10);
		if (c.holdsGun)
			Give(Bodies[0], Gun, 1);
		// The pending action is reset so each case sees only its own slideshow.
		gameaction = EGameAction::Nothing;
		players[0].ConversationNPC = nullptr;
		Talk();
		const std::string printed = Choose(0, 0);
		EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
		EXPECT_EQ(Held(Bodies[0], Gold), c.goldLeft);
		EXPECT_EQ(gameaction == EGameAction::Slideshow, c.slideshow);
		// During a slideshow the speaker stays in the dialogue.
		EXPECT_EQ(Talking(), c.slideshow);
		EXPECT_EQ(bool(Npc->flags5 & MF5_INCONVERSATION), c.slideshow);
	}
}

TEST_F(ConversationTest, ANegativeNextPageGoesOnAtOnce)
{
	FCalvurDialogueReply *more = AddReply(0, "More");
	// A negative link goes on at once: -2 names the second page, and the menu reopens on it while
	// the talk stays open.
	more->NextNode = -2;
	Talk();
	MenuInit = FMenuInit();
	Choose(0, 0);
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[1]);
	EXPECT_EQ(MenuInit.Page, CalvurDialogues[1]);
	EXPECT_TRUE(Talking());
	EXPECT_TRUE(Npc->flags5 & MF5_INCONVERSATION);
}

TEST_F(ConversationTest, InvalidPagesAndRepliesAreIgnored)
{
	FCalvurDialogueReply *far = AddReply(0, "Far");
	far->NextNode = 9;
	FCalvurDialogueReply *near = AddReply(0, "Near");
	near->NextNode = 1;

	Talk();
	// Link 9 names missing page 8. The speaker's page stays, and the talk is over.
	EXPECT_EQ(Choose(0, 0), "Next node 8 is invalid, no such dialog page\n");
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[0]);
	EXPECT_FALSE(Talking());

	// A speaker whose page a script set without a root.
	Npc->ConversationRoot = -1;
	Talk();
	// Root -1 with link 1 gives -1 + 1 - 1 = -1, printed as the unsigned 4294967295.
	EXPECT_EQ(Choose(0, 1), "Next node 4294967295 is invalid, no such dialog page\n");
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[0]);

	// No such reply: the speaker is freed, the player's fields stay.
	Npc->ConversationRoot = 0;
	Talk();
	// The page has only two replies, so reply 7 matches none of them.
	Choose(0, 7);
	EXPECT_FALSE(Npc->flags5 & MF5_INCONVERSATION);
	EXPECT_TRUE(Talking());

	// No such page, or no partner: nothing happens at all.
	Npc->flags5 |= MF5_INCONVERSATION;
	// Only pages 0 to 2 exist, so page 3 leaves even the busy flag as it was.
	Choose(3, 0);
	EXPECT_TRUE(Npc->flags5 & MF5_INCONVERSATION);
	players[0].ConversationNPC = nullptr;
	Choose(0, 0);
	EXPECT_EQ(Npc->Conversation, CalvurDialogues[0]);
}

TEST_F(ConversationTest, LinksAtTheEndsOfTheIntegerRangeAreInvalidLinks)
{
	// A lump may hold any 32-bit link; the page it names lies beyond every
	// page, however the root and the link add up.
	struct Case
	{
		const char *what;
		int root;
		int link;
		const char *printed;
	};
	const Case cases[] = {
	    {"the largest next page", 2, INT_MAX, "Next node 2147483648 is invalid, no such dialog page\n"},
	    {"the most negative next page", 0, INT_MIN, "Next node 2147483647 is invalid, no such dialog page\n"},
	    {"the most negative next page after a root", 1, INT_MIN, "Next node 2147483648 is invalid, no such dialog page\n"},
	};
	// Each case appends one more reply, so case n chooses reply n.
	int reply = 0;
	for (const Case &c : cases)
	{
		AddReply(0, "Away")->NextNode = c.link;
		// The talk starts from root 0 at the first page. The case's root is applied only
		// afterwards, when the reply's link is resolved.
		Npc->ConversationRoot = 0;
		Npc->Conversation = CalvurDialogues[0];
		Talk();
		Npc->ConversationRoot = c.root;
		// The sums wrap as unsigned values: 2 + INT_MAX - 1 gives 2147483648, 0 + INT_MIN - 1
		// gives 2147483647, and 1 + INT_MIN - 1 gives 2147483648.
		EXPECT_EQ(Choose(0, reply++), c.printed) << c.what;
		EXPECT_EQ(Npc->Conversation, CalvurDialogues[0]) << c.what;
	}

	// The item-check link of a page: the largest one after a root.
	FCalvurDialogueNode *first = CalvurDialogues[0];
	first->PageItemChecks.Push({Gold, 1});
	first->ItemCheckNode = INT_MAX;
	Give(Bodies[0], Gold, 1);
	// Root 2 with link INT_MAX gives 2147483648, so the item check fails to jump and the first
	// page is shown.
	Npc->ConversationRoot = 2;
	players[0].ConversationNPC = nullptr;
	MenuInit = FMenuInit();
	std::string printed;
	{
		FPrintCapture capture;
		Talk();
		printed = capture.Text();
	}
	EXPECT_EQ(MenuInit.Page, first);
	EXPECT_EQ(printed, "Next node 2147483648 is invalid, no such dialog page\n");
}

TEST_F(ConversationTest, DemoPlaybackClosesTheOpenConversationMenu)
{
	AddReply(0, "Bye");
	Talk();
	ASSERT_NE(CurrentMenu, nullptr);
	// While a demo plays, a reply that closes the talk also closes the open menu.
	demoplayback = true;
	Choose(-2, 0);
	EXPECT_EQ(CurrentMenu, nullptr);
}

TEST_F(ConversationTest, TheMenuSkipsRepliesThePlayerMayNotTake)
{
	Give(Bodies[0], Gold, 5);
	Talk();
	struct Case
	{
		const char *what;
		const char *text;
		std::vector<FDialogueItemAmount> required, excluded;
		bool skipped;
	};
	// A reply with no text is skipped. Required items must be held in at least the listed amount,
	// and -1 or 0 also pass for any amount. An excluded entry skips the reply when it is held in
	// at least its amount, when its amount is -1 or 0, or when it has no class.
	const Case cases[] = {
	    {"a plain reply", "Hi", {}, {}, false},
	    {"no text", "", {}, {}, true},
	    {"required and held", "Hi", {{Gold, 5}}, {}, false},
	    {"required, too few", "Hi", {{Gold, 6}}, {}, true},
	    {"required, any amount", "Hi", {{Gold, -1}}, {}, false},
	    {"required item not held", "Hi", {{Gem, 1}}, {}, true},
	    {"required amount 0", "Hi", {{Gem, 0}}, {}, false},
	    {"excluded and held", "Hi", {}, {{Gold, 5}}, true},
	    {"excluded, more than held", "Hi", {}, {{Gold, 6}}, false},
	    {"excluded, any amount", "Hi", {}, {{Gold, -1}}, true},
	    {"excluded without an item", "Hi", {}, {{nullptr, 1}}, true},
	    {"excluded amount 0", "Hi", {}, {{Gem, 0}}, true},
	    {"excluded item not held", "Hi", {}, {{Gem, 1}}, false},
	};
	for (const Case &c : cases)
	{
		FCalvurDialogueReply reply;
		reply.Reply = c.text;
		for (const FDialogueItemAmount &entry : c.required)
			reply.RequiredItems.Push(entry);
		for (const FDialogueItemAmount &entry : c.excluded)
			reply.ExcludedItems.Push(entry);
		EXPECT_EQ(reply.ShouldSkipReply(&players[0]), c.skipped) << c.what;
	}
	// Without the pawn nothing is held.
	FCalvurDialogueReply required;
	required.Reply = "Hi";
	required.RequiredItems.Push({Gold, 1});
	players[0].ConversationPC = nullptr;
	// Without a conversation pawn nothing counts as held, so the required gold is missing.
	EXPECT_TRUE(required.ShouldSkipReply(&players[0]));
}

TEST_F(ConversationTest, TheResponseShowsOverTheViewOrInTheConsole)
{
	GStrings.SetString("TALK_THANKS", "Thank you.");
	{
		FPrintCapture capture;
		// A null response prints nothing. A $-name is looked up in the string table.
		ShowDialogueResponse(nullptr);
		ShowDialogueResponse("$TALK_THANKS");
		EXPECT_EQ(capture.Text(), "Thank you.\n");
	}

	FHudHarness hud(640, 400);
	DBaseStatusBar *bar = hud.MakeBar();
	// The menu's Y moves the message: its Top becomes 30 + CleanHeight / 2 - 110.
	DialogueMenuY = 30;
	FPrintCapture capture;
	ShowDialogueResponse("$TALK_THANKS");
	EXPECT_EQ(capture.Text(), "Thank you.\n");
	// The message is stored under the four letters TALK, packed with the first letter in the
	// lowest byte.
	const uint32_t talk = uint32_t('T') | uint32_t('A') << 8 | uint32_t('L') << 16 | uint32_t('K') << 24;
	DHUDMessage *msg = bar->DetachMessage(talk);
	ASSERT_NE(msg, nullptr);
	ASSERT_TRUE(msg->IsKindOf(RUNTIME_CLASS(DHUDMessageFadeOut)));
	EXPECT_EQ(msg->HUDWidth, CleanWidth);
	EXPECT_EQ(msg->HUDHeight, -CleanHeight);
	EXPECT_EQ(msg->Top, float(30 + CleanHeight / 2 - 110));
	EXPECT_EQ(msg->TextColor, EColorRange(11));
	// The message is held for 3 * 35 tics, then fades out over 35 tics.
	EXPECT_EQ(msg->HoldTics, 3 * 35);
	EXPECT_EQ(static_cast<DHUDMessageFadeOut *>(msg)->FadeOutTics, 35);
	msg->Destroy();
}

} // namespace
