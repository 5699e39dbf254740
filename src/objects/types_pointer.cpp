// Pointer, array, map and prototype types and their factories.

#include <cstring>
#include <new>

#include "core/m_alloc.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects/types_internal.h"
#include "platform/i_system.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmops.h"

namespace
{

bool IsClassDescriptor(const PType *type)
{
	// Null gives false. This covers the null-pointer type and a PStatePointer before its target is
	// set.
	return type != nullptr && type->IsKindOf(RUNTIME_CLASS(PClass));
}

bool SameTypes(const TArray<PType *> &a, const TArray<PType *> &b)
{
	// The lists match only when they have the same length and the same descriptor at every
	// position. Comparing addresses is enough because equal types are one interned descriptor.
	if (a.Size() != b.Size())
		return false;
	for (unsigned i = 0; i < a.Size(); i++)
	{
		if (a[i] != b[i])
			return false;
	}
	return true;
}

uintptr_t Word(const void *p)
{
	return reinterpret_cast<uintptr_t>(p);
}

// The find-or-create of every factory with an identity.
template<class T, class Make>
T *FindOrMake(PClass *metatype, uintptr_t id1, uintptr_t id2, Make make)
{
	// FindType reports the bucket the identity falls in even when it finds nothing, so AddType can
	// file the new descriptor there without a second lookup.
	size_t bucket;
	if (PType *found = TypeTable.FindType(metatype, id1, id2, &bucket))
		return static_cast<T *>(found);
	// make runs only on a miss, so no descriptor is built for an identity that is already filed.
	T *type = make();
	TypeTable.AddType(type, metatype, id1, id2, bucket);
	return type;
}

} // namespace

//===========================================================================
// Pointers
//===========================================================================

PPointer::PPointer() : PBasicType(sizeof(void *), alignof(void *))
{
	// TargetType stays null, so SetOps picks the plain pointer opcodes OP_LP and OP_SP.
	DescriptiveText = "NullPointer";
	SetOps();
}

PPointer::PPointer(PType *pointsat, bool isconst)
    : PBasicType(sizeof(void *), alignof(void *)), TargetType(pointsat), IsReadOnly(isconst)
{
	DescriptiveText.Format("Pointer<%s%s>", isconst ? "readonly " : "", pointsat->DescriptiveName());
	// A pointer takes the version of the type it points at.
	TypeVersion = pointsat->TypeVersion;
	SetOps();
}

void PPointer::SetOps()
{
	// Example: a pointer to a DThinker subclass gets OP_LO and OP_SP, a pointer to any other
	// object class gets OP_LO and OP_SO, and a pointer to a struct or to void gets OP_LP and
	// OP_SP.
	if (IsClassDescriptor(TargetType))
	{
		// Pointers to thinkers skip the write barrier: the thinker lists keep
		// every thinker reachable.
		VmLoadOp = OP_LO;
		VmStoreOp = static_cast<PClass *>(TargetType)->InheritsFrom(RUNTIME_CLASS(DThinker)) ? OP_SP : OP_SO;
	}
	else
	{
		VmLoadOp = OP_LP;
		VmStoreOp = OP_SP;
	}
	VmMoveOp = OP_MOVA;
	VmRegKind = REGT_POINTER;
}

bool PPointer::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// A nonzero id2 means read-only, matching the 1 or 0 that NewPointer passes. A read-only
	// pointer and a writable pointer to the same target are therefore two descriptors.
	return id1 == Word(TargetType) && (id2 != 0) == IsReadOnly;
}

void PPointer::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(TargetType);
	id2 = 0;
}

void PPointer::SetPointer(void *, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	// Only object pointers are recorded for the collector. Pointers to structs, to void or to
	// nothing add no offset.
	if (IsClassDescriptor(TargetType))
		ptrofs->Push(offset);
}

PPointer *NewPointer(PType *type, bool isconst)
{
	return FindOrMake<PPointer>(RUNTIME_CLASS(PPointer), Word(type), isconst ? 1 : 0,
	    [&] { return new PPointer(type, isconst); });
}

