// The sound code's entries of the sprite tables' hook table: the player
// sounds that skins define.

#include "sound/s_sound.h"
#include "swrenderer/scene/r_spritehooks.h"

namespace
{

const bool SoundSpriteHooks = [] {
	SpriteHooks.FindSound = [](const char *name) { return int(S_FindSound(name)); };
	SpriteHooks.AddPlayerSound = S_AddPlayerSound;
	SpriteHooks.AddPlayerSoundExisting = S_AddPlayerSoundExisting;
	SpriteHooks.HashSounds = S_HashSounds;
	SpriteHooks.ShrinkPlayerSoundLists = S_ShrinkPlayerSoundLists;
	return true;
}();

} // namespace
