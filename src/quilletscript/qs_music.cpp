// The music change shared by the "changemusic" built-in and the "music" key
// of a map's level information.

#include "core/fstring.h"
#include "quilletscript/qs_functions.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"

namespace
{

bool PlayFromMusicNamespace(const FString &name)
{
	return Wads.CheckNumForName(name.GetChars(), NAMESPACE_MUSIC) >= 0 &&
	       S_ChangeMusic(name.GetChars(), 1, true, false);
}

} // namespace

bool QS_ChangeMusic(const char *name)
{
	if (PlayFromMusicNamespace(name) || PlayFromMusicNamespace(FStringf("O_%s", name)))
		return true;
	const FString old = FStringf("D_%s", name);
	if (Wads.CheckNumForName(old.GetChars()) >= 0)
	{
		S_ChangeMusic(old.GetChars(), 1, true, false);
		return true;
	}
	S_ChangeMusic(nullptr, 0, true, false);
	return false;
}
