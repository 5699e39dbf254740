#pragma once
// Real wall decals for the tests of what leaves them: templates told apart
// by their translation number, and the decals made described one line each.

#include <string>
#include <vector>

#include "combat/a_decalanim.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "support/world_standins.h"
#include "textures/textures.h"

// A template whose decals show its number as their translation.
inline FDecalTemplate NumberedDecal(int number, FTextureID pic)
{
	FDecalTemplate decal;
	decal.Translation = uint32_t(number);
	decal.PicNum = pic;
	return decal;
}

// Adds a numbered template to the library under the name.
inline void DefineNumberedDecal(const char *name, int number, FTextureID pic)
{
	DecalLibrary.AddDecal(name, 0, NumberedDecal(number, pic));
}

// One decal as "Decal(number, position, side, on a 3D floor, colour)": its
// map position along the side at its absolute height, the side's number,
// and the shade's red, green and blue.
inline std::string DescribeDecal(const DBaseDecal *decal)
{
	double x = 0, y = 0, z = decal->Z;
	int side = -1;
	if (decal->Side != nullptr)
	{
		decal->GetXY(decal->Side, x, y);
		z = decal->GetRealZ(decal->Side);
		side = decal->Side->Index;
	}
	return StandInCall("Decal", int(decal->Translation), DVector3(x, y, z), side, decal->Sector != nullptr,
	    int(decal->AlphaColor & 0xFFFFFF))
	    .GetChars();
}

inline std::string ExpectDecal(int number, const DVector3 &pos, int side, bool ffloor, int color)
{
	return ExpectCall("Decal", number, pos, side, ffloor, color);
}

// Every impact decal, oldest first.
inline std::vector<std::string> ImpactDecals()
{
	std::vector<std::string> found;
	FThinkerIterator it(RUNTIME_CLASS(DImpactDecal), STAT_AUTODECAL);
	while (DThinker *decal = it.Next())
		found.push_back(DescribeDecal(static_cast<DBaseDecal *>(decal)));
	return found;
}

// The decals on one side, in the side's order.
inline std::vector<std::string> DecalsOnSide(const side_t *side)
{
	std::vector<std::string> found;
	for (const DBaseDecal *decal = side->FirstDecal; decal != nullptr; decal = decal->WallNext)
		found.push_back(DescribeDecal(decal));
	return found;
}

// Decals and their animators go before the walls they sit on.
inline void DestroyTestDecals()
{
	DThinker::DestroyThinkersInList(STAT_DECALTHINKER);
	DThinker::DestroyThinkersInList(STAT_AUTODECAL);
	DThinker::DestroyThinkersInList(STAT_DECAL);
}
