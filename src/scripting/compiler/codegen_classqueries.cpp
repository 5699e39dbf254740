// new, GetClass, GetParentClass and GetDefaultByType.

#include "scripting/compiler/codegen_classqueries.h"

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/compiler/scopebarrier.h"

namespace
{

// Where a descriptor field lies in this build's PClass, which is not
// standard-layout, so the position is taken from a real descriptor.
template<class T>
int DescriptorOffset(T PClass::*field)
{
	// DObject's descriptor serves as a sample: the member lies at the same offset in every PClass.
	// The offset is counted in bytes.
	const PClass *cls = RUNTIME_CLASS(DObject);
	return int(reinterpret_cast<const char *>(&(cls->*field)) - reinterpret_cast<const char *>(cls));
}

// The side code of the function runs on; a virtual-scope function takes
// the side of its class.
int CreatingSide(PFunction *func, PStruct *cls)
{
	// Only the first variant's flags are consulted. With no function or no variants, the class's
	// flags decide, and flags of 0 are used when there is no class.
	if (func != nullptr && func->VariantList.Size() > 0)
	{
		const int side = FScopeBarrier::SideFromFlags(int(func->VariantList[0].VariantFlags));
		if (side != FScopeBarrier::Side_Virtual)
			return side;
	}
	return FScopeBarrier::SideFromObjectFlags(cls != nullptr ? int(cls->ObjFlags) : 0);
}

} // namespace

int ClassParentOffset()
{
	// The offset is computed once, on the first call.
	static const int offset = DescriptorOffset(&PClass::Parent);
	return offset;
}

int ClassDefaultsOffset()
{
	static const int offset = DescriptorOffset(&PClass::DefaultInstance);
	return offset;
}

//==========================================================================
//
// new
//
//==========================================================================

FxNew::FxNew(FxExpression *v)
    : FxExpression(EFX_New, v->Position), val(new FxClassTypeCast(NewClassPointer(RUNTIME_CLASS(DObject)), v, false))
{
	// The type starts as a DObject pointer and is narrowed in Resolve once the class is known as a
	// constant.
	ValueType = NewPointer(RUNTIME_CLASS(DObject));
}

FxExpression *FxNew::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// The calling function is kept for Emit, which has no compile context from which to get the
	// creating side.
	CallingFunction = ctx.Function;
	val = val->Resolve(ctx);
	if (val == nullptr)
		return Fail(this);
	if (!val->ValueType->IsKindOf(RUNTIME_CLASS(PClassPointer)))
	{
		Position.Message(MSGSEV_Error, "Class type expected");
		return Fail(this);
	}
	if (!val->isConstant())
		return this; // the interpreter checks the scope

	auto *cls = static_cast<PClass *>(ConstantValue(val).GetPointer());
	// A null constant can come from FxClassTypeCast, which gives the null class for an unknown or
	// incompatible name when it is not failing.
	if (cls == nullptr)
		return this; // the interpreter refuses the null class
	if (cls->ObjFlags & ObjAbstract)
	{
		Position.Message(MSGSEV_Error, "Cannot instantiate abstract class %s", cls->TypeIdent.GetChars());
		return Fail(this);
	}
	const int outerside = CreatingSide(ctx.Function, ctx.Class);
	const int side = FScopeBarrier::SideFromObjectFlags(int(cls->ObjFlags));
	// A plain-data class can be created from any side. Any other class only from its own side: if
	// the class's side differs from the caller's side, the error is reported.
	if (side != FScopeBarrier::Side_PlainData && side != outerside)
	{
		Position.Message(MSGSEV_Error, "Cannot construct %s class %s from %s context", FScopeBarrier::StringFromSide(side),
		    cls->TypeIdent.GetChars(), FScopeBarrier::StringFromSide(outerside));
		return Fail(this);
	}
	// The type is narrowed to a pointer to the class being created.
	ValueType = NewPointer(cls);
	return this;
}

ExpEmit FxNew::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = val->Emit(build);
	from.Free(build);
	ExpEmit to(build, REGT_POINTER);
	if (!from.Constant)
	{
		PStruct *owner = CallingFunction != nullptr ? CallingFunction->OwnerStruct : nullptr;
		// The creating side is passed, offset by one, in the third operand. The constant forms
		// below pass 0.
		build->Emit(OP_NEW, to.RegNumber, from.RegNumber, CreatingSide(CallingFunction, owner) + 1);
	}
	else if (from.RegNumber <= 255)
	{
		build->Emit(OP_NEW_K, to.RegNumber, from.RegNumber, 0);
	}
	else
	{
		// The constant form has one byte for the class's index; the scope
		// was checked when this compiled.
		build->Emit(OP_LKA, to.RegNumber, short(from.RegNumber));
		build->Emit(OP_NEW, to.RegNumber, to.RegNumber, 0);
	}
	return to;
}

