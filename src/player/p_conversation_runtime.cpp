// Talking to non-player characters: starting a dialogue, opening the
// dialogue menu on the talking player's machine, and applying the reply the
// menu sent on every machine at the same tic.

#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_enemy.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_lnspec.h"
#include "music/i_music.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor_virtual.h"
#include "sound/s_sound.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_scale.h"

// Runs a talk between a player and a non-player character in three steps. P_StartConversation runs
// on every machine: it records the pair in the player's Conversation fields, marks the speaker,
// turns it if asked and picks the page through its item checks, but only the talking player's
// machine opens the script menu. The menu sends its choice through SendConversationReply as a net
// command, and P_ConversationCommand applies it on every machine, so costs, gifts, specials and
// the next page stay in step. LastDialoguePage, LastDialogueReply and DialogueMenuY carry the
// menu's selection and text height from one opening to the next.
FCalvurDialogueNode *LastDialoguePage;
int LastDialogueReply;
int DialogueMenuY;

// Clamped on each set, so an entry of 1.5 stores 1 and -0.2 stores 0.
CUSTOM_CVAR(Float, dlg_musicvolume, 1.f, CVF_ARCHIVE)
{
	if (self < 0.f)
		self = 0.f;
	else if (self > 1.f)
		self = 1.f;
}

// Registered so that its stream is seeded and saved like every named one;
// nothing draws from it.
static FRandom pr_randomspeech("RandomSpeech");

