// The least start of a conversation: recorded, nothing is shown.

#include "player/p_conversation.h"

#include "playsim/standinlog.h"

void P_StartConversation(AActor *npc, AActor *pc, bool facetalker, bool saveangle)
{
	StandInLog.Record("P_StartConversation", npc, pc, facetalker, saveangle);
}
