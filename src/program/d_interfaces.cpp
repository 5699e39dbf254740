// Every boundary interface of the engine, filled in one place: the lower
// layer declares what it needs from above, and the program, which stands
// above all of them, says who provides each entry.

#include "program/d_interfaces.h"

#include <cstdint>

#include "acs/p_acs_script_standins.h"
#include "actors/info.h"
#include "actors/states.h"
#include "core/hooktable.h"
#include "network/d_netinfo.h"
#include "program/d_foundationimports.h"
#include "program/d_mediaimports.h"
#include "program/d_viewimports.h"
#include "program/d_worldimports.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_spritehooks.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sprites.h"

namespace
{

// The sprite and skin tables' calls: the player sounds and user-information
// words that skins carry.
void FillRendererInterface()
{
	SpriteHooks.GenderToInt = D_GenderToInt;
	SpriteHooks.PlayerClassToInt = D_PlayerClassToInt;
	SpriteHooks.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	SpriteHooks.AddPlayerSound = S_AddPlayerSound;
	SpriteHooks.AddPlayerSoundExisting = S_AddPlayerSoundExisting;
	SpriteHooks.HashSounds = S_HashSounds;
	SpriteHooks.ShrinkPlayerSoundLists = S_ShrinkPlayerSoundLists;
}

} // namespace

void D_FillInterfaces()
{
	D_FillFoundationImports();
	D_FillMediaImports();
	FillRendererInterface();
	D_FillWorldImports();
	D_FillViewImports();
}

void D_CheckInterfaces()
{
	D_CheckFoundationImports();
	D_CheckMediaImports();
	D_CheckWorldImports();
	D_CheckViewImports();
	R_CheckHooks();
}
