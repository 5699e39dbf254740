#pragma once
// The two interpreters of script code and the choice between them. Both run
// the same loop with the same results; the checked one first verifies what
// the code builder guarantees and stops the program when it does not hold.

#include "core/foundationimports.h"
#include "scripting/vm/vmframe.h"

class PClass;

struct VMExec_Unchecked
{
	static int Exec(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret);
};

struct VMExec_Checked
{
	static int Exec(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret);
};

enum EVMEngine
{
	EngineDefault = 0,
	EngineUnchecked = 1,
	EngineChecked = 2,
};

// The float-to-integer conversions of the cast instruction (CAST_F2I and
// CAST_F2U), which constant folding repeats so that a constant converts as
// the same value in a variable does. Toward zero; out of range and NaN give
// what the processor's conversion gives.
int VMFloatToInt(double v);
int VMFloatToUnsigned(double v);

// Sets VMExec; values outside the enumeration change nothing.
void VMSelectEngine(EVMEngine engine);

