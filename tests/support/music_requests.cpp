/*
 * Implements a song that appends the text of each call to a shared list, and a scope that runs the
 * real music selection inside a temporary folder. The scope's constructor enters the folder,
 * writes the named files, sets the music volume to 0 and clears PreviousMusic. The destructor
 * deletes any playlist, stops the music, clears CurrentMusic and PreviousMusic, then restores the
 * volume and the working folder. The query methods read S_GetMusic and CurrentMusic.
 */
#include "support/music_requests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "music/i_music.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"

FRecordingSong::FRecordingSong(std::vector<std::string> *calls, bool midi) : Calls(calls), Midi(midi)
{
}

FRecordingSong::~FRecordingSong()
{
	// The list is held by pointer and outlives the song, so "delete" stays readable afterwards.
	Calls->push_back("delete");
}

void FRecordingSong::Play(bool looping, int subsong)
{
	// std::to_string of a bool gives 1 or 0, so Play(true, 3) records "Play 1 3".
	Calls->push_back("Play " + std::to_string(looping) + " " + std::to_string(subsong));
}

void FRecordingSong::Pause()
{
	Calls->push_back("Pause");
}

void FRecordingSong::Resume()
{
	Calls->push_back("Resume");
}

void FRecordingSong::Stop()
{
	Calls->push_back("Stop");
}

bool FRecordingSong::IsPlaying()
{
	return Playing;
}

bool FRecordingSong::IsMIDI() const
{
	return Midi;
}

bool FRecordingSong::IsValid() const
{
	return true;
}

bool FRecordingSong::SetSubsong(int subsong)
{
	Calls->push_back("SetSubsong " + std::to_string(subsong));
	return SubsongResult;
}

FMusicRequests::FMusicRequests(std::initializer_list<const char *> names)
{
	// getcwd with a null buffer allocates the string, which is freed once copied. If the folder
	// cannot be found or entered, the constructor throws, so the destructor never runs.
	char *cwd = getcwd(nullptr, 0);
	OldDir = cwd != nullptr ? cwd : "";
	free(cwd);
	if (OldDir.empty() || chdir(Dir.Path().c_str()) != 0)
		throw std::runtime_error("cannot enter the music folder");
	for (const char *name : names)
		Add(name);
	OldVolume = snd_musicvolume;
	snd_musicvolume = 0.f;
	PreviousMusic = "";
}

FMusicRequests::~FMusicRequests()
{
	S_DeletePlayList();
	S_StopMusic(true);
	CurrentMusic.Name = "";
	CurrentMusic.BaseOrder = 0;
	CurrentMusic.Loop = false;
	PreviousMusic = "";
	snd_musicvolume = OldVolume;
	if (chdir(OldDir.c_str()) != 0)
		ADD_FAILURE_AT(__FILE__, __LINE__);
}

void FMusicRequests::Add(const char *name)
{
	// Each requested name becomes a file holding the text "song".
	Dir.Write(name, "song");
}

std::string FMusicRequests::Name() const
{
	const char *name;
	S_GetMusic(&name);
	return name != nullptr ? name : "";
}

int FMusicRequests::Order() const
{
	const char *name;
	// The order is S_GetMusic's return value; the name it writes is not used.
	return S_GetMusic(&name);
}

bool FMusicRequests::Looping() const
{
	return CurrentMusic.Loop;
}

bool FMusicRequests::TakeChange()
{
	// A served change leaves a non-empty PreviousMusic. Emptying it makes the next call report
	// only later changes.
	const bool changed = !PreviousMusic.IsEmpty();
	PreviousMusic = "";
	return changed;
}

void FMusicRequests::BlockUnforced(bool block)
{
	if (!block)
	{
		S_DeletePlayList();
		return;
	}
	// A playlist that is already active is kept, so blocking twice writes one playlist; unblocking
	// deletes it with S_DeletePlayList.
	if (ActivePlayList == nullptr)
	{
		Dir.Write("blocking.m3u", "blocking.ogg\n");
		ActivePlayList = new FPlayList(Dir.File("blocking.m3u").c_str()); // owned through ActivePlayList
	}
}
