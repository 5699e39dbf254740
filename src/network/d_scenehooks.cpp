// The network's entry of the scene's hook table: a slow frame keeps the
// tic commands flowing between its long steps.

#include "network/d_net.h"
#include "swrenderer/scene/r_scenehooks.h"

namespace
{

const bool NetSceneHooks = [] {
	SceneHooks.NetUpdate = NetUpdate;
	return true;
}();

} // namespace
