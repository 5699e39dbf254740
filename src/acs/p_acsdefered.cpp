// Waiting script starts in savegames.

#include "acs/p_acsdefered.h"

#include "objects/serializer.h"

FSerializer &Serialize(FSerializer &arc, const char *key, acsdefered_t &defer, acsdefered_t *)
{
	if (!arc.BeginObject(key))
		return arc;
	int type = int(defer.type);
	Serialize(arc, "type", type, nullptr);
	// A type from a damaged file would name no action; it is read as the
	// plain start.
	defer.type = type >= acsdefered_t::defexecute && type <= acsdefered_t::defterminate ? acsdefered_t::EType(type)
	                                                                                     : acsdefered_t::defexecute;
	arc.ScriptNum("script", defer.script);
	Serialize(arc, "args", defer.args, static_cast<int(*)[3]>(nullptr));
	Serialize(arc, "player", defer.playernum, nullptr);
	arc.EndObject();
	return arc;
}
