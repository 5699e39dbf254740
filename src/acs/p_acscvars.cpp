// Console variables for scripts: reading them as script values, and setting
// the ones game data defined, including each player's copies of the user
// variables.

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// Only variables that game data defined, that are shown and that may be
// set are open to scripts.
bool Settable(const FBaseCVar *cvar)
{
	const uint32_t flags = cvar->GetFlags();
	return (flags & CVF_MODDEFINED) && !(flags & CVF_HIDDEN) && !(flags & CVF_NOSET);
}

// Only the arbitrator changes server variables; elsewhere a script's change
// is left to arrive over the net.
bool LeftToArbitrator(const FBaseCVar *cvar)
{
	return (cvar->GetFlags() & CVF_SERVERINFO) && consoleplayer != Net_Arbitrator;
}

// A script value as the variable takes it. The handle's text is borrowed:
// the setter copies it.
UCVarValue ScriptValue(const FBaseCVar *cvar, int value, bool isString, ECVarType &type)
{
	UCVarValue rep;
	if (isString)
	{
		const char *text = ACS_HandleText(value);
		rep.AsText = text != nullptr ? text : "";
		type = CVT_String;
	}
	else if (cvar->GetRealType() == CVT_Float)
	{
		rep.AsFloat = float(value / 65536.);
		type = CVT_Float;
	}
	else
	{
		rep.AsInt = value;
		type = CVT_Int;
	}
	return rep;
}

} // namespace

int DLevelScript::DoGetCVar(FBaseCVar *cvar, bool isString)
{
	if (cvar == nullptr)
		return 0;
	if (isString)
		return GlobalACSStrings.AddString(cvar->GetGenericRep(CVT_String).AsText);
	if (cvar->GetRealType() == CVT_Float)
		return FloatToFixed(cvar->GetGenericRep(CVT_Float).AsFloat);
	return cvar->GetGenericRep(CVT_Int).AsInt;
}

int DLevelScript::DoSetCVar(AActor *activator, const char *cvarname, int value, bool isString)
{
	FBaseCVar *cvar = cvarname != nullptr ? FindCVar(cvarname) : nullptr;
	if (cvar == nullptr || !Settable(cvar))
		return 0;
	if (cvar->GetFlags() & CVF_USERINFO)
	{
		if (activator == nullptr || activator->player == nullptr)
			return 0;
		return DoSetUserCVar(int(activator->player - players), cvarname, value, isString);
	}
	if (LeftToArbitrator(cvar))
		return 1;
	ECVarType type;
	const UCVarValue rep = ScriptValue(cvar, value, isString, type);
	cvar->SetGenericRep(rep, type);
	return 1;
}

int DLevelScript::DoSetUserCVar(int playernum, const char *cvarname, int value, bool isString)
{
	if (unsigned(playernum) >= unsigned(MAXPLAYERS) || !playeringame[playernum] || cvarname == nullptr)
		return 0;
	FBaseCVar **found = players[playernum].userinfo.CheckKey(FName(cvarname, true));
	if (found == nullptr || *found == nullptr)
		return 0;
	FBaseCVar *copy = *found;
	FBaseCVar *own = FindCVar(cvarname);
	// A player's copy carries only the game-data mark; whether the variable
	// is hidden or a server variable is the console variable's to say.
	const uint32_t flags = copy->GetFlags() | (own != nullptr ? own->GetFlags() : 0);
	if (!(flags & CVF_MODDEFINED) || (flags & CVF_HIDDEN))
		return 0;
	if ((flags & CVF_SERVERINFO) && consoleplayer != Net_Arbitrator)
		return 1;
	ECVarType type;
	const UCVarValue rep = ScriptValue(copy, value, isString, type);
	copy->SetGenericRep(rep, type);
	if (playernum == consoleplayer && own != nullptr)
		own->ForceSet(rep, type, true);
	return 1;
}
