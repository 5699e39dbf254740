// Loading the samples of the sound table's entries, and giving them back.

#include "sound/s_soundcore.h"

#include <cstddef>

#include "console/c_console.h"
#include "sound/i_sound.h"
#include "sound/s_sound.h"

void S_UnloadSound(sfxinfo_t *sfx)
{
	if (!sfx->Sample.isValid())
		return;
	if (GSnd != nullptr)
	{
		if (sfx->Sample3D.isValid() && sfx->Sample3D.Payload != sfx->Sample.Payload)
			GSnd->UnloadSound(sfx->Sample3D);
		GSnd->UnloadSound(sfx->Sample);
	}
	sfx->Sample.Clear();
	sfx->Sample3D.Clear();
	DPrintf(3, "Unloaded sound \"%s\" (%td)\n", sfx->Name.GetChars(), std::ptrdiff_t(sfx - &S_sfx[0]));
}
