// The level record's fields and the team's name that scripts see.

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

// Compilation stops if any field is placed ahead of checksum or if its size changes from 16 bytes,
// so code that takes the first 16 bytes of the record as the checksum stays correct.
static_assert(offsetof(FLevelLocals, checksum) == 0 && sizeof(FLevelLocals::checksum) == 16,
    "the level's 16-byte checksum opens the record");

// The level record's fields. Each single-bit field stands for one bit of a
// flag word, which scripts read and write as a bool.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, time, time, 0);
// A last argument of 0 gives scripts the whole member. Here the script name, the third argument,
// and the member, the fourth, are the same.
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
// The secret, item and monster counters are also written by the level snapshot under their
// "level." keys, so values that scripts change are kept in savegames.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_secrets, total_secrets, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, found_secrets, found_secrets, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_items, total_items, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, found_items, found_items, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, total_monsters, total_monsters, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, killed_monsters, killed_monsters, 0);
// gravity, aircontrol and teamdamage are saved in the snapshot too; after a load the snapshot
// calls G_AirControlChanged, which a script writing aircontrol here does not.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, gravity, gravity, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, aircontrol, aircontrol, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, airfriction, airfriction, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, airsupply, airsupply, 0);
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, teamdamage, teamdamage, 0);
// From here on, the last argument names one bit: allmap reads and writes only the LEVEL2_ALLMAP
// bit of flags2. Setting it to false clears that bit and leaves the other bits of flags2 as they
// were.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, allmap, flags2, int(LEVEL2_ALLMAP));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, frozen, flags2, int(LEVEL2_FROZEN));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, nomonsters, flags2, int(LEVEL2_NOMONSTERS));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, infinite_flight, flags2, int(LEVEL2_INFINITEFLIGHT));
// Scripts know the LEVEL2_CONV_SINGLE_UNFREEZE bit as no_dlg_freeze. Renaming the script name
// breaks scripts that use it, while the constant can be renamed here alone.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, no_dlg_freeze, flags2, int(LEVEL2_CONV_SINGLE_UNFREEZE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, polygrind, flags2, int(LEVEL2_POLYGRIND));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, checkswitchrange, flags2, int(LEVEL2_CHECKSWITCHRANGE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, monsterfallingdamage, flags2, int(LEVEL2_MONSTERFALLINGDAMAGE));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, missilesactivateimpact, flags2, int(LEVEL2_MISSILESACTIVATEIMPACTLINES));
// These three take their bits from flags, not flags2. If a flag moves to the other word, the word
// and the constant here must change together.
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, sndseqtotalctrl, flags, int(LEVEL_SNDSEQTOTALCTRL));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, actownspecial, flags, int(LEVEL_ACTIVATEOWNDEATHSPECIALS));
DEFINE_FIELD_RECORD(FLevelLocals, FLevelLocals, monsterstelefrag, flags, int(LEVEL_ALLOWMONSTERTELEFRAGS));

// A team's name, as the team list of the scripts shows it.
DEFINE_FIELD_RECORD(FTeam, FTeam, mName, mName, 0);
