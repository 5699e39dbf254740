#pragma once
// What the back end's start-up and reset ask of the sound core.

struct sfxinfo_t;

// Returns the entry's samples to the back end; both handles become empty.
void S_UnloadSound(sfxinfo_t *sfx);
// Takes every playing sound off the back end, keeping what is needed to
// restart it, and restarts those sounds on the (new) back end.
void S_EvictAllChannels();
void S_RestoreEvictedChannels();
// Starts the current song again after the music system was restarted.
void S_RestartMusic();
