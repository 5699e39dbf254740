#include "platform/d_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "console/c_console.h"
#include "core/m_random.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "platform/m_misc.h"

bool batchrun;
int restart;

namespace
{

// "-rngseed" fixes the seed of every game; without it each run starts from
// a seed of its own.
void SetupRNGSeed()
{
	const char *v = Args->CheckValue("-rngseed");
	if (v != nullptr)
	{
		// A 32-bit strtol saturates; so does this, whatever the width of long.
		staticrngseed = int(std::clamp<long>(strtol(v, nullptr, 10), INT32_MIN, INT32_MAX));
		rngseed = uint32_t(staticrngseed);
		use_staticrng = true;
		if (!batchrun)
			Printf("D_YelkInit: Static RNGseed %d set.\n", staticrngseed);
	}
	else
	{
		rngseed = I_MakeRNGSeed();
		use_staticrng = false;
	}
	FRandom::StaticClearRandom();
}

} // namespace

// The start-up sequence has little to load yet: the configuration file is
// read, and saved by the exit functions when the program ends.
void D_YelkMain()
{
	M_FindResponseFile();
	M_LoadDefaults();
	SetupRNGSeed();
}
