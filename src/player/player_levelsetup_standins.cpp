// The least versions of dialogue loading; they record the call.

#include "maploader/mapdata.h"
#include "player/p_conversation.h"
#include "playsim/standinlog.h"

void P_LoadCalvurConversations(MapData *, const char *mapname)
{
	StandInLog.Record("P_LoadCalvurConversations", mapname);
}

void P_FreeCalvurConversations()
{
	StandInLog.Record("P_FreeCalvurConversations");
}
