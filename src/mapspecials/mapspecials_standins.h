#pragma once
// Until thing specials work on the world, their least versions record their
// calls in StandInLog and answer what MapSpecialsStandIn holds.

struct FMapSpecialsStandIn
{
	int Proximity = 0;  // P_Thing_CheckProximity
	bool Warped = true; // P_Thing_Warp
	int Input = 0;      // P_Thing_CheckInputNum
};
extern FMapSpecialsStandIn MapSpecialsStandIn;
