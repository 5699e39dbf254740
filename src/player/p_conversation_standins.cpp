// The least start of a conversation: recorded, nothing is shown.

#include "player/p_conversation.h"

#include "playsim/standinlog.h"

// Records each call and its arguments in StandInLog, and shows or changes nothing. For command 59
// it reads the page high byte first and then the reply byte, moving the stream past those three
// bytes.
void P_StartConversation(AActor *npc, AActor *pc, bool facetalker, bool saveangle)
{
	StandInLog.Record("P_StartConversation", npc, pc, facetalker, saveangle);
}

void P_ConversationCommand(int netcode, int player, uint8_t **stream)
{
	int node = -1, reply = -1;
	if (netcode == 59)
	{
		node = (*stream)[0] << 8 | (*stream)[1];
		reply = (*stream)[2];
		*stream += 3;
	}
	StandInLog.Record("P_ConversationCommand", netcode, player, node, reply);
}
