// The renderer globals and the player skins that scripts see.

#include "scripting/vm/thingdef.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"
#include "textures/r_sprites.h"

namespace
{

struct RendererScriptNatives
{
	RendererScriptNatives()
	{
		static_assert(sizeof(FTextureID) == 4, "scripts read a texture id as a 32-bit word");
		ScriptNatives.validcount = &validcount;
		ScriptNatives.skyflatnum = &skyflatnum;
		ScriptNatives.PlayerSkin = {unsigned(sizeof(FPlayerSkin)), unsigned(alignof(FPlayerSkin))};
		ScriptNatives.Skins = &Skins;
	}
} rendererScriptNatives;

} // namespace
