// Who owns what scripts see of the engine's own structures and variables:
// the map structures, the players, the teams and the game flow's globals
// belong to the world, the look limits to the combat code and the position
// check to the play simulation, the skins and the sky to the renderer, the
// freeze flag to the bots and the option settings to the menus.

#include "program/d_scriptnatives.h"

#include <cstddef>

#include "combat/p_enemy.h"
#include "console/g_state.h"
#include "core/hooktable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "playsim/p_checkposition.h"
#include "scripting/vm/thingdef.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"
#include "textures/r_sprites.h"
#include "video/gi.h"

namespace
{

// Packs sizeof and alignof of T into the size and alignment pair at compile time, both as
// unsigned.
template<class T>
constexpr FNativeLayout LayoutOf()
{
	return {unsigned(sizeof(T)), unsigned(alignof(T))};
}

// Scripts see a sector's line pointer and count as one resizable array,
// whose count follows the data pointer.
static_assert(offsetof(sector_t, linecount) == offsetof(sector_t, Lines) + sizeof(void *),
    "a sector's line count follows its line pointer");
// Each assert stops the build when a width that scripts read at a fixed size changes. A wider line
// count, game action, texture id or freeze flag therefore fails here instead of being misread at
// run time.
static_assert(sizeof(sector_t::linecount) == 4, "scripts read a sector's line count as 32 bits");
static_assert(sizeof(gameaction) == 4, "scripts read gameaction as a 32-bit word");
static_assert(sizeof(FTextureID) == 4, "scripts read a texture id as a 32-bit word");
static_assert(sizeof(bglobal.Freeze) == 1, "scripts read the freeze flag as one byte");

// Layouts come from LayoutOf. Field positions come from offsetof, as byte distances from the start
// of their struct. Globals go in as addresses, so scripts reach the live variables and not values
// copied at fill time.
void FillWorldNatives(FScriptNatives &rows)
{
	rows.Secplane = LayoutOf<secplane_t>();
	rows.Sector = LayoutOf<sector_t>();
	rows.SectorLines = offsetof(sector_t, Lines);
	rows.SectorFloorPlane = offsetof(sector_t, floorplane);
	rows.SectorCeilingPlane = offsetof(sector_t, ceilingplane);
	rows.Line = LayoutOf<line_t>();
	rows.Side = LayoutOf<side_t>();
	rows.Vertex = LayoutOf<vertex_t>();
	rows.SectorPortal = LayoutOf<FSectorPortal>();
	rows.PlayerInfo = LayoutOf<player_t>();
	rows.PlayerWeapons = offsetof(player_t, weapons);
	rows.UserInfo = LayoutOf<userinfo_t>();
	rows.Team = LayoutOf<FTeam>();
	rows.Teams = &Teams;
	// The Level offsets are positions inside FLevelLocals, to be added to the address of a level
	// object such as the one stored below.
	rows.LevelSectors = offsetof(FLevelLocals, sectors);
	rows.LevelLines = offsetof(FLevelLocals, lines);
	rows.LevelSides = offsetof(FLevelLocals, sides);
	rows.LevelVertexes = offsetof(FLevelLocals, vertexes);
	rows.LevelSectorPortals = offsetof(FLevelLocals, sectorPortals);
	rows.multiplayer = &multiplayer;
	rows.level = &level;
	rows.gameinfo = &gameinfo;
	rows.players = &players;
	rows.playeringame = &playeringame;
	rows.gameaction = &gameaction;
	rows.gamestate = &gamestate;
	rows.consoleplayer = &consoleplayer;
	rows.gametic = &gametic;
	rows.demoplayback = &demoplayback;
	// GameType points at a field inside gameinfo, so it follows that field as it changes rather
	// than holding its value.
	rows.GameType = &gameinfo.gametype;
	rows.PlayerClass = LayoutOf<FPlayerClass>();
	rows.PlayerClasses = &PlayerClasses;
	rows.CheckPosition = LayoutOf<FCheckPosition>();
	rows.LookExParams = LayoutOf<FLookExParams>();
	rows.WBStartStruct = LayoutOf<wbstartstruct_t>();
	rows.WBPlayerStruct = LayoutOf<wbplayerstruct_t>();
	// The freeze flag goes in by address; the assert above holds it to one byte.
	rows.globalfreeze = &bglobal.Freeze;
}

// The renderer's and the menus' rows. Apart from the one skin layout, they are all addresses of
// live variables.
void FillViewNatives(FScriptNatives &rows)
{
	rows.validcount = &validcount;
	rows.skyflatnum = &skyflatnum;
	rows.PlayerSkin = LayoutOf<FPlayerSkin>();
	rows.Skins = &Skins;
	rows.menuactive = &menuactive;
	rows.BackbuttonTime = &BackbuttonTime;
	rows.BackbuttonAlpha = &BackbuttonAlpha;
	rows.OptionSettings = &OptionSettings;
}

// A layout counts as filled when its size is not 0. sizeof is never 0 for a complete type, so only
// a layout left zeroed fails.
FHookEntry LayoutEntry(const char *name, const FNativeLayout &layout)
{
	return {name, layout.Size != 0};
}

// An offset counts as filled when it is not negative. The first member of a struct has offset 0
// and must pass, so an unset offset is caught only if it holds a negative value.
FHookEntry OffsetEntry(const char *name, ptrdiff_t offset)
{
	return {name, offset >= 0};
}

} // namespace

