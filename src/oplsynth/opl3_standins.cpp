// The OPL3 cores are not built yet: their factories make no chip, so a
// register layer asked for one of them creates nothing and plays silence.

#include "oplsynth/opl.h"

OPLChipEmulator *DBOPLCreate(bool)
{
	return nullptr;
}

OPLChipEmulator *OPL3PortCreate(bool)
{
	return nullptr;
}

OPLChipEmulator *NukedOPL3Create(bool)
{
	return nullptr;
}
