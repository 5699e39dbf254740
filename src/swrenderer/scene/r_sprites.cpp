// The frame and skin tables.

#include "swrenderer/scene/r_sprites.h"

#include <strings.h>

#include "player/d_player.h"
#include "playsim/standinlog.h"

TArray<spriteframe_t> SpriteFrames;
TArray<FPlayerSkin> Skins;
uint8_t OtherGameSkinRemap[256];
PalEntry OtherGameSkinPalette[256];

// Which class may wear which skin is not known yet: every skin fits.
int R_FindSkin(const char *name, int pclass)
{
	if (name == nullptr || strcasecmp(name, "base") == 0)
		return pclass;
	for (unsigned i = PlayerClasses.Size(); i < Skins.Size(); i++)
	{
		if (Skins[i].Name.CompareNoCase(name) == 0)
			return int(i);
	}
	return pclass;
}

// The sprite tables are built from the loaded sprites by their own start-up
// step; until it exists the call is recorded.
void R_InitSprites()
{
	StandInLog.Record("R_InitSprites");
}