namespace
{

// The script Init of the conversation menu, looked up for each new menu.
FVirtualSlot ConversationMenuInitSlot = {"Init"};

// The voice channel, with the user-interface flag for the chat sound and
// the no-pause flag for the speaker's voice.
constexpr int DialogueChatChannel = 2 | 0x20;
constexpr int DialogueVoiceChannel = 2 | 0x40;
// The bare channel number, without the flags the voice was started with.
constexpr int DialogueVoiceStopChannel = 2;
// The status bar's id of the response message: the four characters in
// memory order.
constexpr uint32_t DialogueTalkId = uint32_t('T') | uint32_t('A') << 8 | uint32_t('L') << 16 | uint32_t('K') << 24;

// Looked up by name at each call; when it is null, IsConversationMenu is false and
// OpenDialogueMenu opens nothing.
PClass *ConversationMenuClass()
{
	return PClass::FindClass("ConversationMenu");
}

bool IsConversationMenu(DObject *menu)
{
	PClass *base = ConversationMenuClass();
	return menu != nullptr && base != nullptr && menu->IsKindOf(base);
}

// Whether the pawn holds the entry's item in its amount; a negative amount
// only asks for the item. A missing pawn holds nothing.
bool DialogueHolds(AActor *pawn, const FDialogueItemAmount &entry)
{
	if (pawn == nullptr)
		return false;
	AInventory *item = pawn->FindInventory(entry.Item);
	// For example, Amount -1 passes with one held; Amount 5 fails with 3 held.
	return item != nullptr && (entry.Amount < 0 || item->Amount >= entry.Amount);
}

// Entries without an item or with amount 0 ask for nothing.
bool DialogueHoldsAll(AActor *pawn, const TArray<FDialogueItemAmount> &entries)
{
	for (const FDialogueItemAmount &entry : entries)
	{
		if (entry.Item != nullptr && entry.Amount != 0 && !DialogueHolds(pawn, entry))
			return false;
	}
	return true;
}

// Links come from lumps as any 32-bit value; the page index they give is
// taken in 64 bits so that a link near either end cannot wrap into range.
bool DialogueIndexValid(int64_t index)
{
	return index >= 0 && index < int64_t(CalvurDialogues.Size());
}

void DialogueInvalidNode(int64_t index)
{
	Printf("Next node %u is invalid, no such dialog page\n", unsigned(uint32_t(index)));
}

// The page the player's items lead to from page: its item-check link as
// long as every checked item is held. A link outside the pages keeps the
// page; a page met again ends the choice there.
FCalvurDialogueNode *ChooseDialoguePage(FCalvurDialogueNode *page, player_t *player)
{
	TArray<FCalvurDialogueNode *> visited;
	// Only a page whose first check names an item is redirected, so a page whose checks are all
	// null always stays as it is.
	while (page->PageItemChecks.Size() > 0 && page->PageItemChecks[0].Item != nullptr)
	{
		// A failed check or a link below 1 keeps the current page.
		if (!DialogueHoldsAll(player->ConversationPC, page->PageItemChecks) || page->ItemCheckNode < 1)
			break;
		AActor *npc = player->ConversationNPC;
		// Links count from 1 at the speaker's root: with ConversationRoot 10 and ItemCheckNode 3
		// the page is index 12; without a speaker the root is 0.
		const int64_t index = int64_t(npc != nullptr ? npc->ConversationRoot : 0) + page->ItemCheckNode - 1;
		if (!DialogueIndexValid(index))
		{
			DialogueInvalidNode(index);
			break;
		}
		// Each page that is left is remembered. For A linking to B and B linking back to A, the
		// walk returns A instead of looping.
		visited.Push(page);
		FCalvurDialogueNode *next = CalvurDialogues[unsigned(index)];
		for (FCalvurDialogueNode *seen : visited)
		{
			if (seen == next)
				return next;
		}
		page = next;
	}
	return page;
}

// The page's own menu class, or else the game's default, is used only if it derives from
// ConversationMenu; a name with no such class falls back to ConversationMenu itself.
PClass *DialogueMenuClass(FCalvurDialogueNode *page)
{
	FName name = page->MenuClassName;
	if (name == NAME_None)
		name = gameinfo.defaultconversationmenuclass;
	PClass *base = ConversationMenuClass();
	PClass *cls = name != NAME_None ? PClass::FindClass(name) : nullptr;
	return cls != nullptr && base != nullptr && cls->InheritsFrom(base) ? cls : base;
}

// Runs only on the talking player's machine: plays the voice, builds the menu, gives it the page,
// the player and the last selection through Init, then activates it.
void OpenDialogueMenu(AActor *npc, FCalvurDialogueNode *page, player_t *player)
{
	if (page->SpeakerVoice != 0)
	{
		// Music is lowered only while a page has a voice; ApplyDialogueReply sets it back to 1 on
		// the console player's machine.
		I_SetMusicVolume(dlg_musicvolume);
		S_Sound(npc, DialogueVoiceChannel, page->SpeakerVoice, 1, ATTN_NORM);
	}
	PClass *cls = DialogueMenuClass(page);
	if (cls == nullptr)
		return;
	DObject *menu = cls->CreateNew();
	VMFunction *init = FindScriptOverride(menu, ConversationMenuClass(), ConversationMenuInitSlot);
	if (init != nullptr)
	{
		// The menu open before, if any, is the new menu's parent.
		VMValue params[] = {VMValue(menu), VMValue(WorldImports.Menu.CurrentMenu()),
		    VMValue(static_cast<void *>(page)), VMValue(static_cast<void *>(player)), VMValue(LastDialogueReply)};
		int y = 0;
		VMReturn ret;
		ret.IntAt(&y);
		// Init returns the height of the reply texts, which ShowDialogueResponse uses to place the
		// response.
		GlobalVMStack.Call(init, params, 5, &ret, 1);
		DialogueMenuY = y;
	}
	// The menu got the old selection even for a new page.
	if (page != LastDialoguePage)
	{
		// The next opening of a different page starts at its first reply.
		LastDialogueReply = 0;
		LastDialoguePage = page;
	}
	WorldImports.Menu.M_StartControlPanel(false);
	WorldImports.Menu.M_ActivateMenu(menu);
	*WorldImports.Menu.menuactive = 3;
}

// Frees the speaker and restores the yaw saved at the start; the player's Conversation fields are
// left to the caller.
void EndDialogueTalk(AActor *npc, player_t *player)
{
	if (npc == nullptr)
		return;
	npc->flags5 &= ~MF5_INCONVERSATION;
	npc->angle = DAngle(player->ConversationNPCAngle);
}

// Quest items, keys and the Sigil are checked as a cost but never taken when it is paid.
bool IsUntakenCost(PClassActor *cls)
{
	PClass *quest = PClass::FindClass(NAME_QuestItem);
	PClass *key = PClass::FindClass(NAME_Key);
	return (quest != nullptr && cls->InheritsFrom(quest)) || (key != nullptr && cls->InheritsFrom(key)) ||
	       cls->TypeIdent == NAME_Sigil;
}

// The pawn is the activator and there is no line; GiveReplyItem counts a nonzero result as
// success.
int RunReplySpecial(const FCalvurDialogueReply *reply, AActor *pawn)
{
	return P_ExecuteSpecial(reply->ActionSpecial, nullptr, pawn, false, reply->Args[0], reply->Args[1],
	    reply->Args[2], reply->Args[3], reply->Args[4]);
}

// Gives the reply's item and runs its special; false when the cost is not
// to be taken.
bool GiveReplyItem(const FCalvurDialogueReply *reply, player_t *player, int playernum)
{
	PClassActor *give = reply->GiveType;
	AActor *pawn = player->mo;
	if (give == nullptr)
	{
		if (reply->ActionSpecial != 0)
			RunReplySpecial(reply, pawn);
		return true;
	}
	// A class that is not inventory cannot be picked up, so the cost is taken only when the
	// special runs and succeeds.
	if (!give->InheritsFrom(RUNTIME_CLASS(AInventory)))
	{
		if (playernum == consoleplayer)
			Printf("Attempting to give non-inventory item %s\n", give->TypeIdent.GetChars());
		return reply->ActionSpecial != 0 && RunReplySpecial(reply, pawn) != 0;
	}

	bool takestuff = true;
	// A weapon the pawn already holds is not given again, and its cost is kept unless the special
	// succeeds.
	if (give->InheritsFrom(RUNTIME_CLASS(AWeapon)) && pawn != nullptr && pawn->FindInventory(give) != nullptr)
		takestuff = false;
	else
	{
		// The item is spawned at the origin and handed over through the normal pickup; if the
		// pickup is refused, the item is destroyed and the cost is not taken.
		auto *item = static_cast<AInventory *>(AActor::StaticSpawn(give, DVector3(0, 0, 0), NO_REPLACE));
		item->ClearCounters();
		// Only a weapon carries the ammunition to give.
		if (give->TypeIdent == NAME_FlameThrower && item->IsKindOf(RUNTIME_CLASS(AWeapon)))
			static_cast<AWeapon *>(static_cast<AActor *>(item))->AmmoGive1 = 40;
		item->flags |= MF_DROPPED;
		if (pawn == nullptr || !item->CallTryPickup(pawn))
		{
			item->Destroy();
			takestuff = false;
		}
	}
	PClass *slideshow = PClass::FindClass("SlideshowStarter");
	// A slideshow starter switches the game action; ApplyDialogueReply then keeps the talk
	// recorded so that it can be reopened afterwards.
	if (slideshow != nullptr && give->InheritsFrom(slideshow))
		gameaction = EGameAction::Slideshow;
	// A special that succeeds takes the cost even after a refused pickup.
	if (reply->ActionSpecial != 0 && RunReplySpecial(reply, pawn) != 0)
		takestuff = true;
	return takestuff;
}

void TakeReplyCost(const FCalvurDialogueReply *reply, AActor *pawn)
{
	if (pawn == nullptr)
		return;
	for (const FDialogueItemAmount &entry : reply->CostItems)
	{
		// Entries skipped by the cost check (no item, or amount 0) are skipped here too, so a
		// reply with no cost takes nothing.
		if (entry.Item != nullptr && entry.Amount != 0 && !IsUntakenCost(entry.Item))
			pawn->TakeInventory(entry.Item, entry.Amount);
	}
}

void WriteReplyLog(const FCalvurDialogueReply *reply, player_t *player)
{
	// A log text wins over a log number; a leading $ looks up the rest in the string table.
	if (reply->LogString.IsNotEmpty())
	{
		const char *text = reply->LogString.GetChars();
		if (text[0] == '$')
			text = GStrings(text + 1);
		player->SetLogText(text);
	}
	else if (reply->LogNumber != 0)
	{
		player->SetLogNumber(reply->LogNumber);
	}
}

// Runs on every machine for the same command; only the messages and the music volume are limited
// to the console player.
void ApplyDialogueReply(int playernum, FCalvurDialogueNode *page, int replynum)
{
	player_t *player = &players[playernum];
	AActor *npc = player->ConversationNPC;
	FCalvurDialogueReply *reply = page->ReplyAt(replynum);
	// A reply index past the end of the list ends the talk without taking any cost.
	if (reply == nullptr)
	{
		EndDialogueTalk(npc, player);
		return;
	}

	// Every cost is checked before anything is given; one missing entry shows QuickNo locally,
	// plays ConversationAnimation(2) and ends the talk with nothing given or taken.
	for (const FDialogueItemAmount &entry : reply->CostItems)
	{
		if (entry.Item != nullptr && entry.Amount != 0 && !DialogueHolds(player->ConversationPC, entry))
		{
			if (reply->QuickNo.IsNotEmpty() && playernum == consoleplayer)
				ShowDialogueResponse(reply->QuickNo.GetChars());
			npc->ConversationAnimation(2);
			EndDialogueTalk(npc, player);
			return;
		}
	}
	npc->ConversationAnimation(1);

	const bool takestuff = GiveReplyItem(reply, player, playernum);
	// When the cost is not taken, the player sees txt_haveenough instead of QuickYes.
	FString response = "$txt_haveenough";
	if (takestuff)
	{
		TakeReplyCost(reply, player->mo);
		response = reply->QuickYes;
	}
	WriteReplyLog(reply, player);
	if (response.IsNotEmpty() && playernum == consoleplayer)
		ShowDialogueResponse(response.GetChars());

	// The player's choice may have ended the talk (a special that kills).
	npc = player->ConversationNPC;
	if (npc != nullptr && reply->NextNode != 0)
	{
		const int root = npc->ConversationRoot;
		if (reply->NextNode < 0)
		{
			// A negative link continues at once: NextNode -3 with root 10 gives index 12.
			// P_StartConversation opens that page and returns before the cleanup below, so the
			// talk stays open.
			const int64_t index = int64_t(root) - reply->NextNode - 1;
			if (!DialogueIndexValid(index))
				DialogueInvalidNode(index);
			else
			{
				npc->Conversation = CalvurDialogues[unsigned(index)];
				if (gameaction != EGameAction::Slideshow)
				{
					P_StartConversation(npc, player->mo, player->ConversationFaceTalker, false);
					return;
				}
				// During a slideshow the new page is only stored and the voice is cut; the talk
				// stays recorded for P_ResumeConversation.
				S_StopSound(npc, DialogueVoiceStopChannel);
			}
		}
		else
		{
			// A positive link only stores the page for the next talk: NextNode 2 with root 10
			// gives index 11.
			const int64_t index = int64_t(root) + reply->NextNode - 1;
			if (!DialogueIndexValid(index))
				DialogueInvalidNode(index);
			else
				npc->Conversation = CalvurDialogues[unsigned(index)];
		}
	}

	if (npc != nullptr)
		npc->angle = DAngle(player->ConversationNPCAngle);
	// Through a slideshow the player's fields are kept, so P_ResumeConversation can reopen the
	// talk.
	if (gameaction != EGameAction::Slideshow)
	{
		if (npc != nullptr)
			npc->flags5 &= ~MF5_INCONVERSATION;
		player->ConversationFaceTalker = false;
		player->ConversationNPCAngle = 0;
		player->ConversationNPC = nullptr;
		player->ConversationPC = nullptr;
	}
	// Sets back the music that was lowered when a voice played.
	if (playernum == consoleplayer)
		I_SetMusicVolume(1.f);
}

} // namespace

