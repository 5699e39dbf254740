// The interpreter of compiled scripts: one run of a script from its saved
// program counter until it waits, suspends or ends.
//
// The module's bytes come from map data or a savegame, so the program
// counter is an offset that is checked before every fetch: no code address
// a module or a save holds can make a run read outside its module.

#include <algorithm>
#include <array>
#include <cstring>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "console/c_console.h"
#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/name.h"
#include "core/numconv.h"
#include "core/vectors.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_man.h"
#include "resourcefiles/gamenames.h"
#include "video/gi.h"

class FRemapTable;

#ifdef THYRREL_TEST_HOOKS
// When this hook is set, it receives each script at the start of RunScript, before any wait state
// is advanced.
void (*ACSRunObserver)(DLevelScript *script);
#endif

namespace
{

// At most this many opcodes execute in one run.
constexpr uint32_t RUNAWAY_LIMIT = 2000000;
// A call may not make the stack pass this many entries with its locals,
// which leaves room for its call record and its own pushes.
constexpr int64_t LOCAL_STACK_LIMIT = 4032;
// The call record is eight entries: the caller's function index plus one, its library number, its
// locals offset and locals count, the call depth, the return address, the discard flag and the
// opcode counter.
constexpr int CALL_RECORD_SIZE = 8;

using FBadCodeAddress = FACSBadCodeAddress;

// How the variable opcodes act and on what.
enum EVarAction : uint8_t
{
	// In the decoding table, VA_None marks an opcode number that is not a variable opcode.
	VA_None,
	VA_Assign,
	VA_Push,
	VA_Add,
	VA_Subtract,
	VA_Multiply,
	VA_Divide,
	VA_Modulus,
	VA_Increment,
	VA_Decrement,
	VA_And,
	VA_Xor,
	VA_Or,
	VA_ShiftLeft,
	VA_ShiftRight,
};

// Gives the storage kinds in the column order of VarOpcodeRows. Kinds below VK_MapArray are
// scalars and the rest are arrays.
enum EVarKind : uint8_t
{
	VK_Local,
	VK_Map,
	VK_World,
	VK_Global,
	VK_MapArray,
	VK_WorldArray,
	VK_GlobalArray,
	VK_LocalArray,
	VK_Count,
};

struct FVarOpcode
{
	uint8_t Action = VA_None;
	uint8_t Kind = 0;
};

// The highest opcode number the decoding table covers. Every number in VarOpcodeRows must be no
// greater than this.
constexpr int LAST_OPCODE = 384;

// One row per action, one column per storage kind, in the order of EVarKind.
constexpr int VarOpcodeRows[][1 + VK_Count] = {
    {VA_Assign, 25, 26, 27, 181, 208, 227, 236, 364},
    {VA_Push, 28, 29, 30, 182, 207, 226, 235, 365},
    {VA_Add, 31, 32, 33, 183, 209, 228, 237, 366},
    {VA_Subtract, 34, 35, 36, 184, 210, 229, 238, 367},
    {VA_Multiply, 37, 38, 39, 185, 211, 230, 239, 368},
    {VA_Divide, 40, 41, 42, 186, 212, 231, 240, 369},
    {VA_Modulus, 43, 44, 45, 187, 213, 232, 241, 370},
    {VA_Increment, 46, 47, 48, 188, 214, 233, 242, 371},
    {VA_Decrement, 49, 50, 51, 189, 215, 234, 243, 372},
    {VA_And, 291, 292, 293, 294, 295, 296, 297, 373},
    {VA_Xor, 298, 299, 300, 301, 302, 303, 304, 374},
    {VA_Or, 305, 306, 307, 308, 309, 310, 311, 375},
    {VA_ShiftLeft, 312, 313, 314, 315, 316, 317, 318, 376},
    {VA_ShiftRight, 319, 320, 321, 322, 323, 324, 325, 377},
};

// Builds, at compile time, a table indexed by opcode number. Each number in VarOpcodeRows maps to
// its row's action and its column's kind, so 33 maps to {VA_Add, VK_World}.
constexpr std::array<FVarOpcode, LAST_OPCODE + 1> BuildVarOpcodes()
{
	std::array<FVarOpcode, LAST_OPCODE + 1> table{};
	for (const auto &row : VarOpcodeRows)
		for (int kind = 0; kind < VK_Count; kind++)
			table[row[1 + kind]] = {uint8_t(row[0]), uint8_t(kind)};
	return table;
}
constexpr std::array<FVarOpcode, LAST_OPCODE + 1> VarOpcodes = BuildVarOpcodes();

// The layout of a frame without local arrays.
ACSLocalArrays NoLocalArrays;

// Marked noreturn, so that accessors such as At can return a reference after their check.
[[noreturn]] void StackError()
{
	I_Error("Out of bounds memory access in ACS VM");
}

// The quotient and remainder the processor cannot give: the one overflowing
// division is answered as wrapping arithmetic would.
int32_t Divide(int32_t a, int32_t b)
{
	return (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
}

int32_t Modulus(int32_t a, int32_t b)
{
	// Any value divided by -1 leaves remainder 0. Answering directly avoids INT32_MIN % -1, whose
	// quotient overflows.
	return b == -1 ? 0 : a % b;
}

// Add, subtract, multiply and left shift are done in uint32_t, so they wrap. Shift counts keep
// only their low five bits, so a shift by 33 shifts by 1. An unlisted action returns b, as plain
// assignment needs. Callers check for a zero divisor before calling.
int32_t Combine(int action, int32_t a, int32_t b)
{
	const uint32_t ua = uint32_t(a), ub = uint32_t(b);
	switch (action)
	{
	case VA_Add: return int32_t(ua + ub);
	case VA_Subtract: return int32_t(ua - ub);
	case VA_Multiply: return int32_t(ua * ub);
	case VA_Divide: return Divide(a, b);
	case VA_Modulus: return Modulus(a, b);
	case VA_And: return a & b;
	case VA_Xor: return a ^ b;
	case VA_Or: return a | b;
	case VA_ShiftLeft: return int32_t(ua << (ub & 31));
	case VA_ShiftRight: return a >> (ub & 31);
	}
	return b;
}

// What a call saves beside its eight stack entries: the pointers, which a
// stack entry cannot hold.
struct FCallSide
{
	ModuleFunction *Function;
	int FunctionIndex;
	FBehavior *Module;
	ACSLocalVariables Locals;
	ACSLocalArrays *Arrays;
	// Where the callee's locals begin, the stack's height after the return.
	int CalleeFirstLocal;
};

// Every call takes at least its record's entries of the stack, so the stack
// bounds the depth.
constexpr int MAX_CALL_DEPTH = FACSStack::STACK_SIZE / CALL_RECORD_SIZE;

// Holds the state of one run: the module being run, its cached bytes and format, the program
// counter, the operand stack, the current locals and arrays, and the call records. Run fetches and
// executes opcodes until the script leaves the running state. It then saves the counter or unlinks
// the script.
class FACSRun
{
public:
	FACSRun(DLevelScript *script, DACSThinker *controller);
	FACSRun(const FACSRun &) = delete;
	FACSRun &operator=(const FACSRun &) = delete;

	int Run();

private:
	// --- Operand stack, every access checked.
	int32_t &At(int index)
	{
		// A single unsigned compare rejects both negative indices and indices at or past
		// STACK_SIZE.
		if (unsigned(index) >= unsigned(FACSStack::STACK_SIZE))
			StackError();
		return Stack.buffer[index];
	}
	void Push(int32_t value)
	{
		// The slot is checked before sp moves, so a push onto a full stack fails with sp
		// unchanged.
		At(Stack.sp) = value;
		Stack.sp++;
	}
	int32_t Pop()
	{
		const int32_t value = At(Stack.sp - 1);
		Stack.sp--;
		return value;
	}
	// Top(1) is the topmost entry and Top(2) the one below it.
	int32_t &Top(int depth = 1) { return At(Stack.sp - depth); }
	// Replaces the two topmost entries by one.
	void Reduce(int32_t value)
	{
		// Used by the binary opcodes, which write Top(2) op Top(1) in place of both entries. For
		// example, 7 and 3 under subtraction leave 4.
		At(Stack.sp - 2) = value;
		Stack.sp--;
	}

	int32_t &Local(uint32_t index)
	{
		// Locals cover the script's own variables, or inside a call the callee's arguments and
		// locals on the stack.
		if (index >= Locals.Count)
			I_Error("Out of bounds access to local variables in ACS VM");
		return Locals.Memory[index];
	}

	// --- Code fetches, every one inside the module.
	void Need(uint32_t bytes) const
	{
		// The check is written as Size - Pc so that Pc + bytes cannot wrap. A Pc near 0xFFFFFFFF
		// fails here instead of passing with a small sum.
		if (Pc > Size || Size - Pc < bytes)
			throw FBadCodeAddress{Pc};
	}
	uint32_t FetchInt()
	{
		Need(4);
		uint32_t value;
		// memcpy reads in host byte order and needs no alignment.
		memcpy(&value, Data + Pc, 4);
		Pc += 4;
		return value;
	}
	uint8_t FetchByte()
	{
		Need(1);
		return Data[Pc++];
	}
	// Format 2 stores variable and function indices in one byte; other formats use four.
	uint32_t FetchIndex() { return Format == 2 ? FetchByte() : FetchInt(); }
	int FetchOpcode()
	{
		if (Format != 2)
			return int(FetchInt());
		const int first = FetchByte();
		if (first < 240)
			return first;
		// In format 2, opcodes below 240 take one byte. A first byte of 240 or more is joined with
		// a second byte: 240 then 0 gives 240*256 - 61200 = 240, and 241 then 16 gives 512.
		return first * 256 + FetchByte() - 61200;
	}
	// Jump targets are not checked here; the next fetch's Need rejects a target outside the
	// module.
	void Jump(uint32_t target) { Pc = target; }

	void SetModule(FBehavior *module);
	FString Describe() const { return DescribeScript(Script->script); }
	void Terminate();
	void Unknown(int opcode);
	bool FamilyOpcode(int opcode);
	void Execute(int opcode);
	void VarOpcode(int action, int kind);
	int32_t ReadElement(int kind, uint32_t var, int32_t index);
	void WriteElement(int kind, uint32_t var, int32_t index, int32_t value);
	int32_t &MapVar(uint32_t var);
	int32_t &WorldVar(uint32_t var);
	int32_t &GlobalVar(uint32_t var);
	void StringToArray(int kind);
	void Delay(int32_t tics, bool anyNonZero);
	void WaitForScript(int number);
	void CaseTable();
	void Call(FBehavior *module, uint32_t index, bool discard);
	void FunctionOutOfRange(int index);
	void Return(bool withValue);
	void BinaryTrig(int opcode);

	DLevelScript *Script;
	DACSThinker *Controller;
	FACSStack Stack;
	ACSLocalVariables Locals;
	ACSLocalArrays *Arrays = &NoLocalArrays;
	FBehavior *StartModule;
	FBehavior *Module = nullptr;
	const uint8_t *Data = nullptr;
	uint32_t Size = 0;
	int Format = 0;
	uint32_t Pc = 0;
	// Applied by the special opcodes to the arguments they pass on.
	int32_t SpecialArgMask = ~0;
	int Result = 1;
	// Where the optional arguments of a HUD message begin.
	int OptionalArgMark = -1;
	// The translation the translation opcodes build.
	FRemapTable *Translation = nullptr;
	ModuleFunction *ActiveFunction = nullptr;
	int ActiveFunctionIndex = -1;
	uint32_t Counter = 0;
	FString WorkString;
	int CallDepth = 0;
	FCallSide Calls[MAX_CALL_DEPTH];
};

FACSRun::FACSRun(DLevelScript *script, DACSThinker *controller)
    : Script(script), Controller(controller), StartModule(script->activeBehavior)
{
	// Outside a call, the locals are the script's localvars. A script with none gets a null view
	// of count 0, so any Local access is a fatal error.
	Locals = {script->localvars.Size() != 0 ? &script->localvars[0] : nullptr, script->localvars.Size()};
	FBehavior *module = script->activeBehavior;
	const int entry = script->InModuleScriptNumber;
	// Local arrays come from the script's directory entry when its number is in range; otherwise
	// the empty layout is used.
	if (module != nullptr && entry >= 0 && entry < module->ScriptCount)
		Arrays = &module->ScriptDirectory[entry].LocalArrays;
	// Special opcodes mask their arguments to the low byte only when the old map definition flag
	// is set and the module is format 0. Everywhere else arguments pass unchanged.
	if (!((level.flags2 & LEVEL2_OLDMAPDEFINITION) && module != nullptr && module->ModuleFormat == 0))
		SpecialArgMask = ~0;
	else
		SpecialArgMask = 255;
	SetModule(module);
	// The run resumes at the program counter saved by the previous run.
	Pc = uint32_t(script->pc);
}

void FACSRun::SetModule(FBehavior *module)
{
	Module = module;
	// The module's bytes, size and format are cached for fetches. A null module gives size 0, so
	// the first fetch throws FBadCodeAddress.
	Data = module != nullptr ? module->Data.get() : nullptr;
	Size = module != nullptr && module->DataSize > 0 ? uint32_t(module->DataSize) : 0;
	Format = module != nullptr ? module->ModuleFormat : 0;
}

void FACSRun::Terminate()
{
	DPrintf(3, "%s finished\n", Describe().GetChars());
	// Terminate only marks the script for removal; Run unlinks it after the loop ends.
	Script->state = SCRIPT_PleaseRemove;
}

void FACSRun::Unknown(int opcode)
{
	Printf("Unknown P-Code %d in %s\n", opcode, Describe().GetChars());
	// Sets the script's active module back to the one it started in, not a library that a call
	// switched to.
	Script->activeBehavior = StartModule;
	SetModule(StartModule);
	Terminate();
}

int FACSRun::Run()
{
	try
	{
		// Any opcode that waits, suspends, errors or ends changes the state, which ends the loop
		// once that opcode finishes.
		while (Script->state == SCRIPT_Running)
		{
			// The counter is incremented before the fetch, so the opcode that would exceed the
			// limit is never executed.
			if (++Counter > RUNAWAY_LIMIT)
			{
				Printf("Runaway %s terminated\n", Describe().GetChars());
				Script->state = SCRIPT_PleaseRemove;
				break;
			}
			const int opcode = FetchOpcode();
			Execute(opcode);
		}
	}
	catch (const FBadCodeAddress &bad)
	{
		// Every fetch outside the module ends here, and the script is terminated instead of
		// running on from a bad offset.
		Printf("Bad code address %u in %s\n", bad.Offset, Describe().GetChars());
		Terminate();
	}

	const int entry = Script->InModuleScriptNumber;
	// Profiling is recorded only when at least one opcode ran. A script number at or past the
	// module's count is fatal.
	if (Counter != 0 && entry >= 0 && Module != nullptr)
	{
		if (entry >= Module->ScriptCount)
			I_Error("Bad script definition encountered. Script %d is reported running but not present.\nThe most "
			        "likely cause for this message is using 'delay' inside a function which is not supported.\n"
			        "Please check the ACS compiler used for compiling the script!",
			    entry);
		Module->ScriptDirectory[entry].ProfileData.AddRun(Counter);
	}

	// The division and modulus opcodes only set these states; the message and the removal happen
	// here, after the loop.
	if (Script->state == SCRIPT_DivisionByZero)
	{
		Printf("Divide by zero in %s\n", Describe().GetChars());
		Script->state = SCRIPT_PleaseRemove;
	}
	else if (Script->state == SCRIPT_ModuloByZero)
	{
		Printf("Modulus by zero in %s\n", Describe().GetChars());
		Script->state = SCRIPT_PleaseRemove;
	}

	if (Script->state == SCRIPT_PleaseRemove)
	{
		// The controller's entry is removed only if it points to this script, so another script
		// registered under the same number stays.
		Script->Unlink();
		if (Controller != nullptr)
		{
			DLevelScript **registered = Controller->RunningScripts.CheckKey(Script->script);
			if (registered != nullptr && *registered == Script)
				Controller->RunningScripts.Remove(Script->script);
		}
	}
	else
	{
		// For a script that goes on, the program counter is saved for its next run.
		Script->pc = int(Pc);
	}
	// Result starts at 1, and one opcode can replace it with a popped value.
	return Result;
}

//===========================================================================
// Opcodes
//===========================================================================

void FACSRun::Execute(int opcode)
{
	switch (opcode)
	{
	case 0: break;
	case 1: Terminate(); break;
	case 2: Script->state = SCRIPT_Suspended; break;
	case 3: Push(int32_t(FetchInt())); break;

	// The arithmetic goes through uint32_t, so overflow wraps instead of being undefined.
	case 14: Reduce(int32_t(uint32_t(Top(2)) + uint32_t(Top(1)))); break;
	case 15: Reduce(int32_t(uint32_t(Top(2)) - uint32_t(Top(1)))); break;
	case 16: Reduce(int32_t(uint32_t(Top(2)) * uint32_t(Top(1)))); break;
	case 17:
		// With a zero divisor both operands stay on the stack and only the state changes. Run then
		// reports the error and removes the script.
		if (Top(1) == 0)
			Script->state = SCRIPT_DivisionByZero;
		else
			Reduce(Divide(Top(2), Top(1)));
		break;
	case 18:
		if (Top(1) == 0)
			Script->state = SCRIPT_ModuloByZero;
		else
			Reduce(Modulus(Top(2), Top(1)));
		break;
	// Each comparison leaves 1 or 0 in place of its two operands.
	case 19: Reduce(Top(2) == Top(1)); break;
	case 20: Reduce(Top(2) != Top(1)); break;
	case 21: Reduce(Top(2) < Top(1)); break;
	case 22: Reduce(Top(2) > Top(1)); break;
	case 23: Reduce(Top(2) <= Top(1)); break;
	case 24: Reduce(Top(2) >= Top(1)); break;

	case 52: Jump(FetchInt()); break;
	case 53:
	{
		const uint32_t target = FetchInt();
		if (Pop() != 0)
			Jump(target);
		break;
	}
	case 54: Pop(); break;
	case 55: Delay(Pop(), false); break;
	case 56: Delay(int32_t(FetchInt()), false); break;
	case 57:
	{
		const int32_t hi = Top(1);
		// The two topmost entries are the bounds, with the lower bound below the upper.
		Reduce(DLevelScript::Random(Top(2), hi));
		break;
	}
	case 58:
	{
		const int32_t lo = int32_t(FetchInt());
		const int32_t hi = int32_t(FetchInt());
		Push(DLevelScript::Random(lo, hi));
		break;
	}
	// Tag and polyobject waits keep their number in statedata, and RunScript checks it on each
	// later call.
	case 61:
		Script->statedata = Pop();
		Script->state = SCRIPT_TagWait;
		break;
	case 62:
		Script->statedata = int32_t(FetchInt());
		Script->state = SCRIPT_TagWait;
		break;
	case 63:
		Script->statedata = Pop();
		Script->state = SCRIPT_PolyWait;
		break;
	case 64:
		Script->statedata = int32_t(FetchInt());
		Script->state = SCRIPT_PolyWait;
		break;
	// A restart jumps to the script's entry address in the current module. If no entry is found,
	// the script is terminated.
	case 69:
	{
		const ScriptPtr *entry = Module != nullptr ? Module->FindScript(Script->script) : nullptr;
		if (entry == nullptr)
		{
			Printf("Cannot restart %s\n", Describe().GetChars());
			Terminate();
		}
		else
			Jump(entry->Address);
		break;
	}
	// Logical and/or leave 0 or 1. Both operands are already evaluated, so nothing is
	// short-circuited.
	case 70: Reduce(Top(2) != 0 && Top(1) != 0); break;
	case 71: Reduce(Top(2) != 0 || Top(1) != 0); break;
	case 72: Reduce(Top(2) & Top(1)); break;
	case 73: Reduce(Top(2) | Top(1)); break;
	case 74: Reduce(Top(2) ^ Top(1)); break;
	case 75: Top() = Top() == 0; break;
	case 76: Reduce(Combine(VA_ShiftLeft, Top(2), Top(1))); break;
	case 77: Reduce(Combine(VA_ShiftRight, Top(2), Top(1))); break;
	// Negation uses unsigned subtraction, so INT32_MIN stays INT32_MIN instead of overflowing.
	case 78: Top() = int32_t(0u - uint32_t(Top())); break;
	case 79:
	{
		const uint32_t target = FetchInt();
		if (Pop() == 0)
			Jump(target);
		break;
	}
	case 81: WaitForScript(Pop()); break;
	case 82: WaitForScript(int32_t(FetchInt())); break;
	// The top entry is compared with an inline value. On a match it is popped and control jumps;
	// otherwise it stays on the stack for the next comparison.
	case 84:
	{
		const int32_t value = int32_t(FetchInt());
		const uint32_t target = FetchInt();
		if (Top() == value)
		{
			Pop();
			Jump(target);
		}
		break;
	}
	case 85: ACS_BeginString(WorkString); break;

	// A 16.16 multiply: the 64-bit product is shifted right by 16. 0x18000 * 0x20000 (1.5 * 2.0)
	// gives 0x30000.
	case 136: Reduce(int32_t(uint32_t(uint64_t(int64_t(Top(2)) * Top(1)) >> 16))); break;
	case 137:
	{
		const int32_t a = Top(2), b = Top(1);
		const uint32_t absA = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
		const uint32_t absB = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
		// The quotient a*65536/b is saturated once |a| >> 15 >= |b|, where it would reach 2^31,
		// and its sign comes from a ^ b. A divisor of 0 always saturates, because any shifted
		// value is >= 0. For example, 0x10000 / 0x20000 gives 0x8000.
		if ((absA >> 15) >= absB)
			Reduce(((a ^ b) < 0) ? int32_t(INT32_MIN) : INT32_MAX);
		else
			Reduce(int32_t(uint32_t((int64_t(a) * 65536) / b)));
		break;
	}

	// Byte literals are pushed zero-extended, so they fall in 0..255.
	case 167: Push(FetchByte()); break;
	case 173: Delay(FetchByte(), true); break;
	case 174:
	{
		const int32_t lo = FetchByte();
		const int32_t hi = FetchByte();
		Push(DLevelScript::Random(lo, hi));
		break;
	}
	case 175:
	{
		// Pushes as many byte literals as the count byte gives. The next four opcodes push a fixed
		// 2 to 5 bytes, from opcode - 174.
		const int count = FetchByte();
		for (int i = 0; i < count; i++)
			Push(FetchByte());
		break;
	}
	case 176:
	case 177:
	case 178:
	case 179:
		for (int i = 0; i < opcode - 174; i++)
			Push(FetchByte());
		break;

	// The function index is read in the module's index width. The second form calls and drops the
	// result.
	case 203: Call(Module, FetchIndex(), false); break;
	case 204: Call(Module, FetchIndex(), true); break;
	case 205: Return(false); break;
	case 206: Return(true); break;

	case 216:
	{
		const int32_t value = Top();
		Push(value);
		break;
	}
	case 217: std::swap(Top(1), Top(2)); break;
	case 220:
	case 221:
	case 222: BinaryTrig(opcode); break;

	case 256: CaseTable(); break;
	case 257: Result = Pop(); break;
	case 330: Top() = ~Top(); break;

	// Calls a built-in by number, using the topmost count entries as its arguments. In format 2
	// the number is a signed 16-bit value from two bytes, low byte first. The arguments are
	// replaced by the single result.
	case 351:
	{
		const uint32_t count = FetchIndex();
		int32_t function;
		if (Format == 2)
		{
			const uint8_t low = FetchByte();
			function = int16_t(uint16_t(low | (FetchByte() << 8)));
		}
		else
			function = int32_t(FetchInt());
		// A count above sp would put the argument block below the bottom of the stack.
		if (count > uint32_t(Stack.sp))
			StackError();
		const int first = Stack.sp - int(count);
		const int32_t result = Script->CallFunction(int(count), function, &Stack.buffer[first]);
		Stack.sp = first;
		Push(result);
		break;
	}
	case 356: StringToArray(VK_MapArray); break;
	case 357: StringToArray(VK_WorldArray); break;
	case 358: StringToArray(VK_GlobalArray); break;
	// Builds a function handle by ORing the module's LibraryBase with an index. The indirect call
	// splits it again: the module number from bits 20 and up, the index from the low 16 bits.
	case 359: Push(int32_t(uint32_t(Module != nullptr ? Module->LibraryBase : 0) | FetchIndex())); break;
	case 360:
	{
		const uint32_t handle = uint32_t(Pop());
		FBehavior *module = FBehavior::StaticGetModule(int(handle >> 20));
		if (module == nullptr)
			FunctionOutOfRange(int(handle & 0xFFFF));
		else
			Call(module, handle & 0xFFFF, false);
		break;
	}
	case 361:
	{
		const char *name = FBehavior::StaticLookupString(uint32_t(Pop()));
		// A named wait uses the negated index of the name as the script number.
		WaitForScript(-FName(name != nullptr ? name : "").GetIndex());
		break;
	}
	case 363:
	{
		const int32_t index = Pop();
		// A computed jump through the module's table of targets. An index outside the table ends
		// the script with a message.
		if (Module == nullptr || unsigned(index) >= Module->JumpTargets.Size())
		{
			Printf("Bad jump target %d in %s\n", index, Describe().GetChars());
			Terminate();
		}
		else
			Jump(Module->JumpTargets[unsigned(index)]);
		break;
	}
	case 380: StringToArray(VK_LocalArray); break;

	default:
		// Other numbers try the variable table first and then the opcode families, in order. An
		// opcode that none of them claims ends the script as unknown.
		if (unsigned(opcode) <= unsigned(LAST_OPCODE) && VarOpcodes[opcode].Action != VA_None)
			VarOpcode(VarOpcodes[opcode].Action, VarOpcodes[opcode].Kind);
		else if (!FamilyOpcode(opcode))
			Unknown(opcode);
		break;
	}
}

bool FACSRun::FamilyOpcode(int opcode)
{
	FACSRunView view{Script, Stack, Module, Data, Size, Format, Pc, SpecialArgMask, OptionalArgMark, Translation,
	    WorkString, Locals, Arrays};
	return ACS_SpecialOpcode(view, opcode) || ACS_PrintOpcode(view, opcode) || ACS_SoundOpcode(view, opcode) ||
	       ACS_GameOpcode(view, opcode) || ACS_ActorOpcode(view, opcode);
}

void FACSRun::Delay(int32_t tics, bool anyNonZero)
{
	// Format 0 modules under that game type wait one tic more, so a delay of 0 becomes 1.
	const bool oldGame = Module != nullptr && Module->ModuleFormat == 0 && gameinfo.gametype == GAME_Orsek;
	const int32_t sum = int32_t(uint32_t(tics) + (oldGame ? 1u : 0u));
	Script->statedata = sum;
	// The byte form waits on any nonzero sum, the other forms only on a positive one. A negative
	// delay from the stack therefore means no wait.
	if (anyNonZero ? sum != 0 : sum > 0)
		Script->state = SCRIPT_Delayed;
}

void FACSRun::WaitForScript(int number)
{
	Script->statedata = number;
	// If the awaited number is already registered, the script waits for it to end. Otherwise it
	// first waits for it to start.
	const bool registered = Controller != nullptr && Controller->RunningScripts.CheckKey(number) != nullptr;
	Script->state = registered ? SCRIPT_ScriptWait : SCRIPT_ScriptWaitPre;
	Script->PutLast();
}

void FACSRun::CaseTable()
{
	// The table starts at the next multiple of 4, so Pc 13 rounds to 16. It holds a count, then
	// count pairs of value and target, which must be sorted by value for the binary search.
	Pc = (Pc + 3) & ~3u;
	const uint32_t tableAt = Pc;
	const int32_t count = int32_t(FetchInt());
	// A negative count, or pairs that would run past the module's end, rejects the table as a bad
	// address at its start.
	if (count < 0 || uint64_t(count) * 8 > uint64_t(Size) - Pc)
		throw FBadCodeAddress{tableAt};
	const uint8_t *pairs = Data + Pc;
	const int32_t value = Top();
	int lo = 0, hi = count - 1;
	while (lo <= hi)
	{
		const int mid = (lo + hi) / 2;
		int32_t pair[2];
		// memcpy is used because the pair may not be aligned for an int32_t load.
		memcpy(pair, pairs + size_t(mid) * 8, 8);
		if (pair[0] == value)
		{
			Pop();
			Jump(uint32_t(pair[1]));
			return;
		}
		if (pair[0] < value)
			lo = mid + 1;
		else
			hi = mid - 1;
	}
	// With no match the value stays on the stack and execution continues after the table.
	Pc += uint32_t(count) * 8;
}

void FACSRun::BinaryTrig(int opcode)
{
	if (opcode == 222)
	{
		// atan2 of the top entry (y) over the one below (x) is converted to degrees, then to a
		// binary angle whose top 16 bits are the result. 90 degrees gives 0x4000.
		const int32_t y = Top(1), x = Top(2);
		const double degrees = c_atan2(double(y), double(x)) * 57.29577951308232;
		Reduce(int32_t(DAngle(degrees).BAMs() >> 16));
		return;
	}
	// The angle is a 16.16 fraction of a full turn, so 0x4000 is a quarter turn (90 degrees) and
	// its sine is about 0x10000.
	const uint32_t angle = DAngle(Top() * (360.0 / 65536.0)).BAMs();
	Top() = FloatToFixed(opcode == 220 ? fasttrig.sin(angle) : fasttrig.cos(angle));
}

//===========================================================================
// Variables and arrays
//===========================================================================

int32_t &FACSRun::MapVar(uint32_t var)
{
	// Map variables are reached through the module's slots. An index at or past NUM_MAPVARS, or a
	// null module, is fatal like a stack fault.
	if (var >= uint32_t(NUM_MAPVARS) || Module == nullptr)
		StackError();
	return *Module->MapVarSlots[var];
}

int32_t &FACSRun::WorldVar(uint32_t var)
{
	if (var >= uint32_t(NUM_WORLDVARS))
		StackError();
	return ACS_WorldVars[var];
}

int32_t &FACSRun::GlobalVar(uint32_t var)
{
	if (var >= uint32_t(NUM_GLOBALVARS))
		StackError();
	return ACS_GlobalVars[var];
}

int32_t FACSRun::ReadElement(int kind, uint32_t var, int32_t index)
{
	switch (kind)
	{
	// A map array variable holds the array number that is passed to the module's getter.
	case VK_MapArray: return Module->GetArrayVal(MapVar(var), index);
	case VK_WorldArray: return ACS_WorldArrays[var][index];
	case VK_GlobalArray: return ACS_GlobalArrays[var][index];
	default: return Arrays->Get(Locals, int(var), index);
	}
}

void FACSRun::WriteElement(int kind, uint32_t var, int32_t index, int32_t value)
{
	switch (kind)
	{
	case VK_MapArray: Module->SetArrayVal(MapVar(var), index, value); break;
	case VK_WorldArray: ACS_WorldArrays[var][index] = value; break;
	case VK_GlobalArray: ACS_GlobalArrays[var][index] = value; break;
	default: Arrays->Set(Locals, int(var), index, value); break;
	}
}

void FACSRun::VarOpcode(int action, int kind)
{
	const uint32_t var = FetchIndex();
	// A scalar resolves to one bounds-checked slot, and the action applies to it with the operand
	// popped from the stack.
	if (kind < VK_MapArray)
	{
		int32_t *slot;
		switch (kind)
		{
		case VK_Local: slot = &Local(var); break;
		case VK_Map: slot = &MapVar(var); break;
		case VK_World: slot = &WorldVar(var); break;
		default: slot = &GlobalVar(var); break;
		}
		switch (action)
		{
		case VA_Assign: *slot = Pop(); break;
		case VA_Push: Push(*slot); break;
		case VA_Increment: *slot = int32_t(uint32_t(*slot) + 1); break;
		case VA_Decrement: *slot = int32_t(uint32_t(*slot) - 1); break;
		case VA_Divide:
		case VA_Modulus:
			// With a zero divisor the operand stays on the stack and only the state changes.
			if (Top() == 0)
			{
				Script->state = action == VA_Divide ? SCRIPT_DivisionByZero : SCRIPT_ModuloByZero;
				break;
			}
			[[fallthrough]];
		default: *slot = Combine(action, *slot, Pop()); break;
		}
		return;
	}
	// Array forms take the index below the value. Assign and the compound actions pop both
	// entries. Push replaces the index with the element. Increment and decrement pop only the
	// index.
	if (Module == nullptr && kind == VK_MapArray)
		StackError();
	switch (action)
	{
	case VA_Assign:
	{
		const int32_t value = Top(1);
		const int32_t index = Top(2);
		Stack.sp -= 2;
		WriteElement(kind, var, index, value);
		break;
	}
	case VA_Push: Top() = ReadElement(kind, var, Top()); break;
	case VA_Increment:
	case VA_Decrement:
	{
		const int32_t index = Pop();
		const uint32_t old = uint32_t(ReadElement(kind, var, index));
		WriteElement(kind, var, index, int32_t(action == VA_Increment ? old + 1 : old - 1));
		break;
	}
	default:
	{
		// The zero check comes before any popping, the same as for scalars.
		if ((action == VA_Divide || action == VA_Modulus) && Top(1) == 0)
		{
			Script->state = action == VA_Divide ? SCRIPT_DivisionByZero : SCRIPT_ModuloByZero;
			break;
		}
		const int32_t value = Top(1);
		const int32_t index = Top(2);
		Stack.sp -= 2;
		WriteElement(kind, var, index, Combine(action, ReadElement(kind, var, index), value));
		break;
	}
	}
}

void FACSRun::StringToArray(int kind)
{
	// Six entries take part: from the bottom, the base offset, the variable, start, capacity,
	// string handle and skip count. Five are popped, and the base slot is overwritten with the
	// result.
	const int32_t skip = Top(1);
	const int32_t handle = Top(2);
	const int32_t capacity = Top(3);
	const int32_t start = Top(4);
	const int32_t var = Top(5);
	int32_t &base = Top(6);
	Stack.sp -= 5;

	// A negative start or skip gives 0. A missing string, or a skip past its end, gives 1.
	if (start < 0 || skip < 0)
	{
		base = 0;
		return;
	}
	// Copying begins at start plus the base slot's value, added as unsigned so the sum wraps.
	const int32_t first = int32_t(uint32_t(start) + uint32_t(base));
	const char *text = FBehavior::StaticLookupString(uint32_t(handle));
	if (text == nullptr)
	{
		base = 1;
		return;
	}
	const size_t length = strlen(text);
	if (size_t(skip) > length)
	{
		base = 1;
		return;
	}
	const char *from = text + skip;

	int32_t room = capacity;
	// Map arrays also clamp the copy to the space left in the array. Size 10, first 7 and capacity
	// 5 copy at most 3 characters.
	if (kind == VK_MapArray)
	{
		if (var < 1 || var >= NUM_MAPVARS || Module == nullptr)
			return;
		const int32_t array = MapVar(uint32_t(var));
		if (unsigned(array) >= unsigned(Module->ArrayTableCount) || first < 0 ||
		    Module->ArrayTable[array] == nullptr)
		{
			base = 0;
			return;
		}
		const int64_t left = int64_t(Module->ArrayTable[array]->ArraySize) - first;
		room = int32_t(std::min<int64_t>(capacity, std::max<int64_t>(left, 0)));
	}
	int32_t element = first;
	// Characters are written sign-extended, terminator included, and writing the terminator gives
	// 1. When room runs out, the result is 1 only if the next character is the terminator. So
	// "abc" with capacity 3 gives 1 with no terminator written, and with capacity 2 gives 0.
	for (; room > 0; room--, from++, element = int32_t(uint32_t(element) + 1))
	{
		const int32_t character = int32_t(static_cast<signed char>(*from));
		WriteElement(kind, uint32_t(var), element, character);
		if (character == 0)
		{
			base = 1;
			return;
		}
	}
	base = *from == 0 ? 1 : 0;
}

//===========================================================================
// Calls
//===========================================================================

void FACSRun::FunctionOutOfRange(int index)
{
	// The script is removed through its state alone, without Terminate's finish message.
	Printf("Function %d in %s out of range\n", index, Describe().GetChars());
	Script->state = SCRIPT_PleaseRemove;
}

void FACSRun::Call(FBehavior *module, uint32_t index, bool discard)
{
	const int asked = int(index);
	// The index is checked against the calling module before any import is followed.
	if (index >= uint32_t(module->FunctionCount))
	{
		FunctionOutOfRange(asked);
		return;
	}
	ModuleFunction *function = &module->Functions[index];
	// A damaged chain of imports may loop; no sound one is longer than the
	// module list.
	unsigned steps = 0;
	// An imported function names its library by ImportNum, counted from 1 into Imports, and its
	// index there by Address. The chain is followed to the module that holds the code.
	while (function->ImportNum != 0)
	{
		FBehavior *library = function->ImportNum <= module->Imports.Size() ? module->Imports[function->ImportNum - 1u]
		                                                                   : nullptr;
		if (library == nullptr || ++steps > FBehavior::StaticModules.Size() ||
		    function->Address >= uint32_t(library->FunctionCount))
		{
			FunctionOutOfRange(asked);
			return;
		}
		module = library;
		index = function->Address;
		function = &library->Functions[index];
	}
	// The callee's locals must keep the stack within LOCAL_STACK_LIMIT, and the Calls array limits
	// depth. Either failure removes the script with a message.
	if (int64_t(Stack.sp) + int64_t(function->LocalCount) > LOCAL_STACK_LIMIT || CallDepth >= MAX_CALL_DEPTH)
	{
		Printf("Out of stack space in %s\n", Describe().GetChars());
		Script->state = SCRIPT_PleaseRemove;
		return;
	}
	// The caller has already pushed the arguments, so they become the first locals, with the
	// remaining locals zero-filled above them. With 2 arguments, 3 locals and sp 10, firstLocal is
	// 8 and the locals view covers 5 entries from 8.
	const int firstLocal = Stack.sp - function->ArgCount;
	if (firstLocal < 0)
		StackError();
	for (uint32_t i = 0; i < function->LocalCount; i++)
		Push(0);

	// In the script body there is no active function, and the record shows this with function
	// index 0 and locals offset -1.
	const bool scriptLocals = ActiveFunction == nullptr;
	FCallSide &side = Calls[CallDepth];
	// Pointers go into Calls while the numbers go on the stack. Return uses the stored depth entry
	// to confirm that the record is still in place.
	side = {ActiveFunction, ActiveFunctionIndex, Module, Locals, Arrays, firstLocal};
	Push(scriptLocals ? 0 : ActiveFunctionIndex + 1);
	Push(Module != nullptr ? Module->LibraryBase >> 20 : 0);
	Push(scriptLocals ? -1 : int32_t(Locals.Memory - Stack.buffer));
	Push(int32_t(Locals.Count));
	Push(CallDepth);
	Push(int32_t(Pc));
	Push(discard ? 1 : 0);
	Push(int32_t(Counter));
	CallDepth++;

	Locals = {&Stack.buffer[firstLocal], uint32_t(function->ArgCount) + function->LocalCount};
	ActiveFunction = function;
	ActiveFunctionIndex = int(index);
	Arrays = &function->LocalArrays;
	// Switching to the callee's module also switches the module whose map variables and code the
	// following opcodes use.
	Script->activeBehavior = module;
	SetModule(module);
	Jump(function->Address);
}

void FACSRun::Return(bool withValue)
{
	if (CallDepth == 0)
	{
		Printf("Return without call in %s\n", Describe().GetChars());
		Terminate();
		return;
	}
	const int32_t value = withValue ? Pop() : 0;
	// After the return value is popped, the record should be the eight topmost entries. Its fifth
	// entry must equal the depth that the call stored.
	const int record = Stack.sp - CALL_RECORD_SIZE;
	// The callee may have taken entries below its own pushes; then the
	// record is gone.
	if (record < 0 || At(record + 4) != CallDepth - 1)
	{
		Printf("Return without call in %s\n", Describe().GetChars());
		Terminate();
		return;
	}
	const uint32_t returnTo = uint32_t(At(record + 5));
	const bool discard = At(record + 6) != 0;
	const uint32_t counterAtCall = uint32_t(At(record + 7));
	CallDepth--;
	const FCallSide &side = Calls[CallDepth];
	// The callee's profile gets the number of opcodes run since the call.
	if (ActiveFunctionIndex >= 0 && ActiveFunctionIndex < Module->FunctionCount)
		Module->FunctionProfiles[ActiveFunctionIndex].AddRun(Counter - counterAtCall);
	// Dropping sp to the callee's first local removes the arguments, locals and record at once.
	// The caller's state is restored from Calls, and the value is pushed unless the call asked to
	// discard it.
	Stack.sp = side.CalleeFirstLocal;
	ActiveFunction = side.Function;
	ActiveFunctionIndex = side.FunctionIndex;
	Locals = side.Locals;
	Arrays = side.Arrays;
	Script->activeBehavior = side.Module;
	SetModule(side.Module);
	Jump(returnTo);
	if (!discard)
		Push(value);
}

} // namespace

//===========================================================================
// The string builder
//===========================================================================

void ACS_BeginString(FString &work)
{
	// A non-empty work string, or any build already stacked, is saved so that the outer build can
	// resume later. A first build with empty work pushes nothing.
	if (!work.IsEmpty() || ACS_StringBuilderStack.Size() != 0)
	{
		ACS_StringBuilderStack.Push(std::move(work));
		work = FString();
	}
}

void ACS_FinishString(FString &work)
{
	// Takes back the most recently saved text, or clears the work string when nothing is stacked.
	if (ACS_StringBuilderStack.Size() != 0)
	{
		work = std::move(ACS_StringBuilderStack.Last());
		ACS_StringBuilderStack.Pop();
	}
	else
		work = FString();
}

//===========================================================================
// A run
//===========================================================================

// Whether a mover still works in one of the tagged sectors. Movers that
// are gone are cleared from their sectors on the way.
static bool TaggedSectorsBusy(int tag)
{
	FSectorTagIterator it(tag);
	bool busy = false;
	// The loop visits every tagged sector, even after one has been found busy.
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[unsigned(secnum)];
		if (sector.floordata != nullptr || sector.ceilingdata != nullptr)
			busy = true;
	}
	return busy;
}

