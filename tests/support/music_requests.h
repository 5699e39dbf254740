#pragma once
// What the music selection was asked to play, seen through the real
// S_ChangeMusic: the names resolve to files of a temporary working folder,
// and the music volume stays at 0, so every served request is recorded
// (name, order, looping) without a song being made.

#include <initializer_list>
#include <string>
#include <vector>

#include "music/musinfo.h"
#include "support/temp_dir.h"

// A song that records what is asked of it; the cases about the current song
// install it as CurrentMusic.Song directly.
class FRecordingSong : public MusInfo
{
public:
	// Each call, as "Play 1 3", "SetSubsong 2", "Stop", "Pause", "Resume";
	// shared, so that a deleted song's calls can still be read.
	explicit FRecordingSong(std::vector<std::string> *calls, bool midi = false);
	~FRecordingSong() override;

	void Play(bool looping, int subsong) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;
	bool IsPlaying() override;
	bool IsMIDI() const override;
	bool IsValid() const override;
	bool SetSubsong(int subsong) override;

	bool Playing = true;
	bool SubsongResult = true;

private:
	std::vector<std::string> *Calls;
	bool Midi;
};

class FMusicRequests
{
public:
	// Files of these names stand in the working folder while this lives.
	explicit FMusicRequests(std::initializer_list<const char *> names = {});
	~FMusicRequests();
	FMusicRequests(const FMusicRequests &) = delete;
	FMusicRequests &operator=(const FMusicRequests &) = delete;

	void Add(const char *name);
	// The current music's name ("" for none), its order and looping flag.
	std::string Name() const;
	int Order() const;
	bool Looping() const;
	// Whether a change to a name was served since the last call (each one
	// keeps its name for a restart, which this reads and empties).
	bool TakeChange();
	// While set, a playlist plays, and only forced requests are served.
	void BlockUnforced(bool block);

private:
	TempDir Dir;
	std::string OldDir;
	float OldVolume;
};
