// The methods of script dynamic arrays: 13 natives for each of the seven
// element kinds, working in place on the engine array behind the script
// value (argument cell 0).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/m_allocfailure.h"
#include "core/tarray.h"
#include "scripting/vm/vm.h"

namespace
{

// How each kind reads an item from its argument cell.
struct KindI8
{
	using Elem = int8_t;
	static Elem Item(const VMValue &cell) { return Elem(cell.i); }
};
struct KindI16
{
	using Elem = int16_t;
	static Elem Item(const VMValue &cell) { return Elem(cell.i); }
};
struct KindI32
{
	using Elem = int;
	static Elem Item(const VMValue &cell) { return cell.i; }
};
struct KindF32
{
	using Elem = float;
	static Elem Item(const VMValue &cell) { return float(cell.f); }
};
struct KindF64
{
	using Elem = double;
	static Elem Item(const VMValue &cell) { return cell.f; }
};
struct KindPtr
{
	using Elem = void *;
	static Elem Item(const VMValue &cell) { return cell.a; }
};
struct KindString
{
	using Elem = FString;
	static const Elem &Item(const VMValue &cell) { return cell.s(); }
};

template<class Kind>
TArray<typename Kind::Elem> &Self(VMValue *params)
{
	return *static_cast<TArray<typename Kind::Elem> *>(params[0].a);
}

template<class Kind>
typename Kind::Elem ItemArg(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return Kind::Item(VMArgument(params, defaults, numparams, index));
}

// What one script array may take. Asking for more is the script running
// out of memory, which ends the script and not the engine; the engine's own
// allocation failure would end the program. Below the cap the heap may still
// run out: the natives that allocate do so while an FAllocFailureThrows
// lives, which the VM turns into the same abort.
constexpr uint64_t MAX_ARRAY_BYTES = uint64_t(1) << 30;

template<class Kind>
void CheckRoom(uint64_t count)
{
	if (count * sizeof(typename Kind::Elem) > MAX_ARRAY_BYTES)
		ThrowOutOfMemory();
}

// Elements the array made past its old end. Strings construct themselves
// empty; numbers and pointers start as zero, so that the collector never
// sees an unset pointer.
template<class Kind>
void ClearNew(TArray<typename Kind::Elem> &array, unsigned from, unsigned to)
{
	if constexpr (!std::is_same_v<typename Kind::Elem, FString>)
	{
		if (to > from)
			memset(static_cast<void *>(array.Data() + from), 0, sizeof(typename Kind::Elem) * (to - from));
	}
}

template<class Kind>
int Copy(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto &self = Self<Kind>(params);
	auto *other = static_cast<TArray<typename Kind::Elem> *>(VMReadPointer(params, defaults, numparams, 1));
	if (other != &self)
	{
		// Copied aside first: a copy that fails leaves the array whole.
		FAllocFailureThrows failure;
		TArray<typename Kind::Elem> copy(*other);
		self = std::move(copy);
	}
	return 0;
}

// Moving an array onto itself keeps it as it is.
template<class Kind>
int Move(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto &self = Self<Kind>(params);
	auto *other = static_cast<TArray<typename Kind::Elem> *>(VMReadPointer(params, defaults, numparams, 1));
	if (other != &self)
		self = std::move(*other);
	return 0;
}

template<class Kind>
int Find(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const unsigned index = Self<Kind>(params).Find(ItemArg<Kind>(params, defaults, numparams, 1));
	return ReturnInt(rets, numrets, int(index));
}

template<class Kind>
int Push(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	CheckRoom<Kind>(uint64_t(Self<Kind>(params).Size()) + 1);
	FAllocFailureThrows failure;
	const unsigned index = Self<Kind>(params).Push(ItemArg<Kind>(params, defaults, numparams, 1));
	return ReturnInt(rets, numrets, int(index));
}

template<class Kind>
int Pop(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, Self<Kind>(params).Pop());
}

// Negative indices, counts and amounts would wrap to huge unsigned ones and
// write or allocate far outside the array: the calls that take them do
// nothing.
template<class Kind>
int Delete(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const int index = VMReadInt(params, defaults, numparams, 1);
	const int count = VMReadInt(params, defaults, numparams, 2);
	if (index >= 0 && count >= 0)
		Self<Kind>(params).Delete(unsigned(index), count);
	return 0;
}

template<class Kind>
int Insert(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto &self = Self<Kind>(params);
	const int index = VMReadInt(params, defaults, numparams, 1);
	if (index < 0)
		return 0;
	const unsigned oldcount = self.Size();
	CheckRoom<Kind>(std::max(uint64_t(oldcount), uint64_t(index)) + 1);
	FAllocFailureThrows failure;
	self.Insert(unsigned(index), ItemArg<Kind>(params, defaults, numparams, 2));
	ClearNew<Kind>(self, oldcount, unsigned(index));
	return 0;
}

template<class Kind>
int ShrinkToFit(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	Self<Kind>(params).ShrinkToFit();
	return 0;
}

