#pragma once
// The teams of TEAMINFO.

#include "core/tarray.h"

// One team; its members come with the team definitions.
class FTeam
{
public:
	// Reads the TEAMINFO lumps.
	void ParseTeamInfo();
};

extern FTeam TeamLibrary;
extern TArray<FTeam> Teams;
