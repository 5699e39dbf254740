#pragma once
// A player's thinking each tic: turning the tic command into movement,
// the eye height with its bob, crouching, death and the countdowns.

#include "core/vectors.h"

class AActor;
struct player_t;

// One tic of the player (declared with the record in d_player.h too).
void P_PlayerThink(player_t *player);
// Turning, contact with the floor and the walking thrust of one tic.
void P_MovePlayer(player_t *player);
// Adds move along angle to the player's own walking momentum; a forward
// move in water or while flying is shortened by the pitch.
void P_Bob(player_t *player, DAngle angle, double move, bool forward);
// Pushes the pawn along angle; in water or while flying part of the push
// goes up or down with the pitch.
void P_ForwardThrust(player_t *player, DAngle angle, double move);
void P_SideThrust(player_t *player, DAngle angle, double move);
// The bob, the eye height's recovery after a landing and viewz.
void P_CalcHeight(player_t *player);
// One crouch step: direction 1 up, -1 down.
void P_CrouchMove(player_t *player, int direction);
// One tic of a dead player.
void P_DeathThink(player_t *player);
// Damage on landing, by the falling damage style of the level and game.
void P_FallingDamage(AActor *actor);
// The falling damage style: 0 none, 8, 16 or 24.
int P_FallingDamageStyle();
// The sprite and scale a pawn is drawn with: the skin's scale, and the
// crouch sprite (or a squashed body) while crouched.
void P_CheckPlayerSprite(AActor *actor, int &spritenum, DVector2 &scale);