template<class Kind>
int Grow(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	const int amount = VMReadInt(params, defaults, numparams, 1);
	if (amount >= 0)
	{
		CheckRoom<Kind>(uint64_t(Self<Kind>(params).Size()) + unsigned(amount));
		FAllocFailureThrows failure;
		Self<Kind>(params).Grow(unsigned(amount));
	}
	return 0;
}

template<class Kind>
int Resize(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto &self = Self<Kind>(params);
	const int count = VMReadInt(params, defaults, numparams, 1);
	if (count < 0)
		return 0;
	const unsigned oldcount = self.Size();
	CheckRoom<Kind>(unsigned(count));
	FAllocFailureThrows failure;
	self.Resize(unsigned(count));
	ClearNew<Kind>(self, oldcount, self.Size());
	return 0;
}

template<class Kind>
int Reserve(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto &self = Self<Kind>(params);
	const int amount = VMReadInt(params, defaults, numparams, 1);
	if (amount < 0)
		return ReturnInt(rets, numrets, int(self.Size()));
	CheckRoom<Kind>(uint64_t(self.Size()) + unsigned(amount));
	FAllocFailureThrows failure;
	const unsigned first = self.Reserve(unsigned(amount));
	ClearNew<Kind>(self, first, self.Size());
	return ReturnInt(rets, numrets, int(first));
}

template<class Kind>
int Max(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	return ReturnInt(rets, numrets, int(Self<Kind>(params).Max()));
}

template<class Kind>
int Clear(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	Self<Kind>(params).Clear();
	return 0;
}

// The header of every engine array as scripts see it: the count is the
// struct's field Size.
struct FArrayHeader
{
	void *Array;
	unsigned Count;
	unsigned Most;
};
static_assert(sizeof(FArrayHeader) == sizeof(TArray<int>) && sizeof(FArrayHeader) == sizeof(TArray<FString>));

#define DYNARRAY_NATIVE(name, kind, op) \
	VMNativeFunction *DynArray_##name##_##op##_VMPtr; \
	const AFuncDesc DynArray_##name##_##op##_Desc = {"FDynArray_" #name, #op, &op<kind>, &DynArray_##name##_##op##_VMPtr};

#define DYNARRAY_NATIVES(name, kind) \
	DYNARRAY_NATIVE(name, kind, Copy) \
	DYNARRAY_NATIVE(name, kind, Move) \
	DYNARRAY_NATIVE(name, kind, Find) \
	DYNARRAY_NATIVE(name, kind, Push) \
	DYNARRAY_NATIVE(name, kind, Pop) \
	DYNARRAY_NATIVE(name, kind, Delete) \
	DYNARRAY_NATIVE(name, kind, Insert) \
	DYNARRAY_NATIVE(name, kind, ShrinkToFit) \
	DYNARRAY_NATIVE(name, kind, Grow) \
	DYNARRAY_NATIVE(name, kind, Resize) \
	DYNARRAY_NATIVE(name, kind, Reserve) \
	DYNARRAY_NATIVE(name, kind, Max) \
	DYNARRAY_NATIVE(name, kind, Clear) \
	const FieldDesc DynArray_##name##_Size_FDesc = {"ADynArray_" #name, "Size", unsigned(offsetof(FArrayHeader, Count)), \
		unsigned(sizeof(unsigned)), 0};

DYNARRAY_NATIVES(I8, KindI8)
DYNARRAY_NATIVES(I16, KindI16)
DYNARRAY_NATIVES(I32, KindI32)
DYNARRAY_NATIVES(F32, KindF32)
DYNARRAY_NATIVES(F64, KindF64)
DYNARRAY_NATIVES(Ptr, KindPtr)
DYNARRAY_NATIVES(String, KindString)

} // namespace

#define DYNARRAY_RECORDS(name) \
	AREG_RECORD(DynArray_##name##_Copy_Desc); \
	AREG_RECORD(DynArray_##name##_Move_Desc); \
	AREG_RECORD(DynArray_##name##_Find_Desc); \
	AREG_RECORD(DynArray_##name##_Push_Desc); \
	AREG_RECORD(DynArray_##name##_Pop_Desc); \
	AREG_RECORD(DynArray_##name##_Delete_Desc); \
	AREG_RECORD(DynArray_##name##_Insert_Desc); \
	AREG_RECORD(DynArray_##name##_ShrinkToFit_Desc); \
	AREG_RECORD(DynArray_##name##_Grow_Desc); \
	AREG_RECORD(DynArray_##name##_Resize_Desc); \
	AREG_RECORD(DynArray_##name##_Reserve_Desc); \
	AREG_RECORD(DynArray_##name##_Max_Desc); \
	AREG_RECORD(DynArray_##name##_Clear_Desc); \
	FREG_RECORD(DynArray_##name##_Size_FDesc)

DYNARRAY_RECORDS(I8);
DYNARRAY_RECORDS(I16);
DYNARRAY_RECORDS(I32);
DYNARRAY_RECORDS(F32);
DYNARRAY_RECORDS(F64);
DYNARRAY_RECORDS(Ptr);
DYNARRAY_RECORDS(String);
