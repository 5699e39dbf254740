// Songs decoded by the sound back end: the song only follows the stream's
// state.

#include "music/stream_song.h"

#include "core/files.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

// Without a sound back end a song gets no stream: it is not valid, and
// playing it does nothing.
StreamSong::StreamSong(FileReader *reader)
{
	if (GSnd != nullptr)
		Stream = GSnd->OpenStream(reader, STREAMF_LOOP); // takes the reader
	else
		delete reader;
}

StreamSong::StreamSong(const char *url)
{
	if (GSnd != nullptr)
		Stream = GSnd->OpenStream(url, STREAMF_LOOP);
}

StreamSong::~StreamSong()
{
	Stop();
	delete Stream;
	Stream = nullptr;
}

void StreamSong::Play(bool looping, int subsong)
{
	Looping = looping;
	Status = STATE_Stopped;
	if (Stream != nullptr && Stream->Play(looping, 1.f))
	{
		if (subsong != 0)
			Stream->SetOrder(subsong);
		Status = STATE_Playing;
	}
}

void StreamSong::Pause()
{
	if (Status == STATE_Playing && Stream != nullptr && Stream->SetPaused(true))
		Status = STATE_Paused;
}

void StreamSong::Resume()
{
	if (Status == STATE_Paused && Stream != nullptr && Stream->SetPaused(false))
		Status = STATE_Playing;
}

void StreamSong::Stop()
{
	if (Status != STATE_Stopped && Stream != nullptr)
		Stream->Stop();
	Status = STATE_Stopped;
}

bool StreamSong::IsPlaying()
{
	if (Status == STATE_Stopped)
		return false;
	if (Stream != nullptr && !Stream->IsEnded())
		return true;
	Stop();
	return false;
}

bool StreamSong::IsValid() const
{
	return Stream != nullptr;
}

bool StreamSong::SetPosition(unsigned int milliseconds)
{
	return Stream != nullptr && Stream->SetPosition(milliseconds);
}

bool StreamSong::SetSubsong(int subsong)
{
	return Stream != nullptr && Stream->SetOrder(subsong);
}

FString StreamSong::GetStats()
{
	if (Stream == nullptr)
		return "No song loaded\n";
	return Stream->GetStats();
}
