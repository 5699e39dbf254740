#pragma once
// Game-wide settings of the running game.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "video/palentry.h"

// The games of gameinfo_t::gametype, one bit each.
enum
{
	GAME_Yelk = 1,
	GAME_Valtrin = 2,
	GAME_Orsek = 4,
	GAME_Calvur = 8,
	GAME_Quon = 16,
};

// Bits of gameinfo_t::flags.
enum
{
	GI_MAPxx = 0x1, // maps are named MAPxx, not ExMy
	// The base game's IWADINFO compatibility flags "Shorttex" and "Stairs":
	// its own maps want short textures and the old light levels, and the
	// old stair building.
	GI_COMPATSHORTTEX = 0x10,
	GI_COMPATSTAIRS = 0x20,
};

// The bevel around a reduced view: the corner pieces are drawn offset
// pixels out from the view; size is the width of the edges.
struct gameborder_t
{
	uint8_t offset = 0;
	uint8_t size = 0;
	FString tl, t, tr, l, r, bl, b, br;
};

struct gameinfo_t
{
	// The game as one bit: 1, 2, 4, 8 or 16 for the five games, 0 before a
	// base game is chosen.
	int gametype = 0;
	// Copied from the chosen base game's compatibility flags.
	int flags = 0;
	// Names the game's configuration sections ("Yelk", ...); empty before a
	// base game is chosen.
	FString ConfigName;
	// The GAMEINFO key "titlePage": the graphic of the title screen, also
	// the console's backdrop when there is no "CONBACK".
	FString TitlePage;
	// The GAMEINFO keys of the title loop: its music with the order given
	// after a colon, and how long the title, the advisory and each credit
	// page stay up, in seconds.
	FString titleMusic;
	int titleOrder = 0;
	float titleTime = 0;
	float advisoryTime = 0;
	float pageTime = 0;
	TArray<FName> creditPages;
	// The GAMEINFO key "pausesign": the picture drawn while paused.
	FString PauseSign;
	// The GAMEINFO key "CursorPic": the game's mouse cursor texture.
	FString CursorPic;
	// The sound of chat messages; none until the game's definitions name it.
	FString chatSound;
	// The MAPINFO gameinfo keys "playerclasses" (replaces) and
	// "addplayerclasses" (appends): the game's player classes by name.
	TArray<FName> PlayerClassList;
	// The GAMEINFO key "translator": the map translator of binary maps
	// whose map definition names none.
	FString translator;
	// Actor classes and textures precached with every level.
	TArray<FName> PrecachedClasses;
	TArray<FString> PrecachedTextures;
	// The defaults of the properties that take no value.
	int definventorymaxamount = 0;
	int defKickback = 0;
	// The GAMEINFO keys "border" (null without one) and "borderFlat": the
	// bevel pieces and the flat around a reduced view.
	const gameborder_t *border = nullptr;
	FString borderFlat;
	// The GAMEINFO keys "pickupcolor" (the tint of a pickup), "dimcolor" and
	// "dimamount" (how menus dim the screen).
	PalEntry pickupcolor = {0, 0, 0, 0};
	PalEntry dimcolor = {0, 0, 0, 0};
	float dimamount = 0;
	// The GAMEINFO keys "addeventhandlers" (appends) and "eventhandlers"
	// (empties, then appends): the game's event handler classes.
	TArray<FString> EventHandlers;
	// The GAMEINFO key "dontcrunchcorpses": crushed corpses without a crush
	// state are flattened instead of turned into gibs.
	bool dontcrunchcorpses = false;
};

extern gameinfo_t gameinfo;

// Indexed by game type: the name of each game, null for every other index.
extern const char *GameNames[17];
