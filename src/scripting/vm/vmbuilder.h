#pragma once
// Collects the code of one script function while its expression tree emits
// itself: registers of the four sets, pooled constants, instruction words,
// jump patches and the line table, copied into a VMScriptFunction at the end.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmops.h"

// An address constant as an object or a plain pointer.
union FVoidObj
{
	DObject *o;
	void *v;
};

class FxExpression;
class FxLocalVariableDeclaration;
class VMFunctionBuilder;

// Where an emitted value is: a run of registers of one set, or a constant
// pool entry, with what the consumer may do with it.
struct ExpEmit
{
	// No value: what a node without a result gives.
	ExpEmit() = default;
	ExpEmit(int reg, int type, bool konst = false, bool fixed = false)
	    : RegNumber(uint16_t(reg)), RegType(uint8_t(type)), Constant(konst), Fixed(fixed)
	{
	}
	// Takes count consecutive registers of the set; a failed request leaves
	// 65535, which no instruction accepts.
	ExpEmit(VMFunctionBuilder *build, int type, int count = 1);

	// Gives the registers back, unless they are a constant, fixed or none.
	void Free(VMFunctionBuilder *build);
	// Takes the first register again after it was given back.
	void Reuse(VMFunctionBuilder *build);

	uint16_t RegNumber = 0;
	uint8_t RegType = REGT_NIL;
	uint8_t RegCount = 1;
	bool Constant = false;
	bool Fixed = false;  // a local's register: consumers never release it
	bool Final = false;  // a return: the code path ends here
	bool Target = false; // the variable itself rather than its address
};

class VMFunctionBuilder
{
public:
	class RegAvailability
	{
	public:
		RegAvailability();
		// The lowest free run of count registers; -1 for a count outside
		// 1 to 32 or when none is free.
		int Get(int count);
		void Return(int reg, int count);
		// Takes one register again: false when it is in use.
		bool Reuse(int reg);
		int GetMostUsed() const { return HighWater; }

	private:
		uint32_t UsedMask[256 / 32];
		int HighWater;
	};

	// A constant of the address pool and the tag of its first request.
	struct AddrKonst
	{
		unsigned KonstNum;
		uint8_t Tag;
	};

	explicit VMFunctionBuilder(int numImplicits = 0);
	~VMFunctionBuilder();
	VMFunctionBuilder(const VMFunctionBuilder &) = delete;
	VMFunctionBuilder &operator=(const VMFunctionBuilder &) = delete;

	// Raises "Register limit exceeded" when a set needs more registers than
	// a function can record.
	void MakeFunction(VMScriptFunction *func);

	void BeginStatement(FxExpression *stmt);
	void EndStatement();

	// Each returns the index of the last instruction it appended.
	unsigned Emit(int opcode, int opa, int opb, int opc);
	unsigned Emit(int opcode, int opa, short opbc);
	unsigned Emit(int opcode, int opabc);
	unsigned EmitParamInt(int value);
	unsigned EmitLoadInt(int regnum, int value);
	unsigned EmitRetInt(int retnum, bool final, int value);

	void Backpatch(unsigned addr, unsigned target);
	void BackpatchToHere(unsigned addr);
	void BackpatchList(TArray<unsigned> &addrs, unsigned target);
	void BackpatchListToHere(TArray<unsigned> &addrs);

	// The pool index of an equal constant, pooled on first request.
	unsigned GetConstantInt(int val);
	unsigned GetConstantFloat(double val);
	unsigned GetConstantString(FString str);
	unsigned GetConstantAddress(void *ptr, uint8_t tag);

	// Appends a block of constants unmerged; returns its first index.
	unsigned AllocConstantsInt(unsigned int count, int *values);
	unsigned AllocConstantsFloat(unsigned int count, double *values);
	unsigned AllocConstantsString(unsigned int count, FString *values);
	unsigned AllocConstantsAddress(unsigned int count, void **ptrs, uint8_t tag);

	void FillIntConstants(int *konst);
	void FillFloatConstants(double *konst);
	void FillStringConstants(FString *strings);
	void FillAddressConstants(FVoidObj *konst, uint8_t *tags);

	// The index the next instruction gets.
	unsigned GetAddress() const { return Code.Size(); }

	void ParamChange(int delta);

	// One register allocator per set, by register type.
	RegAvailability Registers[4];
	int ImplicitArgCount;
	// The address register of the frame's extra space; none until set.
	ExpEmit FramePointer;
	TArray<FxLocalVariableDeclaration *> LiveStructLocals;
	TArray<VMLineInfo> LineTable;
	TArray<FxExpression *> StatementStack;

	TArray<int> IntConstants;
	TArray<double> FloatConstants;
	TArray<void *> AddressConstants;
	TArray<uint8_t> AddressTags;
	TArray<FString> StringConstants;

	TMap<int, int> IntConstantMap;
	TMap<double, int> FloatConstantMap;
	TMap<void *, AddrKonst> AddressConstantMap;
	TMap<FString, int> StringConstantMap;

	int MaxParam = 0;
	int PendingParams = 0;

	TArray<VMOP> Code;

private:
	// Drops line entries at the end that cover no instruction.
	void DropEmptyLines();
	int LineOf(FxExpression *stmt) const;
};
