#pragma once
// A player's input for one tic. Both records are written to demos,
// savegames and the network field by field, so their layout in memory is
// free.

#include <cstdint>

struct usercmd_t
{
	uint32_t buttons;
	int16_t pitch;       // up and down view
	int16_t yaw;         // left and right view
	int16_t roll;
	int16_t forwardmove;
	int16_t sidemove;
	int16_t upmove;
};

struct ticcmd_t
{
	usercmd_t ucmd;
	int16_t consistancy; // checks that the peers' games have not drifted
};

class FSerializer;
// The savegame form: a user command is an object of "buttons", "pitch",
// "yaw", "roll", "forwardmove", "sidemove" and "upmove"; a tic command an
// object of "consistency" and "ucmd".
FSerializer &Serialize(FSerializer &arc, const char *key, usercmd_t &cmd, usercmd_t *def);
FSerializer &Serialize(FSerializer &arc, const char *key, ticcmd_t &cmd, ticcmd_t *def);
