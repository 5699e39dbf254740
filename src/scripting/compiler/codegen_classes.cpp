// Class references made from names, strings and other class references,
// the checked casts of class references and objects, and the is test.

#include "scripting/compiler/codegen_classes.h"

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_specials.h"

namespace
{

// The type's descriptor must be exactly PClassPointer. Any other type, including a subclass of it,
// gives null.
PClass *RestrictionOf(PType *type)
{
	return type->GetClass() == RUNTIME_CLASS(PClassPointer) ? static_cast<PClassPointer *>(type)->RestrictedTo : nullptr;
}

// The operand in the node's place, with the node's type.
FxExpression *Retyped(FxExpression *node, FxExpression *&operand)
{
	// The operand is taken out of the node before the node is deleted. The destructor deletes
	// Operand, so clearing it first keeps the returned expression alive.
	FxExpression *x = operand;
	operand = nullptr;
	x->ValueType = node->ValueType;
	delete node;
	return x;
}

// What both class-reference casts do first: resolve the operand, and give
// it back with the node's type where no conversion is needed (the null
// pointer, or an up-cast). Null, with done clear, lets the cast go on.
FxExpression *StartClassCast(FxExpression *node, FxExpression *&operand, PClass *dest, FCompileContext &ctx, bool &done)
{
	// done is set first, so a failed resolve also ends the caller's Resolve, which then returns
	// that result.
	done = true;
	operand = operand->Resolve(ctx);
	if (operand == nullptr)
		return Fail(node);
	PClass *from = RestrictionOf(operand->ValueType);
	// If B derives from A, casting a class<B> to class<A> needs no check at run time, so the
	// operand stands in unchanged apart from its type.
	if (operand->ValueType == TypeNullPtr || (from != nullptr && from->InheritsFrom(dest)))
		return Retyped(node, operand);
	// Any other source, such as a name, a string or a narrower class, is left for the caller to
	// handle.
	done = false;
	return nullptr;
}

// Whether optional errors count as errors now.
bool StrictMessages()
{
	return FScriptPosition::StrictErrors || FScriptPosition::StrictDecorate();
}

} // namespace

FxClassTypeCast::FxClassTypeCast(PClassPointer *dtype, FxExpression *x, bool isExplicit)
    : FxExpression(EFX_ClassTypeCast, x->Position), DestType(dtype->RestrictedTo), Operand(x), Explicit(isExplicit)
{
	// ValueType keeps the whole class-pointer type, while DestType keeps only the class it is
	// restricted to.
	ValueType = dtype;
}

FxExpression *FxClassTypeCast::Resolve(FCompileContext &ctx)
{
	// A node that has already been resolved returns itself, so resolving it twice does nothing
	// more.
	if (Resolved)
		return this;
	Resolved = true;
	bool done;
	if (FxExpression *x = StartClassCast(this, Operand, DestType, ctx, done); done)
		return x;
	PType *source = Operand->ValueType;
	// Up-casts have already returned. A class reference that gets here is not derived from
	// DestType and is refused.
	if (PClass *from = RestrictionOf(source))
	{
		Position.Message(MSGSEV_Error, "Cannot convert from %s to %s: Incompatible class types", from->TypeIdent.GetChars(),
		    DestType->TypeIdent.GetChars());
		return Fail(this);
	}
	if (source != TypeName && source != TypeString)
	{
		Position.Message(MSGSEV_Error, "Cannot convert %s to class type", source->DescriptiveName());
		return Fail(this);
	}
	// A non-constant string becomes a name, so Emit always passes a name to the lookup builtin.
	if (!Operand->isConstant())
	{
		// Looked up when the code runs; the lookup takes a name.
		if (source == TypeString)
		{
			Operand = (new FxNameCast(Operand))->Resolve(ctx);
			if (Operand == nullptr)
				return Fail(this);
		}
		return this;
	}

	// A constant becomes a constant class pointer. The name None, an unknown class or an
	// incompatible class all give the null class.
	const FName name = ConstantValue(Operand).GetName();
	PClass *cls = nullptr;
	if (name != NAME_None)
	{
		// An explicit cast inside a namespace looks the name up through that namespace. Otherwise
		// the lookup is global.
		if (Explicit && ctx.CurrentNamespace != nullptr)
			cls = FindClassInNamespace(name, ctx.CurrentNamespace);
		else
			cls = PClass::FindClass(name);
		if (cls == nullptr)
		{
			Position.Message(MSGSEV_OptError, "Unknown class name '%s' of type '%s'", name.GetChars(),
			    DestType->TypeIdent.GetChars());
			// Where it is only a warning, the code goes on with no class
			// rather than losing the whole function without an error.
			if (StrictMessages())
				return Fail(this);
		}
		else if (cls->InheritsFrom(DestType))
		{
			// A found class that derives from DestType is kept.
			Position.Message(MSGSEV_DebugLog, "resolving '%s' as class name", name.GetChars());
		}
		else
		{
			// This case never fails, even in strict mode: only the message may count as an error,
			// and the null class is used.
			Position.Message(MSGSEV_OptError, "class '%s' is not compatible with '%s'", name.GetChars(),
			    DestType->TypeIdent.GetChars());
			cls = nullptr;
		}
	}
	// The constant keeps the node's class-pointer type. Deleting the node also deletes the
	// constant operand it no longer needs.
	FxExpression *x = new FxConstant(cls, static_cast<PClassPointer *>(ValueType), Position);
	delete this;
	return x;
}

