#pragma once
// What the back end's start-up and reset ask of the sound core.

struct sfxinfo_t;

// Makes sure the entry has a sample. Returns the entry whose sample plays:
// itself, or an entry that already holds the same lump's.
sfxinfo_t *S_LoadSound(sfxinfo_t *sfx);
// Loads the mono sample for positioned starts into Sample3D.
void S_LoadMonoSound(sfxinfo_t *sfx);
// Loads a sound ahead of use: follows its links and marks what it loads
// used; a random sound caches its choices.
void S_CacheSound(sfxinfo_t *sfx);
// Returns the entry's samples to the back end; both handles become empty.
void S_UnloadSound(sfxinfo_t *sfx);
// Takes every playing sound off the back end, keeping what is needed to
// restart it, and restarts those sounds on the (new) back end.
void S_EvictAllChannels();
void S_RestoreEvictedChannels();
// Plays the music a stop left behind (PreviousMusic), forced, with the
// current order and looping: after the music system or the sound back end
// was restarted, and when the music volume is raised from 0.
void S_RestartMusic();

// Tells the music selection that the user chose another MIDI device: a
// MIDI song that is current starts again, through the new device.
void S_MIDIDeviceChanged();
