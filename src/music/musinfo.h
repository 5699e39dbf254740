#pragma once
// The song object every piece of music is, and the music volume chain that
// starting a song and the volume settings run.

#include "core/fstring.h"

class MusInfo
{
public:
	enum EState
	{
		STATE_Stopped,
		STATE_Playing,
		STATE_Paused,
	};

	MusInfo() = default;
	// Deleting the current song leaves no song current.
	virtual ~MusInfo();
	MusInfo(const MusInfo &) = delete;
	MusInfo &operator=(const MusInfo &) = delete;

	virtual void MusicVolumeChanged();
	virtual void TimidityVolumeChanged();
	virtual void Play(bool looping, int subsong) = 0;
	virtual void Pause() = 0;
	virtual void Resume() = 0;
	virtual void Stop() = 0;
	// May notice the end of a song and stop it.
	virtual bool IsPlaying() = 0;
	// Event-based, and so can be written as a MIDI file.
	virtual bool IsMIDI() const;
	virtual bool IsValid() const = 0;
	virtual bool SetPosition(unsigned int milliseconds);
	virtual bool SetSubsong(int subsong);
	// Once per frame, from I_UpdateMusic.
	virtual void Update();
	virtual FString GetStats();
	// A copy of the song that writes OPL register data when played; null
	// when the song has none.
	virtual MusInfo *GetOPLDumper(const char *filename);
	// A copy that writes wave data when played; null when there is none.
	virtual MusInfo *GetWaveDumper(const char *filename, int rate);
	virtual void FluidSettingInt(const char *setting, int value);
	virtual void FluidSettingNum(const char *setting, double value);
	virtual void FluidSettingStr(const char *setting, const char *value);
	virtual void WildMidiSetOption(int opt, int set);
	virtual void GMEDepthChanged(float val);

	// Stops and plays the song with the music volume chain. A relative
	// volume of 0 or less keeps the factor of the previous song.
	void Start(bool loop, float rel_vol = -1.f, int subsong = 0);

	int Status = STATE_Stopped;
	bool Looping = false;
};

// The song now playing; null when none reached the playing state.
extern MusInfo *currSong;
// The current song's volume factor times any script or command factor, and
// the factor given to the last Start.
extern float relative_volume;
extern float saved_relative_volume;
// No music at all ("-nomusic" or "-nosound").
extern bool nomusic;
