/*
 * Writes and reads tic commands as nested savegame objects, with a tic command's "ucmd" key
 * holding a user command through the first overload. Both overloads ignore their default pointer
 * and pass a null default for each field. Each skips all its fields when BeginObject returns false
 * for its key.
 */
#include "objects/serializer.h"
#include "platform/d_ticcmd.h"

FSerializer &Serialize(FSerializer &arc, const char *key, usercmd_t &cmd, usercmd_t * /*def*/)
{
	if (arc.BeginObject(key))
	{
		Serialize(arc, "buttons", cmd.buttons, static_cast<uint32_t *>(nullptr));
		Serialize(arc, "pitch", cmd.pitch, static_cast<int16_t *>(nullptr));
		Serialize(arc, "yaw", cmd.yaw, static_cast<int16_t *>(nullptr));
		Serialize(arc, "roll", cmd.roll, static_cast<int16_t *>(nullptr));
		Serialize(arc, "forwardmove", cmd.forwardmove, static_cast<int16_t *>(nullptr));
		Serialize(arc, "sidemove", cmd.sidemove, static_cast<int16_t *>(nullptr));
		Serialize(arc, "upmove", cmd.upmove, static_cast<int16_t *>(nullptr));
		arc.EndObject();
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, ticcmd_t &cmd, ticcmd_t * /*def*/)
{
	if (arc.BeginObject(key))
	{
		// The savegame holds this key string, not the field's spelling, so only a change to the
		// string alters the saved form.
		Serialize(arc, "consistency", cmd.consistancy, static_cast<int16_t *>(nullptr));
		Serialize(arc, "ucmd", cmd.ucmd, static_cast<usercmd_t *>(nullptr));
		arc.EndObject();
	}
	return arc;
}
