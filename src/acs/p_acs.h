#pragma once
// The ACS interpreter's thinker, which runs every started script.

#include "objects/dthinker.h"

class DACSThinker : public DThinker
{
	DECLARE_CLASS(DACSThinker, DThinker)
public:
	// The single script thinker, or null.
	static DACSThinker *ActiveThinker;
};
