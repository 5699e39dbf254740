#pragma once
// How the music code treats a song by its lump name: an alias, a relative
// volume and a MIDI device. Filled by the sound definitions and emptied
// with them.

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

struct MidiDeviceSetting
{
	int Device = -1; // an EMidiDevice number; -1 the default device
	FString Args;    // empty when none was given
};

template<> struct IsRelocatable<MidiDeviceSetting> : std::true_type {};

// A target of None makes a request for that music do nothing.
extern TMap<FName, FName> MusicAliases;
extern TMap<FName, MidiDeviceSetting> MidiDevices;

// One "$musicvolume", newest first, so the last one for a name is found
// first. Each entry owns its name.
struct FMusicVolume
{
	FMusicVolume *Next;
	float Volume;
	FString MusicName;
};
extern FMusicVolume *MusicVolumeList;

// The relative volume of a music name (case does not matter); 1 for a name
// without one.
float S_GetMusicVolume(const char *music);
// Puts a volume in front of the list.
void S_AddMusicVolume(const char *music, float volume);
// Empties the aliases, devices and volumes.
void S_ClearMusicTables();