// The two halves write different members of the one ScriptNatives, so neither depends on the other
// having run.
void D_FillScriptNatives()
{
	FillWorldNatives(ScriptNatives);
	FillViewNatives(ScriptNatives);
}

// #member turns the member name into the name the error reports. For example, LAYOUT_ENTRY(Sector)
// checks ScriptNatives.Sector under the name "Sector".
#define LAYOUT_ENTRY(member) LayoutEntry(#member, ScriptNatives.member)
#define OFFSET_ENTRY(member) OffsetEntry(#member, ScriptNatives.member)

void D_CheckScriptNatives()
{
	// Layouts are tested by size, offsets by sign, and addresses through HOOK_ENTRY. The macros
	// are undefined after this function, so they reach no further.
	I_CheckHookTable("ScriptNatives", {
	    LAYOUT_ENTRY(Secplane),
	    LAYOUT_ENTRY(Sector),
	    LAYOUT_ENTRY(Line),
	    LAYOUT_ENTRY(Side),
	    LAYOUT_ENTRY(Vertex),
	    LAYOUT_ENTRY(SectorPortal),
	    LAYOUT_ENTRY(PlayerClass),
	    LAYOUT_ENTRY(PlayerSkin),
	    LAYOUT_ENTRY(Team),
	    LAYOUT_ENTRY(PlayerInfo),
	    LAYOUT_ENTRY(CheckPosition),
	    LAYOUT_ENTRY(UserInfo),
	    LAYOUT_ENTRY(LookExParams),
	    LAYOUT_ENTRY(WBStartStruct),
	    LAYOUT_ENTRY(WBPlayerStruct),
	    OFFSET_ENTRY(SectorLines),
	    OFFSET_ENTRY(SectorCeilingPlane),
	    OFFSET_ENTRY(SectorFloorPlane),
	    OFFSET_ENTRY(LevelSectors),
	    OFFSET_ENTRY(LevelLines),
	    OFFSET_ENTRY(LevelSides),
	    OFFSET_ENTRY(LevelVertexes),
	    OFFSET_ENTRY(LevelSectorPortals),
	    OFFSET_ENTRY(PlayerWeapons),
	    HOOK_ENTRY(ScriptNatives, validcount),
	    HOOK_ENTRY(ScriptNatives, multiplayer),
	    HOOK_ENTRY(ScriptNatives, level),
	    HOOK_ENTRY(ScriptNatives, PlayerClasses),
	    HOOK_ENTRY(ScriptNatives, Skins),
	    HOOK_ENTRY(ScriptNatives, Teams),
	    HOOK_ENTRY(ScriptNatives, gameinfo),
	    HOOK_ENTRY(ScriptNatives, players),
	    HOOK_ENTRY(ScriptNatives, playeringame),
	    HOOK_ENTRY(ScriptNatives, gameaction),
	    HOOK_ENTRY(ScriptNatives, gamestate),
	    HOOK_ENTRY(ScriptNatives, skyflatnum),
	    HOOK_ENTRY(ScriptNatives, globalfreeze),
	    HOOK_ENTRY(ScriptNatives, consoleplayer),
	    HOOK_ENTRY(ScriptNatives, menuactive),
	    HOOK_ENTRY(ScriptNatives, OptionSettings),
	    HOOK_ENTRY(ScriptNatives, gametic),
	    HOOK_ENTRY(ScriptNatives, demoplayback),
	    HOOK_ENTRY(ScriptNatives, BackbuttonTime),
	    HOOK_ENTRY(ScriptNatives, BackbuttonAlpha),
	    HOOK_ENTRY(ScriptNatives, GameType)});
}

#undef LAYOUT_ENTRY
#undef OFFSET_ENTRY
