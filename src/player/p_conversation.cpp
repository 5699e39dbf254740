// Conversation pages.

#include "player/p_conversation.h"

TArray<FCalvurDialogueNode *> CalvurDialogues;
TMap<int, PClassActor *> CalvurTypes;

void ClearCalvurTypes()
{
	CalvurTypes.Clear();
}

void SetCalvurType(int convid, PClassActor *cls)
{
	CalvurTypes.Insert(convid, cls);
}

PClassActor *GetCalvurType(int convid)
{
	PClassActor **found = CalvurTypes.CheckKey(convid);
	return found != nullptr ? *found : nullptr;
}

int GetConversation(FName)
{
	return -1;
}

int GetConversation(int)
{
	return -1;
}