int DLevelScript::RunScript()
{
#ifdef THYRREL_TEST_HOOKS
	if (ACSRunObserver != nullptr)
		ACSRunObserver(this);
#endif
	DACSThinker *controller = DACSThinker::Active();
	switch (state)
	{
	case SCRIPT_Delayed:
		// The delay counts down by one per call. When it reaches zero, the script runs within this
		// same call.
		statedata = int(uint32_t(statedata) - 1);
		if (statedata == 0)
			state = SCRIPT_Running;
		break;
	case SCRIPT_TagWait:
		// While any tagged sector is busy, the script returns 1 without running.
		if (TaggedSectorsBusy(statedata))
			return 1;
		state = SCRIPT_Running;
		break;
	case SCRIPT_PolyWait:
		// The other waiting states still reach Run. Run executes nothing while the state is not
		// running and saves the program counter back unchanged.
		if (!PO_Busy(statedata))
			state = SCRIPT_Running;
		break;
	case SCRIPT_ScriptWaitPre:
		// A script not yet registered is first awaited to start, then to finish. Once it finishes,
		// the waiter resumes and PutFirst is called.
		if (controller != nullptr && controller->RunningScripts.CheckKey(statedata) != nullptr)
			state = SCRIPT_ScriptWait;
		break;
	case SCRIPT_ScriptWait:
		if (controller != nullptr && controller->RunningScripts.CheckKey(statedata) != nullptr)
			return 1;
		state = SCRIPT_Running;
		PutFirst();
		break;
	default: break;
	}
	// Each call builds a fresh run from the script's saved state.
	FACSRun run(this, controller);
	return run.Run();
}
