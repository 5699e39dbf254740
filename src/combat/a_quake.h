#pragma once
// Earthquakes: the shaking that quake things give the views near them.

#include "core/vectors.h"

class AActor;

// The shaking of every quake reaching a viewer, summed.
struct FQuakeJiggers
{
	DVector3 Intensity;
	DVector3 RelIntensity; // along the viewer's yaw, its left and up
	DVector3 Offset;
	DVector3 RelOffset;
	double RollIntensity = 0;
	double RollWave = 0;
};

class DEarthquake
{
public:
	// How many quakes shake the viewer; their shaking is summed into
	// jiggers.
	static int StaticGetQuakeIntensities(AActor *viewer, FQuakeJiggers &jiggers);
};

// Until quake things exist, the least DEarthquake answers what this holds:
// the number of quakes and their summed shaking, for every viewer.
struct FQuakeStandIn
{
	int Count = 0;
	FQuakeJiggers Jiggers;
};
extern FQuakeStandIn QuakeStandIn;
