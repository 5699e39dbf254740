#pragma once
// The fix-up commands of the compatibility table: their keywords and the
// operands that follow each in the lump and in the command stream. The
// reader writes the stream by this table and the fixer walks it by it.

#include <iterator>

#include "maploader/compatibility.h"

// How an operand is written in the lump; each becomes one stream integer.
enum ECompatOperand : uint8_t
{
	OP_None,
	OP_Int,
	OP_Fixed,      // a float times 65536, truncated
	OP_Fixed256,   // a float times 256, truncated
	OP_Plane,      // "floor" 0 or "ceil" 1
	OP_Side,       // "Front" 0 or "Back" 1
	OP_Part,       // "Top" 0, "Mid" 1 or "Bot" 2
	OP_Special,    // a special's name, its number
	OP_Texture,    // a texture name, its index in CompatTexNames
};

constexpr int MAX_COMPAT_OPERANDS = 7;

struct FCompatCommand
{
	const char *Name; // first, for the scanner's table match
	ECompatCommand Number;
	ECompatOperand Operands[MAX_COMPAT_OPERANDS];

	int OperandCount() const
	{
		int count = 0;
		while (count < MAX_COMPAT_OPERANDS && Operands[count] != OP_None)
			count++;
		return count;
	}
};

// Indexed by command number; entry 0 is the end of a map's commands.
inline constexpr FCompatCommand CompatCommands[] = {
	{"", CP_END, {}},
	{"clearlineflags", CP_CLEARFLAGS, {OP_Int, OP_Int}},
	{"setlineflags", CP_SETFLAGS, {OP_Int, OP_Int}},
	{"setlinespecial", CP_SETSPECIAL, {OP_Int, OP_Special, OP_Int, OP_Int, OP_Int, OP_Int, OP_Int}},
	{"clearlinespecial", CP_CLEARSPECIAL, {OP_Int}},
	{"setactivation", CP_SETACTIVATION, {OP_Int, OP_Int}},
	{"setsectoroffset", CP_SETSECTOROFFSET, {OP_Int, OP_Plane, OP_Fixed}},
	{"setsectorspecial", CP_SETSECTORSPECIAL, {OP_Int, OP_Int}},
	{"setwallyscale", CP_SETWALLYSCALE, {OP_Int, OP_Side, OP_Part, OP_Fixed}},
	{"setwalltexture", CP_SETWALLTEXTURE, {OP_Int, OP_Side, OP_Part, OP_Texture}},
	{"setthingxy", CP_SETTHINGXY, {OP_Int, OP_Fixed256, OP_Fixed256}},
	{"setthingz", CP_SETTHINGZ, {OP_Int, OP_Fixed256}},
	{"setsectortag", CP_SETTAG, {OP_Int, OP_Int}},
	{"setthingflags", CP_SETTHINGFLAGS, {OP_Int, OP_Int}},
	{"setvertex", CP_SETVERTEX, {OP_Int, OP_Fixed256, OP_Fixed256}},
	{"setthingskills", CP_SETTHINGSKILLS, {OP_Int, OP_Int}},
	{"setsectortexture", CP_SETSECTORTEXTURE, {OP_Int, OP_Plane, OP_Texture}},
	{"setsectorlight", CP_SETSECTORLIGHT, {OP_Int, OP_Int}},
	{nullptr, CP_END, {}},
};

constexpr int NUM_COMPAT_COMMANDS = int(std::size(CompatCommands)) - 1;
