#pragma once
// Choosing, starting and stopping the sound back end.

#include "core/fstring.h"
#include "core/tarray.h"
#include "sound/i_soundrenderer.h"


// The back end. Null before I_InitSound and between the steps of a reset or
// shutdown; after I_InitSound never null (the silent back end is the last
// resort).
extern SoundRenderer *GSnd;
// "-nosound" and "-nosfx" as I_InitSound found them.
extern bool nosound;
extern bool nosfx;

// Creates the back end that snd_backend names, falling back to the silent
// one, and starts the music.
void I_InitSound();
// Unloads every sample and deletes the back end.
void I_CloseSound();
// Stops every channel first; nothing when there is no back end.
void I_ShutdownSound();

// What the sound menus offer.
bool IsFModExPresent();
bool IsOpenALPresent();
// The names of the devices the sound menu offers; the menu turns them into
// its option values.
void I_BuildALDeviceList(TArray<FString> &names);
