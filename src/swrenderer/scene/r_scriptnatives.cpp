// The renderer globals that scripts see.

#include "scripting/vm/thingdef.h"
#include "swrenderer/scene/r_sky.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

struct RendererScriptNatives
{
	RendererScriptNatives()
	{
		static_assert(sizeof(FTextureID) == 4, "scripts read a texture id as a 32-bit word");
		ScriptNatives.validcount = &validcount;
		ScriptNatives.skyflatnum = &skyflatnum;
	}
} rendererScriptNatives;

} // namespace
