#pragma once
// Tracker modules rendered into a stream.

#include "music/music_lock.h"
#include "music/stream_song.h"

class FileReader;
class FTrackerModule;
class MusInfo;

class input_mod : public StreamSong
{
public:
	// Takes the module over and creates the stream.
	explicit input_mod(FTrackerModule *duh);
	~input_mod() override;

	void Play(bool looping, int subsong) override;
	bool SetSubsong(int subsong) override;
	FString GetStats() override;

	FString FormatName;
	FString TrackerVersion;
	FString FormatVersion;
	int NumChannels = 0;
	int NumPatterns = 0;
	int NumOrders = 0;

protected:
	// Positions the module at an order with the song's settings; false when
	// it has no such order.
	bool StartRenderer(int order);
	long decode_run(float *buffer, long frames);
	static bool read(SoundStream *stream, void *buff, int len, void *userdata);

	int SampleRate;
	int Interp;
	int VolRamp;
	int StartOrder = 0;
	double Delta;
	bool Eof = false;
	FTrackerModule *Duh;
	// The module while it is positioned to play; null before.
	FTrackerModule *Renderer = nullptr;
	FMusicLock Lock;
};

// Null when no module reader accepts the data; the reader is then back
// where it was.
MusInfo *MOD_OpenSong(FileReader &reader);
