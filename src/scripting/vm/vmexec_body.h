// The interpreter loop, compiled twice by vmexec.cpp: with Checked false it
// trusts the code builder; with Checked true it first verifies what the
// builder guarantees. Both have the same effects.
//
// Dispatch is threaded: every handler ends by jumping through the table to
// the next one, so each opcode has its own indirect branch and its own
// prediction history.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "core/cmath.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "scripting/vm/vmexec.h"
#include "scripting/vm/vmexec_support.h"

namespace
{

// Tolerance of the approximate float compares. For example, 1.0 and 1.00001 differ by less than
// this and compare equal.
constexpr double VM_EPSILON = 1 / 65536.0;

// memcpy reads any address without alignment demands or aliasing trouble, since the bytes come
// from script-described memory.
template<class T>
T VMLoad(const uint8_t *ptr)
{
	T value;
	memcpy(&value, ptr, sizeof(T));
	return value;
}

template<class T>
void VMStore(uint8_t *ptr, T value)
{
	memcpy(ptr, &value, sizeof(T));
}

// The arithmetic is done in unsigned, so overflow wraps modulo 2^32 instead of being undefined.
// For example, WrapAdd(INT_MAX, 1) gives INT_MIN.
inline int WrapAdd(int x, int y) { return int(uint32_t(x) + uint32_t(y)); }
inline int WrapSub(int x, int y) { return int(uint32_t(x) - uint32_t(y)); }
inline int WrapMul(int x, int y) { return int(uint32_t(x) * uint32_t(y)); }
// Shift counts keep only their low five bits, so a shift by 33 acts as a shift by 1.
inline int ShiftLeft(int x, int n) { return int(uint32_t(x) << (n & 31)); }
inline int ShiftRightLogical(int x, int n) { return int(uint32_t(x) >> (n & 31)); }
inline int ShiftRightArith(int x, int n) { return x >> (n & 31); }

// The smallest integer divided by -1 wraps to itself with remainder 0,
// where the processor would trap.
inline int SignedDiv(int x, int y)
{
	// A zero divisor aborts the script instead of trapping in the processor.
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	if (y == -1)
		return WrapSub(0, x);
	// C++ division truncates toward zero: -7 / 2 is -3, and SignedMod gives -1.
	return x / y;
}

inline int SignedMod(int x, int y)
{
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	if (y == -1)
		return 0;
	return x % y;
}

inline int UnsignedDiv(int x, int y)
{
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	// The bits are read unsigned, so -2 / 2 gives 0x7FFFFFFF rather than -1.
	return int(uint32_t(x) / uint32_t(y));
}

inline int UnsignedMod(int x, int y)
{
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	return int(uint32_t(x) % uint32_t(y));
}

inline double FloatDiv(double x, double y)
{
	// Unlike the vector divisions below, a zero divisor aborts here instead of giving an infinity.
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	return x / y;
}

// Floored: the result has the sign of the divisor.
inline double FloatMod(double x, double y)
{
	if (y == 0)
		ThrowAbortException(VMABORT_DIVISION_BY_ZERO, nullptr);
	// For example, -1 mod 3: floor(-1/3) is -1, so the result is -1 + 3 = 2. And 5 mod -3:
	// floor(-1.67) is -2, so the result is 5 - 6 = -1.
	return x - std::floor(x / y) * y;
}

// Approximate equality holds when the values are within VM_EPSILON of each other.
inline bool FloatEq(double x, double y, bool approx) { return approx ? std::fabs(x - y) < VM_EPSILON : x == y; }
// Approximate less-than holds only when x is below y by more than VM_EPSILON.
inline bool FloatLt(double x, double y, bool approx) { return approx ? (x - y) < -VM_EPSILON : x < y; }
inline bool FloatLe(double x, double y, bool approx) { return approx ? (x - y) <= -VM_EPSILON : x <= y; }

void BoundCheck(int index, int limit)
{
	// An index equal to the limit is already outside. Index 5 with limit 5 aborts, while 4 passes.
	if (index >= limit)
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Max.index = %u, current index = %u\n", unsigned(limit), unsigned(index));
	if (index < 0)
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Negative current index = %i\n", index);
}

// Drops the last count parameter cells of a frame, releasing strings.
inline void PopParams(VMFrame *f, VMValue *param, int count)
{
	// The count is clamped at the cells present. With NumParam 5 and count 2, cells 3 and 4 are
	// released and 3 remain; dropping 5 from 3 leaves 0.
	const int top = f->NumParam;
	const int rest = std::max(top - count, 0);
	for (VMValue *cell = param + rest, *end = param + top; cell < end; ++cell)
	{
		// Only string cells own anything to release.
		if (cell->Type == REGT_STRING)
			[[unlikely]] cell->Kill();
	}
	f->NumParam = uint16_t(rest);
}

// Runs a native called from script code. The time it takes is not script
// time; an abort leaving it names it in the stack trace.
int CallNative(VMNativeFunction *native, VMValue *params, int numparams, VMReturn *ret, int numret)
{
	// Adding the clock before the call and subtracting it after takes the native's elapsed time
	// off VMCycles[0]. A native starting at 100 and ending at 130 lowers the counter by 30.
	VMCycles[0] += VMClock();
	try
	{
		int stored = native->NativeCall(params, native->DefaultArgs, numparams, ret, numret);
		VMCycles[0] -= VMClock();
		return stored;
	}
	catch (CVMAbortException &err)
	{
		VMCycles[0] -= VMClock();
		err.MaybePrintMessage();
		CVMAbortException::AddTraceLine("Called from %s\n", native->PrintableName.GetChars());
		throw;
	}
	catch (const std::bad_alloc &)
	{
		VMCycles[0] -= VMClock();
		try
		{
			ThrowOutOfMemory();
		}
		catch (CVMAbortException &err)
		{
			err.MaybePrintMessage();
			CVMAbortException::AddTraceLine("Called from %s\n", native->PrintableName.GetChars());
			throw;
		}
	}
	catch (...)
	{
		VMCycles[0] -= VMClock();
		throw;
	}
}

// Pushes the frame of a script callee and fills it from the parameter
// cells. Kept out of the loop, whose many values leave few processor
// registers free, so that the frame's offsets stay in registers.
[[gnu::noinline]] VMFrame *PushScriptFrame(VMFrameStack *stack, VMScriptFunction *script, VMRegisters &reg,
    VMValue *params, int numparams)
{
	// When the caller passed fewer cells than the callee's argument count, or VMCopyParams reports
	// failure, VMFillParamsWithDefaults fills the frame instead.
	const int numargs = script->NumArgs;
	// Filled through a copy of its own: the stores to the registers could
	// alias the caller's, which would read them again after each store.
	VMRegisters callee;
	VMFrame *frame = stack->AllocFrame(script, callee);
	if (numparams < numargs || !VMCopyParams(params, numargs, callee))
		[[unlikely]] VMFillParamsWithDefaults(params, frame, numparams);
	// The caller's view switches to the callee's registers only after the frame is filled.
	reg = callee;
	return frame;
}

} // namespace

// if constexpr compiles the test out of the unchecked loop. In the checked loop, a failed
// condition reports its text with the source line.
#define VMCHECK(cond, text) \
	do \
	{ \
		if constexpr (Checked) \
		{ \
			if (!(cond)) \
				VMAssertionFailed(text, __LINE__); \
		} \
	} while (0)

