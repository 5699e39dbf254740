#include "gameflow/g_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/gi.h"
#include "platform/d_dmflags.h"

FLevelLocals level;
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

// Until map definitions carry their own free-look option, only the server
// setting can forbid it.
bool FLevelLocals::IsFreelookAllowed() const
{
	if (dmflags & DF_NO_FREELOOK)
		return false;
	return true;
}

FString pendingmap;
int pendingskill = -1;
int NextSkill = -1;

FString CalcMapName(int episode, int level)
{
	FString lumpname;
	if (gameinfo.flags & GI_MAPxx)
		lumpname.Format("MAP%02d", level);
	else
		lumpname.Format("E%cM%c", '0' + episode, '0' + level);
	return lumpname;
}

void G_DeferedInitNew(const char *mapname, int newskill)
{
	pendingmap = mapname;
	pendingskill = newskill;
	CheckWarpTransMap(pendingmap, true);
	gameaction = EGameAction::NewGameNextTic;
}
