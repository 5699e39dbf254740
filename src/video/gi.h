#pragma once
// Game-wide settings of the running game.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "resourcefiles/gamenames.h"
#include "sound/s_sound.h"
#include "core/palentry.h"

// Bits of gameinfo_t::flags.
enum
{
	GI_MAPxx = 0x1, // maps are named MAPxx, not ExMy
	GI_TEASER = 0x2, // teaser-edition data
	GI_EXTENDED = 0x4, // the base game's "Extended"
	// The base game's IWADINFO compatibility flags "Shorttex" and "Stairs":
	// its own maps want short textures and the old light levels, and the
	// old stair building.
	GI_COMPATSHORTTEX = 0x10,
	GI_COMPATSTAIRS = 0x20,
};

// The frame around a reduced view: the pieces are drawn offset pixels out
// from the view; size is stored only. The patch names of the corners and
// edges, top left to bottom right.
struct FGameBorder
{
	uint8_t offset = 0;
	uint8_t size = 0;
	FString tl, t, tr, l, r, bl, b, br;
};

// The three borders a gameinfo block names by a bare word, and their names,
// the list ended by null.
extern const char *GameInfoBorders[];

// A font of the level-end screen by name and text colour; the colour Null
// marks the name as a patch's.
struct FGameInfoFont
{
	FName fontname;
	FName color;
};

// The game-wide settings: start-up sets the first three from the base
// game, the gameinfo blocks of the MAPINFO lumps every other one. Every
// member starts empty, None or zero.
struct gameinfo_t
{
	uint32_t flags = 0;  // GI_* bits
	int32_t gametype = 0; // one GAME_* bit, 0 before a base game is chosen
	FString ConfigName;  // prefix of the game's configuration sections
	FString titlePage;   // the title screen; also the console backdrop without "CONBACK"
	bool drawreadthis = false;
	bool noloopfinalemusic = false;
	bool intermissioncounter = false;
	bool nightmarefast = false;
	bool swapmenu = false;
	bool dontcrunchcorpses = false;
	bool correctprintbold = false;
	TArray<FName> creditPages;
	TArray<FName> finalePages;
	TArray<FName> infoPages;
	TArray<FName> DefaultWeaponSlots[10];
	TArray<FName> PlayerClassList;
	// Precached with every level; the lists only grow over the blocks.
	TArray<FName> PrecacheClasses;
	TArray<FString> PrecacheTextures;
	TArray<FSoundID> PrecacheSounds;
	TArray<FString> EventHandlers; // the static event handler classes
	FString titleMusic;
	int32_t titleOrder = 0;
	// Seconds the title, the advisory and each credit page stay up.
	float titleTime = 0;
	float advisoryTime = 0;
	float pageTime = 0;
	FString chatSound;
	FString finaleMusic;
	int32_t finaleOrder = 0;
	FString finaleFlat;
	FString borderFlat; // fills the area around a reduced view
	FString SkyFlatName;
	FString ArmorIcon1;
	FString ArmorIcon2;
	FString pausesign; // drawn while the game is paused
	FString enyelk;
	double Armor2Percent = 0;
	FString quitSound;
	FGameBorder border;
	double telefogheight = 0;
	int32_t defKickback = 0;
	FString translator; // the map translator of maps that name none
	PalEntry defaultbloodcolor = {0, 0, 0, 0};
	PalEntry defaultbloodparticlecolor = {0, 0, 0, 0};
	FName backpacktype;
	FString statusbar;
	FString intermissionMusic;
	int32_t intermissionOrder = 0;
	FString CursorPic; // the mouse cursor
	PalEntry dimcolor = {0, 0, 0, 0};
	float dimamount = 0;
	int32_t definventorymaxamount = 0;
	int32_t defaultrespawntime = 0;
	int32_t defaultdropstyle = 0;
	PalEntry pickupcolor = {0, 0, 0, 0}; // the tint of a pickup
	TArray<FString> quitmessages;
	FName menufontcolor_title;
	FName menufontcolor_label;
	FName menufontcolor_value;
	FName menufontcolor_action;
	FName menufontcolor_header;
	FName menufontcolor_highlight;
	FName menufontcolor_selection;
	FString mBackButton;
	double gibfactor = 0;
	int32_t textscreenx = 0;
	int32_t textscreeny = 0;
	FName defaultconversationmenuclass;
	FName defaultendsequence;
	FString maparrow;
	FString cheatmaparrow;
	FString easyKey;
	FString cheatKey;
	FString dialogue;
	FGameInfoFont mStatscreenMapNameFont;
	FGameInfoFont mStatscreenFinishedFont;
	FGameInfoFont mStatscreenEnteringFont;
	bool norandomplayerclass = false;
	bool forcekillscripts = false;

	// Finale page number (from 1); the first page for 0 and for numbers
	// past the end, "-NOFLAT-" when there are none.
	const char *GetFinalePage(unsigned int num) const;
};

extern gameinfo_t gameinfo;

