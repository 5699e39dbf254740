// Sound's part in a new game: an unpaused game resumes its sounds.

#include "gameflow/g_levelhooks.h"
#include "sound/s_sound.h"

namespace
{

const bool SoundLevelLoadHooks = [] {
	LevelLoadHooks.S_ResumeSound = S_ResumeSound;
	return true;
}();

} // namespace
