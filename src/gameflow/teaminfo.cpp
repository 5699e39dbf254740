#include "gameflow/teaminfo.h"

TArray<FTeam> Teams;
