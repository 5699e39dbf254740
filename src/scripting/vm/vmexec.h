#pragma once
// The two interpreters of script code and the choice between them. Both run
// the same loop with the same results; the checked one first verifies what
// the code builder guarantees and stops the program when it does not hold.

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

// The play/ui scope checks of calls through an object and of new. The
// expression compiler owns the rules and fills these at program load; each
// aborts when the code of that side may not do it. Side codes are passed as
// the instruction carries them, minus one.
struct FVMScopeHooks
{
	void (*ValidateCall)(PClass *selftype, VMFunction *calledfunc, int outerside);
	void (*ValidateNew)(PClass *cls, int outerside);
};
extern FVMScopeHooks VMScopeHooks;
