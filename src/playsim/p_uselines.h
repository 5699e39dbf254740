#pragma once
// What a player's use key, a puzzle item and the conversation key do to the
// lines and actors in front of an actor.

#include "core/vectors.h"

class AActor;
struct player_t;

// Line flag that stops a use where the line stands.
constexpr unsigned ML_BLOCKUSE = 0x2000000;
// Kinds of sector actions a use sets off.
enum
{
	SECSPAC_Use = 16,
	SECSPAC_UseWall = 32,
};
// The special a puzzle item opens.
constexpr int UsePuzzleItem = 129;

// The player's use: switches, doors and usable actors in reach, with a
// grunt when something is in the way and nothing was used.
void P_UseLines(player_t *player);
// Walks from start to end, using what is met; foundline is set when a line
// with an opening was crossed. True when the use was handled or blocked.
bool P_UseTraverse(AActor *usething, const DVector2 &start, const DVector2 &end, bool &foundline);
// Whether a plain line between start and end stops the user.
bool P_NoWayTraverse(AActor *usething, const DVector2 &start, const DVector2 &end);
// Opens the line or actor in front of the user that waits for puzzle item
// PuzzleItemType. True when one was opened.
bool P_UsePuzzleItem(AActor *PuzzleItemUser, int PuzzleItemType);

// Starts a conversation with the talker in front of the player (straight
// ahead, or a little to either side); true when one started.
bool P_TalkFacing(AActor *player);