// Stores one value into a result slot, by the register-type byte.
template<bool Checked>
[[gnu::always_inline]] inline void SetReturn(const VMRegisters &reg, const VMFrame *frame, const VMScriptFunction *func, VMReturn *ret, int regtype, int regnum)
{
	// The value's type, less its constant bit, must be what the caller's slot expects; only
	// checked builds verify it.
	VMCHECK((regtype & ~REGT_KONST) == ret->RegType, "(regtype & ~REGT_KONST) == ret->RegType");
	const bool konst = (regtype & REGT_KONST) != 0;
	switch (regtype & REGT_TYPE)
	{
	case REGT_INT:
		VMCHECK(!(regtype & REGT_MULTIREG), "!(regtype & REGT_MULTIREG)");
		if (konst)
		{
			VMCHECK(regnum < func->NumKonstD, "regnum < func->NumKonstD");
			ret->SetInt(func->KonstD[regnum]);
		}
		else
		{
			VMCHECK(regnum < frame->NumRegD, "regnum < frame->NumRegD");
			ret->SetInt(reg.d[regnum]);
		}
		break;
	case REGT_FLOAT:
	{
		// MULTIREG3 is tested first. A three-part vector copies three doubles, a two-part vector
		// two, and a plain float one.
		const int count = (regtype & REGT_MULTIREG3) ? 3 : (regtype & REGT_MULTIREG2) ? 2 : 1;
		const double *src;
		if (konst)
		{
			VMCHECK(regnum + count <= func->NumKonstF, "regnum < func->NumKonstF");
			src = &func->KonstF[regnum];
		}
		else
		{
			VMCHECK(regnum + count <= frame->NumRegF, "regnum < frame->NumRegF");
			src = &reg.f[regnum];
		}
		// Floats are written straight through the slot's target, several doubles in a row for a
		// vector.
		auto *out = static_cast<double *>(ret->Target);
		for (int i = 0; i < count; ++i)
			out[i] = src[i];
		break;
	}
	case REGT_STRING:
		VMCHECK(!(regtype & REGT_MULTIREG), "!(regtype & REGT_MULTIREG)");
		if (konst)
		{
			VMCHECK(regnum < func->NumKonstS, "regnum < func->NumKonstS");
			ret->SetString(func->KonstS[regnum]);
		}
		else
		{
			VMCHECK(regnum < frame->NumRegS, "regnum < frame->NumRegS");
			ret->SetString(reg.s[regnum]);
		}
		break;
	// Every other type is a pointer, stored with its tag from the constant tags or the register
	// tags.
	default:
		VMCHECK(!(regtype & REGT_MULTIREG), "!(regtype & REGT_MULTIREG)");
		if (konst)
		{
			VMCHECK(regnum < func->NumKonstA, "regnum < func->NumKonstA");
			ret->SetTaggedPointer(func->KonstA[regnum], func->KonstATags()[regnum]);
		}
		else
		{
			VMCHECK(regnum < frame->NumRegA, "regnum < frame->NumRegA");
			ret->SetTaggedPointer(reg.a[regnum], reg.atag[regnum]);
		}
		break;
	}
}

// Makes the result slots of a call from the result instructions after it.
template<bool Checked>
[[gnu::always_inline]] inline void FillReturns(const VMRegisters &reg, const VMFrame *frame, const VMOP *retval, VMReturn *returns, int numret)
{
	// Each RESULT word after a call names the type and register for one result. The slot points
	// straight at that register, so the callee's return writes into the caller's registers.
	for (int i = 0; i < numret; ++i, ++retval)
	{
		VMCHECK(retval->op == OP_RESULT, "retval->op == OP_RESULT");
		const int type = retval->b;
		const int regnum = retval->c;
		// Results land in registers only, never in constants.
		VMCHECK(!(type & REGT_KONST), "!(type & REGT_KONST)");
		VMReturn &slot = returns[i];
		slot.RegType = uint8_t(type);
		slot.TagOffset = 0;
		if constexpr (!Checked)
		{
			// Integers first, without the jump through the table.
			if (type == REGT_INT)
			{
				slot.Target = &reg.d[regnum];
				continue;
			}
		}
		switch (type & REGT_TYPE)
		{
		case REGT_INT:
			VMCHECK(regnum < frame->NumRegD, "regnum < frame->NumRegD");
			slot.Target = &reg.d[regnum];
			break;
		case REGT_FLOAT:
			VMCHECK(regnum < frame->NumRegF, "regnum < frame->NumRegF");
			slot.Target = &reg.f[regnum];
			break;
		case REGT_STRING:
			VMCHECK(regnum < frame->NumRegS, "regnum < frame->NumRegS");
			slot.Target = &reg.s[regnum];
			break;
		default:
			VMCHECK(regnum < frame->NumRegA, "regnum < frame->NumRegA");
			slot.Target = &reg.a[regnum];
			// For a pointer, the slot also records how far its tag byte lies from the pointer
			// register, so both can be written.
			slot.TagOffset = int16_t(&reg.atag[regnum] - reinterpret_cast<uint8_t *>(&reg.a[regnum]));
			break;
		}
	}
}

