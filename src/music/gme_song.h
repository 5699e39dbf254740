#pragma once
// Game-console music rendered by the game-music emulator library into a
// stream.

#include <cstdint>

#include "music/music_lock.h"
#include "music/stream_song.h"

class FileReader;
class MusInfo;
struct Music_Emu;
struct gme_info_t;

class GMESong : public StreamSong
{
public:
	// Takes the emulator over, loaded with its data.
	GMESong(Music_Emu *emu, int sample_rate);
	~GMESong() override;

	void Play(bool looping, int subsong) override;
	bool SetSubsong(int subsong) override;
	FString GetStats() override;
	void GMEDepthChanged(float val) override;

protected:
	// Starts a track; the fill holds the lock already.
	bool StartTrack(int track, bool getcritsec = true);
	bool GetTrackInfo();
	int CalcSongLength();

	static bool Read(SoundStream *stream, void *buff, int len, void *userdata);

	FMusicLock Lock;
	Music_Emu *Emu;
	gme_info_t *Info = nullptr;
	int SampleRate;
	int CurrentTrack = 0;
};

// The length to fade a track out at, in milliseconds: its own length, or
// its intro and two loops, or two and a half minutes when it tells neither.
int GME_SongLength(const gme_info_t *info);

// The library's type text for a file's first four bytes (little-endian);
// empty when it knows none.
const char *GME_CheckFormat(uint32_t header);
// Null when the data is no song of that type; the reader is then back where
// it was.
MusInfo *GME_OpenSong(FileReader &reader, const char *fmt);
