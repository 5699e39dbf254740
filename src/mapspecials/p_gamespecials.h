#pragma once
// The handlers of the specials that act on players and on the game as a
// whole: player properties, cameras, exits and the end of the game,
// autosave, skill change, earthquakes, noise alerts and the communicator.

#include "mapspecials/p_moverspecials.h"

#define GAME_SPECIAL(name) \
	int LS_##name(line_t *ln, AActor *it, bool backSide, int arg0, int arg1, int arg2, int arg3, int arg4);
GAME_SPECIAL(Autosave)
GAME_SPECIAL(Teleport_NewMap)
GAME_SPECIAL(Teleport_EndGame)
GAME_SPECIAL(Radius_Quake)
GAME_SPECIAL(NoiseAlert)
GAME_SPECIAL(SendToCommunicator)
GAME_SPECIAL(ChangeSkill)
GAME_SPECIAL(SetPlayerProperty)
GAME_SPECIAL(ChangeCamera)
GAME_SPECIAL(Exit_Normal)
GAME_SPECIAL(Exit_Secret)
#undef GAME_SPECIAL

// The slots of the player and game family, by number.
inline constexpr FSpecialSlot GameSpecialSlots[] = {
    {15, &LS_Autosave},
    {74, &LS_Teleport_NewMap},
    {75, &LS_Teleport_EndGame},
    {120, &LS_Radius_Quake},
    {173, &LS_NoiseAlert},
    {174, &LS_SendToCommunicator},
    {179, &LS_ChangeSkill},
    {191, &LS_SetPlayerProperty},
    {237, &LS_ChangeCamera},
    {243, &LS_Exit_Normal},
    {244, &LS_Exit_Secret},
};
