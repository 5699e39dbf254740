// Tearing a level down, in an order that lets each step still find what it
// unlinks: handlers and thinkers go while the geometry they point into
// stands; the geometry and the tables built over it go last.

#include "maploader/p_setup.h"

#include "acs/p_acs.h"
#include "gameflow/g_level.h"
#include "maploader/mapthing.h"
#include "maploader/nodebuild.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "objects/dthinker.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "scripting/vm/events.h"
#include "sound/world/s_sndseq.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_interpolate.h"
#include "swrenderer/view/r_pastviewer.h"
#include "swrenderer/view/r_renderer.h"

namespace
{

template<class T> void Release(TArray<T> &array)
{
	array.Clear();
	array.ShrinkToFit();
}

void FreePolyBlockMap(int cells)
{
	if (PolyBlockMap == nullptr)
		return;
	for (int i = 0; i < cells; i++)
	{
		FPolyBlockLink *link = PolyBlockMap[i];
		while (link != nullptr)
		{
			FPolyBlockLink *next = link->next;
			delete link;
			link = next;
		}
	}
	delete[] PolyBlockMap;
	PolyBlockMap = nullptr;
}

void FreeBsp()
{
	P_FreeSegs();
	// The game tree is freed on its own only where it is not the render
	// tree.
	if (gamenodes != nullptr && gamenodes != nodes)
		delete[] gamenodes;
	if (gamesubsectors != nullptr && gamesubsectors != subsectors)
		delete[] gamesubsectors;
	gamenodes = nullptr;
	numgamenodes = 0;
	gamesubsectors = nullptr;
	numgamesubsectors = 0;
	// A subsector owns the mini-BSP its polyobjects were split by; the
	// polyobject code makes it on first use, so most have none.
	for (int i = 0; i < numsubsectors; i++)
	{
		delete subsectors[i].BSP;
		subsectors[i].BSP = nullptr;
	}
	P_FreeSubsectors();
	P_FreeNodes();
}

} // namespace

void P_FreeLevelData()
{
	E_Shutdown(true);
	Release(MapThingsConverted);
	MapThingsUserDataIndex.Clear();
	Release(MapThingsUserData);
	Release(linemap);

	FCanvasTextureInfo::EmptyList();
	R_FreePastViewers();
	P_ClearUYMFKeys();
	AActor::ClearTIDHashes();
	P_FreeMapDataBackup();
	interpolator.ClearInterpolations();
	if (Renderer != nullptr)
		Renderer->CleanLevelData();
	FPolyObj::ClearAllSubsectorLinks();
	SN_StopAllSequences();
	DThinker::DestroyAllThinkers();
	P_ClearPortals();
	tagManager.Reset();

	level.total_monsters = level.total_items = level.total_secrets = 0;
	level.killed_monsters = level.found_items = level.found_secrets = 0;
	wminfo.maxfrags = 0;

	FBehavior::StaticUnloadModules();

	const int blockcells = bmapwidth * bmapheight;
	P_FreeSegs();
	Release(level.sectors);
	// Each sector's 3D floors, split pieces included, go with its record.
	for (extsector_t &extra : level.extsectors)
		for (F3DFloor *ffloor : extra.XFloor.ffloors)
			delete ffloor;
	Release(level.extsectors);
	Release(level.lines);
	Release(level.sides);
	Release(level.vertexes);
	FreeBsp();
	P_FreeBlockMap();
	FreePolyBlockMap(blockcells);
	P_FreeReject();
	Release(linebuffer);
	delete[] polyobjs;
	polyobjs = nullptr;
	po_NumPolyobjs = 0;
	Release(Zones);
	P_FreeCalvurConversations();
	Release(level.sectorScrolls);
	P_ClearUYMFKeys();
}