//==========================================================================
//
// Class queries
//
//==========================================================================

bool FxClassQuery::ResolveSelf(FCompileContext &ctx)
{
	// The node is marked resolved before Self is resolved. On failure the node is deleted and
	// false is returned, so callers return null without touching any member.
	Resolved = true;
	Self = Self->Resolve(ctx);
	if (Self != nullptr)
		return true;
	delete this;
	return false;
}

FxGetClass::FxGetClass(FxExpression *self) : FxClassQuery(EFX_GetClass, self) {}

FxExpression *FxGetClass::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveSelf(ctx))
		return nullptr;
	if (!Self->IsObject())
	{
		Position.Message(MSGSEV_Error, "GetClass() requires an object");
		return Fail(this);
	}
	// The class reference is restricted to the class the object pointer points to.
	ValueType = NewClassPointer(static_cast<PClass *>(static_cast<PPointer *>(Self->ValueType)->TargetType));
	return this;
}

ExpEmit FxGetClass::Emit(VMFunctionBuilder *build)
{
	ExpEmit op = Self->Emit(build);
	op.Free(build);
	ExpEmit to(build, REGT_POINTER);
	// CLSS loads the class of the object in the operand register.
	build->Emit(OP_CLSS, to.RegNumber, op.RegNumber, 0);
	return to;
}

FxGetParentClass::FxGetParentClass(FxExpression *self) : FxClassQuery(EFX_GetParentClass, self) {}

FxExpression *FxGetParentClass::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveSelf(ctx))
		return nullptr;
	// Both objects and class references are accepted. The parent is not known when compiling, so
	// the result is a class<DObject>.
	if (!Self->ValueType->IsKindOf(RUNTIME_CLASS(PClassPointer)) && !Self->IsObject())
	{
		Position.Message(MSGSEV_Error, "GetClass() requires an object");
		return Fail(this);
	}
	ValueType = NewClassPointer(RUNTIME_CLASS(DObject));
	return this;
}

ExpEmit FxGetParentClass::Emit(VMFunctionBuilder *build)
{
	ExpEmit op = Self->Emit(build);
	op.Free(build);
	if (Self->IsObject())
	{
		// For an object, its class is loaded first. That register is then freed, so the result may
		// reuse it.
		ExpEmit cls(build, REGT_POINTER);
		build->Emit(OP_CLSS, cls.RegNumber, op.RegNumber, 0);
		op = cls;
		op.Free(build);
	}
	ExpEmit to(build, REGT_POINTER);
	// The Parent field is read from the descriptor at the offset found in a real PClass.
	build->Emit(OP_LOS, to.RegNumber, op.RegNumber, int(build->GetConstantInt(ClassParentOffset())));
	return to;
}

FxGetDefaultByType::FxGetDefaultByType(FxExpression *self) : FxClassQuery(EFX_GetDefaultByType, self) {}

FxExpression *FxGetDefaultByType::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveSelf(ctx))
		return nullptr;
	PType *source = Self->ValueType;
	// A string or name is accepted only as a constant that names an actor class. Self is then
	// replaced by a constant of that class.
	if (source == TypeString || source == TypeName)
	{
		FString text;
		if (Self->isConstant())
		{
			text = ConstantValue(Self).GetString();
			PClass *found = PClass::FindClass(ConstantValue(Self).GetName());
			if (ActorClassOf(found) != nullptr)
			{
				delete Self;
				Self = new FxConstant(found, NewClassPointer(found), Position);
				ValueType = NewPointer(found, true);
				return this;
			}
		}
		Position.Message(MSGSEV_Error, "GetDefaultByType() requires an actor class type, but got %s", text.GetChars());
		return Fail(this);
	}
	auto *clsptr = dyn_cast<PClassPointer>(source);
	// A class reference must be restricted to an actor class.
	if (clsptr == nullptr || ActorClassOf(clsptr->RestrictedTo) == nullptr)
	{
		Position.Message(MSGSEV_Error, "GetDefaultByType() requires an actor class type");
		return Fail(this);
	}
	ValueType = NewPointer(clsptr->RestrictedTo, true);
	return this;
}

ExpEmit FxGetDefaultByType::Emit(VMFunctionBuilder *build)
{
	ExpEmit op = Self->Emit(build);
	op.Free(build);
	ExpEmit to(build, REGT_POINTER);
	if (op.Constant)
	{
		// The Defaults field is read through a register, so a constant class is loaded into the
		// result register first.
		build->Emit(OP_LKA, to.RegNumber, short(op.RegNumber));
		op = to;
	}
	build->Emit(OP_LOS, to.RegNumber, op.RegNumber, int(build->GetConstantInt(ClassDefaultsOffset())));
	return to;
}
