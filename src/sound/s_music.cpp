// The music that plays: stopping it, bringing it back after a restart of
// the music system or of the MIDI device, and reporting it for savegames.

#include "core/calltrace.h"
#include "music/musinfo.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"

MusPlayingInfo CurrentMusic;
FString PreviousMusic;

void S_StopMusic(bool force)
{
	// A playlist keeps its songs against every change that is not forced.
	if (!force && ActivePlayList != nullptr)
		return;
	if (CurrentMusic.Name.IsEmpty())
		return;
	if (MusInfo *song = CurrentMusic.Song)
	{
		// A paused song is resumed first so that stopping it leaves the
		// device in its playing state, ready for the next song.
		if (MusicIsPaused)
			song->Resume();
		song->Stop();
		CurrentMusic.Song = nullptr;
		delete song; // owned by CurrentMusic
	}
	PreviousMusic = CurrentMusic.Name;
	CurrentMusic.Name = "";
}

void S_RestartMusic()
{
	// The music and sound start-up order is read back from the trace.
	CallTrace.Note("S_RestartMusic");
	if (PreviousMusic.IsEmpty())
		return;
	const FString name = PreviousMusic;
	PreviousMusic = "";
	S_ChangeMusic(name.GetChars(), CurrentMusic.BaseOrder, CurrentMusic.Loop, true);
}

void S_MIDIDeviceChanged()
{
	CallTrace.Note("S_MIDIDeviceChanged");
	MusInfo *song = CurrentMusic.Song;
	if (song != nullptr && song->IsMIDI())
	{
		song->Stop();
		song->Start(CurrentMusic.Loop, -1.f, CurrentMusic.BaseOrder);
	}
}

int S_GetMusic(const char **name)
{
	if (CurrentMusic.Name.IsEmpty())
	{
		*name = nullptr;
		return 0;
	}
	*name = CurrentMusic.Name.GetChars();
	return CurrentMusic.BaseOrder;
}
