// Struct types, their fields and properties.

#include <bit>

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "platform/i_system.h"

namespace
{

PStruct *FindOrMakeStruct(PClass *metatype, FName name, PTypeBase *outer, bool native)
{
	// A null scope means the root namespace, the same default that NewEnum uses.
	if (outer == nullptr)
		outer = Namespaces.RootNamespace;
	const auto id1 = reinterpret_cast<uintptr_t>(outer);
	const auto id2 = uintptr_t(name.GetIndex());
	size_t bucket;
	// Unlike enums, a struct with the same scope, name and metatype is reused, so a repeated
	// declaration returns the first descriptor.
	if (PType *found = TypeTable.FindType(metatype, id1, id2, &bucket))
		return static_cast<PStruct *>(found);
	// native must agree with metatype: the lookup key holds the metatype, but the class that gets
	// built depends on the flag.
	PStruct *type = native ? new PNativeStruct(name, outer) : new PStruct(name, outer);
	TypeTable.AddType(type, metatype, id1, id2, bucket);
	return type;
}

} // namespace

//===========================================================================
// Structs
//===========================================================================

PStruct::PStruct(FName name, PTypeBase *outer) : PNamedType(name, outer)
{
	if (name != NAME_None)
		DescriptiveText.Format("Struct<%s>", name.GetChars());
	else
		DescriptiveText = "Struct";
	// A new struct is empty, with size 0 and alignment 1, and it grows through AddField.
	Size = 0;
	Align = 1;
}

PNativeStruct::PNativeStruct(FName name, PTypeBase *outer) : PStruct(name, outer)
{
	if (name != NAME_None)
		DescriptiveText.Format("NativeStruct<%s>", name.GetChars());
	// A native struct always counts as having native members, even before any are added.
	HasNativeMembers = true;
}

PField *PStruct::AddField(FName name, PType *type, uint32_t flags)
{
	// Alignments are powers of two.
	const unsigned offset = (Size + type->Align - 1) & ~(type->Align - 1);
	// Example: a field with 4-byte alignment added at Size 5 lands at offset 8, since (5 + 3) & ~3
	// is 8, and Size becomes 12.
	auto *field = new PField(name, type, flags, offset);

	// The struct keeps the room even when the name is refused; the caller
	// reports the clash and compiling stops.
	Size = offset + type->Size;
	// The struct's alignment is the largest alignment among its fields.
	if (type->Align > Align)
		Align = type->Align;

	if (TypeSymbols.AddSymbol(field) == nullptr)
	{
		field->Destroy();
		return nullptr;
	}
	FieldList.Push(field);
	return field;
}

PField *PStruct::AddNativeField(FName name, PType *type, uintptr_t address, uint32_t flags, int bitvalue)
{
	// Native fields sit at an absolute address and take no room in Size; they are marked
	// transient, so defaults, pointer lists and saves all skip them.
	auto *field = new PField(name, type, flags | VFLAG_Native | VFLAG_Transient, address, bitvalue);
	if (TypeSymbols.AddSymbol(field) == nullptr)
	{
		field->Destroy();
		return nullptr;
	}
	FieldList.Push(field);
	HasNativeMembers = true;
	return field;
}

void PStruct::SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const
{
	for (const PField *field : FieldList)
	{
		// Transient fields get no default value, and their offsets are not recorded.
		if (!(field->FieldFlags & VFLAG_Transient))
			field->FieldType->SetDefaultValue(base, unsigned(offset + field->FieldOffset), special);
	}
}

void PStruct::SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	for (const PField *field : FieldList)
	{
		if (!(field->FieldFlags & VFLAG_Transient))
			field->FieldType->SetPointer(base, unsigned(offset + field->FieldOffset), ptrofs);
	}
}

// Passed on like SetPointer, so that a dynamic array of object pointers in a
// struct member is in its class's array-pointer list.
void PStruct::SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const
{
	for (const PField *field : FieldList)
	{
		if (!(field->FieldFlags & VFLAG_Transient))
			field->FieldType->SetPointerArray(base, unsigned(offset + field->FieldOffset), ptrofs);
	}
}

PStruct *NewStruct(FName name, PTypeBase *outer)
{
	return FindOrMakeStruct(RUNTIME_CLASS(PStruct), name, outer, false);
}

PStruct *NewNativeStruct(FName name, PTypeBase *outer)
{
	return FindOrMakeStruct(RUNTIME_CLASS(PNativeStruct), name, outer, true);
}

//===========================================================================
// Fields and properties
//===========================================================================

PField::PField(FName name, PType *type, uint32_t flags, uintptr_t offset, int bitvalue)
    : PSymbol(name), FieldOffset(offset), FieldType(type), FieldFlags(flags)
{
	// A bitvalue of 0 means a plain field, marked by a BitIndex of -1.
	if (bitvalue == 0)
	{
		BitIndex = -1;
		return;
	}
	// Values are little-endian: bit b of the word is bit b % 8 of byte b / 8.
	const unsigned bit = unsigned(std::bit_width(unsigned(bitvalue))) - 1;
	// Only the highest set bit of bitvalue is used. Example: 0x400 gives bit 10, so the field
	// moves one byte on, gets BitIndex 2 and becomes a bool; the type must be exactly PInt, not a
	// subclass.
	if (type->GetClass() == RUNTIME_CLASS(PInt) && bit < 8 * type->Size)
	{
		FieldOffset += bit / 8;
		BitIndex = int(bit % 8);
		FieldType = TypeBool;
	}
	else
	{
		// A bit beyond the integer's width, or a type that is not PInt, stops with an error.
		I_Error("Trying to create an invalid bit field element: %s", name.GetChars());
	}
}

VersionInfo PField::GetVersion()
{
	// A deprecated field starts from the default version; the result is the later of that version
	// and the field type's version.
	VersionInfo version = (FieldFlags & VFLAG_Deprecated) ? VersionInfo() : SinceVersion;
	if (FieldType != nullptr && FieldType->TypeVersion > version)
		version = FieldType->TypeVersion;
	return version;
}

PProperty::PProperty(FName name, TArray<PField *> &fields) : PSymbol(name), PropertyFields(std::move(fields))
{
}
