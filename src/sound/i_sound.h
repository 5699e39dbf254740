#pragma once
// Starting and stopping the sound back end.

// The back end that plays sound effects and music.
class SoundRenderer
{
public:
	virtual ~SoundRenderer() = default;

	// Pauses or resumes sound effects for one reason (slot); they play only
	// while no slot holds them.
	virtual void SetSfxPaused(bool paused, int slot);
	// Draws the back end's output display of that kind on the screen.
	virtual void DrawWaveDebug(int mode);
};

// The back end, from I_InitSound to I_ShutdownSound; null otherwise.
extern SoundRenderer *GSnd;

// Creates the sound back end for the rest of the run.
void I_InitSound();
// Shuts the back end down; nothing when there is none.
void I_ShutdownSound();
