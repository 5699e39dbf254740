// The teleport, portal and script specials. A teleport runs only from the
// front of a line, which the teleporter checks from the back-side flag; the
// script starters pass it on to the script as flag 1.

#include "mapspecials/p_polyteleportspecials.h"

#include "acs/p_acs.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/portal.h"
#include "player/a_keys.h"
#include "playsim/actor.h"
#include "quilletscript/qs_script.h"

namespace
{

#define TELEPORT_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, [[maybe_unused]] bool backSide, \
	    [[maybe_unused]] int arg0, [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, \
	    [[maybe_unused]] int arg4)

// The teleport flags of Teleport_NoFog's angle mode: a turn with the line
// needs the line, so a script's call lands facing the destination.
int NoFogTeleportFlags(int mode, bool keepHeight, bool withLine)
{
	int flags = 0;
	switch (mode)
	{
	case 0:
		flags = TELEPORT_KEEPANGLE;
		break;
	case 2:
		if (withLine)
			flags = TELEPORT_ROTATE | TELEPORT_KEEPANGLE;
		break;
	case 3:
		if (withLine)
			flags = TELEPORT_ROTATEINVERSE | TELEPORT_KEEPANGLE;
		break;
	default:
		break;
	}
	return keepHeight ? flags | TELEPORT_KEEPHEIGHT : flags;
}

// The map a script special names: the current one for 0, else the map of
// that level number; null when no map has it.
const char *ScriptSpecialMap(int levelnum)
{
	if (levelnum == 0)
		return level.MapName.GetChars();
	const level_info_t *info = FindLevelByNum(levelnum);
	return info != nullptr ? info->MapName.GetChars() : nullptr;
}

// Starts a script of the named map with three values; false when no map
// has the number.
int ScriptSpecialStart(line_t *ln, AActor *it, bool backSide, int script, int levelnum, int a, int b, int c,
    int flags)
{
	const char *map = ScriptSpecialMap(levelnum);
	if (map == nullptr)
		return false;
	const int args[3] = {a, b, c};
	return P_StartScript(it, ln, script, map, args, 3, flags | (backSide ? 1 : 0));
}

} // namespace

TELEPORT_HANDLER(Teleport_ZombieChanger)
{
	if (it == nullptr)
		return false;
	EV_Teleport(arg0, arg1, ln, backSide, it, 0);
	// Entering a missing state would remove the actor: a class without a
	// pain state keeps the one it is in.
	if (it->health >= 0)
	{
		if (FState *pain = it->FindState(NAME_Pain))
			it->SetState(pain);
	}
	return true;
}

TELEPORT_HANDLER(Teleport)
{
	return EV_Teleport(arg0, arg1, ln, backSide, it,
	    arg2 != 0 ? TELEPORT_DESTFOG : TELEPORT_DESTFOG | TELEPORT_SOURCEFOG);
}

TELEPORT_HANDLER(Teleport_NoFog)
{
	return EV_Teleport(arg0, arg2, ln, backSide, it, NoFogTeleportFlags(arg1, arg3 != 0, ln != nullptr));
}

TELEPORT_HANDLER(Teleport_NoStop)
{
	const int fog = arg2 != 0 ? TELEPORT_DESTFOG : TELEPORT_DESTFOG | TELEPORT_SOURCEFOG;
	return EV_Teleport(arg0, arg1, ln, backSide, it, fog | TELEPORT_KEEPVELOCITY);
}

TELEPORT_HANDLER(TeleportOther)
{
	return EV_TeleportOther(arg0, arg1, arg2 != 0);
}

TELEPORT_HANDLER(TeleportGroup)
{
	return EV_TeleportGroup(arg0, it, arg1, arg2, arg3 != 0, arg4 != 0);
}

TELEPORT_HANDLER(TeleportInSector)
{
	return EV_TeleportSector(arg0, arg1, arg2, arg3 != 0, arg4);
}

TELEPORT_HANDLER(Teleport_Line)
{
	return EV_SilentLineTeleport(ln, backSide, it, arg1, arg2 != 0);
}

TELEPORT_HANDLER(Line_SetPortalTarget)
{
	return P_ChangePortal(ln, arg0, arg1);
}

TELEPORT_HANDLER(ACS_Execute)
{
	return ScriptSpecialStart(ln, it, backSide, arg0, arg1, arg2, arg3, arg4, 0);
}

TELEPORT_HANDLER(ACS_ExecuteAlways)
{
	return ScriptSpecialStart(ln, it, backSide, arg0, arg1, arg2, arg3, arg4, ACS_ALWAYS);
}

// Run at once on the current map, answering what the script returns.
TELEPORT_HANDLER(ACS_ExecuteWithResult)
{
	const int args[4] = {arg1, arg2, arg3, arg4};
	return P_StartScript(it, ln, arg0, level.MapName.GetChars(), args, 4, 6 | (backSide ? 1 : 0));
}

TELEPORT_HANDLER(ACS_LockedExecute)
{
	if (arg4 != 0 && !P_CheckKeys(it, arg4, true))
		return false;
	return ScriptSpecialStart(ln, it, backSide, arg0, arg1, arg2, arg3, 0, 0);
}

TELEPORT_HANDLER(ACS_LockedExecuteDoor)
{
	if (arg4 != 0 && !P_CheckKeys(it, arg4, false))
		return false;
	return ScriptSpecialStart(ln, it, backSide, arg0, arg1, arg2, arg3, 0, 0);
}

TELEPORT_HANDLER(ACS_Suspend)
{
	if (const char *map = ScriptSpecialMap(arg1))
		P_SuspendScript(arg0, map);
	return true;
}

TELEPORT_HANDLER(ACS_Terminate)
{
	if (const char *map = ScriptSpecialMap(arg1))
		P_TerminateScript(arg0, map);
	return true;
}

TELEPORT_HANDLER(QS_Execute)
{
	if (backSide && ln != nullptr && arg1 != 0)
		return false;
	if (arg2 != 0 && !P_CheckKeys(it, arg2, arg3 != 0))
		return false;
	return T_RunScript(arg0, it);
}

#undef TELEPORT_HANDLER
