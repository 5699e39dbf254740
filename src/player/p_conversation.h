#pragma once
// Dialogue pages of non-player characters: the page and reply records, the
// pages of the current map, the tables that give each speaker its first
// page, and the conversation IDs of the actor classes.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "sound/s_sound.h"

class AActor;
class FileReader;
class PClassActor;
struct MapData;
struct player_t;

// An item and how many of it. A negative amount only asks that the item is
// held; 0 makes the entry inert for cost and require checks.
struct FDialogueItemAmount
{
	PClassActor *Item = nullptr;
	int Amount = 0;
};

// One reply of a page; owned by its page.
struct FCalvurDialogueReply
{
	FCalvurDialogueReply *Next = nullptr;
	PClassActor *GiveType = nullptr;
	int ActionSpecial = 0;
	int Args[5] = {};
	int PrintAmount = 0;
	TArray<FDialogueItemAmount> CostItems;
	TArray<FDialogueItemAmount> RequiredItems;
	TArray<FDialogueItemAmount> ExcludedItems;
	FString Reply;
	FString QuickYes;
	FString QuickNo;
	FString LogString;
	// Positive: the next talk starts at that page and the dialogue closes;
	// negative: the dialogue goes on at once with page -NextNode; 0 none.
	// Pages are counted from 1 at the speaker's first page.
	int NextNode = 0;
	int LogNumber = 0;
	bool NeedsGold = false;

	// Whether the dialogue menu hides this reply from player.
	bool ShouldSkipReply(player_t *player) const;
};

// One page; owned by CalvurDialogues.
struct FCalvurDialogueNode
{
	FCalvurDialogueNode() = default;
	FCalvurDialogueNode(const FCalvurDialogueNode &) = delete;
	FCalvurDialogueNode &operator=(const FCalvurDialogueNode &) = delete;
	~FCalvurDialogueNode();

	PClassActor *DropType = nullptr;
	TArray<FDialogueItemAmount> PageItemChecks;
	// The page's own index in CalvurDialogues.
	int ThisNodeNum = 0;
	// The page shown instead when every item check passes, counted from 1
	// at the speaker's first page; below 1 none.
	int ItemCheckNode = 0;
	PClassActor *SpeakerType = nullptr;
	FString SpeakerName;
	FSoundID SpeakerVoice = FSoundID(0);
	FString Backdrop;
	FString Dialogue;
	FString Goodbye;
	FCalvurDialogueReply *Children = nullptr;
	FName MenuClassName;
	FString UserData;

	// The reply at index along Next, or null.
	FCalvurDialogueReply *ReplyAt(int index) const;
	// Links reply at the end of the list; the page owns it from then on.
	void AppendReply(FCalvurDialogueReply *reply);
};

// Every page of the current map in load order; a page's index is its
// ThisNodeNum. Saved games store page pointers as these indexes, so the
// same lumps must give the same order.
extern TArray<FCalvurDialogueNode *> CalvurDialogues;
// The index of the first page of each conversation ID and of each class.
extern TMap<int, int> DialogueIdRoots;
extern TMap<FName, int> DialogueClassRoots;

// The actor class of each conversation ID.
extern TMap<int, PClassActor *> CalvurTypes;
// Inserts or replaces the class of a conversation ID.
void SetCalvurType(int convid, PClassActor *cls);
// The class of a conversation ID, or null.
PClassActor *GetCalvurType(int convid);
// Empties CalvurTypes; when the class system starts.
void ClearCalvurTypes();

// Registers index as the first page of convid (unless -1) and of the class
// (unless null).
void SetConversation(int convid, PClassActor *cls, int index);
// The index in CalvurDialogues of the first page of the class of that
// name, or -1.
int GetConversation(FName classname);
// The same for a conversation ID.
int GetConversation(int convid);

// Loads the dialogues of a map after freeing the old ones: its own DIALOGUE
// lump, or for maps named MAPxx the lumps named after the map, the game's
// dialogue lump and "SCRIPT00".
void P_LoadCalvurConversations(MapData *map, const char *mapname);
// Frees every page and the roots, and closes an open conversation menu.
void P_FreeCalvurConversations();

// Dialogue lump formats a caller accepts.
enum
{
	DIALOGUE_AnyFormat = 0,
	DIALOGUE_Binary = 1,
	DIALOGUE_Text = 2,
};
// Loads the dialogue lump of that short name; false when there is none or
// it fails. Without include, a binary lump is preceded by "SCRIPT00".
bool LoadScriptFile(const char *name, bool include, int format);
// The same on an opened lump of size bytes, read from the reader's start.
bool LoadScriptFile(int lumpnum, FileReader *lump, int size, bool include, int format);
// The full name of a dialogue lump for messages; a map's own lump read
// from an archive entry has no lump number and is called "DIALOGUE".
const char *DialogueLumpName(int lumpnum);
// Reads a UCDF text lump into pages; false when the lump was not read to
// its end without a fatal problem. Pages built before a failure stay.
bool P_ParseUCDF(int lumpnum, FileReader *lump, int size);

// The page the dialogue menu showed last, the reply last sent and the
// height the menu gave for reply texts.
extern FCalvurDialogueNode *LastDialoguePage;
extern int LastDialogueReply;
extern int DialogueMenuY;

// Starts or continues the dialogue of npc with the player pawn pc;
// facetalker turns the npc toward the player, saveangle keeps its yaw for
// the end of the dialogue.
void P_StartConversation(AActor *npc, AActor *pc, bool facetalker, bool saveangle);
// Reopens the dialogues an intermission or finale interrupted.
void P_ResumeConversation();
// Applies a dialogue net command of player: a reply (59: word page, byte
// reply), a close (60) or the end (61), moving past its arguments.
void P_ConversationCommand(int netcode, int player, uint8_t **stream);
// Shows a reply's response text over the view; null does nothing.
void ShowDialogueResponse(const char *text);
// Writes the menu's choice as a net command: -2 closes, -1 ends, else the
// reply of that page.
void SendConversationReply(int node, int reply);
