#include "combat/decallib.h"

FDecalLib DecalLibrary;

// No decal is drawn yet, so DECALDEF is not read.
void FDecalLib::ReadAllDecals()
{
}

// No decal is defined until DECALDEF is read.
const FDecalBase *FDecalLib::GetDecalByName(const char *) const
{
	return nullptr;
}
