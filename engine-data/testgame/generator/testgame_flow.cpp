// How the game runs from its title to its end: the title loop's pages and
// music, the skills, the way from map to map with the intermission's names
// and background, the closing sequence after the last map, and the menus a
// player opens on the way.

#include <string>

#include "generator/testgame.h"

namespace
{

// The engine's default skill is the third, so the game's usual one stands
// there: a start without a skill and a new game from the menu both play
// it. Things of the game's maps appear at every skill.
const char *const FlowMapInfo = R"(gameinfo
{
	titlePage = "TGTITLE"
	titleMusic = "TGMTITLE"
	titleTime = 8
	advisoryTime = 4
	pageTime = 6
	CreditPage = "TGCREDIT"
	intermissionMusic = "TGMINTER"
	finaleMusic = "TGMEND"
}

// A map definition starts from this lump's defaults, not the engine
// archive's, so the sky is named again.
defaultmap
{
	sky1 = "TGSKY1"
}

clearskills

skill stroll
{
	name = "Stroll"
	key = "s"
	spawnfilter = easy
	DamageFactor = 0.5
	AmmoFactor = 2
}

skill easy
{
	name = "Easy"
	key = "e"
	spawnfilter = easy
}

skill normal
{
	name = "Normal"
	key = "n"
	spawnfilter = normal
	DefaultSkill
}

skill hard
{
	name = "Hard"
	key = "h"
	spawnfilter = hard
}

map MAP01 "First Room"
{
	music = "TGMROOM"
	next = "MAP02"
	titlepatch = "TGLNAM01"
	exitpic = "TGINTER"
	enterpic = "TGINTER"
}

map MAP02 "Twelve Sectors"
{
	music = "TGMWORLD"
	next = "MAP04"
	titlepatch = "TGLNAM02"
	exitpic = "TGINTER"
	enterpic = "TGINTER"
}

map MAP03 "Twelve Sectors, Text Map"
{
}

// After the last map: the closing page with its tune until a key or ten
// seconds, then the title loop.
intermission TestGameFinale
{
	Image
	{
		Background = "TGENDPG"
		Music = "TGMEND"
		Time = 10
	}
	Wiper
	{
		WipeType = Crossfade
	}
	GotoTitle
	{
	}
}
)";

// The game's menus, in its own font; the engine's classes draw and drive
// them, and fill the lists of player classes, episodes and skills.
const char *const MenuDefinitions = R"(LISTMENU "Mainmenu"
{
	Font "TGMENUFN", "Untranslated", "Gold"
	Position 124, 72
	Linespacing 16
	TextItem "New Game", "n", "Playerclassmenu"
	TextItem "Load Game", "l", "Loadgamemenu"
	TextItem "Save Game", "s", "Savegamemenu"
	TextItem "Options", "o", "Optionsmenu"
	TextItem "Quit", "q", "Quitmenu"
}

LISTMENU "Playerclassmenu"
{
	Font "TGMENUFN", "Untranslated", "Gold"
	Position 124, 72
	Linespacing 16
}

LISTMENU "Episodemenu"
{
	Font "TGMENUFN", "Untranslated", "Gold"
	Position 124, 72
	Linespacing 16
}

LISTMENU "Skillmenu"
{
	Font "TGMENUFN", "Untranslated", "Gold"
	StaticText 112, 52, "Choose a skill"
	Position 124, 72
	Linespacing 16
}
)";

} // namespace

void AddFlowLumps(WadBuilder &wad)
{
	wad.Lump("MAPINFO", TextBytes(FlowMapInfo));
	wad.Lump("MENUDEF", TextBytes(MenuDefinitions));
}
