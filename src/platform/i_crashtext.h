#pragma once
// Where the crash report finds the game's state. The subsystems that own it
// fill these in when the program loads; the report reads through them from
// inside a signal handler, so they point at globals and are never calls. A
// null entry is a state the report does not know.

#include "core/vectors.h"

class FString;

struct FCrashReportSources
{
	const int *GameState;
	const FString *MapName;
	const bool *ViewActive;
	// The view's position and its angle in degrees.
	const DVector3 *ViewPos;
	const double *ViewAngle;
};
extern FCrashReportSources CrashReportSources;
