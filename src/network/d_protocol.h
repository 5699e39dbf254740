#pragma once
// Codes of the net commands: a one-byte code followed by its arguments in the
// stream of the tic being built. Multi-byte values are big-endian.

enum EDemoCommand
{
	DEM_UINFCHANGED = 8,  // user-information strings
	DEM_SINFCHANGED = 9,  // byte name length + 64 * type, name, value
	DEM_SINFCHANGEDXOR = 33, // byte name length, name, byte bit + 32 * set
	DEM_CENTERVIEW = 36,
};
