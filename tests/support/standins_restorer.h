#pragma once
// For fixtures that make the level answer for damage or sight and whose own
// tear-down leaves the world's stand-ins as they are: held as a member, it
// puts them back to the program's defaults when the case ends, so that no
// later case of the program finds this one's choice.

#include "support/world_standins.h"

struct FStandInsRestorer
{
	FStandInsRestorer() = default;
	FStandInsRestorer(const FStandInsRestorer &) = delete;
	FStandInsRestorer &operator=(const FStandInsRestorer &) = delete;
	~FStandInsRestorer() { ResetWorldStandIns(); }
};
