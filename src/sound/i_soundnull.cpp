// The silent back end.

#include "sound/i_soundnull.h"

#include "console/c_console.h"
#include "core/files.h"

SoundStream *NullSoundRenderer::OpenStream(FileReader *reader, int)
{
	// The reader is ours in every case.
	delete reader;
	return nullptr;
}

void NullSoundRenderer::PrintStatus()
{
	Printf("Null sound module active.\n");
}

void NullSoundRenderer::PrintDriversList()
{
	Printf("Null sound module uses no drivers.\n");
}
