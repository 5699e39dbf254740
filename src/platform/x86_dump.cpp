// The start-up report of the processor that CheckCPUID found; nothing in
// batch mode.

#include "core/x86.h"

#include <cstring>

#include "console/c_console.h"
#include "platform/d_runstate.h"

void DumpCPUInfo(const CPUInfo *cpu)
{
	// The brand string comes padded with blanks, in front on some models.
	char brand[sizeof(cpu->CPUString) + 1];
	size_t len = 0;
	for (size_t i = 0; i < sizeof(cpu->CPUString) && cpu->CPUString[i] != 0; i++)
	{
		char c = cpu->CPUString[i];
		if (c == ' ' && (len == 0 || brand[len - 1] == ' '))
			continue;
		brand[len++] = c;
	}
	brand[len] = 0;

	if (cpu->VendorID[0] == 0 || batchrun)
		return;

	char vendor[sizeof(cpu->VendorID) + 1];
	memcpy(vendor, cpu->VendorID, sizeof(cpu->VendorID));
	vendor[sizeof(cpu->VendorID)] = 0;

	Printf("CPU Vendor ID: %s\n", vendor);
	if (len != 0)
		Printf("  Name: %s\n", brand);
	if (cpu->bIsAMD)
		Printf("  Family %d (%d), Model %d, Stepping %d\n", cpu->Family, cpu->AMDFamily, cpu->AMDModel, cpu->AMDStepping);
	else
		Printf("  Family %d, Model %d, Stepping %d\n", cpu->Family, cpu->Model, cpu->Stepping);

	// The extended flags belong to AMD's leaf; other vendors' bits there mean
	// something else.
	bool amd = cpu->bIsAMD;
	Printf("  Features:");
	if (cpu->HasMMX())
		Printf(" MMX");
	if (amd && cpu->HasMMXPlus())
		Printf(" MMX+");
	if (cpu->HasSSE())
		Printf(" SSE");
	if (cpu->HasSSE2())
		Printf(" SSE2");
	if (cpu->HasSSE3())
		Printf(" SSE3");
	if (cpu->HasSSSE3())
		Printf(" SSSE3");
	if (cpu->HasSSE41())
		Printf(" SSE4.1");
	if (cpu->HasSSE42())
		Printf(" SSE4.2");
	if (amd && cpu->Has3DNow())
		Printf(" 3DNow!");
	if (amd && cpu->Has3DNowPlus())
		Printf(" 3DNow!+");
	Printf("\n");
}
