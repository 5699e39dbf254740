// The GL check of a level's BSP: the renderer and the textured automap need
// GL nodes, so a BSP that is not GL nodes is replaced by loaded or built
// ones, and what the builder makes goes to the node cache.

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/p_polyspots.h"
#include "maploader/p_setup.h"
#include "platform/i_timer.h"

EXTERN_CVAR(Bool, gl_cachenodes)
EXTERN_CVAR(Float, gl_cachetime)

namespace
{

// The game keeps the loaded tree; its leaves take their sectors now, since
// the segs they name are about to go.
void KeepAsGameTree()
{
	for (int i = 0; i < numgamesubsectors; i++)
	{
		subsector_t &sub = gamesubsectors[i];
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			if (sub.firstseg[j].sidedef != nullptr)
			{
				sub.sector = sub.firstseg[j].sidedef->sector;
				break;
			}
		}
		sub.firstseg = nullptr;
		sub.numsegs = 0;
	}
	// The node and leaf arrays live on as the game tree.
	P_FreeSegs();
	nodes = nullptr;
	numnodes = 0;
	subsectors = nullptr;
	numsubsectors = 0;
}

// Runs the builder in GL mode; the build time in milliseconds.
uint32_t BuildGLNodes(MapData *map, std::unique_ptr<int[]> *oldvertextable)
{
	const uint32_t startTime = I_FPSTime();
	// The builder orders vertices its own way; the vertex heights of a
	// text map follow them through its table.
	std::unique_ptr<int[]> table(P_BuildNodes(map, true));
	if (oldvertextable != nullptr)
		*oldvertextable = std::move(table);
	return I_FPSTime() - startTime;
}

// Without a game tree of its own the level walks the render tree.
void ShareRenderTree()
{
	if (gamenodes != nullptr || gamesubsectors != nullptr)
		return;
	gamenodes = nodes;
	numgamenodes = numnodes;
	gamesubsectors = subsectors;
	numgamesubsectors = numsubsectors;
}

} // namespace

bool P_CheckNodes(MapData *map, bool rebuilt, int buildtime, std::unique_ptr<int[]> *oldvertextable)
{
	bool ret = false;
	if (!rebuilt && !P_CheckForGLNodes())
	{
		KeepAsGameTree();
		ret = true;
		// Loaded GL nodes are never written back.
		if (P_LoadGLNodes(map, oldvertextable))
		{
			ShareRenderTree();
			return true;
		}
		buildtime = int(BuildGLNodes(map, oldvertextable));
	}

	const double seconds = buildtime * 0.001;
	if (gl_cachenodes && seconds >= gl_cachetime)
	{
		DPrintf(3, "Caching nodes\n");
		WriteNodeCache(map);
	}
	else
	{
		DPrintf(3, "Not caching nodes (time = %f)\n", seconds);
	}

	ShareRenderTree();
	return ret;
}
