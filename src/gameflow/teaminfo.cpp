#include "gameflow/teaminfo.h"

FTeam TeamLibrary;
TArray<FTeam> Teams;

// Team play does not exist yet, so TEAMINFO is not read.
void FTeam::ParseTeamInfo()
{
}

bool FTeam::IsValidTeam(unsigned int team) const
{
	return team < Teams.Size();
}