void P_StartConversation(AActor *npc, AActor *pawn, bool facetalker, bool saveangle)
{
	// A page cleared by the speaker's death or a script leaves nothing to
	// show.
	if (npc == nullptr || pawn == nullptr || pawn->player == nullptr || npc->Conversation == nullptr)
		return;
	player_t *player = pawn->player;
	// A speaker talks to one player at a time; if another player is already talking to it, nothing
	// happens.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && &players[i] != player && players[i].ConversationNPC == npc)
			return;
	}

	// The pawn is stopped and set idle so it does not move while the menu is open.
	pawn->Vel = DVector3(0, 0, 0);
	player->Vel = DVector2(0, 0);
	if (pawn->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
		static_cast<APlayerPawn *>(pawn)->PlayIdle();

	player->ConversationPC = pawn;
	player->ConversationNPC = npc;
	npc->flags5 |= MF5_INCONVERSATION;
	FCalvurDialogueNode *page = npc->Conversation;

	// Everything except the chat sound and the menu runs on all machines, so the world stays the
	// same on each.
	const bool local = player == &players[consoleplayer];
	if (local)
		S_Sound(DialogueChatChannel, S_FindSound(gameinfo.chatSound.GetChars()), 1, 0);

	npc->reactiontime = 2;
	player->ConversationFaceTalker = facetalker;
	// Without saveangle the stored yaw is kept, as when a negative link or a resume reopens the
	// talk.
	if (saveangle)
		player->ConversationNPCAngle = npc->angle.Degrees;

	AActor *oldtarget = npc->target;
	// The target is set so that A_FaceTarget turns the speaker; a friendly or non-hating speaker
	// then gets its old target back, so talking leaves its target unchanged.
	npc->target = pawn;
	if (facetalker)
	{
		A_FaceTarget(npc);
		pawn->angle = pawn->AngleTo(npc);
	}
	if ((npc->flags & MF_FRIENDLY) || (npc->flags4 & MF4_NOHATEPLAYERS))
		npc->target = oldtarget;

	page = ChooseDialoguePage(page, player);
	if (local)
		OpenDialogueMenu(npc, page, player);
}

