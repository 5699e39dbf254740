#pragma once
// The mixer back end. No mixer library is driven yet, so it never
// initialises, and start-up falls back to the silent back end.

#include "sound/i_soundnull.h"

class FMODSoundRenderer : public NullSoundRenderer
{
public:
	bool IsNull() override { return false; }
	bool IsValid() override { return false; }
};
