// The least versions of the player's per-tic services: until players move
// and weapon layers interpolate, each call is recorded with the slot.

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/standinlog.h"

void P_PlayerThink(player_t *player)
{
	StandInLog.Record("P_PlayerThink", static_cast<int>(player - players));
}

void DPSprite::NewTick()
{
	StandInLog.Record("DPSprite::NewTick");
}
