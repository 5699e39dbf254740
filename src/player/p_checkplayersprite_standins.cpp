// Least version of the player's drawing adjustment: until skins and
// crouching are applied to the body, it is drawn as its state says.

#include "player/d_player.h"

void P_CheckPlayerSprite(AActor *, int &, DVector2 &)
{
}
