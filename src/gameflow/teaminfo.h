#pragma once
// The teams of TEAMINFO.

class FTeam
{
public:
	// Reads the TEAMINFO lumps.
	void ParseTeamInfo();
};

extern FTeam TeamLibrary;
