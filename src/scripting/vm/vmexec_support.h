#pragma once
// What the interpreter loop calls outside its hot handlers: conversions,
// float operations, the checked interpreter's verdicts and the aborts for
// code that no builder makes. Private to the interpreter.

#include <cstdint>

#include "scripting/vm/vmframe.h"

// Ends the program naming the violated condition, the interpreter's source
// and the line. Holds in every build type.
[[noreturn]] void VMAssertionFailed(const char *condition, int line);

// cast (codes 0-19) from register b into register a; other codes change
// nothing.
void VMDoCast(const VMRegisters &reg, int a, int b, int cast);
// castb (codes 20-23): 0 or 1.
int VMDoCastB(const VMRegisters &reg, int b, int cast);
// flop code on v; 0 for a code above 22.
double VMDoFLOP(int code, double v);

// The class of "Actor", which new refuses; null until it exists.
PClass *VMActorClass();

// Verifies the register and constant operands of one instruction against
// the frame's and the function's counts, as the opcode's mode word names
// them. A failure names line, the place in the interpreter that dispatched
// the instruction.
void VMCheckOperands(const VMOP *pc, const VMFrame *f, const VMScriptFunction *sfunc, int line);
