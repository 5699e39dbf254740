#pragma once
// Conversation pages of the dialogue system.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"

struct FCalvurDialogueNode
{
	// The page's own index in CalvurDialogues.
	int ThisNodeNum = 0;
};

// Every loaded dialogue page.
extern TArray<FCalvurDialogueNode *> CalvurDialogues;

class PClassActor;

// The actor class of each conversation ID.
extern TMap<int, PClassActor *> CalvurTypes;
// Inserts or replaces the class of a conversation ID.
void SetCalvurType(int convid, PClassActor *cls);
// The class of a conversation ID, or null.
PClassActor *GetCalvurType(int convid);
// Empties CalvurTypes; when the class system starts.
void ClearCalvurTypes();

// The index in CalvurDialogues of the first page of the class of that name;
// -1 when none is registered. No dialogue lump registers pages yet.
int GetConversation(FName classname);
// The same for the pages a map thing's conversation ID names.
int GetConversation(int convid);

struct MapData;
// Loads the dialogues of a map: its DIALOGUE lump or the game's script
// for the map's name.
void P_LoadCalvurConversations(MapData *map, const char *mapname);
// Frees the dialogues of the level.
void P_FreeCalvurConversations();

class AActor;
// Opens the conversation of npc with the player pawn pc; facetalker turns
// the npc toward the player, saveangle keeps its old angle for afterwards.
// Until the dialogue screens exist, the call is recorded in StandInLog.
void P_StartConversation(AActor *npc, AActor *pc, bool facetalker, bool saveangle);

// Applies a dialogue net command of player: a reply (59: word node, byte
// reply), a close (60) or a null reply (61), moving past its arguments.
// Until the dialogue screens exist, the call is recorded in StandInLog.
void P_ConversationCommand(int netcode, int player, uint8_t **stream);
