#pragma once
// Lightning: at random intervals the sectors under the sky, and those with
// a lightning special, flash bright while thunder plays.

#include <cstdint>

#include "core/tarray.h"
#include "objects/dthinker.h"

class FSerializer;

enum
{
	STAT_LIGHTNING = 35,
};

class DLightningThinker : public DThinker
{
	DECLARE_CLASS(DLightningThinker, DThinker)
public:
	// Waits 5 to 20 seconds for the first flash; a thinker read from a
	// savegame takes its fields from there instead.
	DLightningThinker();

	void Serialize(FSerializer &arc) override;
	void Tick() override;
	// 1: one more flash, then stop; 2: stop without another; others: flash
	// at the next tic.
	void ForceLightning(int mode);

	int NextFlashDelay = 0; // tics until the next flash
	int FlashTimeLeft = 0;  // tics left of the flash in progress
	bool Stopped = false;
	// Per sector, the light to restore after the flash; 0x7FFF for a sector
	// the flash leaves alone.
	TArray<int16_t> SavedLightLevels;

protected:
	void LightningFlash();
	// One saved level per sector of the level, whatever a savegame held.
	void FitSavedLevels();
};

// Level loading, when the level has lightning: one thinker unless one runs.
void P_StartLightning();
// Forces a flash (or the end of lightning, by mode), making the thinker on
// a level that had none.
void P_ForceLightning(int mode);
