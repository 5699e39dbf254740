#pragma once
// The controller of MAPINFO intermissions and finales.

#include "objects/dobject.h"

class DIntermissionController : public DObject
{
	DECLARE_CLASS(DIntermissionController, DObject)
public:
	// The running controller, or null.
	static DIntermissionController *CurrentIntermission;
};

// Destroys the running intermission or finale.
void F_EndFinale();
// Draws the running intermission or finale.
void F_Drawer();
// Asks the running intermission to go on to its next page; from the net
// command that every machine runs. Until intermissions run, the call is
// recorded in StandInLog.
void F_AdvanceIntermission();
