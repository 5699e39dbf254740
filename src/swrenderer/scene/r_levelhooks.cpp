// The renderer's part in a level load: the sky and the view size.

#include "gameflow/g_levelhooks.h"
#include "swrenderer/scene/r_renderer.h"
#include "swrenderer/scene/r_sky.h"

namespace
{

const bool SceneLevelLoadHooks = [] {
	LevelLoadHooks.skyflatnum = &skyflatnum;
	LevelLoadHooks.sky1texture = &sky1texture;
	LevelLoadHooks.sky2texture = &sky2texture;
	LevelLoadHooks.R_InitSkyMap = R_InitSkyMap;
	LevelLoadHooks.setsizeneeded = &setsizeneeded;
	return true;
}();

} // namespace
