// A player's input by number, for scripts and actions that react to what
// the player pressed.

#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"

int P_Thing_CheckInputNum(player_t *p, int inputnum)
{
	if (p == nullptr)
		return 0;
	// 0 to 7: the command as the player sent it; 8 to 15: as the game
	// adjusted it. The view and move fields are signed 16-bit.
	const usercmd_t &sent = p->original_cmd;
	const usercmd_t &used = p->cmd.ucmd;
	switch (inputnum)
	{
	case 0: return int(p->original_oldbuttons);
	case 1: return int(sent.buttons);
	case 2: return int16_t(sent.pitch);
	case 3: return int16_t(sent.yaw);
	case 4: return int16_t(sent.roll);
	case 5: return int16_t(sent.forwardmove);
	case 6: return int16_t(sent.sidemove);
	case 7: return int16_t(sent.upmove);
	case 8: return int(p->oldbuttons);
	case 9: return int(used.buttons);
	case 10: return int16_t(used.pitch);
	case 11: return int16_t(used.yaw);
	case 12: return int16_t(used.roll);
	case 13: return int16_t(used.forwardmove);
	case 14: return int16_t(used.sidemove);
	case 15: return int16_t(used.upmove);
	default: return 0;
	}
}
