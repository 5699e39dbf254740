// MUSINFO: the music changes a map's music changers select by number.

#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"

void S_ParseMusInfo()
{
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("MUSINFO", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
		{
			level_info_t *map = FindLevelInfo(sc.TokenText, true);
			// A map name followed by another map name defines nothing for
			// the first.
			while (sc.CheckNumber())
			{
				const int num = sc.IntValue;
				sc.MustGetString();
				if (num > 0 && map != nullptr)
					map->MusicChanges[num] = FName(sc.TokenText);
			}
		}
	}
}
