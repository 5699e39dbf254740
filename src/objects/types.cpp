// The descriptor kinds and the behaviour of the base kind.

#include "objects/types.h"

IMPLEMENT_CLASS(PTypeBase, false, false)
IMPLEMENT_CLASS(PType, false, false)
IMPLEMENT_CLASS(PErrorType, false, false)
IMPLEMENT_CLASS(PVoidType, false, false)
IMPLEMENT_CLASS(PBasicType, false, false)
IMPLEMENT_CLASS(PCompoundType, false, false)
IMPLEMENT_CLASS(PInt, false, false)
IMPLEMENT_CLASS(PBool, false, false)
IMPLEMENT_CLASS(PName, false, false)
IMPLEMENT_CLASS(PSound, false, false)
IMPLEMENT_CLASS(PColor, false, false)
IMPLEMENT_CLASS(PTextureID, false, false)
IMPLEMENT_CLASS(PSpriteID, false, false)
IMPLEMENT_CLASS(PStateLabel, false, false)
IMPLEMENT_CLASS(PEnum, false, false)
IMPLEMENT_CLASS(PFloat, false, false)
IMPLEMENT_CLASS(PString, false, false)
IMPLEMENT_CLASS(PPointer, false, false)
// A class pointer cannot be made empty: it needs its restriction class.
IMPLEMENT_CLASS(PClassPointer, true, false)
IMPLEMENT_CLASS(PStatePointer, false, false)
IMPLEMENT_CLASS(PArray, false, false)
IMPLEMENT_CLASS(PResizableArray, false, false)
IMPLEMENT_CLASS(PDynArray, false, false)
IMPLEMENT_CLASS(PMap, false, false)
IMPLEMENT_CLASS(PPrototype, false, false)
IMPLEMENT_CLASS(PNamedType, false, false)
IMPLEMENT_CLASS(PStruct, false, false)
IMPLEMENT_CLASS(PNativeStruct, false, false)

PString *TypeString;

// Derived constructors overwrite DescriptiveText after this runs, as PBasicType and PNamedType do
// below.
PType::PType(unsigned int size, unsigned int align) : Size(size), Align(align), DescriptiveText("Type")
{
}

// The base kind writes nothing, so a value of a kind that does not override this leaves no key in
// the archive.
void PType::WriteValue(FSerializer &, const char *, const void *) const
{
}

bool PType::ReadValue(FSerializer &, const char *, void *) const
{
	// False tells the caller that the value could not be read.
	return false;
}

void PType::SetDefaultValue(void *, unsigned, TArray<FTypeAndOffset> *) const
{
}

void PType::SetPointer(void *, unsigned, TArray<uint32_t> *) const
{
}

void PType::SetPointerArray(void *, unsigned, TArray<uint32_t> *) const
{
}

void PType::InitializeValue(void *, const void *) const
{
}

void PType::DestroyValue(void *) const
{
}

void PType::SetValue(void *, int)
{
}

void PType::SetValue(void *, double)
{
}

int PType::GetValueInt(void *) const
{
	// The base kind holds no number, so both getters report zero and both setters ignore their
	// input.
	return 0;
}

double PType::GetValueFloat(void *) const
{
	return 0.0;
}

// A kind without an identity is made once and never found by a lookup.
bool PType::IsMatch(uintptr_t, uintptr_t) const
{
	return false;
}

void PType::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	// The zero pair goes with IsMatch always being false, so the pair never identifies such a
	// kind.
	id1 = 0;
	id2 = 0;
}

PBasicType::PBasicType(unsigned int size, unsigned int align) : PType(size, align)
{
	DescriptiveText = "BasicType";
}

PNamedType::PNamedType(FName name, PTypeBase *outer) : Scope(outer), TypeIdent(name)
{
	DescriptiveText = "NamedType";
}

bool PNamedType::IsMatch(uintptr_t id1, uintptr_t id2) const
{
	// Identity is the pair of the enclosing scope's address and the name's index. The same name
	// under two different scopes gives two distinct types.
	return reinterpret_cast<uintptr_t>(Scope) == id1 && uintptr_t(TypeIdent.GetIndex()) == id2;
}

void PNamedType::GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const
{
	// These are exactly the two values IsMatch compares, so a named type always matches its own
	// ids.
	id1 = reinterpret_cast<uintptr_t>(Scope);
	id2 = uintptr_t(TypeIdent.GetIndex());
}