PClassPointer::PClassPointer(PClass *restrict) : PPointer(RUNTIME_CLASS(PClass), false), RestrictedTo(restrict)
{
	// The base constructor already ran SetOps for the PClass descriptor as target; the next two
	// lines replace the load and store opcodes it chose.
	DescriptiveText.Format("ClassPointer<%s>", restrict->TypeIdent.GetChars());
	VmLoadOp = OP_LOS;
	VmStoreOp = OP_SP;
	TypeVersion = restrict->TypeVersion;
}

// The target is always the descriptor of PClass; only the restriction tells
// class pointers apart.
bool PClassPointer::IsMatch(uintptr_t, uintptr_t id2) const
{
	return id2 == Word(RestrictedTo);
}

void PClassPointer::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(TargetType);
	id2 = Word(RestrictedTo);
}

bool PClassPointer::isCompatible(PType *type)
{
	auto *other = dyn_cast<PClassPointer>(type);
	// Example: a pointer restricted to class A accepts one restricted to a subclass B of A, but
	// not the reverse. Any other kind of type, or a null restriction, gives false.
	return other != nullptr && other->RestrictedTo != nullptr && other->RestrictedTo->InheritsFrom(RestrictedTo);
}

PClassPointer *NewClassPointer(PClass *restrict)
{
	PClass *target = RUNTIME_CLASS(PClass);
	// id1 is the same for every class pointer, so the restriction word alone decides which
	// descriptor is returned.
	return FindOrMake<PClassPointer>(RUNTIME_CLASS(PClassPointer), Word(target), Word(restrict),
	    [&] { return new PClassPointer(restrict); });
}

PStatePointer::PStatePointer()
{
	DescriptiveText = "Pointer<State>";
	// NewNativeStruct hands back the one State struct in the root namespace, so every state
	// pointer aims at the same target. SetOps already ran in the default constructor with a null
	// target.
	TargetType = NewNativeStruct(NAME_State, nullptr);
	IsReadOnly = true;
}

//===========================================================================
// Fixed and resizable arrays
//===========================================================================

PArray::PArray(PType *etype, unsigned int ecount) : ItemType(etype), ItemCount(ecount)
{
	DescriptiveText.Format("Array<%s>[%d]", etype->DescriptiveName(), ecount);
	// Alignments are powers of two.
	ItemStride = (etype->Size + etype->Align - 1) & ~(etype->Align - 1);
	// Example: an element of size 3 and alignment 2 gives a stride of (3 + 1) & ~1 = 4, so 5 items
	// take 20 bytes.
	Size = ItemCount * ItemStride;
	Align = etype->Align;
}

bool PArray::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// Identity is the element type plus the count. Resizable arrays also carry count 0, but they
	// are filed under their own metatype.
	return id1 == Word(ItemType) && id2 == ItemCount;
}

void PArray::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(ItemType);
	id2 = ItemCount;
}

void PArray::SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const
{
	// Each element is visited at its stride offset. A 3-string array, for example, adds three
	// entries to special.
	for (unsigned i = 0; i < ItemCount; i++)
		ItemType->SetDefaultValue(base, offset + i * ItemStride, special);
}

void PArray::SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	for (unsigned i = 0; i < ItemCount; i++)
		ItemType->SetPointer(base, offset + i * ItemStride, ptrofs);
}

// Passed on like SetPointer: a dynamic array of object pointers inside an
// element must be in its class's array-pointer list, or the collector frees
// what only it holds.
void PArray::SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	// Offsets are computed exactly as in SetPointer, i.e. offset + i * ItemStride.
	for (unsigned i = 0; i < ItemCount; i++)
		ItemType->SetPointerArray(base, offset + i * ItemStride, ptrofs);
}

PArray *NewArray(PType *type, unsigned int count)
{
	return FindOrMake<PArray>(RUNTIME_CLASS(PArray), Word(type), count, [&] { return new PArray(type, count); });
}

