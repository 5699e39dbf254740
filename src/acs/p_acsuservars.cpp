// Script-declared fields of actors, read and written by name for scripts.

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "core/name.h"
#include "core/numconv.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"

namespace
{

// Finds the field's storage in the actor. The element index is a script
// value: it must name an element of an array field (compared unsigned, so a
// negative one fails too) and be 0 for any other field.
bool GetVarAddrType(AActor *self, FName varname, int index, void *&addr, PType *&type, bool readonly)
{
	if (self == nullptr)
		return false;
	PField *field = dyn_cast<PField>(self->GetClass()->TypeSymbols.FindSymbol(varname, true));
	// Fields outside the instance (meta and static ones) have no address in
	// the actor.
	if (field == nullptr || (field->FieldFlags & (VFLAG_Meta | VFLAG_Static)))
		return false;
	if (!readonly && (field->FieldFlags & VFLAG_ReadOnly))
		return false;
	auto *base = reinterpret_cast<uint8_t *>(self) + field->FieldOffset;
	type = field->FieldType;
	if (PArray *array = dyn_cast<PArray>(type))
	{
		if (unsigned(index) >= array->ItemCount)
			return false;
		base += size_t(array->ItemStride) * unsigned(index);
		type = array->ItemType;
	}
	else if (index != 0)
		return false;
	addr = base;
	if (type == TypeSInt32 || dyn_cast<PFloat>(type) != nullptr)
		return true;
	return readonly && (dyn_cast<PName>(type) != nullptr || dyn_cast<PString>(type) != nullptr);
}

double ReadFloat(const void *addr, const PType *type)
{
	if (type->Size == 4)
		return *static_cast<const float *>(addr);
	return *static_cast<const double *>(addr);
}

} // namespace

int DLevelScript::DoGetUserVariable(AActor *self, FName varname, int index)
{
	void *addr;
	PType *type;
	if (!GetVarAddrType(self, varname, index, addr, type, true))
		return 0;
	if (dyn_cast<PFloat>(type) != nullptr)
		return FloatToFixed(ReadFloat(addr, type));
	if (dyn_cast<PName>(type) != nullptr)
		return GlobalACSStrings.AddString(FName(ENamedName(*static_cast<int *>(addr))).GetChars());
	if (dyn_cast<PString>(type) != nullptr)
		return GlobalACSStrings.AddString(*static_cast<FString *>(addr));
	if (type == TypeSInt32)
		return *static_cast<int32_t *>(addr);
	return 0;
}

void DLevelScript::DoSetUserVariable(AActor *self, FName varname, int index, int value)
{
	void *addr;
	PType *type;
	if (!GetVarAddrType(self, varname, index, addr, type, false))
		return;
	if (type == TypeSInt32)
		*static_cast<int32_t *>(addr) = value;
	else if (dyn_cast<PFloat>(type) != nullptr)
	{
		const double converted = value / 65536.;
		if (type->Size == 4)
			*static_cast<float *>(addr) = float(converted);
		else
			*static_cast<double *>(addr) = converted;
	}
}
