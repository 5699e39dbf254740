#pragma once
// Raw OPL captures played on the emulated chips through a stream, and the
// copy that writes them out as register data.

#include "music/stream_song.h"

class FileReader;
class OPLmusicFile;

class OPLMUSSong : public StreamSong
{
public:
	// args is the song's device argument text; it may choose the core.
	OPLMUSSong(FileReader &reader, const char *args);
	~OPLMUSSong() override;

	void Play(bool looping, int subsong) override;
	bool IsPlaying() override;
	MusInfo *GetOPLDumper(const char *filename) override;

	// Builds the chips again, with the chip count just set.
	void ResetChips();

protected:
	OPLMUSSong() = default;

	OPLmusicFile *Music = nullptr;

private:
	static bool FillStream(SoundStream *stream, void *buff, int len, void *userdata);
};

class OPLMUSDumper : public OPLMUSSong
{
public:
	explicit OPLMUSDumper(OPLmusicFile *music);

	void Play(bool looping, int subsong) override;
};

// The change of opl_numchips: rebuilds the chips of the OPL song playing.
void OPL_ResetPlayingSong();
