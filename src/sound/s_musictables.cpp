// The music aliases, MIDI device settings and music volumes.

#include "sound/s_musictables.h"

#include <strings.h>

// Keyed by FName, so lookups go by name and not by string pointer; S_ClearMusicTables empties both
// maps.
TMap<FName, FName> MusicAliases;
TMap<FName, MidiDeviceSetting> MidiDevices;
FMusicVolume *MusicVolumeList;

float S_GetMusicVolume(const char *music)
{
	if (music == nullptr)
		return 1.f;
	// S_AddMusicVolume puts each entry in front, so the first match is the newest volume given for
	// that name.
	for (const FMusicVolume *entry = MusicVolumeList; entry != nullptr; entry = entry->Next)
	{
		if (strcasecmp(entry->MusicName.GetChars(), music) == 0)
			return entry->Volume;
	}
	return 1.f;
}

void S_AddMusicVolume(const char *music, float volume)
{
	MusicVolumeList = new FMusicVolume{MusicVolumeList, volume, music}; // owned by the list
}

void S_ClearMusicTables()
{
	MusicAliases.Clear();
	MidiDevices.Clear();
	// Each entry's successor is saved before the entry is deleted, and the head ends null, so the
	// next S_AddMusicVolume starts a fresh list.
	while (MusicVolumeList != nullptr)
	{
		FMusicVolume *next = MusicVolumeList->Next;
		delete MusicVolumeList;
		MusicVolumeList = next;
	}
}
