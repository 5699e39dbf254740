// The least readers of the spawn-number and conversation-ID blocks of
// MAPINFO: they take the block off the text and fill no table yet.

#include "gameflow/g_mapinfo.h"

void FMapInfoParser::ParseSpawnNums()
{
	SkipBlock("spawnnums");
}

void FMapInfoParser::ParseConversationIDs()
{
	SkipBlock("conversationids");
}
