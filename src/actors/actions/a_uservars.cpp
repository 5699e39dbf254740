// Setting the user variables and arrays that a script class declares.

#include "actors/actions/actionargs.h"
#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"

namespace
{

// Native fields belong to the engine's layout; private, protected and
// global ones are not the script's to set from state code. A meta field
// lives in the class's metadata block, not in the actor: storing at its
// offset in the actor would write over unrelated memory.
constexpr uint32_t NotUserFlags = VFLAG_Native | VFLAG_Private | VFLAG_Protected | VFLAG_Static | VFLAG_Meta;

PField *FindUserField(DObject *self, FName name)
{
	auto *var = dyn_cast<PField>(self->GetClass()->TypeSymbols.FindSymbol(name, true));
	if (var == nullptr || (var->FieldFlags & NotUserFlags))
		return nullptr;
	return var;
}

template<class Value>
void SetUserVar(DObject *self, FName name, Value value)
{
	PField *var = FindUserField(self, name);
	if (var == nullptr || !var->FieldType->IsKindOf(RUNTIME_CLASS(PBasicType)))
	{
		Printf("%s is not a user variable in class %s\n", name.GetChars(), self->GetClass()->TypeIdent.GetChars());
		return;
	}
	var->FieldType->SetValue(reinterpret_cast<uint8_t *>(self) + var->FieldOffset, value);
}

template<class Value>
void SetUserArray(DObject *self, FName name, int index, Value value)
{
	PField *var = FindUserField(self, name);
	auto *array = var != nullptr ? dyn_cast<PArray>(var->FieldType) : nullptr;
	if (array == nullptr || array->IsKindOf(RUNTIME_CLASS(PResizableArray)) || !array->ItemType->IsKindOf(RUNTIME_CLASS(PBasicType)))
	{
		Printf("%s is not a user array in class %s\n", name.GetChars(), self->GetClass()->TypeIdent.GetChars());
		return;
	}
	if (unsigned(index) >= array->ItemCount)
	{
		Printf("%d is out of bounds in array %s in class %s\n", index, name.GetChars(),
		    self->GetClass()->TypeIdent.GetChars());
		return;
	}
	array->ItemType->SetValue(
	    reinterpret_cast<uint8_t *>(self) + var->FieldOffset + size_t(index) * array->ItemStride, value);
}

} // namespace

#define USERVAR_NATIVE(name) \
	int AActor_##name(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)

// A_SetUserVar(name varname, int value), A_SetUserVarFloat(name varname, double value)
USERVAR_NATIVE(A_SetUserVar)
{
	FActionArgs args = METHOD_ARGS;
	SetUserVar(ActionSelf(params), args.Name(0), args.Int(1));
	return 0;
}
USERVAR_NATIVE(A_SetUserVarFloat)
{
	FActionArgs args = METHOD_ARGS;
	SetUserVar(ActionSelf(params), args.Name(0), args.Float(1));
	return 0;
}

// A_SetUserArray(name varname, int index, int value), A_SetUserArrayFloat(name, int, double)
USERVAR_NATIVE(A_SetUserArray)
{
	FActionArgs args = METHOD_ARGS;
	SetUserArray(ActionSelf(params), args.Name(0), args.Int(1), args.Int(2));
	return 0;
}
USERVAR_NATIVE(A_SetUserArrayFloat)
{
	FActionArgs args = METHOD_ARGS;
	SetUserArray(ActionSelf(params), args.Name(0), args.Int(1), args.Float(2));
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_SetUserVar);
REGISTER_ACTION_NATIVE(AActor, A_SetUserVarFloat);
REGISTER_ACTION_NATIVE(AActor, A_SetUserArray);
REGISTER_ACTION_NATIVE(AActor, A_SetUserArrayFloat);