ExpEmit FxClassTypeCast::Emit(VMFunctionBuilder *build)
{
	// An operand that is not a name gives a null class constant, and the operand itself is never
	// emitted.
	if (Operand->ValueType != TypeName)
		return ExpEmit(int(build->GetConstantAddress(nullptr, ATAG_OBJECT)), REGT_POINTER, true);
	// BuiltinNameToClass is called with two parameters, the name and DestType, and one result. The
	// name's register is freed only after the call has taken it.
	ExpEmit name = Operand->Emit(build);
	ExpEmit out(build, REGT_POINTER);
	build->Emit(OP_PARAM, 0, name.RegType | (name.Constant ? REGT_KONST : 0), name.RegNumber);
	build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(DestType, ATAG_OBJECT)));
	PSymbolVMFunction *callee = LookupBuiltinNative(NAME_BuiltinNameToClass, BuiltinNameToClass);
	build->Emit(OP_CALL_K, int(build->GetConstantAddress(callee->Function, ATAG_OBJECT)), 2, 1);
	build->Emit(OP_RESULT, 0, REGT_POINTER, out.RegNumber);
	name.Free(build);
	return out;
}

//==========================================================================
//
// Checked casts
//
//==========================================================================

FxClassPtrCast::FxClassPtrCast(PClass *dtype, FxExpression *x)
    : FxExpression(EFX_ClassPtrCast, x->Position), DestType(dtype), Operand(x)
{
	ValueType = NewClassPointer(dtype);
}

FxExpression *FxClassPtrCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	bool done;
	// Strings and names reach this cast as well as class references, and each is handled below.
	if (FxExpression *x = StartClassCast(this, Operand, DestType, ctx, done); done)
		return x;
	PType *source = Operand->ValueType;
	if (PClass *from = RestrictionOf(source))
	{
		// A down-cast stays as this node and is checked when the code runs by BuiltinClassCast. A
		// class reference of an unrelated class falls through to the error.
		if (DestType->InheritsFrom(from))
			return this;
	}
	else if (source == TypeString || source == TypeName)
	{
		// Strings and names become an explicit FxClassTypeCast, so a namespace lookup applies to
		// them. The operand is handed over and cleared before the delete.
		FxExpression *x = new FxClassTypeCast(static_cast<PClassPointer *>(ValueType), Operand, true);
		Operand = nullptr;
		delete this;
		return x->Resolve(ctx);
	}
	Position.Message(MSGSEV_Error, "Cannot cast %s to %s. The types are incompatible.", source->DescriptiveName(),
	    ValueType->DescriptiveName());
	return Fail(this);
}

ExpEmit FxClassPtrCast::Emit(VMFunctionBuilder *build)
{
	// The source class and DestType are passed as two parameters, and the one result is null when
	// the source does not derive from DestType.
	ExpEmit from = Operand->Emit(build);
	build->Emit(OP_PARAM, 0, from.RegType | (from.Constant ? REGT_KONST : 0), from.RegNumber);
	build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(DestType, ATAG_OBJECT)));
	from.Free(build);
	ExpEmit out(build, REGT_POINTER);
	PSymbolVMFunction *callee = LookupBuiltinNative(NAME_BuiltinClassCast, BuiltinClassCast);
	build->Emit(OP_CALL_K, int(build->GetConstantAddress(callee->Function, ATAG_OBJECT)), 2, 1);
	build->Emit(OP_RESULT, 0, REGT_POINTER, out.RegNumber);
	return out;
}

int BuiltinClassCast(VMValue *param, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	// A null class on either side gives null. With numret 0 nothing is stored and 0 results are
	// reported.
	auto *cls = static_cast<PClass *>(param[0].a);
	auto *target = static_cast<PClass *>(param[1].a);
	PClass *out = cls != nullptr && target != nullptr && cls->InheritsFrom(target) ? cls : nullptr;
	if (numret > 0)
	{
		ret[0].SetTaggedPointer(out, ATAG_OBJECT);
		return 1;
	}
	return 0;
}

