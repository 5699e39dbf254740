// A test hook that takes the drawers' wait out of the scene's table before
// start-up, as a program linked without it would have it. Nothing refers to
// this file: the hook is found only because it registers itself.

#ifdef THYRREL_TEST_HOOKS

#include "platform/i_testhooks.h"
#include "swrenderer/scene/viewimports.h"

namespace
{

FTestHook Hook("no-drawer-wait", [] { ViewImports.Scene.WaitForWorkers = nullptr; });

} // namespace

#endif
