// The OPL3 port and the cycle-exact core are not built yet: their factories
// make no chip, so a register layer asked for one of them creates nothing
// and plays silence.

#include "oplsynth/opl.h"

OPLChipEmulator *OPL3PortCreate(bool)
{
	return nullptr;
}

OPLChipEmulator *NukedOPL3Create(bool)
{
	return nullptr;
}
