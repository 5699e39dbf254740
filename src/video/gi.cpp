/*
 * Holds the global game settings and the border names, looks up finale pages, and exposes twelve
 * gameinfo fields to scripts.
 */
#include "video/gi.h"

#include "scripting/vm/vm.h"

gameinfo_t gameinfo;

const char *GameInfoBorders[] = {"YelkBorder", "ValtrinBorder", "CalvurBorder", nullptr};

const char *gameinfo_t::GetFinalePage(unsigned int num) const
{
	if (finalePages.Size() == 0)
		return "-NOFLAT-";
	// With three pages, 3 gives finalePages[2], while 0 and 4 both give finalePages[0].
	if (num < 1 || num > finalePages.Size())
		return finalePages[0].GetChars();
	return finalePages[num - 1].GetChars();
}

// The script view of the game information: twelve fields of the global
// "gameinfo".
#define GAMEINFO_FIELD(name) DEFINE_FIELD_RECORD(AGameInfoStruct, gameinfo_t, name, name, 0)
GAMEINFO_FIELD(gametype);
GAMEINFO_FIELD(infoPages);
GAMEINFO_FIELD(ArmorIcon1);
GAMEINFO_FIELD(ArmorIcon2);
GAMEINFO_FIELD(Armor2Percent);
GAMEINFO_FIELD(backpacktype);
GAMEINFO_FIELD(mBackButton);
GAMEINFO_FIELD(gibfactor);
GAMEINFO_FIELD(mStatscreenMapNameFont);
GAMEINFO_FIELD(mStatscreenFinishedFont);
GAMEINFO_FIELD(mStatscreenEnteringFont);
GAMEINFO_FIELD(norandomplayerclass);
