#include "gameflow/g_players.h"

player_t players[MAXPLAYERS];
bool playeringame[MAXPLAYERS];
int consoleplayer;
