#pragma once
// What native functions share with the script machine: the parameter cell,
// the result slot, the native calling convention and the registration
// records of the "areg" section, through which any source file declares a
// script-callable native without a central list.

#include <cstdint>
#include <new>

#include "core/fstring.h"
#include "core/tarray.h"

// Register-type byte: the register set in the low two bits, and modifiers.
enum
{
	REGT_INT = 0,
	REGT_FLOAT = 1,
	REGT_STRING = 2,
	REGT_POINTER = 3,
	REGT_TYPE = 3,
	REGT_KONST = 4,
	REGT_MULTIREG2 = 8,
	REGT_MULTIREG3 = 16,
	REGT_MULTIREG = 24,
	REGT_ADDROF = 32,
	REGT_NIL = 128,
};

// Address tags travel with every pointer.
enum
{
	ATAG_PLAIN = 0,
	ATAG_OBJECT = 1,
	ATAG_RANDOM = 2,
};

// One parameter cell. A string cell owns its string.
struct VMValue
{
	union
	{
		int i;
		double f;
		struct
		{
			void *a;
			int atag;
		};
		alignas(FString) char sp[sizeof(FString)];
	};
	uint8_t Type;

	VMValue() : a(nullptr), atag(ATAG_PLAIN), Type(REGT_NIL) {}
	VMValue(int value) : i(value), Type(REGT_INT) {}
	VMValue(double value) : f(value), Type(REGT_FLOAT) {}
	VMValue(const char *text) : Type(REGT_STRING) { ::new (sp) FString(text); }
	VMValue(const FString &text) : Type(REGT_STRING) { ::new (sp) FString(text); }
	VMValue(void *pointer, int tag) : a(pointer), atag(tag), Type(REGT_POINTER) {}
	VMValue(const VMValue &other) : Type(REGT_NIL) { CopyFrom(other); }
	VMValue &operator=(const VMValue &other)
	{
		if (this != &other)
		{
			Kill();
			CopyFrom(other);
		}
		return *this;
	}
	~VMValue() { Kill(); }

	const FString &s() const { return *std::launder(reinterpret_cast<const FString *>(sp)); }

private:
	void Kill()
	{
		if (Type == REGT_STRING)
			std::launder(reinterpret_cast<FString *>(sp))->~FString();
		Type = REGT_NIL;
	}
	void CopyFrom(const VMValue &other)
	{
		if (other.Type == REGT_STRING)
			::new (sp) FString(other.s());
		else
		{
			a = other.a;
			atag = other.atag;
			if (other.Type == REGT_FLOAT)
				f = other.f;
		}
		Type = other.Type;
	}
};
// The string in a cell is only a pointer, so a cell may move in memory.
template<> struct IsRelocatable<VMValue> : std::true_type {};

// Where one result of a call goes.
struct VMReturn
{
	void *Target = nullptr;
	// When not 0, the address tag of a returned pointer is also stored at
	// Target + TagOffset.
	int16_t TagOffset = 0;
	uint8_t RegType = REGT_NIL;

	void IntAt(int *target)
	{
		Target = target;
		RegType = REGT_INT;
	}
	void SetInt(int value) { *static_cast<int *>(Target) = value; }
};

class VMNativeFunction;

// Parameter i is params[i] when i < numparams, else defaults[i]; result k
// goes to rets[k] when k < numrets. Returns the number of results stored.
typedef int (*VMNativeCall)(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets);

// A script-callable native. The class name carries a one-character prefix
// that matching ignores (_Wads is the script class Wads).
struct AFuncDesc
{
	const char *ClassName;
	const char *FuncName;
	VMNativeCall Function;
	// Receives the native function object made for the record.
	VMNativeFunction **VMPointer;
};

// The argument cell of a native: the one passed, or the declaration's
// default.
inline const VMValue &VMArgument(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return index < numparams ? params[index] : defaults[index];
}

// Places a record's address in the "areg" section. The linker gathers the
// section from every object; ARegHead and ARegTail bound it, and walkers
// skip null slots.
#define AREG_RECORD(desc) \
	extern const AFuncDesc *const desc##_AReg; \
	__attribute__((section("areg"), used)) const AFuncDesc *const desc##_AReg = &desc

// The bounds of the engine's "areg" section: variables set in the engine's
// code rather than the linker's symbols, so that code outside the engine's
// library (which has a section of its own) still walks the engine's records.
extern const AFuncDesc *const *const ARegHead;
extern const AFuncDesc *const *const ARegTail;
