#pragma once
// Audio CD tracks played by the platform's CD layer, named directly or by a
// track shortcut file ("RIFF" ... "CDDA").

#include "music/musinfo.h"

class FileReader;

class CDSong : public MusInfo
{
public:
	// Track 0 is the whole disc; an id of 0 takes whatever disc is in.
	CDSong(int track, int id);
	~CDSong() override;

	void Play(bool looping, int subsong) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;
	bool IsPlaying() override;
	bool IsValid() const override { return Valid; }

protected:
	CDSong() = default;

	int Track = 0;
	bool Valid = false;
};

class CDDAFile : public CDSong
{
public:
	// Reads the shortcut from the reader's position; the reader stays the
	// caller's.
	explicit CDDAFile(FileReader &reader);
};