// Restarts each talk whose pair is still recorded, as after a slideshow; the saved yaw is not
// overwritten.
void P_ResumeConversation()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t *player = &players[i];
		AActor *pawn = player->ConversationPC;
		AActor *npc = player->ConversationNPC;
		if (pawn != nullptr && npc != nullptr)
			P_StartConversation(npc, pawn, player->ConversationFaceTalker, false);
	}
}

void P_ConversationCommand(int netcode, int playernum, uint8_t **stream)
{
	player_t *player = &players[playernum];

	DObject *current = WorldImports.Menu.CurrentMenu();
	// In demo playback the recorded command drives the talk, so an open conversation menu is
	// closed first.
	if (demoplayback && IsConversationMenu(current))
		WorldImports.Menu.Close(current);

	// Close only frees the speaker; the end also clears the player's recorded pair.
	if (netcode == DEM_CONVCLOSE || netcode == DEM_CONVNULL)
	{
		EndDialogueTalk(player->ConversationNPC, player);
		if (netcode == DEM_CONVNULL)
		{
			player->ConversationNPCAngle = 0;
			player->ConversationFaceTalker = false;
			player->ConversationNPC = nullptr;
			player->ConversationPC = nullptr;
		}
		return;
	}
	if (netcode != DEM_CONVREPLY)
		return;

	// Both values are read before any check, so the stream always moves past them. A page outside
	// CalvurDialogues, or a player no longer talking, drops the command.
	const unsigned pagenum = uint16_t(ReadWord(stream));
	const int replynum = ReadByte(stream);
	if (player->ConversationNPC == nullptr || pagenum >= CalvurDialogues.Size())
		return;
	ApplyDialogueReply(playernum, CalvurDialogues[pagenum], replynum);
}

