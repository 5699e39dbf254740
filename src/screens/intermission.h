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