// One invocation: the function of the newest frame, which the caller
// pushed and pops, and every script function called from it, each in a
// frame of its own on top of its caller's. A script calling a script does
// not nest this function: the caller's state waits in the frame stack's
// caller states until the callee returns, and the handlers below unwind
// the frames of this invocation one by one, as nested invocations would.
template<bool Checked>
static int VMExecLoop(VMFrameStack *stack, const VMOP *pc, VMReturn *ret, int numret)
{
#define xx(op, name, mode) &&op_##op,
	// A table of label addresses indexed directly by the opcode byte. VM_OPCODES fills the first
	// NUM_OPS entries in opcode order and op_BAD the rest, so every byte has a target.
	static const void *const ops[256] = {
		VM_OPCODES(xx)
		&&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD,
		&&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD,
		&&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD,
		&&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD, &&op_BAD,
	};
#undef xx
	// Compilation fails if the opcode list changes length while the padding stays the same.
	static_assert(NUM_OPS + 35 == 256, "every opcode byte has a handler");

	// The running function's frame, at depth in the frame stack; base is
	// the depth of the frame this invocation began with.
	const int base = stack->Depth;
	int depth = base;
	VMFrame *f = stack->TopFrame();
	VMScriptFunction *sfunc;
	VMRegisters reg(f);
	const int *konstd;
	const double *konstf;
	void *const *konsta;
	int try_depth = 0;
	// For each active try level of the running function only, holds the CATCH instruction where
	// its handler starts. Callers' levels wait in their caller states.
	const VMOP *exception_frames[MAX_TRY_DEPTH];
	// The running function's caller state, looked up at its first call.
	VMCallerState *state = nullptr;
	VMReturn returns[MAX_RETURNS]; // of natives; script callees write into the caller's state

// Makes f the running function's frame.
#define ENTERFRAME() \
	do \
	{ \
		reg = VMRegisters(f); \
		ENTERFUNC(); \
	} while (0)
// ENTERFUNC refreshes the cached constant pools whenever the running function changes. ENTERFRAME
// also rebuilds the register view from the frame.
#define ENTERFUNC() \
	do \
	{ \
		sfunc = f->Func; \
		konstd = sfunc->KonstD; \
		konstf = sfunc->KonstF; \
		konsta = sfunc->KonstA; \
	} while (0)
// Pops the running function's frame and makes its caller the running
// function again, at its call; caller is left at the caller's state.
#define LEAVEFRAME() \
	do \
	{ \
		f = stack->PopFrame(); \
		depth--; \
		caller = state->Prev; \
		state = caller; \
		reg = caller->Regs; \
		ENTERFUNC(); \
		pc = caller->PC; \
		ret = caller->Ret; \
		numret = caller->NumRet; \
		try_depth = caller->TryDepth; \
		std::copy_n(caller->Handlers, try_depth, exception_frames); \
	} while (0)

// An exception thrown while a callee's frame was set up leaves the callee's
// frame pushed and the callee's registers in reg: the running function
// gets its own back.
#define RESTOREREGS() \
	do \
	{ \
		while (stack->Depth > depth) \
			stack->PopFrame(); \
		reg = VMRegisters(f); \
	} while (0)

// An abort leaves every function of this invocation, each naming itself in
// the stack trace; a function that ended by a tail call outside any try
// level is gone already and names nothing.
#define UNWINDABORT(err) \
	do \
	{ \
		RESTOREREGS(); \
		(err).MaybePrintMessage(); \
		for (;;) \
		{ \
			CVMAbortException::AddTraceLine("Called from %s at %s, line %d\n", sfunc->PrintableName.GetChars(), \
			    sfunc->SourceFileName.GetChars(), sfunc->PCToLine(pc)); \
			do \
			{ \
				if (depth == base) \
					throw; \
				LEAVEFRAME(); \
			} while (caller->Tail && caller->TryDepth == 0); \
		} \
	} while (0)

	// The frame the invocation's caller pushed becomes the running one.
	ENTERFRAME();

// Read where used: few instructions use them, and a call and a return
// would otherwise load them again each time.
#define KONSTS (sfunc->KonstS)
#define KONSTATAG (sfunc->KonstATags())
#define A (pc->a)
#define B (pc->b)
#define C (pc->c)
#define Cs (int8_t(pc->c))
#define BC (pc->i16u)
#define BCs (pc->i16)
#define ABCs (pc->i24())
// In checked builds, each instruction's operands are verified against the frame and function
// before its handler runs.
#define DISPATCH() \
	do \
	{ \
		if constexpr (Checked) \
			VMCheckOperands(pc, f, sfunc, __LINE__); \
		goto *ops[pc->op]; \
	} while (0)
#define NEXTOP \
	do \
	{ \
		++pc; \
		DISPATCH(); \
	} while (0)
// The jump after a compare is taken when the result equals CMP_CHECK.
#define CMPJMP(test) \
	do \
	{ \
		VMCHECK(pc[1].op == OP_JMP, "pc[1].op == OP_JMP"); \
		if (bool(test) == bool(A & CMP_CHECK)) \
			pc += 2 + JMPOFS(pc + 1); \
		else \
			pc += 2; \
		DISPATCH(); \
	} while (0)
// A null base register aborts with the given reason before the offset is added.
#define GETADDR(basereg, offset, reason) \
	uint8_t *ptr = static_cast<uint8_t *>(reg.a[basereg]); \
	if (ptr == nullptr) \
		ThrowAbortException(reason, nullptr); \
	ptr += (offset)
#define LOADOP(name, basereg, offset, body) \
	op_##name: \
	{ \
		GETADDR(basereg, offset, VMABORT_READ_NIL); \
		body; \
	} \
	NEXTOP;
#define STOREOP(name, offset, body) \
	op_##name: \
	{ \
		GETADDR(A, offset, VMABORT_WRITE_NIL); \
		body; \
	} \
	NEXTOP;
// Each memory instruction has two forms. The byte offset comes from integer constant C, or from
// integer register C in the _R form.
#define LOADPAIR(name, body) LOADOP(name, B, konstd[C], body) LOADOP(name##_R, B, reg.d[C], body)
#define STOREPAIR(name, body) STOREOP(name, konstd[C], body) STOREOP(name##_R, reg.d[C], body)

	// Scratch values for the call, tail and return paths. They are declared once so that the gotos
	// between those labels share them.
	VMFunction *callee;
	VMScriptFunction *script;
	VMCallerState *caller;
	VMValue *params;
	int numparams;
	// The number of results the returning function stored, carried through do_return.
	int stored;

// After a script exception is caught, pc points at the handler's code and control comes back here,
// inside a fresh try block.
resume:
	try
	{
		DISPATCH();

	op_NOP:
		NEXTOP;
	// BCs is the 16-bit field read signed, so LI loads values from -32768 to 32767.
	op_LI:
		reg.d[A] = BCs;
		NEXTOP;
	op_LK:
		reg.d[A] = konstd[BC];
		NEXTOP;
	op_LKF:
		reg.f[A] = konstf[BC];
		NEXTOP;
	op_LKS:
		reg.s[A] = KONSTS[BC];
		NEXTOP;
	op_LKA:
		reg.a[A] = konsta[BC];
		reg.atag[A] = KONSTATAG[BC];
		NEXTOP;
	// The _R loads index the pool by d[B] + C. Checked builds compare that index as unsigned, so a
	// negative index fails too.
	op_LK_R:
		VMCHECK(unsigned(reg.d[B] + C) < sfunc->NumKonstD, "sfunc != NULL && d[b] + c < sfunc->NumKonstD");
		reg.d[A] = konstd[reg.d[B] + C];
		NEXTOP;
	op_LKF_R:
		VMCHECK(unsigned(reg.d[B] + C) < sfunc->NumKonstF, "sfunc != NULL && d[b] + c < sfunc->NumKonstF");
		reg.f[A] = konstf[reg.d[B] + C];
		NEXTOP;
	op_LKS_R:
		VMCHECK(unsigned(reg.d[B] + C) < sfunc->NumKonstS, "sfunc != NULL && d[b] + c < sfunc->NumKonstS");
		reg.s[A] = KONSTS[reg.d[B] + C];
		NEXTOP;
	op_LKA_R:
		VMCHECK(unsigned(reg.d[B] + C) < sfunc->NumKonstA, "sfunc != NULL && d[b] + c < sfunc->NumKonstA");
		reg.a[A] = konsta[reg.d[B] + C];
		reg.atag[A] = KONSTATAG[reg.d[B] + C];
		NEXTOP;
	op_LF:
		VMCHECK(sfunc->ExtraSpace > 0, "sfunc->ExtraSpace > 0");
		reg.a[A] = f->GetExtra();
		reg.atag[A] = ATAG_PLAIN;
		NEXTOP;
	// META and CLSS read the class of a non-null object; null aborts as a nil read.
	op_META:
	{
		auto *o = static_cast<DObject *>(reg.a[B]);
		if (o == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		VMCHECK(reg.atag[B] == ATAG_OBJECT, "reg.atag[b] == ATAG_OBJECT");
		reg.a[A] = o->GetClass()->MetaBlock;
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;
	op_CLSS:
	{
		auto *o = static_cast<DObject *>(reg.a[B]);
		if (o == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		VMCHECK(reg.atag[B] == ATAG_OBJECT, "reg.atag[b] == ATAG_OBJECT");
		reg.a[A] = o->GetClass();
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;

	// LB and LH sign-extend, LBU and LHU zero-extend, and LSP widens a 32-bit float to double.
	LOADPAIR(LB, reg.d[A] = VMLoad<int8_t>(ptr))
	LOADPAIR(LH, reg.d[A] = VMLoad<int16_t>(ptr))
	LOADPAIR(LW, reg.d[A] = VMLoad<int32_t>(ptr))
	LOADPAIR(LBU, reg.d[A] = VMLoad<uint8_t>(ptr))
	LOADPAIR(LHU, reg.d[A] = VMLoad<uint16_t>(ptr))
	LOADPAIR(LSP, reg.f[A] = double(VMLoad<float>(ptr)))
	LOADPAIR(LDP, reg.f[A] = VMLoad<double>(ptr))
	LOADPAIR(LS, reg.s[A] = *reinterpret_cast<const FString *>(ptr))
	LOADPAIR(LO, {
		auto *o = VMLoad<DObject *>(ptr);
		if (o != nullptr && (o->ObjFlags & ObjDestroyed))
		{
			// A destroyed object reads as null, and the field itself is cleared so that later
			// reads find null directly.
			o = nullptr;
			VMStore<DObject *>(ptr, nullptr);
		}
		reg.a[A] = o;
		reg.atag[A] = ATAG_OBJECT;
	})
	LOADPAIR(LOS, {
		reg.a[A] = VMLoad<DObject *>(ptr);
		reg.atag[A] = ATAG_OBJECT;
	})
	LOADPAIR(LP, {
		reg.a[A] = VMLoad<void *>(ptr);
		reg.atag[A] = ATAG_PLAIN;
	})
	LOADPAIR(LV2, {
		reg.f[A] = VMLoad<double>(ptr);
		reg.f[A + 1] = VMLoad<double>(ptr + 8);
	})
	LOADPAIR(LV3, {
		reg.f[A] = VMLoad<double>(ptr);
		reg.f[A + 1] = VMLoad<double>(ptr + 8);
		reg.f[A + 2] = VMLoad<double>(ptr + 16);
	})
	LOADPAIR(LCS, {
		// A string variable never given a value holds no characters.
		const char *text = VMLoad<const char *>(ptr);
		reg.s[A] = text != nullptr ? text : "";
	})
	LOADOP(LBIT, B, 0, reg.d[A] = (*ptr & C) != 0)

	STOREPAIR(SB, VMStore<uint8_t>(ptr, uint8_t(reg.d[B])))
	STOREPAIR(SH, VMStore<uint16_t>(ptr, uint16_t(reg.d[B])))
	STOREPAIR(SW, VMStore<int32_t>(ptr, reg.d[B]))
	STOREPAIR(SSP, VMStore<float>(ptr, float(reg.f[B])))
	STOREPAIR(SDP, VMStore<double>(ptr, reg.f[B]))
	STOREPAIR(SS, *reinterpret_cast<FString *>(ptr) = reg.s[B])
	STOREPAIR(SP, VMStore<void *>(ptr, reg.a[B]))
	STOREPAIR(SO, {
		auto *o = static_cast<DObject *>(reg.a[B]);
		VMStore<DObject *>(ptr, o);
		if (o != nullptr)
			GC::WriteBarrier(o);
	})
	STOREPAIR(SV2, {
		VMStore<double>(ptr, reg.f[B]);
		VMStore<double>(ptr + 8, reg.f[B + 1]);
	})
	STOREPAIR(SV3, {
		VMStore<double>(ptr, reg.f[B]);
		VMStore<double>(ptr + 8, reg.f[B + 1]);
		VMStore<double>(ptr + 16, reg.f[B + 2]);
	})
	STOREOP(SBIT, 0, {
		if (reg.d[B] != 0)
			*ptr |= uint8_t(C);
		else
			*ptr &= uint8_t(~C);
	})

	op_MOV:
		reg.d[A] = reg.d[B];
		NEXTOP;
	op_MOVF:
		reg.f[A] = reg.f[B];
		NEXTOP;
	op_MOVS:
		reg.s[A] = reg.s[B];
		NEXTOP;
	op_MOVA:
		reg.a[A] = reg.a[B];
		reg.atag[A] = reg.atag[B];
		NEXTOP;
	// MOV2 and MOV3 copy two or three consecutive float registers.
	op_MOV2:
		VMCHECK(A + 1 < f->NumRegF && B + 1 < f->NumRegF, "a + 1 < f->NumRegF && b + 1 < f->NumRegF");
		reg.f[A] = reg.f[B];
		reg.f[A + 1] = reg.f[B + 1];
		NEXTOP;
	op_MOV3:
		VMCHECK(A + 2 < f->NumRegF && B + 2 < f->NumRegF, "a + 2 < f->NumRegF && b + 2 < f->NumRegF");
		reg.f[A] = reg.f[B];
		reg.f[A + 1] = reg.f[B + 1];
		reg.f[A + 2] = reg.f[B + 2];
		NEXTOP;
	// CAST covers the kinds below CASTB_I. The CASTB kinds instead produce an integer in d[A].
	op_CAST:
		VMCHECK(C < CASTB_I, "c <= CAST_TEXTURE2S");
		VMDoCast(reg, A, B, C);
		NEXTOP;
	op_CASTB:
		VMCHECK(C >= CASTB_I && C < NUM_CASTS, "c >= CASTB_I && c <= CASTB_S");
		reg.d[A] = VMDoCastB(reg, B, C);
		NEXTOP;
	// A failed cast gives null, as does a null object, and neither aborts. The target class comes
	// from register or constant C, depending on the opcode.
	op_DYNCAST_R:
	op_DYNCAST_K:
	{
		auto *o = static_cast<DObject *>(reg.a[B]);
		auto *cls = static_cast<PClass *>(pc->op == OP_DYNCAST_R ? reg.a[C] : konsta[C]);
		reg.a[A] = o != nullptr && o->IsKindOf(cls) ? o : nullptr;
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;
	// The class form tests the class in B itself for inheritance, not an object's class.
	op_DYNCASTC_R:
	op_DYNCASTC_K:
	{
		auto *cls = static_cast<PClass *>(reg.a[B]);
		auto *target = static_cast<PClass *>(pc->op == OP_DYNCASTC_R ? reg.a[C] : konsta[C]);
		reg.a[A] = cls != nullptr && cls->InheritsFrom(target) ? cls : nullptr;
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;

	// If d[A] equals the unsigned 16-bit field, the next instruction runs; otherwise it is
	// skipped. With d[A] 5 and BC 5, pc advances by 1.
	op_TEST:
		if (reg.d[A] == int(BC))
			pc += 1;
		else
			pc += 2;
		DISPATCH();
	// Compares with the negated field: BC 3 matches d[A] -3.
	op_TESTN:
		if (reg.d[A] == -int(BC))
			pc += 1;
		else
			pc += 2;
		DISPATCH();
	// Offsets count from the instruction after the jump.
	op_JMP:
		pc += 1 + JMPOFS(pc);
		DISPATCH();
	// The instructions after IJMP form a table of jumps. With BCs 0 and d[A] 2, control goes to
	// the third one, which must itself be a jump to the chosen code.
	op_IJMP:
		VMCHECK(pc[1].op == OP_JMP, "pc[1].op == OP_JMP");
		pc += 1 + BCs + reg.d[A];
		VMCHECK(pc->op == OP_JMP, "pc->op == OP_JMP");
		DISPATCH();

	// Each argument is built in place in the next free parameter cell of the running frame.
	// NumParam counts the cells, and the call later takes the top B of them.
	op_PARAM:
	{
		VMValue *cell = &reg.param[f->NumParam];
		const int c = C;
		// Integers first, without the jump through the table.
		if (B == REGT_INT)
		{
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(reg.d[c]);
			f->NumParam++;
			NEXTOP;
		}
		switch (B)
		{
		case REGT_INT:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(reg.d[c]);
			f->NumParam++;
			break;
		case REGT_FLOAT:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(reg.f[c]);
			f->NumParam++;
			break;
		case REGT_STRING:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(reg.s[c]);
			f->NumParam++;
			break;
		case REGT_POINTER:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(reg.a[c], reg.atag[c]);
			f->NumParam++;
			break;
		case REGT_INT | REGT_KONST:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(konstd[c]);
			f->NumParam++;
			break;
		case REGT_FLOAT | REGT_KONST:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(konstf[c]);
			f->NumParam++;
			break;
		case REGT_STRING | REGT_KONST:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(KONSTS[c]);
			f->NumParam++;
			break;
		case REGT_POINTER | REGT_KONST:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(konsta[c], KONSTATAG[c]);
			f->NumParam++;
			break;
		// A vector goes as two or three separate float cells, one per register.
		case REGT_FLOAT | REGT_MULTIREG2:
			VMCHECK(f->NumParam < sfunc->MaxParam - 1, "f->NumParam < sfunc->MaxParam - 1");
			::new (cell) VMValue(reg.f[c]);
			::new (cell + 1) VMValue(reg.f[c + 1]);
			f->NumParam += 2;
			break;
		case REGT_FLOAT | REGT_MULTIREG3:
			VMCHECK(f->NumParam < sfunc->MaxParam - 2, "f->NumParam < sfunc->MaxParam - 2");
			::new (cell) VMValue(reg.f[c]);
			::new (cell + 1) VMValue(reg.f[c + 1]);
			::new (cell + 2) VMValue(reg.f[c + 2]);
			f->NumParam += 3;
			break;
		// An out argument passes the address of the caller's own register, so the callee's writes
		// reach it. The tag is plain.
		case REGT_ADDROF | REGT_INT:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(static_cast<void *>(&reg.d[c]), ATAG_PLAIN);
			f->NumParam++;
			break;
		case REGT_ADDROF | REGT_FLOAT:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(static_cast<void *>(&reg.f[c]), ATAG_PLAIN);
			f->NumParam++;
			break;
		case REGT_ADDROF | REGT_STRING:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(static_cast<void *>(&reg.s[c]), ATAG_PLAIN);
			f->NumParam++;
			break;
		case REGT_ADDROF | REGT_POINTER:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue(static_cast<void *>(&reg.a[c]), ATAG_PLAIN);
			f->NumParam++;
			break;
		case REGT_NIL:
			VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
			::new (cell) VMValue();
			f->NumParam++;
			break;
		// Checked builds report the failed check first. Both builds then abort with the type byte.
		default:
			VMCHECK(false, "0 && \"unknown parameter type\"");
			ThrowAbortException(VMABORT_OTHER, "unknown parameter type %d", B);
		}
	}
		NEXTOP;
	// The 24-bit field, read signed, is pushed as an integer cell.
	op_PARAMI:
		VMCHECK(f->NumParam < sfunc->MaxParam, "f->NumParam < sfunc->MaxParam");
		::new (&reg.param[f->NumParam]) VMValue(ABCs);
		f->NumParam++;
		NEXTOP;

	// In checked builds, a constant callee must be tagged as an object.
	op_CALL_K:
		VMCHECK(KONSTATAG[A] == ATAG_OBJECT, "konstatag[a] == ATAG_OBJECT");
		callee = static_cast<VMFunction *>(konsta[A]);
		goto do_call;
	op_CALL:
		callee = static_cast<VMFunction *>(reg.a[A]);
	do_call:
		// B is the number of cells the call consumes, and C is the number of RESULT words that
		// follow the call.
		numparams = B;
		VMCHECK(numparams <= f->NumParam, "B <= f->NumParam");
		VMCHECK(C <= MAX_RETURNS, "C <= MAX_RETURNS");
		// returns holds only MAX_RETURNS slots, so more results abort in both builds.
		if (C > MAX_RETURNS)
			ThrowAbortException(VMABORT_OTHER, "too many results for one call: %d", C);
		// An abstract virtual function leaves a null entry.
		if (callee == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		// The call takes the top B cells. With NumParam 7 and B 3, those are cells 4, 5 and 6.
		params = reg.param + f->NumParam - numparams;
		if (callee->VarFlags & VFLAG_Native)
		{
			// A native runs nested in this loop and writes its results through the local slots
			// into the registers the RESULT words name.
			FillReturns<Checked>(reg, f, pc + 1, returns, C);
			// The count the native stored is compared with C only in checked builds.
			[[maybe_unused]] int numret = CallNative(static_cast<VMNativeFunction *>(callee), params, numparams, returns, C);
			VMCHECK(numret == C, "numret == C && \"Number of parameters returned differs from what was expected by the caller\"");
			goto call_done;
		}
		script = static_cast<VMScriptFunction *>(callee);
		// A script function without code does nothing. Its cells are popped, the result words are
		// skipped, and the result registers keep what they held.
		if (script->Code == nullptr)
			goto call_done;
		// The caller state of this depth is looked up on the first call only; after that, enter
		// and LEAVEFRAME keep state current.
		if (state == nullptr)
			state = &stack->CallerState(depth);
		caller = state;
		// The result slots live in the caller state rather than the local array, because the loop
		// moves on to the callee and comes back through LEAVEFRAME.
		FillReturns<Checked>(reg, f, pc + 1, caller->Returns, C);
		caller->Tail = false;
		goto enter;
	// PopParams releases the B cells. pc then skips the C result words, and NEXTOP skips the call
	// itself: a call at 10 with C 2 goes on at 13.
	call_done:
		PopParams(f, reg.param, B);
		pc += C; // past the result words
		NEXTOP;

	op_TAIL_K:
		VMCHECK(KONSTATAG[A] == ATAG_OBJECT, "konstatag[a] == ATAG_OBJECT");
		callee = static_cast<VMFunction *>(konsta[A]);
		goto do_tail;
	op_TAIL:
		callee = static_cast<VMFunction *>(reg.a[A]);
	do_tail:
		// The cells stay pushed: popping this function's frame releases
		// them.
		numparams = B;
		VMCHECK(numparams <= f->NumParam, "B <= f->NumParam");
		if (callee == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		params = reg.param + f->NumParam - numparams;
		if (callee->VarFlags & VFLAG_Native)
		{
			// A native tail callee writes straight into this function's own result slots, and its
			// stored count becomes this function's count.
			stored = CallNative(static_cast<VMNativeFunction *>(callee), params, numparams, ret, numret);
			goto do_return;
		}
		script = static_cast<VMScriptFunction *>(callee);
		if (script->Code == nullptr)
		{
			stored = 0;
			goto do_return;
		}
		// The callee's results are this function's own. This function's
		// handlers stay active until the callee returns.
		if (state == nullptr)
			state = &stack->CallerState(depth);
		caller = state;
		// Tail makes do_return pass straight through this function when the callee returns.
		caller->Tail = true;

	// Pushes the frame of script, fills it from the numparams cells at
	// params and runs it; caller receives the state of the running
	// function, which is suspended until the callee returns.
	enter:
	{
		// Counts every call that enters a script frame.
		VMCalls[0]++;
		// The registers are saved before PushScriptFrame overwrites reg with the callee's
		// registers.
		caller->Regs = reg;
		// This may throw; until the callee's frame is entered, the handlers
		// below see the caller running, perhaps with a frame above its own,
		// which they pop before taking the caller's registers back.
		VMFrame *newf = PushScriptFrame(stack, script, reg, params, numparams);
		VMCallerState &next = stack->NextCallerState(*caller, depth);
		// The call instruction is kept. When the callee returns, call_done skips it and its result
		// words.
		caller->PC = pc;
		caller->Ret = ret;
		caller->NumRet = numret;
		caller->TryDepth = try_depth;
		std::copy_n(exception_frames, try_depth, caller->Handlers);
		// An ordinary callee writes into the C slots FillReturns made. A tail callee keeps this
		// function's ret and numret, so its results go straight to this function's caller.
		if (!caller->Tail)
		{
			ret = caller->Returns;
			numret = C;
		}
		// The callee starts with no try levels of its own. The caller's levels were copied into
		// its state and return with LEAVEFRAME.
		try_depth = 0;
		depth++;
		state = &next;
		assert(depth == stack->Depth);
		f = newf;
		ENTERFUNC();
		// Execution continues in the callee within this same loop, with no nested C++ call.
		pc = script->Code;
		DISPATCH();
	}

	// The running function returns stored results: to the code that began
	// this invocation, or to the script function that called it, which goes
	// on after its call. A function that ended by a tail call returns with
	// its callee.
	do_return:
		// For example, A calls B and B tail-calls C. When C returns, LEAVEFRAME makes B the
		// running function; B's state says Tail, so B returns too with C's count. Then A, not a
		// tail caller, resumes at call_done.
		for (;;)
		{
			if (depth == base)
				return stored;
			LEAVEFRAME();
			if (!caller->Tail)
				goto call_done;
		}

	// The virtual table is indexed by C through the object's own class; a null object aborts.
	op_VTBL:
	{
		auto *o = static_cast<DObject *>(reg.a[B]);
		if (o == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		PClass *p = o->GetClass();
		VMCHECK(C < p->VirtualTable.Size(), "C < p->Virtuals.Size()");
		reg.a[A] = p->VirtualTable[C];
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;
	// The scope hook is optional. When present, it gets the object's class, the constant function
	// and B less one.
	op_SCOPE:
	{
		auto *o = static_cast<DObject *>(reg.a[A]);
		if (o == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		VMCHECK(C < sfunc->NumKonstA, "sfunc != NULL && c < sfunc->NumKonstA");
		if (FoundationImports.VMScope.ValidateCall != nullptr)
			FoundationImports.VMScope.ValidateCall(o->GetClass(), static_cast<VMFunction *>(konsta[C]), B - 1);
	}
		NEXTOP;
	// RESULT words are skipped by call_done and never run in valid code.
	op_RESULT:
		VMCHECK(false, "0 && \"result executed directly\"");
		NEXTOP;
	op_RET:
	{
		// The common last return of one integer register, without the
		// jump through the table of types.
		if constexpr (!Checked)
		{
			// The common final return of one integer into slot 0. With numret 0 nothing is stored
			// and the count is 0.
			if (A == 128 && B == REGT_INT)
			{
				stored = 0;
				if (numret > 0)
				{
					ret->SetInt(reg.d[C]);
					stored = 1;
				}
				goto do_return;
			}
		}
		if (B == REGT_NIL)
		{
			stored = 0;
			goto do_return;
		}
		VMCHECK(ret != nullptr || numret == 0, "ret != NULL || numret == 0");
		// The low seven bits of a choose the slot, and the high bit marks the last return. A slot
		// past what the caller asked for is skipped.
		const int slot = A & 127;
		if (slot < numret)
			SetReturn<Checked>(reg, f, sfunc, &ret[slot], B, C);
		if (A & 128)
		{
			// The count is capped by numret. A final return into slot 2 with numret 2 stores
			// nothing there and reports 2.
			stored = std::min(slot + 1, numret);
			goto do_return;
		}
	}
		NEXTOP;
	op_RETI:
	{
		VMCHECK(ret != nullptr || numret == 0, "ret != NULL || numret == 0");
		// Same slot rules as RET, with the signed 16-bit field as the integer value.
		const int slot = A & 127;
		if (slot < numret)
		{
			VMCHECK(ret[slot].RegType == REGT_INT, "(regtype & ~REGT_KONST) == ret->RegType");
			ret[slot].SetInt(BCs);
		}
		if (A & 128)
		{
			stored = std::min(slot + 1, numret);
			goto do_return;
		}
	}
		NEXTOP;
	// Creation needs a non-null class with a native constructor that is not abstract and does not
	// derive from the actor class when that class exists. A nonzero C goes to the scope hook less
	// one.
	op_NEW_K:
	op_NEW:
	{
		PClass *cls;
		if (pc->op == OP_NEW_K)
		{
			VMCHECK(KONSTATAG[B] == ATAG_OBJECT, "konstatag[b] == ATAG_OBJECT");
			cls = static_cast<PClass *>(konsta[B]);
		}
		else
		{
			cls = static_cast<PClass *>(reg.a[B]);
		}
		if (cls == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		if (cls->NativeConstructor == nullptr)
			ThrowAbortException(VMABORT_OTHER, "Class %s requires native construction", cls->TypeIdent.GetChars());
		if (cls->ObjFlags & ObjAbstract)
			ThrowAbortException(VMABORT_OTHER, "Cannot instantiate abstract class %s", cls->TypeIdent.GetChars());
		PClass *actor = VMActorClass();
		if (actor != nullptr && cls->InheritsFrom(actor))
			ThrowAbortException(VMABORT_OTHER, "Cannot create actors with 'new'");
		if (C != 0 && FoundationImports.VMScope.ValidateNew != nullptr)
			FoundationImports.VMScope.ValidateNew(cls, C - 1);
		reg.a[A] = cls->CreateNew();
		reg.atag[A] = ATAG_OBJECT;
	}
		NEXTOP;
	// The try's offset points at its CATCH instruction, recorded as the innermost handler. Nesting
	// past MAX_TRY_DEPTH aborts in both builds.
	op_TRY:
		VMCHECK(try_depth < MAX_TRY_DEPTH, "try_depth < MAX_TRY_DEPTH");
		if (try_depth >= MAX_TRY_DEPTH)
			ThrowAbortException(VMABORT_TOO_MANY_TRIES, nullptr);
		exception_frames[try_depth] = pc + 1 + JMPOFS(pc);
		VMCHECK(exception_frames[try_depth]->op == OP_CATCH, "exception_frames[try_depth]->op == OP_CATCH");
		try_depth++;
		NEXTOP;
	// Leaving A try levels drops the innermost A handlers.
	op_UNTRY:
		VMCHECK(A <= try_depth, "a <= try_depth");
		try_depth -= A;
		NEXTOP;
	op_THROW:
	{
		// A selects a register or a constant as the source of the thrown object. Any other A
		// aborts with the abort code held in BC.
		DObject *thrown;
		if (A == THROW_REG)
			thrown = static_cast<DObject *>(reg.a[B]);
		else if (A == THROW_KONST)
		{
			VMCHECK(KONSTATAG[B] == ATAG_OBJECT, "konstatag[b] == ATAG_OBJECT");
			thrown = static_cast<DObject *>(konsta[B]);
		}
		else
			ThrowAbortException(EVMAbortException(BC), nullptr);
		// Matching reads the class of what is thrown.
		if (thrown == nullptr)
			ThrowAbortException(VMABORT_READ_NIL, nullptr);
		// Caught by the VMException handler below, in this function or a caller.
		ThrowVMException(static_cast<VMException *>(thrown));
	}
	op_CATCH:
		VMCHECK(false, "0 && \"catch executed directly\"");
		NEXTOP;
	// Each form aborts unless 0 <= d[A] < limit. The limit comes from the immediate, the constant
	// pool or a register.
	op_BOUND:
		BoundCheck(reg.d[A], int(BC));
		NEXTOP;
	op_BOUND_K:
		BoundCheck(reg.d[A], konstd[BC]);
		NEXTOP;
	op_BOUND_R:
		BoundCheck(reg.d[A], reg.d[B]);
		NEXTOP;

	op_CONCAT:
	{
		FString joined = reg.s[B] + reg.s[C];
		reg.s[A] = joined;
	}
		NEXTOP;
	op_LENS:
		reg.d[A] = int(reg.s[B].Len());
		NEXTOP;
	op_CMPS:
	{
		const int mode = A;
		if constexpr (Checked)
		{
			if (mode & CMP_KONST_B)
				VMCHECK(B < sfunc->NumKonstS, "sfunc != NULL && b < sfunc->NumKonstS");
			else
				VMCHECK(B < f->NumRegS, "b < f->NumRegS");
			if (mode & CMP_KONST_C)
				VMCHECK(C < sfunc->NumKonstS, "sfunc != NULL && c < sfunc->NumKonstS");
			else
				VMCHECK(C < f->NumRegS, "c < f->NumRegS");
		}
		const char *left = ((mode & CMP_KONST_B) ? KONSTS[B] : reg.s[B]).GetChars();
		const char *right = ((mode & CMP_KONST_C) ? KONSTS[C] : reg.s[C]).GetChars();
		// CMP_APPROX makes the comparison ignore case. Any method other than EQ or LT acts as LE.
		const int result = (mode & CMP_APPROX) ? strcasecmp(left, right) : strcmp(left, right);
		const int method = mode & CMP_METHOD_MASK;
		bool test;
		if (method == CMP_EQ)
			test = result == 0;
		else if (method == CMP_LT)
			test = result < 0;
		else
		{
			VMCHECK(method == CMP_LE, "method == CMP_LE");
			test = result <= 0;
		}
		CMPJMP(test);
	}

	// A register shift count is masked to 0..31. An immediate count is only checked, and only in
	// checked builds.
	op_SLL_RR:
		reg.d[A] = ShiftLeft(reg.d[B], reg.d[C]);
		NEXTOP;
	op_SLL_RI:
		VMCHECK(C <= 31, "C <= 31");
		reg.d[A] = ShiftLeft(reg.d[B], C);
		NEXTOP;
	op_SLL_KR:
		reg.d[A] = ShiftLeft(konstd[B], reg.d[C]);
		NEXTOP;
	op_SRL_RR:
		reg.d[A] = ShiftRightLogical(reg.d[B], reg.d[C]);
		NEXTOP;
	op_SRL_RI:
		VMCHECK(C <= 31, "C <= 31");
		reg.d[A] = ShiftRightLogical(reg.d[B], C);
		NEXTOP;
	op_SRL_KR:
		reg.d[A] = ShiftRightLogical(konstd[B], reg.d[C]);
		NEXTOP;
	op_SRA_RR:
		reg.d[A] = ShiftRightArith(reg.d[B], reg.d[C]);
		NEXTOP;
	op_SRA_RI:
		VMCHECK(C <= 31, "C <= 31");
		reg.d[A] = ShiftRightArith(reg.d[B], C);
		NEXTOP;
	op_SRA_KR:
		reg.d[A] = ShiftRightArith(konstd[B], reg.d[C]);
		NEXTOP;

	op_ADD_RR:
		reg.d[A] = WrapAdd(reg.d[B], reg.d[C]);
		NEXTOP;
	op_ADD_RK:
		reg.d[A] = WrapAdd(reg.d[B], konstd[C]);
		NEXTOP;
	// Cs is c read as a signed 8-bit value, so 0xFF adds -1.
	op_ADDI:
		reg.d[A] = WrapAdd(reg.d[B], Cs);
		NEXTOP;
	op_SUB_RR:
		reg.d[A] = WrapSub(reg.d[B], reg.d[C]);
		NEXTOP;
	op_SUB_RK:
		reg.d[A] = WrapSub(reg.d[B], konstd[C]);
		NEXTOP;
	op_SUB_KR:
		reg.d[A] = WrapSub(konstd[B], reg.d[C]);
		NEXTOP;
	op_MUL_RR:
		reg.d[A] = WrapMul(reg.d[B], reg.d[C]);
		NEXTOP;
	op_MUL_RK:
		reg.d[A] = WrapMul(reg.d[B], konstd[C]);
		NEXTOP;
	op_DIV_RR:
		reg.d[A] = SignedDiv(reg.d[B], reg.d[C]);
		NEXTOP;
	op_DIV_RK:
		reg.d[A] = SignedDiv(reg.d[B], konstd[C]);
		NEXTOP;
	op_DIV_KR:
		reg.d[A] = SignedDiv(konstd[B], reg.d[C]);
		NEXTOP;
	op_DIVU_RR:
		reg.d[A] = UnsignedDiv(reg.d[B], reg.d[C]);
		NEXTOP;
	op_DIVU_RK:
		reg.d[A] = UnsignedDiv(reg.d[B], konstd[C]);
		NEXTOP;
	op_DIVU_KR:
		reg.d[A] = UnsignedDiv(konstd[B], reg.d[C]);
		NEXTOP;
	op_MOD_RR:
		reg.d[A] = SignedMod(reg.d[B], reg.d[C]);
		NEXTOP;
	op_MOD_RK:
		reg.d[A] = SignedMod(reg.d[B], konstd[C]);
		NEXTOP;
	op_MOD_KR:
		reg.d[A] = SignedMod(konstd[B], reg.d[C]);
		NEXTOP;
	op_MODU_RR:
		reg.d[A] = UnsignedMod(reg.d[B], reg.d[C]);
		NEXTOP;
	op_MODU_RK:
		reg.d[A] = UnsignedMod(reg.d[B], konstd[C]);
		NEXTOP;
	op_MODU_KR:
		reg.d[A] = UnsignedMod(konstd[B], reg.d[C]);
		NEXTOP;
	op_AND_RR:
		reg.d[A] = reg.d[B] & reg.d[C];
		NEXTOP;
	op_AND_RK:
		reg.d[A] = reg.d[B] & konstd[C];
		NEXTOP;
	op_OR_RR:
		reg.d[A] = reg.d[B] | reg.d[C];
		NEXTOP;
	op_OR_RK:
		reg.d[A] = reg.d[B] | konstd[C];
		NEXTOP;
	op_XOR_RR:
		reg.d[A] = reg.d[B] ^ reg.d[C];
		NEXTOP;
	op_XOR_RK:
		reg.d[A] = reg.d[B] ^ konstd[C];
		NEXTOP;
	op_MIN_RR:
		reg.d[A] = std::min(reg.d[B], reg.d[C]);
		NEXTOP;
	op_MIN_RK:
		reg.d[A] = std::min(reg.d[B], konstd[C]);
		NEXTOP;
	op_MAX_RR:
		reg.d[A] = std::max(reg.d[B], reg.d[C]);
		NEXTOP;
	op_MAX_RK:
		reg.d[A] = std::max(reg.d[B], konstd[C]);
		NEXTOP;
	// INT_MIN stays INT_MIN, because the negation wraps.
	op_ABS:
		reg.d[A] = reg.d[B] < 0 ? WrapSub(0, reg.d[B]) : reg.d[B];
		NEXTOP;
	op_NEG:
		reg.d[A] = WrapSub(0, reg.d[B]);
		NEXTOP;
	op_NOT:
		reg.d[A] = ~reg.d[B];
		NEXTOP;
	// Keeps the low 32 - C bits and copies their top bit upward. With C 24, 0x80 becomes -128.
	op_SEXT:
		reg.d[A] = ShiftRightArith(ShiftLeft(reg.d[B], C), C);
		NEXTOP;
	// ZAP passes ZapMask the complement of the operand that ZAPNOT passes it.
	op_ZAP_R:
		reg.d[A] = int(uint32_t(reg.d[B]) & ZapMask(~unsigned(reg.d[C])));
		NEXTOP;
	op_ZAP_I:
		reg.d[A] = int(uint32_t(reg.d[B]) & ZapMask(~unsigned(C)));
		NEXTOP;
	op_ZAPNOT_R:
		reg.d[A] = int(uint32_t(reg.d[B]) & ZapMask(unsigned(reg.d[C])));
		NEXTOP;
	op_ZAPNOT_I:
		reg.d[A] = int(uint32_t(reg.d[B]) & ZapMask(unsigned(C)));
		NEXTOP;

	op_BEQ_RR:
		CMPJMP(reg.d[B] == reg.d[C]);
	op_BEQ_RK:
		CMPJMP(reg.d[B] == konstd[C]);
	op_BLT_RR:
		CMPJMP(reg.d[B] < reg.d[C]);
	op_BLT_RK:
		CMPJMP(reg.d[B] < konstd[C]);
	op_BLT_KR:
		CMPJMP(konstd[B] < reg.d[C]);
	op_BLE_RR:
		CMPJMP(reg.d[B] <= reg.d[C]);
	op_BLE_RK:
		CMPJMP(reg.d[B] <= konstd[C]);
	op_BLE_KR:
		CMPJMP(konstd[B] <= reg.d[C]);
	// Unsigned compares read negative values as large: -1 is 0xFFFFFFFF, above every other value.
	op_BLTU_RR:
		CMPJMP(unsigned(reg.d[B]) < unsigned(reg.d[C]));
	op_BLTU_RK:
		CMPJMP(unsigned(reg.d[B]) < unsigned(konstd[C]));
	op_BLTU_KR:
		CMPJMP(unsigned(konstd[B]) < unsigned(reg.d[C]));
	op_BLEU_RR:
		CMPJMP(unsigned(reg.d[B]) <= unsigned(reg.d[C]));
	op_BLEU_RK:
		CMPJMP(unsigned(reg.d[B]) <= unsigned(konstd[C]));
	op_BLEU_KR:
		CMPJMP(unsigned(konstd[B]) <= unsigned(reg.d[C]));

	op_ADDF_RR:
		reg.f[A] = reg.f[B] + reg.f[C];
		NEXTOP;
	op_ADDF_RK:
		reg.f[A] = reg.f[B] + konstf[C];
		NEXTOP;
	op_SUBF_RR:
		reg.f[A] = reg.f[B] - reg.f[C];
		NEXTOP;
	op_SUBF_RK:
		reg.f[A] = reg.f[B] - konstf[C];
		NEXTOP;
	op_SUBF_KR:
		reg.f[A] = konstf[B] - reg.f[C];
		NEXTOP;
	op_MULF_RR:
		reg.f[A] = reg.f[B] * reg.f[C];
		NEXTOP;
	op_MULF_RK:
		reg.f[A] = reg.f[B] * konstf[C];
		NEXTOP;
	op_DIVF_RR:
		reg.f[A] = FloatDiv(reg.f[B], reg.f[C]);
		NEXTOP;
	op_DIVF_RK:
		reg.f[A] = FloatDiv(reg.f[B], konstf[C]);
		NEXTOP;
	op_DIVF_KR:
		reg.f[A] = FloatDiv(konstf[B], reg.f[C]);
		NEXTOP;
	op_MODF_RR:
		reg.f[A] = FloatMod(reg.f[B], reg.f[C]);
		NEXTOP;
	op_MODF_RK:
		reg.f[A] = FloatMod(reg.f[B], konstf[C]);
		NEXTOP;
	op_MODF_KR:
		reg.f[A] = FloatMod(konstf[B], reg.f[C]);
		NEXTOP;
	// Raises the first operand to the power of the second.
	op_POWF_RR:
		reg.f[A] = c_pow(reg.f[B], reg.f[C]);
		NEXTOP;
	op_POWF_RK:
		reg.f[A] = c_pow(reg.f[B], konstf[C]);
		NEXTOP;
	op_POWF_KR:
		reg.f[A] = c_pow(konstf[B], reg.f[C]);
		NEXTOP;
	// When the values are unordered (one is NaN), the second operand is the result, in both MINF
	// and MAXF.
	op_MINF_RR:
	{
		const double x = reg.f[B], y = reg.f[C];
		reg.f[A] = y > x ? x : y;
	}
		NEXTOP;
	op_MINF_RK:
	{
		const double x = reg.f[B], y = konstf[C];
		reg.f[A] = y > x ? x : y;
	}
		NEXTOP;
	op_MAXF_RR:
	{
		const double x = reg.f[B], y = reg.f[C];
		reg.f[A] = x > y ? x : y;
	}
		NEXTOP;
	op_MAXF_RK:
	{
		const double x = reg.f[B], y = konstf[C];
		reg.f[A] = x > y ? x : y;
	}
		NEXTOP;
	// The factor is 180 over pi, so the angle comes out in degrees.
	op_ATAN2:
		reg.f[A] = c_atan2(reg.f[B], reg.f[C]) * 57.29577951308232;
		NEXTOP;
	// C selects the operation; checked builds verify it is below NUM_FLOPS.
	op_FLOP:
		VMCHECK(C < NUM_FLOPS, "C <= FLOP_TANH");
		reg.f[A] = VMDoFLOP(C, reg.f[B]);
		NEXTOP;

	// With CMP_APPROX in a, floats compare within VM_EPSILON; otherwise they compare exactly.
	op_BEQF_RR:
		CMPJMP(FloatEq(reg.f[B], reg.f[C], A & CMP_APPROX));
	op_BEQF_RK:
		CMPJMP(FloatEq(reg.f[B], konstf[C], A & CMP_APPROX));
	op_BLTF_RR:
		CMPJMP(FloatLt(reg.f[B], reg.f[C], A & CMP_APPROX));
	op_BLTF_RK:
		CMPJMP(FloatLt(reg.f[B], konstf[C], A & CMP_APPROX));
	op_BLTF_KR:
		CMPJMP(FloatLt(konstf[B], reg.f[C], A & CMP_APPROX));
	op_BLEF_RR:
		CMPJMP(FloatLe(reg.f[B], reg.f[C], A & CMP_APPROX));
	op_BLEF_RK:
		CMPJMP(FloatLe(reg.f[B], konstf[C], A & CMP_APPROX));
	op_BLEF_KR:
		CMPJMP(FloatLe(konstf[B], reg.f[C], A & CMP_APPROX));

	// Each vector operation computes every component into locals before storing any, so A may
	// overlap B or C.
	op_NEGV2:
	{
		const double x = -reg.f[B], y = -reg.f[B + 1];
		reg.f[A] = x;
		reg.f[A + 1] = y;
	}
		NEXTOP;
	op_ADDV2:
	{
		const double x = reg.f[B] + reg.f[C], y = reg.f[B + 1] + reg.f[C + 1];
		reg.f[A] = x;
		reg.f[A + 1] = y;
	}
		NEXTOP;
	op_SUBV2:
	{
		const double x = reg.f[B] - reg.f[C], y = reg.f[B + 1] - reg.f[C + 1];
		reg.f[A] = x;
		reg.f[A + 1] = y;
	}
		NEXTOP;
	op_DOTV2:
		reg.f[A] = reg.f[B] * reg.f[C] + reg.f[B + 1] * reg.f[C + 1];
		NEXTOP;
	op_MULV2_R:
	op_MULV2_K:
	{
		const double s = pc->op == OP_MULV2_R ? reg.f[C] : konstf[C];
		const double x = reg.f[B] * s, y = reg.f[B + 1] * s;
		reg.f[A] = x;
		reg.f[A + 1] = y;
	}
		NEXTOP;
	// The vector divisions have no zero check, so a zero divisor gives infinities or NaN by IEEE
	// rules.
	op_DIVV2_R:
	op_DIVV2_K:
	{
		const double s = pc->op == OP_DIVV2_R ? reg.f[C] : konstf[C];
		const double x = reg.f[B] / s, y = reg.f[B + 1] / s;
		reg.f[A] = x;
		reg.f[A + 1] = y;
	}
		NEXTOP;
	op_LENV2:
		reg.f[A] = std::sqrt(reg.f[B] * reg.f[B] + reg.f[B + 1] * reg.f[B + 1]);
		NEXTOP;
	// The other vector is read from registers C and C + 1, or from two consecutive float constants
	// starting at C. Every component must match.
	op_BEQV2_R:
	op_BEQV2_K:
	{
		const double *other = pc->op == OP_BEQV2_R ? &reg.f[C] : &konstf[C];
		const bool approx = A & CMP_APPROX;
		CMPJMP(FloatEq(reg.f[B], other[0], approx) && FloatEq(reg.f[B + 1], other[1], approx));
	}
	op_NEGV3:
	{
		const double x = -reg.f[B], y = -reg.f[B + 1], z = -reg.f[B + 2];
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_ADDV3:
	{
		const double x = reg.f[B] + reg.f[C], y = reg.f[B + 1] + reg.f[C + 1], z = reg.f[B + 2] + reg.f[C + 2];
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_SUBV3:
	{
		const double x = reg.f[B] - reg.f[C], y = reg.f[B + 1] - reg.f[C + 1], z = reg.f[B + 2] - reg.f[C + 2];
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_DOTV3:
		reg.f[A] = (reg.f[B] * reg.f[C] + reg.f[B + 1] * reg.f[C + 1]) + reg.f[B + 2] * reg.f[C + 2];
		NEXTOP;
	// With A equal to B, storing x before computing y would change u[0], which y still needs; that
	// is why the locals come first.
	op_CROSSV:
	{
		const double *u = &reg.f[B], *v = &reg.f[C];
		const double x = u[1] * v[2] - u[2] * v[1];
		const double y = u[2] * v[0] - u[0] * v[2];
		const double z = u[0] * v[1] - u[1] * v[0];
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_MULV3_R:
	op_MULV3_K:
	{
		const double s = pc->op == OP_MULV3_R ? reg.f[C] : konstf[C];
		const double x = reg.f[B] * s, y = reg.f[B + 1] * s, z = reg.f[B + 2] * s;
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_DIVV3_R:
	op_DIVV3_K:
	{
		const double s = pc->op == OP_DIVV3_R ? reg.f[C] : konstf[C];
		const double x = reg.f[B] / s, y = reg.f[B + 1] / s, z = reg.f[B + 2] / s;
		reg.f[A] = x;
		reg.f[A + 1] = y;
		reg.f[A + 2] = z;
	}
		NEXTOP;
	op_LENV3:
		reg.f[A] = std::sqrt((reg.f[B] * reg.f[B] + reg.f[B + 1] * reg.f[B + 1]) + reg.f[B + 2] * reg.f[B + 2]);
		NEXTOP;
	op_BEQV3_R:
	op_BEQV3_K:
	{
		const double *other = pc->op == OP_BEQV3_R ? &reg.f[C] : &konstf[C];
		const bool approx = A & CMP_APPROX;
		CMPJMP(FloatEq(reg.f[B], other[0], approx) && FloatEq(reg.f[B + 1], other[1], approx) &&
		    FloatEq(reg.f[B + 2], other[2], approx));
	}

	// A null base stays null and keeps its tag, whatever the offset.
	op_ADDA_RR:
	op_ADDA_RK:
	{
		void *base = reg.a[B];
		const uint8_t tag = reg.atag[B];
		// The offset is a 32-bit byte count; pointers are wider.
		const int offset = pc->op == OP_ADDA_RR ? reg.d[C] : konstd[C];
		if (base == nullptr)
		{
			reg.a[A] = nullptr;
			reg.atag[A] = tag;
		}
		else
		{
			// The 32-bit offset is sign-extended first, so -8 moves the pointer 8 bytes down.
			reg.a[A] = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(base) + uintptr_t(intptr_t(offset)));
			// A nonzero offset points inside the object, so the result is a plain pointer; offset
			// 0 keeps the tag.
			reg.atag[A] = offset == 0 ? tag : uint8_t(ATAG_PLAIN);
		}
	}
		NEXTOP;
	op_SUBA:
		// Both point into one object, so the difference fits 32 bits.
		reg.d[A] = int(uint32_t(reinterpret_cast<uintptr_t>(reg.a[B]) - reinterpret_cast<uintptr_t>(reg.a[C])));
		NEXTOP;
	// Compares addresses only; tags play no part.
	op_BEQA_RR:
		CMPJMP(reg.a[B] == reg.a[C]);
	op_BEQA_RK:
		CMPJMP(reg.a[B] == konsta[C]);

	// Reached for opcode bytes past the table. The checked build reports the failed check first,
	// and both builds abort.
	op_BAD:
		VMCHECK(pc->op < NUM_OPS, "pc->op < NUM_OPS");
		ThrowAbortException(VMABORT_OTHER, "unknown opcode %d", pc->op);
	}
	catch (VMException *exception)
	{
		// The thrown object's class decides which handler matches. It is read once, before any
		// frame unwinds.
		PClass *type = exception->GetClass();
		for (;;)
		{
			// A callee's frame that was pushed but not entered.
			RESTOREREGS();
			// Cells pushed for a call that ended by the exception would stay
			// pushed while this function goes on after a catch.
			if (pc->op == OP_CALL || pc->op == OP_CALL_K || pc->op == OP_TAIL || pc->op == OP_TAIL_K)
				PopParams(f, reg.param, pc->b);

			// Try levels are tried from the innermost out, and each level tried is dropped, so
			// after a catch only the outer levels stay active.
			while (--try_depth >= 0)
			{
				pc = exception_frames[try_depth];
				VMCHECK(pc->op == OP_CATCH, "pc->op == OP_CATCH");
				// Kinds above CATCH_ALL name a class, in register b for CATCH_CLASS and otherwise
				// in constant b. Only the exact class matches, so a subclass of the named class
				// does not.
				while (pc->a > CATCH_ALL)
				{
					VMCHECK(pc->a < NUM_CATCH_KINDS, "pc->a <= 3");
					const void *cls = pc->a == CATCH_CLASS ? reg.a[pc->b] : konsta[pc->b];
					if (type == cls)
					{
						reg.a[pc->c] = exception;
						reg.atag[pc->c] = ATAG_OBJECT;
						// Skips the CATCH and the jump that follows it, landing in the handler's
						// code.
						pc += 2;
						goto resume;
					}
					// On no match, the jump after this CATCH leads to the next CATCH of the same
					// try.
					pc = pc + 1 + JMPOFS(pc + 1);
					VMCHECK(pc->op == OP_CATCH, "pc->op == OP_CATCH");
				}
				if (pc->a == CATCH_ALL)
				{
					reg.a[pc->c] = exception;
					reg.atag[pc->c] = ATAG_OBJECT;
					// A catch-all handler's code starts right after it.
					pc += 1;
					goto resume;
				}
			}
			// If no level of the running function matches, it is left and its caller searched. At
			// the frame this invocation began with, the exception goes on to the C++ caller.
			if (depth == base)
				throw;
			// After LEAVEFRAME, pc is the caller's call instruction, so the next pass pops the
			// cells the caller pushed for that call.
			LEAVEFRAME();
		}
	}
	catch (CVMAbortException &err)
	{
		// Script try levels never catch an abort. Every function of this invocation is left, and
		// the abort is rethrown from the base.
		UNWINDABORT(err);
	}
	catch (const std::bad_alloc &)
	{
		// A string grown past what memory holds: the script ends, not the
		// engine.
		try
		{
			// Turns the allocation failure into an abort, caught right away so it unwinds like any
			// other.
			ThrowOutOfMemory();
		}
		catch (CVMAbortException &err)
		{
			UNWINDABORT(err);
		}
	}
	catch (...)
	{
		// Any other exception leaves with every frame this invocation pushed popped. The base
		// frame stays, for the code that pushed it to pop.
		while (stack->Depth > base)
			stack->PopFrame();
		throw;
	}
	return 0;

#undef ENTERFRAME
#undef ENTERFUNC
#undef LEAVEFRAME
#undef RESTOREREGS
#undef UNWINDABORT
#undef KONSTS
#undef KONSTATAG
#undef A
#undef B
#undef C
#undef Cs
#undef BC
#undef BCs
#undef ABCs
#undef DISPATCH
#undef NEXTOP
#undef CMPJMP
#undef GETADDR
#undef LOADOP
#undef STOREOP
#undef LOADPAIR
#undef STOREPAIR
}

#undef VMCHECK
