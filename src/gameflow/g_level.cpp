#include "gameflow/g_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "video/gi.h"

FLevelLocals level;

// The share of damage team mates deal each other; the level keeps a copy.
CUSTOM_CVAR(Float, teamdamage, 0.f, CVF_SERVERINFO)
{
	level.teamdamage = self;
}
TArray<cluster_info_t> wadclusterinfos;
cluster_info_t DefaultClusterInfo;
TArray<FEpisode> AllEpisodes;

cluster_info_t *FindClusterInfo(int cluster)
{
	for (cluster_info_t &info : wadclusterinfos)
	{
		if (info.cluster == cluster)
			return &info;
	}
	return &DefaultClusterInfo;
}

namespace
{

// The server's forbidding bit wins over its allowing bit, which wins over
// the map's "no" bit.
bool LevelAllows(uint32_t levelflags, int forbid, int allow, uint32_t levelno)
{
	if (dmflags & forbid)
		return false;
	if (dmflags & allow)
		return true;
	return !(levelflags & levelno);
}

} // namespace

bool FLevelLocals::IsJumpingAllowed() const
{
	return LevelAllows(flags, DF_NO_JUMP, DF_ALLOW_JUMP, LEVEL_JUMP_NO);
}

bool FLevelLocals::IsCrouchingAllowed() const
{
	return LevelAllows(flags, DF_NO_CROUCH, DF_ALLOW_CROUCH, LEVEL_CROUCH_NO);
}

bool FLevelLocals::IsFreelookAllowed() const
{
	return LevelAllows(flags, DF_NO_FREELOOK, DF_ALLOW_FREELOOK, LEVEL_FREELOOK_NO);
}

FString CalcMapName(int episode, int level)
{
	FString lumpname;
	if (gameinfo.flags & GI_MAPxx)
		lumpname.Format("MAP%02d", level);
	else
		lumpname.Format("E%cM%c", '0' + episode, '0' + level);
	return lumpname;
}
