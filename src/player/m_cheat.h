#pragma once
// The generic cheats of net command 10, by number.

struct player_t;

enum ECheatCommand
{
	CHT_GOD = 0,
	CHT_NOCLIP = 1,
	CHT_NOTARGET = 2,
	CHT_IDDQD = 18,       // god mode with the god-mode health
	CHT_CHASECAM = 20,
	CHT_FLY = 21,
	CHT_MORPH = 22,
	CHT_POWER = 23,
	CHT_ANUBIS = 31,
	CHT_RESURRECT = 35,
	CHT_CLEARFROZENPROPS = 36,
	CHT_BUDDHA = 49,
	CHT_NOCLIP2 = 50,
	CHT_BUDDHA2 = 51,
	CHT_GOD2 = 52,
};

// Applies one cheat to a player.
void cht_DoCheat(player_t *player, int cheat);
