#pragma once
// Script-callable functions. A function lives in the class data arena: it
// is never freed on its own, its memory goes when the class system frees
// the arena at shutdown. Destroying one releases only what it owns.
//
// The base and the native kind are inline, so that natives can be made
// without linking the script machine.

#include <cstddef>
#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmops.h"

class PPrototype;

// One entry of a line table: the line of the instructions from this index
// up to the next entry's.
struct VMLineInfo
{
	uint16_t InstructionIndex;
	uint16_t LineNumber;
};

class VMFunction
{
public:
	explicit VMFunction(FName name = NAME_None) : Name(name) { AllFunctions.Push(this); }
	// Releases the strings among the default arguments, and the name.
	virtual ~VMFunction() = default;

	VMFunction(const VMFunction &) = delete;
	VMFunction &operator=(const VMFunction &) = delete;

	void *operator new(size_t size) { return ClassDataAllocator.Alloc(size); }
	// The arena keeps the memory; a delete only runs the destructor.
	void operator delete(void *) {}

	bool Unsafe = false;
	uint32_t VarFlags = 0; // EVarFlags; VFLAG_Native marks a native
	uint8_t ImplicitArgs = 0;
	// The slot in the owning class's virtual table, ~0u (-1) for a function
	// that is not virtual.
	unsigned VirtualIndex = ~0u;
	FName Name;
	// The values of parameters the caller left out, by argument number.
	TArray<VMValue> DefaultArgs;
	FString PrintableName;
	PPrototype *Proto = nullptr;

	// Every function made, in order.
	static inline TArray<VMFunction *> AllFunctions;
	// Destroys every function in place and empties the list.
	static void DestroyAll()
	{
		for (VMFunction *func : AllFunctions)
			func->~VMFunction();
		AllFunctions.Clear();
	}
};

// A function implemented by the engine.
class VMNativeFunction : public VMFunction
{
public:
	VMNativeFunction(VMNativeCall call, FName name) : VMFunction(name), NativeCall(call) { VarFlags = VFLAG_Native; }

	VMNativeCall NativeCall;
};

// A function compiled from a script: its code, constant tables and line
// table share one block of the class data arena.
class VMScriptFunction : public VMFunction
{
public:
	explicit VMScriptFunction(FName name = NAME_None);
	~VMScriptFunction() override;

	// Lays out the block of code, line table and constants and sets the
	// counts. String constants start empty; an empty table is null.
	void Alloc(int numops, int numkonstd, int numkonstf, int numkonsts, int numkonsta, int numlinenumbers);
	// Takes frame-local room for a local of the type; returns its offset,
	// or -1 when the function's locals would pass MAX_EXTRA_SPACE.
	int AllocExtraStack(PType *type);
	// What one frame may hold of locals: every call zeroes that much.
	static constexpr uint64_t MAX_EXTRA_SPACE = 16 * 1024 * 1024;
	void InitExtra(void *addr);
	void DestroyExtra(void *addr);
	// The source line of an instruction; -1 without a line table.
	int PCToLine(const VMOP *pc) const;

	// The address tags of the address constants, stored after them.
	uint8_t *KonstATags() const { return reinterpret_cast<uint8_t *>(KonstA + NumKonstA); }

	VMOP *Code = nullptr;
	VMLineInfo *LineInfo = nullptr;
	FString SourceFileName;
	int *KonstD = nullptr;
	double *KonstF = nullptr;
	FString *KonstS = nullptr;
	void **KonstA = nullptr;
	int ExtraSpace = 0;
	int CodeSize = 0;
	int LineInfoCount = 0;
	uint8_t NumRegD = 0;
	uint8_t NumRegF = 0;
	uint8_t NumRegS = 0;
	uint8_t NumRegA = 0;
	uint16_t NumKonstD = 0;
	uint16_t NumKonstF = 0;
	uint16_t NumKonstS = 0;
	uint16_t NumKonstA = 0;
	uint16_t MaxParam = 0;
	uint8_t NumArgs = 0;
	// Locals of the extra space that need construction and destruction.
	TArray<FTypeAndOffset> ExtraInits;
};

