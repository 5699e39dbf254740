// Least versions of the player sound tables: every call is recorded, in
// order, for the skins that define their sounds through them.

#include "core/standinlog.h"
#include "sound/s_sound.h"

int S_AddPlayerSound(const char *pclass, int gender, int refid, int lumpnum, bool fromskin)
{
	StandInRecord("S_AddPlayerSound", pclass, gender, refid, lumpnum, fromskin);
	return refid;
}

int S_AddPlayerSoundExisting(const char *pclass, int gender, int refid, int aliasto, bool fromskin)
{
	StandInRecord("S_AddPlayerSoundExisting", pclass, gender, refid, aliasto, fromskin);
	return refid;
}

void S_ShrinkPlayerSoundLists()
{
	StandInRecord("S_ShrinkPlayerSoundLists");
}
