// Without a network game loop yet, a queued change is executed at once, as
// the local machine would execute its own net command.

#include "network/d_netinfo.h"

void D_SendServerInfoChange(FBaseCVar *cvar, UCVarValue value, ECVarType type)
{
	cvar->ForceSet(value, type);
}

void D_SendServerFlagChange(FBaseCVar *cvar, int bitnum, bool set)
{
	ECVarType type;
	uint32_t bits = uint32_t(cvar->GetFavoriteRep(&type).AsInt);
	uint32_t bit = 1u << bitnum;
	UCVarValue value;
	value.AsInt = int(set ? bits | bit : bits & ~bit);
	cvar->ForceSet(value, CVT_Int);
}

// No other player can be told yet.
void D_UserInfoChanged(FBaseCVar *)
{
}
