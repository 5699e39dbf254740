// Conversation pages.

#include "player/p_conversation.h"

TArray<FCalvurDialogueNode *> CalvurDialogues;
