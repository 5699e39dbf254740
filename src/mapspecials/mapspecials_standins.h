#pragma once
// Until thing and line specials work on the world, their least versions
// record their calls in StandInLog and answer what MapSpecialsStandIn holds.

class AActor;
struct line_t;

struct FMapSpecialsStandIn
{
	int Proximity = 0;  // P_Thing_CheckProximity
	bool Warped = true; // P_Thing_Warp
};
extern FMapSpecialsStandIn MapSpecialsStandIn;
