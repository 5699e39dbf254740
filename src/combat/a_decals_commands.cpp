// The settings and console commands of wall decals: how many impact decals
// may exist, whether decals spread, counting them, and spraying one.

#include "combat/a_decals.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_console.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/d_player.h"

CVAR(Bool, cl_spreaddecals, true, CVF_ARCHIVE)

CUSTOM_CVAR(Int, cl_maxdecals, 1024, CVF_ARCHIVE)
{
	if (self < 0)
		self = 0;
	while (ImpactDecalCount > self)
	{
		DThinker *oldest = DThinker::FirstThinker(STAT_AUTODECAL);
		if (oldest == nullptr)
			break;
		oldest->Destroy();
	}
}

CCMD(countdecals)
{
	Printf("%d impact decals\n", ImpactDecalCount);
}

CCMD(countdecalsreal)
{
	int count = 0;
	FThinkerIterator iterator(RUNTIME_CLASS(DImpactDecal), STAT_AUTODECAL);
	while (iterator.Next() != nullptr)
		count++;
	Printf("Counted %d impact decals\n", count);
}

CCMD(spray)
{
	if (players[consoleplayer].mo == nullptr || argv.argc() < 2)
	{
		Printf("Usage: spray <decal>\n");
		return;
	}
	Net_WriteByte(DEM_SPRAY);
	Net_WriteString(argv[1]);
}
