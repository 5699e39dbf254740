// The least versions of the renderer's start-up and level teardown
// services; they record the call.

#include "playsim/standinlog.h"
#include "swrenderer/scene/r_interpolate.h"
#include "swrenderer/scene/r_pastviewer.h"
#include "swrenderer/scene/r_sprites.h"

void R_InitSprites()
{
	StandInLog.Record("R_InitSprites");
}

void R_FreePastViewers()
{
	StandInLog.Record("R_FreePastViewers");
}

// Until geometry interpolates, a tic's snapshot has nothing to store.
void FInterpolator::UpdateInterpolations()
{
	StandInLog.Record("UpdateInterpolations");
}

void FInterpolator::ClearInterpolations()
{
	StandInLog.Record("FInterpolator::ClearInterpolations");
	Head = nullptr;
}
