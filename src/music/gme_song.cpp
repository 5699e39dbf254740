#include "music/gme_song.h"

const char *GME_CheckFormat(uint32_t)
{
	return "";
}

MusInfo *GME_OpenSong(FileReader &, const char *)
{
	return nullptr;
}
