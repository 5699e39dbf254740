/*
 * Builds one script function's bytecode while the compiler walks its expression tree.
 * RegAvailability hands out runs of registers from a 256-bit mask per register set and remembers
 * the highest register ever taken; ExpEmit takes and gives back its registers through it. The
 * GetConstant and AllocConstants calls pool constants and return their indices, while Emit packs
 * opcode and operands into 32-bit words, first loading any constant index too large for its byte
 * into a temporary register, and counts the parameters waiting for a call. Jumps are emitted as
 * placeholders and overwritten by Backpatch once their target is known, and BeginStatement and
 * EndStatement keep the line table. MakeFunction comes last and copies everything into a
 * VMScriptFunction.
 */
#include "scripting/vm/vmbuilder.h"

#include <cassert>
#include <cstring>

#include "core/i_error.h"
#include "scripting/compiler/codegen.h"

namespace
{

// The opcode that loads one constant of a set into a register.
constexpr int LoadKonstOp[4] = {OP_LK, OP_LKF, OP_LKS, OP_LKA};

// The largest constant index a temporary can be loaded from, because the load instructions carry
// the index in a signed 16-bit field.
constexpr int MAX_REMAPPED_KONST = 32767;

// Shared by the failed register requests in Emit and by the register count check in MakeFunction.
[[noreturn]] void RegisterLimitExceeded()
{
	I_Error("Register limit exceeded");
}

// count one-bits from bit 0; all 32 for 32.
uint32_t RunMask(int count)
{
	// Shifting 1u by 32 is undefined in C++, so a full word is returned directly; for example
	// RunMask(3) is 0b111.
	return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

} // namespace

//==========================================================================
//
// Registers
//
//==========================================================================

VMFunctionBuilder::RegAvailability::RegAvailability() : UsedMask{}, HighWater(0)
{
}

// Scans the eight 32-bit words from register 0 up and marks the first free run. Example: with
// registers 0 to 2 taken, Get(3) finds bit 3 free, sets bits 3 to 5, returns 3 and raises
// HighWater to 6.
int VMFunctionBuilder::RegAvailability::Get(int count)
{
	if (count < 1 || count > 32)
		return -1;
	const uint32_t mask = RunMask(count);
	constexpr int numwords = int(sizeof(UsedMask) / sizeof(UsedMask[0]));

	for (int i = 0; i < numwords; ++i)
	{
		const uint32_t word = UsedMask[i];
		if (word == 0xFFFFFFFFu)
			continue;
		// Full low bytes hold nothing free: start after them.
		int firstbit = 0;
		// A run cannot start inside a fully used low byte, two bytes or three bytes, so the scan
		// begins at bit 8, 16 or 24.
		if ((word & 0x00FFFFFFu) == 0x00FFFFFFu)
			firstbit = 24;
		else if ((word & 0x0000FFFFu) == 0x0000FFFFu)
			firstbit = 16;
		else if ((word & 0x000000FFu) == 0x000000FFu)
			firstbit = 8;

		for (int bit = firstbit; bit < 32; ++bit)
		{
			if (((mask << bit) & word) != 0)
				continue;
			int reg;
			// Example of the other branch: count 4 at bit 30 of word 0 takes bits 30 and 31 here,
			// and rest = RunMask(2) takes bits 0 and 1 of word 1, giving register 30.
			if (bit + count <= 32)
			{
				UsedMask[i] |= mask << bit;
				reg = i * 32 + bit;
			}
			else
			{
				// The run goes on into the next word.
				if (i == numwords - 1)
					return -1;
				const uint32_t rest = RunMask(count - (32 - bit));
				// If the continuation is taken, the scan of this word ends and goes on with the
				// next word.
				if ((UsedMask[i + 1] & rest) != 0)
					break;
				UsedMask[i] |= mask << bit;
				UsedMask[i + 1] |= rest;
				reg = i * 32 + bit;
			}
			// HighWater is one past the highest register ever handed out. Return never lowers it,
			// so MakeFunction sizes the frame for the peak.
			if (reg + count > HighWater)
				HighWater = reg + count;
			return reg;
		}
	}
	return -1;
}

// Clears the same bits Get set for this reg and count, including the part in the next word when
// the run crosses a 32-bit boundary.
void VMFunctionBuilder::RegAvailability::Return(int reg, int count)
{
	assert(count >= 1 && count <= 32 && reg >= 0 && reg + count <= 256);
	const int word = reg / 32;
	const int bit = reg % 32;
	const uint32_t mask = RunMask(count);
	UsedMask[word] &= ~(mask << bit);
	if (bit + count > 32)
		UsedMask[word + 1] &= ~RunMask(count - (32 - bit));
}

// Sets only the one bit and leaves HighWater alone, because the register was already counted when
// it was first handed out.
bool VMFunctionBuilder::RegAvailability::Reuse(int reg)
{
	assert(reg >= 0 && reg < 256);
	const uint32_t bit = 1u << (reg % 32);
	uint32_t &word = UsedMask[reg / 32];
	if (word & bit)
		return false;
	word |= bit;
	return true;
}

//==========================================================================
//
// Construction and the finished function
//
//==========================================================================

VMFunctionBuilder::VMFunctionBuilder(int numImplicits) : ImplicitArgCount(numImplicits)
{
}

VMFunctionBuilder::~VMFunctionBuilder() = default;

void VMFunctionBuilder::MakeFunction(VMScriptFunction *func)
{
	// The function records each count in one byte.
	for (const RegAvailability &set : Registers)
	{
		// HighWater can reach 256, one more than the byte each register count is stored in.
		if (set.GetMostUsed() > 255)
			RegisterLimitExceeded();
	}

	// The function records each constant count in 16 bits, and the
	// address tags are placed after as many pointers as it records.
	for (unsigned count : {IntConstants.Size(), FloatConstants.Size(), StringConstants.Size(), AddressConstants.Size()})
	{
		if (count > 65535)
			I_Error("Too many constants");
	}

	// Alloc sizes the function's arrays from these counts, so each copy below writes exactly as
	// many entries as were pooled.
	func->Alloc(Code.Size(), IntConstants.Size(), FloatConstants.Size(), StringConstants.Size(),
	    AddressConstants.Size(), LineTable.Size());

	if (Code.Size() != 0)
		memcpy(func->Code, &Code[0], Code.Size() * sizeof(VMOP));
	if (LineTable.Size() != 0)
		memcpy(func->LineInfo, &LineTable[0], LineTable.Size() * sizeof(VMLineInfo));
	if (IntConstants.Size() != 0)
		FillIntConstants(func->KonstD);
	if (FloatConstants.Size() != 0)
		FillFloatConstants(func->KonstF);
	if (AddressConstants.Size() != 0)
	{
		for (unsigned i = 0; i < AddressConstants.Size(); ++i)
			func->KonstA[i] = AddressConstants[i];
		// One tag byte per address constant. AddressTags grows in step with AddressConstants, so
		// both have the same size.
		memcpy(func->KonstATags(), &AddressTags[0], AddressTags.Size());
	}
	if (StringConstants.Size() != 0)
		FillStringConstants(func->KonstS);

	// The narrowing casts are exact because every set was checked above not to exceed 255.
	func->NumRegD = uint8_t(Registers[REGT_INT].GetMostUsed());
	func->NumRegF = uint8_t(Registers[REGT_FLOAT].GetMostUsed());
	func->NumRegS = uint8_t(Registers[REGT_STRING].GetMostUsed());
	func->NumRegA = uint8_t(Registers[REGT_POINTER].GetMostUsed());
	// The most parameters pending at once, as gathered by ParamChange.
	func->MaxParam = uint16_t(MaxParam);
}

//==========================================================================
//
// Constants
//
//==========================================================================

void VMFunctionBuilder::FillIntConstants(int *konst)
{
	for (unsigned i = 0; i < IntConstants.Size(); ++i)
		konst[i] = IntConstants[i];
}

void VMFunctionBuilder::FillFloatConstants(double *konst)
{
	for (unsigned i = 0; i < FloatConstants.Size(); ++i)
		konst[i] = FloatConstants[i];
}

void VMFunctionBuilder::FillStringConstants(FString *konst)
{
	for (unsigned i = 0; i < StringConstants.Size(); ++i)
		konst[i] = StringConstants[i];
}

void VMFunctionBuilder::FillAddressConstants(FVoidObj *konst, uint8_t *tags)
{
	for (unsigned i = 0; i < AddressConstants.Size(); ++i)
	{
		konst[i].v = AddressConstants[i];
		tags[i] = AddressTags[i];
	}
}

// Example: asking for 70000 twice pushes it once and returns the same index both times.
unsigned VMFunctionBuilder::GetConstantInt(int val)
{
	if (int *found = IntConstantMap.CheckKey(val))
		return unsigned(*found);
	const unsigned index = IntConstants.Push(val);
	IntConstantMap.Insert(val, int(index));
	return index;
}

unsigned VMFunctionBuilder::GetConstantFloat(double val)
{
	if (int *found = FloatConstantMap.CheckKey(val))
		return unsigned(*found);
	const unsigned index = FloatConstants.Push(val);
	FloatConstantMap.Insert(val, int(index));
	return index;
}

unsigned VMFunctionBuilder::GetConstantString(FString val)
{
	if (int *found = StringConstantMap.CheckKey(val))
		return unsigned(*found);
	const unsigned index = StringConstants.Push(val);
	StringConstantMap.Insert(val, int(index));
	return index;
}

// A null pointer always gets the plain tag, so null requests made with different tags still share
// one entry.
unsigned VMFunctionBuilder::GetConstantAddress(void *ptr, uint8_t tag)
{
	if (ptr == nullptr)
		tag = ATAG_PLAIN;
	// Keyed by the pointer alone: the first request's tag stays.
	if (AddrKonst *found = AddressConstantMap.CheckKey(ptr))
		return found->KonstNum;
	const unsigned index = AddressConstants.Push(ptr);
	AddressTags.Push(tag);
	AddressConstantMap.Insert(ptr, AddrKonst{index, tag});
	return index;
}

// The block is appended even when its values are already pooled, so its entries stay consecutive.
// The map is pointed at the new entries, so a later GetConstantInt of one of these values returns
// its index in the newest block, or its last position if the value repeats within the block.
unsigned VMFunctionBuilder::AllocConstantsInt(unsigned int count, int *values)
{
	const unsigned first = IntConstants.Size();
	for (unsigned i = 0; i < count; ++i)
	{
		IntConstants.Push(values[i]);
		IntConstantMap[values[i]] = int(first + i);
	}
	return first;
}

unsigned VMFunctionBuilder::AllocConstantsFloat(unsigned int count, double *values)
{
	const unsigned first = FloatConstants.Size();
	for (unsigned i = 0; i < count; ++i)
	{
		FloatConstants.Push(values[i]);
		FloatConstantMap[values[i]] = int(first + i);
	}
	return first;
}

unsigned VMFunctionBuilder::AllocConstantsString(unsigned int count, FString *values)
{
	const unsigned first = StringConstants.Size();
	for (unsigned i = 0; i < count; ++i)
	{
		StringConstants.Push(values[i]);
		StringConstantMap[values[i]] = int(first + i);
	}
	return first;
}

// Every pointer of the block gets the same tag.
unsigned VMFunctionBuilder::AllocConstantsAddress(unsigned int count, void **ptrs, uint8_t tag)
{
	const unsigned first = AddressConstants.Size();
	for (unsigned i = 0; i < count; ++i)
	{
		AddressConstants.Push(ptrs[i]);
		AddressTags.Push(tag);
		AddressConstantMap[ptrs[i]] = AddrKonst{first + i, tag};
	}
	return first;
}

//==========================================================================
//
// Instructions
//
//==========================================================================

void VMFunctionBuilder::ParamChange(int delta)
{
	// PendingParams counts parameters emitted but not yet consumed by a call. Example: two PARAMs,
	// a call taking 2, then three PARAMs give a MaxParam of 3.
	PendingParams += delta;
	if (PendingParams > MaxParam)
		MaxParam = PendingParams;
}

unsigned VMFunctionBuilder::Emit(int opcode, int opa, int opb, int opc)
{
	assert(opcode >= 0 && opcode < NUM_OPS);
	assert(opa >= 0 && opb >= 0 && opc >= 0);

	// A constant index that does not fit its byte is loaded into a
	// temporary first, and the register form of the opcode reads it there.
	int *operands[3] = {&opa, &opb, &opc};
	// An operand above 255 cannot fit its byte. Its constant is loaded into a one-register
	// temporary, and that register stands in for it.
	for (int i = 0; i < 3; ++i)
	{
		int &operand = *operands[i];
		if (operand <= 255)
			continue;
		const int which = 1 << i;
		const VMRemap &remap = opRemap[opcode];
		// A constant operand of OP_PARAM is flagged by REGT_KONST in opb. It is loaded into a
		// register of the set named by opb's low two bits, and opb drops the flag so the parameter
		// reads that register.
		const bool paramkonst = which == 4 && opcode == OP_PARAM && (opb & REGT_KONST);
		if (paramkonst && operand <= MAX_REMAPPED_KONST)
		{
			const int regtype = opb & REGT_TYPE;
			const int temp = Registers[regtype].Get(1);
			if (temp < 0)
				RegisterLimitExceeded();
			Emit(LoadKonstOp[regtype], temp, short(operand));
			// The temporary is given back at once, because the instruction appended right after
			// the load is the one that reads it.
			Registers[regtype].Return(temp, 1);
			opb = regtype;
			operand = temp;
			continue;
		}
		// Any other oversized operand is remappable only if opRemap names this operand for the
		// opcode and the index fits the 16-bit load. Otherwise, and for a parameter constant too
		// large even for that, compilation stops.
		if (remap.Operand != which || operand > MAX_REMAPPED_KONST || paramkonst)
			RegisterLimitExceeded();
		const int temp = Registers[remap.RegType].Get(1);
		if (temp < 0)
			RegisterLimitExceeded();
		Emit(LoadKonstOp[remap.RegType], temp, short(operand));
		Registers[remap.RegType].Return(temp, 1);
		operand = temp;
		opcode = remap.NewOp;
	}

	// A parameter spanning two or three registers counts as that many, and a call or tail call
	// consumes opb parameters.
	if (opcode == OP_PARAM)
		ParamChange((opb & REGT_MULTIREG3) ? 3 : (opb & REGT_MULTIREG2) ? 2 : 1);
	else if (opcode == OP_CALL || opcode == OP_CALL_K || opcode == OP_TAIL || opcode == OP_TAIL_K)
		ParamChange(-opb);

	VMOP op;
	// The opcode goes in the low byte, then a, b and c take one byte each; after the remapping
	// above none of them exceeds 255.
	op.word = uint32_t(opcode) | uint32_t(opa) << 8 | uint32_t(opb) << 16 | uint32_t(opc) << 24;
	return Code.Push(op);
}

unsigned VMFunctionBuilder::Emit(int opcode, int opa, short opbc)
{
	assert(opcode >= 0 && opcode < NUM_OPS);
	VMOP op;
	// b and c share the upper 16 bits as one signed value, and the uint16_t cast keeps a negative
	// opbc in two's complement.
	op.word = uint32_t(uint8_t(opcode)) | uint32_t(uint8_t(opa)) << 8 | uint32_t(uint16_t(opbc)) << 16;
	return Code.Push(op);
}

unsigned VMFunctionBuilder::Emit(int opcode, int opabc)
{
	assert(opcode >= 0 && opcode < NUM_OPS);
	if (opcode == OP_PARAMI)
		ParamChange(1);
	VMOP op;
	// opabc fills the 24 bits above the opcode; any higher bits are shifted out.
	op.word = uint32_t(uint8_t(opcode)) | (uint32_t(opabc) << 8);
	return Code.Push(op);
}

unsigned VMFunctionBuilder::EmitParamInt(int value)
{
	// Values in the signed 24-bit range fit the PARAMI immediate. Larger ones become a pooled
	// constant, which Emit loads into a temporary if its index exceeds 255.
	if (value >= -(1 << 23) && value < (1 << 23))
		return Emit(OP_PARAMI, value);
	return Emit(OP_PARAM, 0, REGT_INT | REGT_KONST, int(GetConstantInt(value)));
}

unsigned VMFunctionBuilder::EmitLoadInt(int regnum, int value)
{
	assert(regnum >= 0 && regnum < 256);
	// A value that fits a short is loaded as an immediate; any other is loaded from the constant
	// pool.
	if (value >= -32768 && value <= 32767)
		return Emit(OP_LI, regnum, short(value));
	return Emit(OP_LK, regnum, short(GetConstantInt(value)));
}

unsigned VMFunctionBuilder::EmitRetInt(int retnum, bool final, int value)
{
	assert(retnum >= 0 && retnum <= 127);
	// The high bit marks the final return; for example, result 2 on the final path gives a = 0x82.
	const int a = retnum | (final ? 0x80 : 0);
	if (value >= -32768 && value <= 32767)
		return Emit(OP_RETI, a, short(value));
	return Emit(OP_RET, a, REGT_INT | REGT_KONST, int(GetConstantInt(value)));
}

//==========================================================================
//
// Jumps
//
//==========================================================================

void VMFunctionBuilder::Backpatch(unsigned loc, unsigned target)
{
	assert(loc < Code.Size());
	// The offset counts from the instruction after loc: loc 10 with target 15 gives 4, and with
	// target 5 gives -6, whose low 24 bits go above the opcode. The whole word at loc is
	// overwritten with a JMP.
	const int offset = int(target) - int(loc) - 1;
	Code[loc].word = uint32_t(OP_JMP) | (uint32_t(offset) << 8);
}

void VMFunctionBuilder::BackpatchToHere(unsigned loc)
{
	Backpatch(loc, Code.Size());
}

void VMFunctionBuilder::BackpatchList(TArray<unsigned> &locs, unsigned target)
{
	for (unsigned loc : locs)
		Backpatch(loc, target);
}

void VMFunctionBuilder::BackpatchListToHere(TArray<unsigned> &locs)
{
	BackpatchList(locs, Code.Size());
}

//==========================================================================
//
// Source lines
//
//==========================================================================

int VMFunctionBuilder::LineOf(FxExpression *stmt) const
{
	return stmt->Position.Line;
}

void VMFunctionBuilder::DropEmptyLines()
{
	// An entry that starts at Code.Size() covers no instruction yet. Leaving it would put two
	// entries at the same index once the next one is pushed.
	while (LineTable.Size() != 0 && LineTable.Last().InstructionIndex == Code.Size())
		LineTable.Pop();
}

void VMFunctionBuilder::BeginStatement(FxExpression *stmt)
{
	DropEmptyLines();
	const int line = LineOf(stmt);
	// A new entry is needed only when the line changes; the instruction index and the line are
	// stored in 16 bits each.
	if (LineTable.Size() == 0 || LineTable.Last().LineNumber != line)
		LineTable.Push(VMLineInfo{uint16_t(Code.Size()), uint16_t(line)});
	StatementStack.Push(stmt);
}

void VMFunctionBuilder::EndStatement()
{
	DropEmptyLines();
	if (StatementStack.Size() == 0)
		return;
	StatementStack.Pop();
	// The code that follows belongs to the enclosing statement again.
	if (StatementStack.Size() != 0)
		LineTable.Push(VMLineInfo{uint16_t(Code.Size()), uint16_t(LineOf(StatementStack.Last()))});
}

//==========================================================================
//
// Expression results
//
//==========================================================================

ExpEmit::ExpEmit(VMFunctionBuilder *build, int type, int count)
    : RegNumber(uint16_t(build->Registers[type].Get(count))), RegType(uint8_t(type)), RegCount(uint8_t(count))
{
}

// A run that Get could not give (65535) has nothing to give back.
static bool HoldsRegisters(const ExpEmit &emit)
{
	// Constants and fixed local registers are never owned by the value. A RegType above 3 (the nil
	// default) or the 65535 left by a failed Get also holds nothing.
	return !emit.Constant && !emit.Fixed && emit.RegType <= REGT_TYPE && emit.RegNumber + emit.RegCount <= 256;
}

void ExpEmit::Free(VMFunctionBuilder *build)
{
	if (HoldsRegisters(*this))
		build->Registers[RegType].Return(RegNumber, RegCount);
}

// Takes back only the first register of the run.
void ExpEmit::Reuse(VMFunctionBuilder *build)
{
	if (HoldsRegisters(*this))
		build->Registers[RegType].Reuse(RegNumber);
}
