#pragma once
// Codes of the net commands: a one-byte code followed by its arguments in the
// stream of the tic being built. Multi-byte values are big-endian.

#include <cstdint>

struct usercmd_t;

enum EDemoCommand
{
	DEM_USERCMD = 1,         // a delta-packed user command follows
	DEM_EMPTYUSERCMD = 2,    // the user command is the previous one
	DEM_STOP = 7,            // the recording ends here
	DEM_UINFCHANGED = 8,     // user-information strings
	DEM_SINFCHANGED = 9,     // byte name length + 64 * type, name, value
	DEM_GENERICCHEAT = 10,   // byte cheat number
	DEM_GIVECHEAT = 11,      // string class, 32-bit amount
	DEM_SAY = 12,            // byte flags (1 team, 2 action), string text
	DEM_DROPPLAYER = 13,     // byte player: the player leaves the game
	DEM_CHANGEMAP = 14,      // string map
	DEM_SUMMON = 26,         // string class
	DEM_FOV = 27,            // byte field of view for every player
	DEM_CHANGEMAP2 = 29,     // byte position, string map
	DEM_RUNSCRIPT = 32,      // 16-bit script, byte count, 32-bit arguments
	DEM_SINFCHANGEDXOR = 33, // byte name length, name, byte bit + 32 * set
	DEM_WARPCHEAT = 35,      // 16-bit x, y, z
	DEM_CENTERVIEW = 36,
	DEM_SUMMONFRIEND = 37,   // string class
	DEM_RUNSCRIPT2 = 40,     // DEM_RUNSCRIPT with the "always" flag
	DEM_MORPHEX = 43,        // string class
	DEM_SUMMONFOE = 44,      // string class
	DEM_TAKECHEAT = 47,      // string class, 32-bit amount
	DEM_SUMMON2 = 52,        // string class, 16-bit angle, 16-bit tid, byte special, 5 32-bit arguments
	DEM_SUMMONFRIEND2 = 53,  // as DEM_SUMMON2
	DEM_SUMMONFOE2 = 54,     // as DEM_SUMMON2
	DEM_SUMMONMBF = 58,      // string class
	DEM_RUNSPECIAL = 62,     // 16-bit special, byte count, 32-bit arguments
	DEM_RUNNAMEDSCRIPT = 65, // string name, byte 0x80 "always" + count, 32-bit arguments
	DEM_NETEVENT = 70,       // string name, byte count (3), 3 32-bit arguments, byte manual
};

// Decodes a user command packed against basis (null: all zero) from *stream
// into ucmd and moves the stream past it; gives the bytes read. Fields the
// packed form leaves out, and button bits 29 to 31, keep the basis's values.
int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream);
