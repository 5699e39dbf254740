#include "actors/d_dehacked.h"

// No patch reader exists yet: no file is applied.
bool D_LoadDehFile(const char *)
{
	return false;
}


void D_LoadDehLumps(int)
{
}

void FinishDehPatch()
{
}
