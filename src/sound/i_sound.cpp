// No sound library is driven yet: the back end is silent, and the calls
// made of it are only noted.

#include "sound/i_sound.h"

#include "core/calltrace.h"

SoundRenderer *GSnd;

void SoundRenderer::SetSfxPaused(bool paused, int slot)
{
	CallTrace.Note("SetSfxPaused %d %d", int(paused), slot);
}

void SoundRenderer::DrawWaveDebug(int mode)
{
	CallTrace.Note("DrawWaveDebug %d", mode);
}

void I_InitSound()
{
	if (GSnd == nullptr)
		GSnd = new SoundRenderer;
}

void I_ShutdownSound()
{
	delete GSnd;
	GSnd = nullptr;
}
