// The game-flow globals, the map and player structures and the level
// record's fields that scripts see, with the layout this build gives them.

#include <cstddef>

#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"
#include "video/gi.h"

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

static_assert(offsetof(FLevelLocals, checksum) == 0 && sizeof(FLevelLocals::checksum) == 16,
    "the level's 16-byte checksum opens the record");

// The level record's fields. Each single-bit field stands for one bit of a
// flag word, which scripts read and write as a bool.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, time, time, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, maptime, maptime, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, totaltime, totaltime, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, starttime, starttime, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, partime, partime, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, sucktime, sucktime, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, cluster, cluster, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, clusterflags, clusterflags, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, levelnum, levelnum, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, LevelName, LevelName, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, MapName, MapName, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, NextMap, NextMap, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, NextSecretMap, NextSecretMap, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, F1Pic, F1Pic, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, maptype, maptype, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, Music, Music, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, musicorder, musicorder, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_secrets, total_secrets, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, found_secrets, found_secrets, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_items, total_items, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, found_items, found_items, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_monsters, total_monsters, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, killed_monsters, killed_monsters, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, gravity, gravity, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, aircontrol, aircontrol, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, airfriction, airfriction, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, airsupply, airsupply, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, teamdamage, teamdamage, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, allmap, flags2, int(LEVEL2_ALLMAP));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, frozen, flags2, int(LEVEL2_FROZEN));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, nomonsters, flags2, int(LEVEL2_NOMONSTERS));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, infinite_flight, flags2, int(LEVEL2_INFINITEFLIGHT));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, no_dlg_freeze, flags2, int(LEVEL2_CONV_SINGLE_UNFREEZE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, polygrind, flags2, int(LEVEL2_POLYGRIND));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, checkswitchrange, flags2, int(LEVEL2_CHECKSWITCHRANGE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, monsterfallingdamage, flags2, int(LEVEL2_MONSTERFALLINGDAMAGE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, missilesactivateimpact, flags2, int(LEVEL2_MISSILESACTIVATEIMPACTLINES));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, sndseqtotalctrl, flags, int(LEVEL_SNDSEQTOTALCTRL));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, actownspecial, flags, int(LEVEL_ACTIVATEOWNDEATHSPECIALS));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, monsterstelefrag, flags, int(LEVEL_ALLOWMONSTERTELEFRAGS));

// A team's name, as the team list of the scripts shows it.
DEFINE_FIELD_RECORD(FTeam, FTeam, mName, mName, 0);
