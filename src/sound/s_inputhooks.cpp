// Sound's part in the game's input: the clicks of a new selection, and the
// listener following the camera the player watches through.

#include "gameflow/g_inputhooks.h"
#include "sound/s_sound.h"

namespace
{

// Any free channel, heard everywhere alike.
constexpr int SoundInputChanAuto = 0;
constexpr float SoundInputAttnNone = 0.f;

const bool SoundInputHooks = [] {
	InputHooks.LocalSound = [](const char *name) { S_Sound(SoundInputChanAuto, FSoundID(name), 1.f, SoundInputAttnNone); };
	InputHooks.UpdateSounds = S_UpdateSounds;
	return true;
}();

} // namespace
