#pragma once
// The input state between tic commands: movement speeds, turn speeds and
// the settings the tic-command builder reads.

#include <cstdint>

#include "console/c_cvars.h"

class AInventory;

// Bits of a tic command's buttons that have no button action of the player
// code: the scoreboard key, and running.
enum
{
	BT_SHOWSCORES = 0x100000,
	BT_RUN = 0x2000000,
};

// The net commands the input writes, with their wire codes.
enum EInputNetCommand : uint8_t
{
	INPUT_DEM_INVUSEALL = 18,
	INPUT_DEM_INVUSE = 19,
	INPUT_DEM_PAUSE = 20,
	INPUT_DEM_SAVEGAME = 21,
	INPUT_DEM_INVDROP = 34,
	INPUT_DEM_CENTERVIEW = 36,
	INPUT_DEM_CROUCH = 39,
	INPUT_DEM_REVERTCAMERA = 66,
};

// SendItemUse's value that uses every item.
inline AInventory *const SendItemUseAll = reinterpret_cast<AInventory *>(uintptr_t(1));

// Game tics a turn key has been held.
extern int turnheld;
// Walking and running speeds (index 0 walk, 1 run), forward and sideways
// ones derived from the normal speeds and turbo.
extern int forwardmove[2];
extern int sidemove[2];
extern const float normforwardmove[2];
extern const float normsidemove[2];
// Turn speeds: walking, running, and the slow start of each.
extern int angleturn[4];
extern int lookspeed[2];
extern int flyspeed[2];

EXTERN_CVAR(Bool, cl_run)
EXTERN_CVAR(Float, m_forward)
EXTERN_CVAR(Float, m_side)
EXTERN_CVAR(Int, displaynametags)
EXTERN_CVAR(Int, nametagcolor)
EXTERN_CVAR(Bool, bot_allowspy)
