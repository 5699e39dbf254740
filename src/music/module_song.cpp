#include "music/module_song.h"

MusInfo *MOD_OpenSong(FileReader &)
{
	return nullptr;
}