// -2 and -1 are caught first; any other page index is cut to 16 bits and the reply to 8.
void SendConversationReply(int node, int reply)
{
	if (node == -2)
		Net_WriteByte(DEM_CONVCLOSE);
	else if (node == -1)
		Net_WriteByte(DEM_CONVNULL);
	else
	{
		Net_WriteByte(DEM_CONVREPLY);
		Net_WriteWord(short(uint16_t(node)));
		Net_WriteByte(uint8_t(reply));
	}
	// Stored for every kind of command, so the next menu opens at that reply index.
	LastDialogueReply = reply;
}

void ShowDialogueResponse(const char *text)
{
	if (text == nullptr)
		return;
	if (text[0] == '$')
		text = GStrings(text + 1);
	// The message is attached above the view from DialogueMenuY. When it is attached, the text
	// also goes to the console log; when it is not, the text is only printed.
	if (!WorldImports.StatusBar.AttachMessage(text, float(CleanWidth / 2) + 0.4f,
	        float(DialogueMenuY + CleanHeight / 2 - 110), CleanWidth, -CleanHeight, EColorRange(11), 3.f, 1.f,
	        DialogueTalkId, 0))
	{
		Printf("%s\n", text);
		return;
	}
	FString line = text;
	line += "\n";
	AddToConsole(-1, line.GetChars());
}

bool FCalvurDialogueReply::ShouldSkipReply(player_t *player) const
{
	// A reply without text is never shown.
	if (Reply.IsEmpty())
		return true;
	AActor *pawn = player != nullptr ? player->ConversationPC.Get() : nullptr;
	if (!DialogueHoldsAll(pawn, RequiredItems))
		return true;
	// An excluded entry hides the reply when it is held, and also when it has no item or amount 0.
	for (const FDialogueItemAmount &entry : ExcludedItems)
	{
		if (entry.Item == nullptr || entry.Amount == 0 || DialogueHolds(pawn, entry))
			return true;
	}
	return false;
}
