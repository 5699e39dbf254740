// Platform start-up.

#include "platform/i_system.h"

#include <random>

#include "core/x86.h"

void I_Init()
{
	// The processor does not change across engine restarts.
	static bool cpu_checked;
	if (cpu_checked)
		return;
	cpu_checked = true;

	CheckCPUID(&CPU);
	DumpCPUInfo(&CPU);
}

uint32_t I_MakeRNGSeed()
{
	return std::random_device{}();
}
