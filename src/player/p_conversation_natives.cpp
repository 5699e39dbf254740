// What scripts reach of the dialogue: the page and reply fields under their
// script names, the reply filter of the menu and the menu's reply sender.

#include "actors/actions/actionargs.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "scripting/vm/vm.h"

// Connects the dialogue records to the script VM. Two natives are registered under their script
// classes, and each listed page and reply field is exposed under its own name, so the script
// conversation menu reads pages and replies directly. The menu calls back here to filter replies
// and to send the player's choice. ShouldSkipReply takes the reply as its self pointer and the
// player as its first argument, and returns its decision as an int.
int FCalvurDialogueReply_ShouldSkipReply(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const auto *reply = static_cast<const FCalvurDialogueReply *>(params[0].a);
	// A null player is passed on as it is; ShouldSkipReply then has no pawn, so any reply that
	// requires an item is hidden.
	auto *player = static_cast<player_t *>(VMReadPointer(params, defaults, numparams, 1));
	return ReturnInt(rets, numrets, reply->ShouldSkipReply(player));
}

// Static: the page index (-2 close, -1 end) and the reply index.
int DConversationMenu_SendConversationReply(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *,
    int)
{
	// Both ints go straight to SendConversationReply, which only writes a net command; the choice
	// takes effect when P_ConversationCommand applies it, not here.
	SendConversationReply(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	return 0;
}

// Each native is bound to the script method of the same name, so the script declaration has to
// match the parameter reads above.
REGISTER_ACTION_NATIVE(FCalvurDialogueReply, ShouldSkipReply);
REGISTER_ACTION_NATIVE(DConversationMenu, SendConversationReply);

// Only these page fields are visible to scripts; PageItemChecks is not among them and is used only
// by the native page choice.
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, DropType, DropType, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, ThisNodeNum, ThisNodeNum, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, ItemCheckNode, ItemCheckNode, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, SpeakerType, SpeakerType, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, SpeakerName, SpeakerName, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, SpeakerVoice, SpeakerVoice, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, Backdrop, Backdrop, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, Dialogue, Dialogue, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, Goodbye, Goodbye, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, Children, Children, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, MenuClassName, MenuClassName, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueNode, FCalvurDialogueNode, UserData, UserData, 0);

// Next and Children give scripts the raw reply list; CostItems, RequiredItems and ExcludedItems
// are not exposed, so scripts see them only through ShouldSkipReply.
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, Next, Next, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, GiveType, GiveType, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, ActionSpecial, ActionSpecial, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, Args, Args, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, PrintAmount, PrintAmount, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, Reply, Reply, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, QuickYes, QuickYes, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, QuickNo, QuickNo, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, LogString, LogString, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, NextNode, NextNode, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, LogNumber, LogNumber, 0);
DEFINE_FIELD_RECORD(FCalvurDialogueReply, FCalvurDialogueReply, NeedsGold, NeedsGold, 0);
