// The game-flow globals and the map and player structures that scripts
// see, with the layout this build gives them.

#include <cstddef>

#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "gameflow/gi.h"
#include "gameflow/teaminfo.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "scripting/vm/thingdef.h"

namespace
{

template<class T>
constexpr FNativeLayout LayoutOf()
{
	return {unsigned(sizeof(T)), unsigned(alignof(T))};
}

struct GameScriptNatives
{
	GameScriptNatives()
	{
		FScriptNatives &rows = ScriptNatives;
		rows.Secplane = LayoutOf<secplane_t>();
		rows.Sector = LayoutOf<sector_t>();
		// Scripts see the pointer and the count as one resizable array,
		// whose count follows the data pointer.
		static_assert(offsetof(sector_t, linecount) == offsetof(sector_t, Lines) + sizeof(void *),
		    "a sector's line count follows its line pointer");
		static_assert(sizeof(sector_t::linecount) == 4, "scripts read a sector's line count as 32 bits");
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
		static_assert(sizeof(gameaction) == 4, "scripts read gameaction as a 32-bit word");
		rows.gameaction = &gameaction;
		rows.gamestate = &gamestate;
		rows.consoleplayer = &consoleplayer;
		rows.gametic = &gametic;
		rows.demoplayback = &demoplayback;
		rows.GameType = &gameinfo.gametype;
	}
} gameScriptNatives;

} // namespace
