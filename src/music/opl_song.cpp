// Raw OPL songs. The capture and its chips belong to the OPL synthesis;
// the song only streams their output and starts them over.

#include "music/opl_song.h"

#include "console/c_console.h"
#include "core/printhook.h"
#include "music/i_music.h"
#include "music/opl_core.h"
#include "oplsynth/opl_musicfile.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

namespace
{
// The chip's own output rate.
constexpr int OPLSampleRate = 49716;
constexpr int OPLStreamBytes = 14204;

// Set while an OPL song has its stream; cleared by the end of any OPL song
// or dumper.
bool OPLSongActive;
} // namespace

OPLMUSSong::OPLMUSSong(FileReader &reader, const char *args)
{
	OPL_SetCore(args);
	const int flags = STREAMF_FLOAT | (current_opl_core == 0 ? STREAMF_MONO : 0);
	Music = new OPLmusicFile(&reader);
	if (GSnd != nullptr)
		Stream = GSnd->CreateStream(FillStream, OPLStreamBytes, flags, OPLSampleRate, this);
	if (Stream == nullptr)
	{
		Printf(MSG_BOLD, "Could not create music stream.\n");
		delete Music;
		Music = nullptr;
		return;
	}
	OPLSongActive = true;
}

// The stream goes before the capture: its fill may still be running on the
// mixer thread until the stream is gone.
OPLMUSSong::~OPLMUSSong()
{
	OPLSongActive = false;
	Stop();
	delete Stream;
	Stream = nullptr;
	delete Music;
	Music = nullptr;
}

void OPLMUSSong::Play(bool looping, int)
{
	Looping = looping;
	Status = STATE_Stopped;
	if (Music != nullptr)
	{
		Music->SetLooping(looping);
		Music->Restart();
	}
	// The stream always loops: the capture ends the song by itself.
	if (Stream == nullptr || Stream->Play(true, snd_musicvolume))
		Status = STATE_Playing;
}

bool OPLMUSSong::IsPlaying()
{
	return Status == STATE_Playing;
}

MusInfo *OPLMUSSong::GetOPLDumper(const char *filename)
{
	if (Music == nullptr)
		return nullptr;
	return new OPLMUSDumper(new OPLmusicFile(Music, filename));
}

void OPLMUSSong::ResetChips()
{
	if (Music != nullptr)
		Music->ResetChips();
}

bool OPLMUSSong::FillStream(SoundStream *, void *buff, int len, void *userdata)
{
	auto *song = static_cast<OPLMUSSong *>(userdata);
	return song->Music->ServiceStream(buff, len);
}

OPLMUSDumper::OPLMUSDumper(OPLmusicFile *music)
{
	Music = music;
}

void OPLMUSDumper::Play(bool, int)
{
	Music->Dump();
}

void OPL_ResetPlayingSong()
{
	if (!OPLSongActive)
		return;
	if (auto *song = dynamic_cast<OPLMUSSong *>(currSong); song != nullptr)
		song->ResetChips();
}
