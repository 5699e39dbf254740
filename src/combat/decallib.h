#pragma once
// The decal library of the DECALDEF lumps.

class FDecalBase;

class FDecalLib
{
public:
	// Reads every DECALDEF lump.
	void ReadAllDecals();
	// The decal or decal group of that name; null when there is none.
	const FDecalBase *GetDecalByName(const char *name) const;
};

extern FDecalLib DecalLibrary;