PResizableArray::PResizableArray(PType *etype) : PArray(etype, 0)
{
	DescriptiveText.Format("ResizableArray<%s>", etype->DescriptiveName());
}

bool PResizableArray::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// A resizable array's identity ignores any count. ItemCount and Size stay 0 from the base
	// constructor.
	return id1 == Word(ItemType) && id2 == 0;
}

void PResizableArray::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(ItemType);
	id2 = 0;
}

PResizableArray *NewResizableArray(PType *type)
{
	return FindOrMake<PResizableArray>(RUNTIME_CLASS(PResizableArray), Word(type), 0,
	    [&] { return new PResizableArray(type); });
}

//===========================================================================
// Dynamic arrays
//===========================================================================

PDynArray::PDynArray(PType *etype, PStruct *backing)
    : PCompoundType(sizeof(TArray<int>), alignof(TArray<int>)), ItemType(etype), MethodStruct(backing)
{
	// Whatever the element type, a value is one TArray header, so every dynamic array has the same
	// size and alignment.
	DescriptiveText.Format("DynArray<%s>", etype->DescriptiveName());
}

// The element type alone identifies a dynamic array.
bool PDynArray::IsMatch(uintptr_t id1, uintptr_t) const
{
	// id2 is not consulted; NewDynArray always files with 0 there.
	return id1 == Word(ItemType);
}

void PDynArray::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(ItemType);
	id2 = 0;
}

void PDynArray::SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const
{
	// A null base only records the value in special, and a null special only clears the header.
	// The cleared header is an empty array with no storage.
	if (base != nullptr)
		memset(static_cast<uint8_t *>(base) + offset, 0, sizeof(FArrayHeader));
	if (special != nullptr)
		special->Push({const_cast<PDynArray *>(this), offset});
}

void PDynArray::SetPointerArray(void *, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	auto *pointer = dyn_cast<PPointer>(ItemType);
	// Class pointers are excluded even though their target, the PClass descriptor, counts as a
	// class descriptor here. Only arrays of pointers to objects are listed.
	if (pointer != nullptr && !pointer->IsKindOf(RUNTIME_CLASS(PClassPointer)) &&
	    IsClassDescriptor(pointer->TargetType))
	{
		ptrofs->Push(offset);
	}
}

void PDynArray::InitializeValue(void *addr, const void *def) const
{
	auto *header = static_cast<FArrayHeader *>(addr);
	auto *source = static_cast<const FArrayHeader *>(def);
	// A null or empty default gives an empty header, and nothing is allocated.
	if (source == nullptr || source->Count == 0)
	{
		*header = {nullptr, 0, 0};
		return;
	}
	const unsigned count = source->Count;
	// The size is count times the element size. Example: 3 four-byte ints take 12 bytes. Both
	// Count and Most become 3 below.
	const size_t bytes = size_t(count) * ItemType->Size;
	void *storage = M_Malloc(bytes);
	if (ItemType->VmRegKind == REGT_STRING)
	{
		// Copies share the default's text buffers.
		for (unsigned i = 0; i < count; i++)
			::new (static_cast<FString *>(storage) + i) FString(static_cast<const FString *>(source->Array)[i]);
	}
	else
	{
		memcpy(storage, source->Array, bytes);
	}
	*header = {storage, count, count};
}

void PDynArray::DestroyValue(void *addr) const
{
	auto *header = static_cast<FArrayHeader *>(addr);
	if (header->Array != nullptr)
	{
		// Strings are destroyed before the block is freed. The header is reset afterwards, so
		// calling this again on the same value only clears it.
		if (ItemType->VmRegKind == REGT_STRING)
		{
			for (unsigned i = 0; i < header->Count; i++)
				(static_cast<FString *>(header->Array) + i)->~FString();
		}
		M_Free(header->Array);
	}
	*header = {nullptr, 0, 0};
}

