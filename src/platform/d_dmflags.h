#pragma once
// The deathmatch rule words.

#include "console/c_cvars.h"

// Bits of dmflags2.
enum
{
	DF2_CHASECAM = 0x200000, // players may use the chase camera in deathmatch
};

EXTERN_CVAR(Int, dmflags2)
