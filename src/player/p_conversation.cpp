// The dialogue tables: the pages of the current map, the first page of each
// speaker, and the class of each conversation ID.

#include "player/p_conversation.h"

#include "actors/info.h"
#include "actors/worldimports.h"

TArray<FCalvurDialogueNode *> CalvurDialogues;
TMap<int, int> DialogueIdRoots;
TMap<FName, int> DialogueClassRoots;
TMap<int, PClassActor *> CalvurTypes;

FCalvurDialogueNode::~FCalvurDialogueNode()
{
	// Iterative, so that a page with many replies cannot exhaust the stack.
	while (Children != nullptr)
	{
		FCalvurDialogueReply *next = Children->Next;
		delete Children;
		Children = next;
	}
}

FCalvurDialogueReply *FCalvurDialogueNode::ReplyAt(int index) const
{
	FCalvurDialogueReply *reply = Children;
	for (; reply != nullptr && index > 0; index--)
		reply = reply->Next;
	return index == 0 ? reply : nullptr;
}

void FCalvurDialogueNode::AppendReply(FCalvurDialogueReply *reply)
{
	FCalvurDialogueReply **link = &Children;
	while (*link != nullptr)
		link = &(*link)->Next;
	*link = reply;
}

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

void SetConversation(int convid, PClassActor *cls, int index)
{
	if (convid != -1)
		DialogueIdRoots.Insert(convid, index);
	if (cls != nullptr)
		DialogueClassRoots.Insert(cls->TypeIdent, index);
}

int GetConversation(FName classname)
{
	int *found = DialogueClassRoots.CheckKey(classname);
	return found != nullptr ? *found : -1;
}

int GetConversation(int convid)
{
	int *found = DialogueIdRoots.CheckKey(convid);
	return found != nullptr ? *found : -1;
}

void P_FreeCalvurConversations()
{
	// Last first, as they were appended.
	for (unsigned i = CalvurDialogues.Size(); i-- > 0;)
		delete CalvurDialogues[i];
	CalvurDialogues.Clear();
	DialogueIdRoots.Clear();
	DialogueClassRoots.Clear();
	LastDialoguePage = nullptr;

	// A menu still showing a freed page must not draw it.
	PClass *menuclass = PClass::FindClass("ConversationMenu");
	DObject *current = WorldImports.Menu.CurrentMenu();
	if (current != nullptr && menuclass != nullptr && current->IsKindOf(menuclass))
		WorldImports.Menu.Close(current);
}
