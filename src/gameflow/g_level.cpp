#include "gameflow/g_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/gi.h"
#include "platform/d_dmflags.h"

TArray<level_info_t> wadlevelinfos;
level_info_t TheDefaultLevelInfo;
FLevelLocals level;
TArray<cluster_info_t> wadclusterinfos;
cluster_info_t DefaultClusterInfo;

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

level_info_t *FindLevelInfo(const char *mapname, bool allowdefault)
{
	for (level_info_t &info : wadlevelinfos)
	{
		if (info.MapName.CompareNoCase(mapname) == 0)
			return &info;
	}
	if (!allowdefault)
		return nullptr;
	if (TheDefaultLevelInfo.LevelName.IsEmpty())
		TheDefaultLevelInfo.LevelName = "Unnamed";
	return &TheDefaultLevelInfo;
}

FString level_info_t::LookupLevelName() const
{
	if (!(flags & LEVEL_LOOKUPLEVELNAME))
		return LevelName;

	const char *text = GStrings[LevelName];
	if (text == nullptr)
		return LevelName;

	// Localised titles often repeat the map's number ("E1M1: Cellar",
	// "1: Front Hall"); the level name display adds it itself.
	char prefix[32];
	const char *name = MapName.GetChars();
	prefix[0] = '\0';
	if (strlen(name) > 3 && name[0] == 'E' && name[2] == 'M')
		snprintf(prefix, sizeof(prefix), "%s: ", name);
	else if (strncmp(name, "MAP", 3) == 0)
		snprintf(prefix, sizeof(prefix), "%d: ", atoi(name + 3));
	else if (strlen(name) > 5 && strncmp(name, "LEVEL", 5) == 0)
		snprintf(prefix, sizeof(prefix), "%d: ", atoi(name + 5));

	const char *after = prefix[0] != '\0' ? strstr(text, prefix) : nullptr;
	return after != nullptr ? FString(after + strlen(prefix)) : FString(text);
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

bool CheckWarpTransMap(FString &mapname, bool substitute)
{
	const char *name = mapname.GetChars();
	if (name[0] != '&' || (name[1] | 0x20) != 'w' || (name[2] | 0x20) != 't' || name[3] != '@')
		return false;

	int number = atoi(name + 4);
	for (int i = int(wadlevelinfos.Size()) - 1; i >= 0; i--)
	{
		if (wadlevelinfos[i].WarpTrans == number)
		{
			mapname = wadlevelinfos[i].MapName;
			return true;
		}
	}
	if (substitute)
	{
		FString digits(name + 4, strnlen(name + 4, 2));
		mapname = FString("MAP") + digits;
	}
	return false;
}

void G_DeferedInitNew(const char *mapname, int newskill)
{
	pendingmap = mapname;
	pendingskill = newskill;
	CheckWarpTransMap(pendingmap, true);
	gameaction = EGameAction::NewGameNextTic;
}