PDynArray *NewDynArray(PType *type)
{
	size_t bucket;
	PClass *metatype = RUNTIME_CLASS(PDynArray);
	if (PType *found = TypeTable.FindType(metatype, Word(type), 0, &bucket))
		return static_cast<PDynArray *>(found);

	FString backingname;
	// Example: a 16-bit integer type gives DynArray_I16, TypeFloat64 gives DynArray_F64, and every
	// pointer type shares DynArray_Ptr. Any other register kind reaches I_Error.
	switch (type->VmRegKind)
	{
	case REGT_INT: backingname.Format("DynArray_I%d", type->Size * 8); break;
	case REGT_FLOAT: backingname.Format("DynArray_F%d", type->Size * 8); break;
	case REGT_STRING: backingname = "DynArray_String"; break;
	case REGT_POINTER: backingname = "DynArray_Ptr"; break;
	default: I_Error("Unsupported dynamic array requested"); break;
	}
	// Dynamic arrays with the same backing name get the same native struct from the factory, and
	// so share its methods.
	PStruct *backing = NewNativeStruct(FName(backingname.GetChars()), nullptr);
	auto *dynarray = new PDynArray(type, backing);
	// The descriptor is filed in the bucket found by the lookup above, under the element type with
	// id2 0.
	TypeTable.AddType(dynarray, metatype, Word(type), 0, bucket);
	return dynarray;
}

//===========================================================================
// Maps
//===========================================================================

PMap::PMap(PType *keytype, PType *valtype)
    : PCompoundType(sizeof(TMap<int, int>), alignof(TMap<int, int>)), MapKeyType(keytype), MapValueType(valtype)
{
	DescriptiveText.Format("Map<%s, %s>", keytype->DescriptiveName(), valtype->DescriptiveName());
}

bool PMap::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// Identity is the pair of key and value descriptors.
	return id1 == Word(MapKeyType) && id2 == Word(MapValueType);
}

void PMap::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(MapKeyType);
	id2 = Word(MapValueType);
}

PMap *NewMap(PType *keytype, PType *valuetype)
{
	return FindOrMake<PMap>(RUNTIME_CLASS(PMap), Word(keytype), Word(valuetype),
	    [&] { return new PMap(keytype, valuetype); });
}

//===========================================================================
// Prototypes
//===========================================================================

PPrototype::PPrototype(const TArray<PType *> &rettypes, const TArray<PType *> &argtypes)
    : ArgTypes(argtypes), RetTypes(rettypes)
{
}

size_t PPrototype::PropagateMark()
{
	// Marking the listed types keeps their descriptors alive as long as the prototype lives. The
	// returned size counts one pointer per listed type.
	GC::MarkArray(reinterpret_cast<DObject **>(ArgTypes.Data()), ArgTypes.Size());
	GC::MarkArray(reinterpret_cast<DObject **>(RetTypes.Data()), RetTypes.Size());
	return Super::PropagateMark() + sizeof(void *) * (ArgTypes.Size() + RetTypes.Size());
}

bool PPrototype::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// Here the identity words are addresses of type lists, not of types, and the lists are
	// compared element by element.
	auto *args = reinterpret_cast<const TArray<PType *> *>(id1);
	auto *rets = reinterpret_cast<const TArray<PType *> *>(id2);
	return SameTypes(*args, ArgTypes) && SameTypes(*rets, RetTypes);
}

void PPrototype::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	id1 = Word(&ArgTypes);
	id2 = Word(&RetTypes);
}

PPrototype *NewPrototype(const TArray<PType *> &rettypes, const TArray<PType *> &argtypes)
{
	// The argument list goes in id1 and the return list in id2, the reverse of the parameter
	// order. Either side may be a caller's temporary array, because matching only reads the lists'
	// contents.
	return FindOrMake<PPrototype>(RUNTIME_CLASS(PPrototype), Word(&argtypes), Word(&rettypes),
	    [&] { return new PPrototype(rettypes, argtypes); });
}