FxDynamicCast::FxDynamicCast(PClass *cls, FxExpression *x)
    : FxExpression(EFX_DynamicCast, x->Position), CastType(cls), Operand(x)
{
}

FxExpression *FxDynamicCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Operand = Operand->Resolve(ctx);
	if (Operand == nullptr)
		return Fail(this);
	// A read-only pointer is refused before any conversion.
	auto *ptr = dyn_cast<PPointer>(Operand->ValueType);
	if (ptr != nullptr && ptr->IsReadOnly)
	{
		Position.Message(MSGSEV_Error, "Cannot cast a readonly pointer");
		return Fail(this);
	}
	// The operand is converted explicitly to a DObject pointer, so any object pointer can be cast.
	Operand = (new FxTypeCast(Operand, NewPointer(RUNTIME_CLASS(DObject)), true, true))->Resolve(ctx);
	if (Operand == nullptr)
		return Fail(this);
	// The type becomes a pointer to CastType only after the operand has resolved.
	ValueType = NewPointer(CastType);
	return this;
}

ExpEmit FxDynamicCast::Emit(VMFunctionBuilder *build)
{
	ExpEmit in = Operand->Emit(build);
	// The input is freed first, so the output may take the same register.
	in.Free(build);
	ExpEmit out(build, REGT_POINTER);
	build->Emit(OP_DYNCAST_K, out.RegNumber, in.RegNumber, int(build->GetConstantAddress(CastType, ATAG_OBJECT)));
	return out;
}

//==========================================================================
//
// is
//
//==========================================================================

FxTypeCheck::FxTypeCheck(FxExpression *left, FxExpression *right)
    : FxExpression(EFX_TypeCheck, left->Position), Left(left), Right(right)
{
	ValueType = TypeBool;
}

FxTypeCheck::~FxTypeCheck()
{
	delete Left;
	delete Right;
}

FxExpression *FxTypeCheck::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Left = Left->Resolve(ctx);
	Right = Right->Resolve(ctx);
	if (Left == nullptr || Right == nullptr)
		return Fail(this);
	PClassPointer *anyclass = NewClassPointer(RUNTIME_CLASS(DObject));
	// A class reference on the left makes this a test of a class against a class. Anything else
	// must convert to an object pointer.
	ClassCheck = Left->ValueType->IsKindOf(RUNTIME_CLASS(PClassPointer));
	if (ClassCheck)
		Left = new FxClassTypeCast(anyclass, Left);
	else
		Left = new FxTypeCast(Left, NewPointer(RUNTIME_CLASS(DObject)), false);
	// The right side always becomes a class<DObject>, so a name or string there is looked up as a
	// class.
	Right = new FxClassTypeCast(anyclass, Right);
	Left = Left->Resolve(ctx);
	Right = Right->Resolve(ctx);
	if (Left == nullptr || Right == nullptr)
		return Fail(this);
	return this;
}

ExpEmit FxTypeCheck::EmitCommon(VMFunctionBuilder *build)
{
	ExpEmit left = Left->Emit(build);
	ExpEmit right = Right->Emit(build);
	left.Free(build);
	// The register of a constant right side is a constant index, not a register, and is never
	// freed.
	if (!right.Constant)
		right.Free(build);
	ExpEmit out(build, REGT_POINTER);
	int op;
	// The C opcodes handle a class on the left. The K forms take the class from a constant.
	if (ClassCheck)
		op = right.Constant ? OP_DYNCASTC_K : OP_DYNCASTC_R;
	else
		op = right.Constant ? OP_DYNCAST_K : OP_DYNCAST_R;
	build->Emit(op, out.RegNumber, left.RegNumber, right.RegNumber);
	return out;
}

ExpEmit FxTypeCheck::Emit(VMFunctionBuilder *build)
{
	ExpEmit cast = EmitCommon(build);
	cast.Free(build);
	ExpEmit out(build, REGT_INT);
	// The cast register becomes a bool: true when the cast passed and the register is not null.
	build->Emit(OP_CASTB, out.RegNumber, cast.RegNumber, CASTB_A);
	return out;
}

void FxTypeCheck::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &, TArray<unsigned> &patchspots_no)
{
	ExpEmit cast = EmitCommon(build);
	cast.Free(build);
	// The cast result is compared with a null constant, and invert chooses the sense. The jump
	// after it goes into patchspots_no for the caller to backpatch.
	build->Emit(OP_BEQA_RK, invert ? 0 : 1, cast.RegNumber, int(build->GetConstantAddress(nullptr, ATAG_PLAIN)));
	patchspots_no.Push(build->Emit(OP_JMP, 0));
}
