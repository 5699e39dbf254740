#include "combat/decallib.h"

FDecalLib DecalLibrary;

// No decal is drawn yet, so DECALDEF is not read.
void FDecalLib::ReadAllDecals()
{
}
