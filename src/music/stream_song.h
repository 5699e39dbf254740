#pragma once
// A song the sound back end decodes and plays as a stream by itself. The
// module, game-music and raw OPL songs reuse it with streams they feed.

#include "music/musinfo.h"

class FileReader;
class SoundStream;

class StreamSong : public MusInfo
{
public:
	// The back end takes the reader over, whether it opens it or not.
	explicit StreamSong(FileReader *reader);
	explicit StreamSong(const char *url);
	~StreamSong() override;

	void Play(bool looping, int subsong) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;
	bool IsPlaying() override;
	bool IsValid() const override;
	bool SetPosition(unsigned int milliseconds) override;
	bool SetSubsong(int subsong) override;
	FString GetStats() override;

protected:
	// For the songs that create and feed their own stream.
	StreamSong() = default;

	SoundStream *Stream = nullptr;
};
