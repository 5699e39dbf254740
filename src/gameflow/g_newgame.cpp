// Starting a new game.

#include "console/c_cvars.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "gameflow/g_state.h"

bool savegamerestore;

void G_InitNew(const char *, bool)
{
	UnlatchCVars();

	if (!savegamerestore)
	{
		// Each new single-player game gets the next seed unless the user
		// fixed one; network games agree on theirs at set-up and demos bring
		// the one they were recorded with.
		if (!netgame && !demorecording && !demoplayback)
			rngseed = use_staticrng ? uint32_t(staticrngseed) : rngseed + 1;
		FRandom::StaticClearRandom();
	}
}
