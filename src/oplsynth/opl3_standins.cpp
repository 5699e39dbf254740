// The cycle-exact core is not built yet: its factory makes no chip, so a
// register layer asked for it creates nothing and plays silence.

#include "oplsynth/opl.h"

OPLChipEmulator *NukedOPL3Create(bool)
{
	return nullptr;
}
