#pragma once
// The byte toolkit of everything that leaves this machine for another or goes
// into a demo: cursor readers and writers, the delta packing of a tic's user
// command, and the chunks that frame demo sections. Every multi-byte value is
// big-endian, read and written a byte at a time, so that the layout is the
// same on every machine whatever its byte order or alignment rules.
//
// A cursor is a pointer to a byte pointer; every routine advances it past
// what it handled. The routines check no bounds: the caller guarantees room
// (writers) or a complete record (readers).

#include <cstdint>

#include "platform/d_ticcmd.h"

// Codes of the net commands: a one-byte code followed by its arguments in the
// stream of the tic being built. Codes without a name here are not executable.
enum EDemoCommand
{
	DEM_USERCMD = 1,         // a packed user command follows (ends a tic's list)
	DEM_EMPTYUSERCMD = 2,    // the same user command as the previous tic
	DEM_MUSICCHANGE = 4,     // string music
	DEM_PRINT = 5,           // string text
	DEM_CENTERPRINT = 6,     // string text
	DEM_STOP = 7,            // end of a demo, read by the demo player
	DEM_UINFCHANGED = 8,     // user-information strings
	DEM_SINFCHANGED = 9,     // byte name length + 64 * type, name, value
	DEM_GENERICCHEAT = 10,   // byte cheat number
	DEM_GIVECHEAT = 11,      // string class, 32-bit amount
	DEM_SAY = 12,            // byte flags (1 team, 2 action), string text
	DEM_DROPPLAYER = 13,     // byte player, read by the demo player
	DEM_CHANGEMAP = 14,      // string map
	DEM_SUICIDE = 15,
	DEM_ADDBOT = 16,         // byte, string, 4 bytes
	DEM_KILLBOTS = 17,
	DEM_INVUSEALL = 18,
	DEM_INVUSE = 19,         // 32-bit inventory id
	DEM_PAUSE = 20,
	DEM_SAVEGAME = 21,       // string file, string description
	DEM_SUMMON = 26,         // string class
	DEM_FOV = 27,            // byte field of view for every player
	DEM_MYFOV = 28,          // byte field of view for the sender
	DEM_CHANGEMAP2 = 29,     // byte position, string map
	DEM_RUNSCRIPT = 32,      // 16-bit script, byte count, 32-bit arguments
	DEM_SINFCHANGEDXOR = 33, // byte name length, name, byte bit + 32 * set
	DEM_INVDROP = 34,        // 32-bit inventory id, 32-bit amount
	DEM_WARPCHEAT = 35,      // 16-bit x, y, z
	DEM_CENTERVIEW = 36,
	DEM_SUMMONFRIEND = 37,   // string class
	DEM_SPRAY = 38,          // string decal
	DEM_CROUCH = 39,
	DEM_RUNSCRIPT2 = 40,     // DEM_RUNSCRIPT with the "always" flag
	DEM_CHECKAUTOSAVE = 41,
	DEM_DOAUTOSAVE = 42,
	DEM_MORPHEX = 43,        // string class
	DEM_SUMMONFOE = 44,      // string class
	DEM_TAKECHEAT = 47,      // string class, 32-bit amount
	DEM_ADDCONTROLLER = 48,  // byte player
	DEM_DELCONTROLLER = 49,  // byte player
	DEM_KILLCLASSCHEAT = 50, // string class
	DEM_SUMMON2 = 52,        // string class, 16-bit angle, 16-bit tid, byte special, 5 32-bit arguments
	DEM_SUMMONFRIEND2 = 53,  // as DEM_SUMMON2
	DEM_SUMMONFOE2 = 54,     // as DEM_SUMMON2
	DEM_ADDSLOTDEFAULT = 55, // byte slot, weapon
	DEM_ADDSLOT = 56,        // byte slot, weapon
	DEM_SETSLOT = 57,        // byte slot, byte count, weapons
	DEM_SUMMONMBF = 58,      // string class
	DEM_CONVREPLY = 59,      // 16-bit node, byte reply
	DEM_CONVCLOSE = 60,
	DEM_CONVNULL = 61,
	DEM_RUNSPECIAL = 62,     // 16-bit special, byte count, 32-bit arguments
	DEM_SETPITCHLIMIT = 63,  // byte down, byte up
	DEM_ADVANCEINTER = 64,
	DEM_RUNNAMEDSCRIPT = 65, // string name, byte 0x80 "always" + count, 32-bit arguments
	DEM_REVERTCAMERA = 66,
	DEM_SETSLOTPNUM = 67,    // byte player, byte slot, byte count, weapons
	DEM_REMOVE = 68,         // string class
	DEM_FINISHGAME = 69,
	DEM_NETEVENT = 70,       // string name, byte count (3), 3 32-bit arguments, byte manual
	DEM_MDK = 71,            // string damage type
};

int ReadByte(uint8_t **stream);
// Sign-extended.
int ReadWord(uint8_t **stream);
int ReadLong(uint8_t **stream);
float ReadFloat(uint8_t **stream);
// A copy allocated with new[]; the caller frees it with delete[].
char *ReadString(uint8_t **stream);
// Points into the stream itself.
const char *ReadStringConst(uint8_t **stream);

void WriteByte(uint8_t value, uint8_t **stream);
void WriteWord(short value, uint8_t **stream);
void WriteLong(int value, uint8_t **stream);
void WriteFloat(float value, uint8_t **stream);
// The characters and the terminating NUL.
void WriteString(const char *string, uint8_t **stream);

// The fields of ucmd that differ from basis (a null basis is all zero),
// behind a flag byte; returns the bytes written. Button bits 29 to 31 never
// travel: the receiver keeps its basis's.
int PackUserCmd(const usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream);
// Fills ucmd from basis (a null basis is all zero; basis may be ucmd itself)
// and replaces the fields the packed form holds; returns the bytes read.
int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream);
// As above, for bytes from outside that end at end: -1, with neither the
// command nor the stream changed, when the packed command runs past end.
int UnpackUserCmd(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream, const uint8_t *end);
// Whether the packed command at stream ends at or before end: bytes from a
// file or another machine are checked before they are unpacked.
bool PackedUserCmdFits(const uint8_t *stream, const uint8_t *end);
// DEM_USERCMD and the packed delta when ucmd differs from basis, else
// DEM_EMPTYUSERCMD alone; returns the bytes written, the marker included.
int WriteUserCmdMessage(usercmd_t *ucmd, const usercmd_t *basis, uint8_t **stream);

// Writes the four-character id and leaves room for the length, which
// FinishChunk fills in.
void StartChunk(int id, uint8_t **stream);
// Stores the pending chunk's body length and pads an odd body to an even
// size; does nothing when no chunk is pending.
void FinishChunk(uint8_t **stream);
// From a chunk's length field, past the length, the body and the pad.
void SkipChunk(uint8_t **stream);
// As above, for bytes from outside that end at end: false, with the stream
// unmoved, when the length field, the body or its pad runs past end or the
// length is negative.
bool SkipChunk(uint8_t **stream, const uint8_t *end);
