#pragma once
// The teams of team games.

#include "core/tarray.h"

// One team; its members come with the team definitions.
struct FTeam
{
};

extern TArray<FTeam> Teams;
