// The least versions of the lock definitions and dialogue loading; they
// record the call.

#include "maploader/mapdata.h"
#include "player/a_keys.h"
#include "player/p_conversation.h"
#include "playsim/standinlog.h"

void P_InitKeyMessages()
{
	StandInLog.Record("P_InitKeyMessages");
}

void P_DeinitKeyMessages()
{
	StandInLog.Record("P_DeinitKeyMessages");
}

void P_LoadCalvurConversations(MapData *, const char *mapname)
{
	StandInLog.Record("P_LoadCalvurConversations", mapname);
}

void P_FreeCalvurConversations()
{
	StandInLog.Record("P_FreeCalvurConversations");
}
