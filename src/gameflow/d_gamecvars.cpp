#include "platform/d_gamecvars.h"

#include <strings.h>

#include "console/c_console.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "platform/i_input.h"
#include "textures/textures.h"
#include "video/gi.h"

CUSTOM_CVAR(Int, fraglimit, 0, CVF_SERVERINFO)
{
	if (!deathmatch || self <= 0)
		return;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && D_GetFragCount(&players[i]) >= self)
		{
			Printf("%s\n", GStrings("TXT_FRAGLIMIT"));
			G_ExitLevel(0, false);
			break;
		}
	}
}

CVAR(Float, timelimit, 0.f, CVF_SERVERINFO)
CVAR(Int, wipetype, 1, CVF_ARCHIVE)
CVAR(Int, snd_drawoutput, 0, 0)
CVAR(Bool, disableautoload, false, CVF_ARCHIVE | CVF_NOSTARTCALL | CVF_GLOBAL)

CUSTOM_CVAR(Int, showenyelk, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0)
		self = 0;
	else if (self > 2)
		self = 2;
}

namespace
{

// Null when no texture of that name exists.
FTexture *CursorTexture(const char *name)
{
	FTextureID id = TexMan.GetTexture(name, TEXUSE_Any);
	return TexMan[id];
}

} // namespace

CUSTOM_CVAR(String, vid_cursor, "None", CVF_ARCHIVE | CVF_NOSTARTCALL)
{
	const char *name = self;
	if (strcasecmp(name, "None") == 0)
	{
		// "None" asks for no picture of the player's own: the game's, or the
		// system's cursor when the game names none. It is no texture name,
		// so it is never looked up (which would report it as unknown).
		if (gameinfo.CursorPic.IsEmpty())
		{
			I_SetCursor(nullptr);
			return;
		}
		name = gameinfo.CursorPic.GetChars();
	}
	if (!I_SetCursor(CursorTexture(name)))
		I_SetCursor(CursorTexture("cursor"));
}
