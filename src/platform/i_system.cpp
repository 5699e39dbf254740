// Platform start-up and the small services that have nothing to do on this
// platform.

#include "platform/i_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "core/foundationimports.h"
#include "core/x86.h"
#include "platform/i_timer.h"

const ticcmd_t emptycmd = {};

void I_Init()
{
	// The processor does not change across engine restarts.
	static bool cpu_checked;
	if (cpu_checked)
		return;
	cpu_checked = true;

	CheckCPUID(&CPU);
	DumpCPUInfo(&CPU);

	addterm(FoundationImports.System.ShutdownSound, "I_ShutdownSound");
	FoundationImports.System.InitSound();
	I_InitTimer();
}

uint32_t I_MakeRNGSeed()
{
	// The time is the seed of last resort when neither device opens.
	uint32_t seed = uint32_t(time(nullptr));
	int file = open("/dev/urandom", O_RDONLY);
	if (file < 0)
		file = open("/dev/random", O_RDONLY);
	if (file < 0)
		return seed;
	// A short read keeps the time in the bytes not read.
	if (read(file, &seed, sizeof(seed)) < 0)
		seed = uint32_t(time(nullptr));
	close(file);
	return seed;
}

const ticcmd_t *I_BaseTiccmd()
{
	return &emptycmd;
}

// Force feedback, read notices and a debugger channel exist on other
// platforms only.
void I_Tactile(int, int, int)
{
}

void I_BeginRead()
{
}

void I_EndRead()
{
}

void I_DebugPrint(const char *)
{
}
