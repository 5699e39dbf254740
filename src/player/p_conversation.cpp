// Conversation pages.

#include "player/p_conversation.h"

TArray<FCalvurDialogueNode *> CalvurDialogues;
TMap<int, PClassActor *> CalvurTypes;

void ClearCalvurTypes()
{
	CalvurTypes.Clear();
}
