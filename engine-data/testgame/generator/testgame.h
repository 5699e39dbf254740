#pragma once
// The project's own small base game. Each kind of lump has a function of its
// own here; the game is the marker lump, then these in the order below.
// Everything is computed from formulas and the tables in these sources, so
// the same sources always give the same bytes.

#include <string>

#include "writers/map_writer.h"
#include "writers/palette_writer.h"
#include "writers/wad_writer.h"

// The lump whose presence names the file as this game.
constexpr const char *TESTGAME_MARKER = "THYRGAME";
// The mouse cursor's picture; the game's base MAPINFO names it.
constexpr const char *TESTGAME_CURSOR = "TGCURSOR";
// The pictures the engine's default status bar script draws: the bar's
// panel (320 x 32) and the full-screen HUD's emblem (24 x 24).
constexpr const char *TESTGAME_BARPANEL = "SBPANEL";
constexpr const char *TESTGAME_BAREMBLEM = "SBEMBLEM";
// The full-screen pages: the title loop's title and credit pages, the
// intermission's background and the page after the last map; and the
// menus' font.
constexpr const char *TESTGAME_TITLEPAGE = "TGTITLE";
constexpr const char *TESTGAME_CREDITPAGE = "TGCREDIT";
constexpr const char *TESTGAME_INTERPAGE = "TGINTER";
constexpr const char *TESTGAME_CLOSINGPAGE = "TGENDPG";
constexpr const char *TESTGAME_MENUFONT = "TGMENUFN";

// The normal palette: sixteen ramps of sixteen shades, darkest first.
PaletteBytes TestGamePalette();
// The colour index of shade 0 to 15 of a ramp.
enum TestGameRamp
{
	RAMP_GREY, RAMP_RED, RAMP_GREEN, RAMP_BLUE, RAMP_YELLOW, RAMP_CYAN, RAMP_MAGENTA, RAMP_ORANGE,
	RAMP_BROWN, RAMP_OLIVE, RAMP_TEAL, RAMP_VIOLET, RAMP_ROSE, RAMP_SKY, RAMP_LIME, RAMP_STONE,
};
inline uint8_t Shade(TestGameRamp ramp, int shade)
{
	return uint8_t(int(ramp) * 16 + shade);
}

// PLAYPAL and COLORMAP.
void AddPaletteLumps(WadBuilder &wad);
// Patches, PNAMES, TEXTURE1, TEXTURES, the flats, the player's sprites,
// the mouse cursor and the status bar's pictures.
void AddGraphicsLumps(WadBuilder &wad);
// The player class and the big font.
void AddDefinitionLumps(WadBuilder &wad);
// MAP01, MAP02, MAP03 and MAP04.
void AddMapLumps(WadBuilder &wad);
// MAP05, the machinery room, and the decal it places.
void AddMachineryLumps(WadBuilder &wad);
// The fighting classes, the lock, the game's MAPINFO, the translator of its
// line types and the switch.
void AddFightLumps(WadBuilder &wad);
// Their sprites, written inside the sprite markers, and the switch's
// pictures and textures.
void AddFightSprites(WadBuilder &wad);
void AddFightTextures(WadBuilder &wad);

// MAP01: one room open to the sky, in the Yelk layout with the prebuilt BSP
// of one leaf.
MapDesc TestGameRoomMap();
// MAP02: the world in the Orsek layout, without nodes; MAP03 is its text.
MapDesc TestGameWorldMap();
TextMapOptions TestGameTextMapOptions();
// MAP04: the fight, in the Yelk layout with the game's own line types.
MapDesc TestGameFightMap();

// The sounds (SNDINFO and its lumps), the ambient-sound class and MAP06,
// the room where it plays.
void AddSoundLumps(WadBuilder &wad);
// The instrument bank of the OPL device, the device each tune plays on (a
// SNDINFO) and the tunes of the title, MAP01, MAP02, the fight, the
// intermission and the closing page.
void AddMusicLumps(WadBuilder &wad);
// The pages, the level names, the note over the title and the menus' font.
void AddPageLumps(WadBuilder &wad);
// The title loop's settings, the skills, the way from map to map and the
// closing sequence (a MAPINFO), and the menus (a MENUDEF).
void AddFlowLumps(WadBuilder &wad);

// MAP07 and MAP08, the scripted doors: a line that, crossed, runs a
// script that opens a door and shows a message; MAP07's script is a
// compiled module, MAP08's text in its header. Their translator and map
// definitions.
void AddScriptLumps(WadBuilder &wad);
MapDesc TestGameCompiledScriptMap();
MapDesc TestGameTextScriptMap();

// The whole game as a WAD file.
Bytes BuildTestGame();
