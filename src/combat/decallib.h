#pragma once
// The decal library of the DECALDEF lumps.

class FDecalLib
{
public:
	// Reads every DECALDEF lump.
	void ReadAllDecals();
};

extern FDecalLib DecalLibrary;
