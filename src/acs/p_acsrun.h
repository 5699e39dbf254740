#pragma once
// What the opcode families beside the interpreter's core see of a run: the
// operand stack and the code stream, both checked on every access, and the
// run's own settings. A family answers whether the opcode was its own.

#include <cstdint>

#include "acs/p_acs.h"
#include "core/i_error.h"

class FRemapTable;

// A code fetch that would read outside the module; the run reports it and
// ends the script.
struct FACSBadCodeAddress
{
	uint32_t Offset;
};

struct FACSRunView
{
	DLevelScript *Script;
	FACSStack &Stack;
	FBehavior *Module;
	const uint8_t *Data;
	uint32_t Size;
	int Format;
	uint32_t &Pc;
	// Applied to the arguments the special opcodes take from the stack or
	// as code ints.
	int32_t SpecialArgMask;
	// Where the optional operands of a HUD message begin; -1 for none.
	int &OptionalArgMark;
	// The translation the translation opcodes build, or null.
	FRemapTable *&Translation;
	FString &WorkString;
	// The running frame's locals and their arrays.
	ACSLocalVariables &Locals;
	ACSLocalArrays *&Arrays;

	int32_t &At(int index)
	{
		if (unsigned(index) >= unsigned(FACSStack::STACK_SIZE))
			I_Error("Out of bounds memory access in ACS VM");
		return Stack.buffer[index];
	}
	void Push(int32_t value)
	{
		At(Stack.sp) = value;
		Stack.sp++;
	}
	int32_t Pop()
	{
		const int32_t value = At(Stack.sp - 1);
		Stack.sp--;
		return value;
	}
	// Counted from the top: 1 is the topmost entry.
	int32_t &Top(int depth = 1) { return At(Stack.sp - depth); }
	void Drop(int count)
	{
		if (count > Stack.sp)
			I_Error("Out of bounds memory access in ACS VM");
		Stack.sp -= count;
	}

	void Need(uint32_t bytes) const
	{
		if (Pc > Size || Size - Pc < bytes)
			throw FACSBadCodeAddress{Pc};
	}
	uint32_t FetchInt()
	{
		Need(4);
		const uint8_t *at = Data + Pc;
		Pc += 4;
		return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
	}
	uint8_t FetchByte()
	{
		Need(1);
		return Data[Pc++];
	}
	// One byte in the compact format, a code int otherwise.
	uint32_t FetchIndex() { return Format == 2 ? FetchByte() : FetchInt(); }
};

// Line specials, lines, sectors, fades, plane watchers, translations and
// the level.
bool ACS_SpecialOpcode(FACSRunView &run, int opcode);
// Building and showing text.
bool ACS_PrintOpcode(FACSRunView &run, int opcode);
// Sounds, sequences and music.
bool ACS_SoundOpcode(FACSRunView &run, int opcode);
