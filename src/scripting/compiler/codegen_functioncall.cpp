#include "scripting/compiler/codegen_functioncall.h"

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_namednode.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// A dynamic array's element that the callee reads and writes by address:
// the call gets the address of a register holding a copy, which goes back
// into the element after the call, found anew since the callee may have
// grown, cleared or moved the array. ++arr[i] passed so is stepped first.
FxArrayElement *ElementPassedByCopy(FxExpression *arg)
{
	if (arg->Kind == EFX_PreIncrDecr)
		return static_cast<FxPreIncrDecr *>(arg)->DynamicElementAddressed();
	if (arg->Kind != EFX_ArrayElement)
		return nullptr;
	auto *element = static_cast<FxArrayElement *>(arg);
	// A record has no register to hold a copy: the engine's resizable
	// arrays of records, which scripts cannot grow, pass the element's own
	// address.
	if (element->ElementType()->VmRegKind == REGT_NIL)
		return nullptr;
	return element->IsDynamic() && element->AddressRequested ? element : nullptr;
}

bool IsPassedByCopy(FxExpression *arg)
{
	return ElementPassedByCopy(arg) != nullptr;
}

ExpEmit EmitCopyIn(VMFunctionBuilder *build, FxExpression *arg)
{
	FxArrayElement *element = ElementPassedByCopy(arg);
	element->HoldOperands(build);
	if (arg->Kind == EFX_PreIncrDecr)
		static_cast<FxPreIncrDecr *>(arg)->EmitHeldStep(build);
	element->AddressRequested = false;
	ExpEmit value = element->Emit(build);
	element->AddressRequested = true;
	build->Emit(OP_PARAM, 0, value.RegType | REGT_ADDROF, value.RegNumber);
	return value;
}

void EmitCopyOut(VMFunctionBuilder *build, FxArrayElement *element, ExpEmit value)
{
	ExpEmit dest = element->Emit(build);
	build->Emit(element->ElementType()->VmStoreOp, dest.RegNumber, value.RegNumber, int(build->GetConstantInt(0)));
	dest.Free(build);
	value.Free(build);
	element->ReleaseOperands(build);
}

uint32_t FlagsAt(const PFunction::Variant &v, unsigned index)
{
	return index < v.ArgFlagList.Size() ? v.ArgFlagList[index] : 0;
}

// Whether the parameter at index must be written: present, typed and not
// optional.
bool Required(const PFunction::Variant &v, unsigned index)
{
	const TArray<PType *> &types = v.Prototype->ArgTypes;
	return index < types.Size() && types[index] != nullptr && !(FlagsAt(v, index) & VFLAG_Optional);
}

// The stored default of a parameter, as a constant of its type. Defaults
// are kept per register cell, so a vector before it counts three.
FxExpression *DefaultArgument(const PFunction::Variant &v, unsigned index, const FScriptPosition &pos)
{
	const TArray<PType *> &types = v.Prototype->ArgTypes;
	PType *type = types[index];
	if (FlagsAt(v, index) & (VFLAG_Ref | VFLAG_Out))
		return new FxConstant(pos);
	unsigned cell = 0;
	for (unsigned i = 0; i < index; ++i)
		cell += types[i] != nullptr ? types[i]->VmRegCount : 1;
	static const VMValue none;
	auto cellAt = [&](unsigned at) -> const VMValue & {
		return v.Impl != nullptr && at < v.Impl->DefaultArgs.Size() ? v.Impl->DefaultArgs[at] : none;
	};
	if (type->VmRegKind == REGT_FLOAT && type->VmRegCount > 1)
	{
		// A vector keeps one cell per component.
		FxExpression *parts[3] = {};
		for (unsigned i = 0; i < type->VmRegCount; ++i)
		{
			const VMValue &part = cellAt(cell + i);
			parts[i] = new FxConstant(part.Type == REGT_FLOAT ? part.f : 0.0, pos);
		}
		return new FxVectorValue(parts[0], parts[1], parts[2], pos);
	}
	const VMValue &value = cellAt(cell);
	switch (type->VmRegKind)
	{
	case REGT_FLOAT:
		return new FxConstant(value.Type == REGT_FLOAT ? value.f : 0.0, pos);
	case REGT_STRING:
		return new FxConstant(value.Type == REGT_STRING ? value.s() : FString(), pos);
	case REGT_POINTER:
		return FxConstant::MakeTyped(type, value.Type == REGT_POINTER ? value.a : nullptr, pos);
	default:
		return FxConstant::MakeTyped(type, value.Type == REGT_INT ? value.i : 0, pos);
	}
}

// The side the calling code runs on; a virtual-scope function takes its
// class's.
int CallerSide(PFunction *caller)
{
	if (caller == nullptr || caller->VariantList.Size() == 0)
		return FScopeBarrier::Side_PlainData;
	int side = FScopeBarrier::SideFromFlags(int(caller->VariantList[0].VariantFlags));
	if (side == FScopeBarrier::Side_Virtual)
	{
		auto *owner = dyn_cast<PClass>(caller->OwnerStruct);
		side = owner != nullptr ? FScopeBarrier::SideFromObjectFlags(int(owner->ObjFlags)) : FScopeBarrier::Side_PlainData;
	}
	return side;
}

} // namespace

FxVMFunctionCall::FxVMFunctionCall(FxExpression *self, PFunction *func, TArray<FxExpression *> &args,
    const FScriptPosition &pos, bool novirtual)
    : FxExpression(EFX_VMFunctionCall, pos), NoVirtual(novirtual), Self(self), Function(func)
{
	static_cast<TArray<FxExpression *> &>(ArgList) = std::move(args);
	args.Clear();
}

FxVMFunctionCall::~FxVMFunctionCall()
{
	delete Self;
}

FxExpression *FxVMFunctionCall::Failed()
{
	delete this;
	return nullptr;
}

bool FxVMFunctionCall::CheckAccessibility(const VersionInfo &ver)
{
	const PFunction::Variant &v = Function->VariantList[0];
	const VersionInfo &since = Function->SinceVersion;
	if (!(v.VariantFlags & VFLAG_Deprecated))
	{
		if (since > ver)
		{
			Position.Message(MSGSEV_Error, "%s not accessible to %s", Function->Ident.GetChars(),
			    VersionTextOf(ver).GetChars());
			return false;
		}
	}
	else if (ver >= since)
	{
		Position.Message(MSGSEV_Warning, "Accessing deprecated function %s - deprecated since %d.%d.%d",
		    Function->Ident.GetChars(), since.Major, since.Minor, since.Revision);
	}
	return true;
}

FxExpression *FxVMFunctionCall::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (Self != nullptr)
	{
		Self = Self->Resolve(ctx);
		if (Self == nullptr)
			return Failed();
	}
	if (!CheckAccessibility(ctx.Version))
		return Failed();
	const PFunction::Variant &v = Function->VariantList[0];
	if ((v.VariantFlags & VFLAG_Method) && Self == nullptr)
	{
		Position.Message(MSGSEV_Error, "Call to non-static function without a self pointer");
		return Failed();
	}
	CallingFunction = ctx.Function;
	if (!ResolveArguments(ctx, Function->GetImplicitArgs()))
		return Failed();
	if (CallsThroughTable() && !AddOmittedDefaults(ctx, Function->GetImplicitArgs()))
		return Failed();
	const TArray<PType *> &rets = v.Prototype->RetTypes;
	ValueType = rets.Size() != 0 ? rets[0] : TypeVoid;
	return this;
}

bool FxVMFunctionCall::ResolveArguments(FCompileContext &ctx, int implicit)
{
	const PFunction::Variant &v = Function->VariantList[0];
	const TArray<PType *> &types = v.Prototype->ArgTypes;
	const char *name = Function->Ident.GetChars();
	const unsigned k = unsigned(implicit);
	if (ArgList.Size() == 0)
	{
		if (Required(v, k))
		{
			Position.Message(MSGSEV_Error, "Insufficient arguments in call to %s", name);
			return false;
		}
	}
	else if ((types.Size() == 0 || types.Last() != nullptr) && types.Size() < ArgList.Size() + k)
	{
		Position.Message(MSGSEV_Error, "Too many arguments in call to %s", name);
		return false;
	}

	bool fail = false;
	bool varpart = false;
	PType *type = nullptr;
	uint32_t flags = 0;
	for (unsigned i = 0; i < ArgList.Size(); ++i)
	{
		const unsigned p = k + i;
		if (!varpart && (p >= types.Size() || types[p] == nullptr))
			varpart = true;
		if (varpart)
		{
			if (ArgList[i]->Kind == EFX_NamedNode)
			{
				const bool lastoptional = p > 0 && (FlagsAt(v, p - 1) & VFLAG_Optional);
				Position.Message(MSGSEV_Error, "%s",
				    lastoptional ? "Cannot use a named argument in the varargs part of the parameter list."
				                 : "Cannot use a named argument here - not all required arguments have been passed.");
				return false;
			}
			if (v.VariantFlags & VFLAG_VarArg)
			{
				FxExpression *&arg = ArgList[i];
				arg = arg->Resolve(ctx);
				// Names and sounds travel as their text.
				if (arg != nullptr && (arg->ValueType == TypeName || arg->ValueType == TypeSound))
					arg = (new FxStringCast(arg))->Resolve(ctx);
				if (arg == nullptr)
					fail = true;
				continue;
			}
		}
		else
		{
			type = types[p];
			flags = FlagsAt(v, p);
			if (ArgList[i]->Kind == EFX_NamedNode)
			{
				if (!TakeNamedArgument(i, implicit))
					return false;
				type = types[p];
				flags = FlagsAt(v, p);
			}
		}
		if (!ConvertArgument(ctx, ArgList[i], type, flags))
			fail = true;
	}
	if (!fail && Required(v, k + ArgList.Size()))
	{
		Position.Message(MSGSEV_Error, "Insufficient arguments in call to %s", name);
		return false;
	}
	return !fail;
}

// The defaults of the called declaration for the parameters the call
// leaves out. The VM would fill them from the function it reaches, but a
// call through the virtual table may reach an override, which declares
// no defaults of its own: the declaration the script called supplies
// them, as it does for a direct call.
bool FxVMFunctionCall::AddOmittedDefaults(FCompileContext &ctx, int implicit)
{
	const PFunction::Variant &v = Function->VariantList[0];
	const TArray<PType *> &types = v.Prototype->ArgTypes;
	bool fail = false;
	for (unsigned p = unsigned(implicit) + ArgList.Size(); p < types.Size() && types[p] != nullptr; ++p)
	{
		FxExpression *arg = DefaultArgument(v, p, Position);
		if (!ConvertArgument(ctx, arg, types[p], FlagsAt(v, p)))
			fail = true;
		ArgList.Push(arg);
	}
	return !fail;
}

// Whether the call goes through the object's virtual table.
bool FxVMFunctionCall::CallsThroughTable() const
{
	const PFunction::Variant &v = Function->VariantList[0];
	const VMFunction *vmfunc = v.Impl;
	return (v.VariantFlags & VFLAG_Method) && vmfunc != nullptr && !(vmfunc->VarFlags & VFLAG_Final) &&
	    vmfunc->VirtualIndex != ~0u && !NoVirtual;
}

// Replaces the named argument at index by its value, with the defaults of
// the parameters it skips inserted before it.
bool FxVMFunctionCall::TakeNamedArgument(unsigned index, int implicit)
{
	const PFunction::Variant &v = Function->VariantList[0];
	const unsigned p = unsigned(implicit) + index;
	auto *named = static_cast<FxNamedNode *>(ArgList[index]);
	if (!(FlagsAt(v, p) & VFLAG_Optional))
	{
		Position.Message(MSGSEV_Error, "Cannot use a named argument here - not all required arguments have been passed.");
		return false;
	}
	unsigned j = unsigned(implicit);
	while (j < v.ArgNameList.Size() && v.ArgNameList[j] != named->name)
		++j;
	if (j >= v.ArgNameList.Size())
	{
		Position.Message(MSGSEV_Error, "Named argument %s not found.", named->name.GetChars());
		return false;
	}
	if (j < p)
	{
		Position.Message(MSGSEV_Error, "Named argument %s comes before current position in argument list.",
		    named->name.GetChars());
		return false;
	}
	ArgList[index] = named->value;
	named->value = nullptr;
	delete named;
	for (unsigned q = p; q < j; ++q)
		ArgList.Insert(index + (q - p), DefaultArgument(v, q, Position));
	return true;
}

bool FxVMFunctionCall::ConvertArgument(FCompileContext &ctx, FxExpression *&arg, PType *type, uint32_t flags)
{
	if (!(flags & (VFLAG_Out | VFLAG_Ref)))
	{
		arg = (new FxTypeCast(arg, type, false, false))->Resolve(ctx);
		return arg != nullptr;
	}
	arg = arg->Resolve(ctx);
	if (arg == nullptr)
		return false;
	// An omitted optional reference.
	if (arg->ValueType == TypeNullPtr)
		return true;
	// The callee reads and writes through the address: a value without
	// one, or a constant array living in the constant pool, cannot be
	// passed.
	// An out parameter is written by the callee, which a read-only field
	// or a constant local must not be.
	bool writable = false;
	if (arg->Kind == EFX_StaticArrayVariable || !arg->RequestAddress(ctx, &writable) ||
	    ((flags & VFLAG_Out) && !writable))
	{
		arg->Position.Message(MSGSEV_Error, "Expression must be a modifiable value");
		return false;
	}
	if (IsPassedByCopy(arg) && arg->ValueType->VmRegKind == REGT_FLOAT && arg->ValueType->Size != sizeof(double))
	{
		// The copy lives in a register, which holds no single-precision
		// value.
		arg->Position.Message(MSGSEV_Error, "An element of a dynamic array of %s cannot be passed by reference",
		    arg->ValueType->DescriptiveName());
		return false;
	}
	if (flags & VFLAG_Ref)
		arg->ValueType = NewPointer(arg->ValueType);
	if (arg->ValueType != type)
	{
		Position.Message(MSGSEV_Error, "Type mismatch in reference argument %s", Function->Ident.GetChars());
		return false;
	}
	return true;
}

PPrototype *FxVMFunctionCall::ReturnProto()
{
	TailCall = true;
	return Function->VariantList[0].Prototype;
}

VMFunction *FxVMFunctionCall::GetDirectFunction(const VersionInfo &ver)
{
	const PFunction::Variant &v = Function->VariantList[0];
	if (ArgList.Size() != 0 || (v.VariantFlags & VFLAG_Virtual) || !CheckAccessibility(ver))
		return nullptr;
	const unsigned k = unsigned(Function->GetImplicitArgs());
	if (k < v.Prototype->ArgTypes.Size() && !(FlagsAt(v, k) & VFLAG_Optional))
		return nullptr;
	return v.Impl;
}

// Self, with the invoker and state of an action function; returns the
// number of parameters pushed.
int FxVMFunctionCall::EmitSelf(VMFunctionBuilder *build, bool staticcall, ExpEmit &self)
{
	const PFunction::Variant &v = Function->VariantList[0];
	if (staticcall && IsPassedByCopy(Self))
	{
		// A method of a string held in a dynamic array.
		self = EmitCopyIn(build, Self);
		CopiedBack.Push({ElementPassedByCopy(Self), self});
		self = ExpEmit();
		return 1;
	}
	self = Self->Emit(build);
	if (FScopeBarrier::SideFromFlags(int(v.VariantFlags)) == FScopeBarrier::Side_Virtual)
	{
		// The object's side is known only when the code runs.
		auto *ptr = dyn_cast<PPointer>(Self->ValueType);
		auto *cls = ptr != nullptr ? dyn_cast<PClass>(ptr->TargetType) : nullptr;
		if (cls != nullptr && FScopeBarrier::SideFromObjectFlags(int(cls->ObjFlags)) == FScopeBarrier::Side_PlainData)
		{
			build->Emit(OP_SCOPE, self.RegNumber, CallerSide(CallingFunction) + 1,
			    int(build->GetConstantAddress(v.Impl, ATAG_OBJECT)));
		}
	}
	int regtype = self.RegType;
	if (self.Fixed && self.Target)
		regtype |= REGT_ADDROF;
	build->Emit(OP_PARAM, 0, regtype, self.RegNumber);
	int count = 1;
	if (v.VariantFlags & VFLAG_Action)
	{
		if (build->ImplicitArgCount == 3 && self.RegNumber == 0)
		{
			// Called from an action's own code: its invoker and state go on.
			build->Emit(OP_PARAM, 0, REGT_POINTER, 1);
			build->Emit(OP_PARAM, 0, REGT_POINTER, 2);
		}
		else
		{
			build->Emit(OP_PARAM, 0, REGT_POINTER, self.RegNumber);
			build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(nullptr, ATAG_PLAIN)));
		}
		count = 3;
	}
	if (staticcall)
		self.Free(build);
	return count;
}

ExpEmit FxVMFunctionCall::Emit(VMFunctionBuilder *build)
{
	// Locals in the frame's extra space must outlive the call.
	if (build->FramePointer.Fixed)
		TailCall = false;
	const PFunction::Variant &v = Function->VariantList[0];
	VMFunction *vmfunc = v.Impl;
	const bool method = (v.VariantFlags & VFLAG_Method) != 0;
	const bool staticcall = !CallsThroughTable();

	int count = 0;
	ExpEmit self;
	if (method)
		count = EmitSelf(build, staticcall, self);
	TArray<FxExpression *> copied;
	for (FxExpression *&arg : ArgList)
	{
		if (IsPassedByCopy(arg))
		{
			FxArrayElement *element = ElementPassedByCopy(arg);
			CopiedBack.Push({element, EmitCopyIn(build, arg)});
			copied.Push(arg);
			count++;
			arg = nullptr;
			continue;
		}
		count += EmitCallParameter(build, arg, Position);
		delete arg;
		arg = nullptr;
	}
	ArgList.Clear();
	// The copies go back after the call returns.
	if (CopiedBack.Size() != 0)
		TailCall = false;

	int target;
	ExpEmit table;
	if (staticcall)
	{
		target = int(build->GetConstantAddress(vmfunc, ATAG_OBJECT));
	}
	else
	{
		self.Free(build);
		table = ExpEmit(build, REGT_POINTER);
		build->Emit(OP_VTBL, table.RegNumber, self.RegNumber, int(vmfunc->VirtualIndex));
		target = table.RegNumber;
	}
	const int callop = staticcall ? OP_CALL_K : OP_CALL;
	const int tailop = staticcall ? OP_TAIL_K : OP_TAIL;
	const TArray<PType *> &rets = v.Prototype->RetTypes;
	ExpEmit result;
	if (TailCall)
	{
		build->Emit(tailop, target, count, 0);
		result.Final = true;
	}
	else if (rets.Size() != 0)
	{
		build->Emit(callop, target, count, WantedResults > 0 ? WantedResults : 1);
		const int wanted = WantedResults > 0 ? WantedResults : 1;
		for (int i = 0; i < wanted; ++i)
		{
			PType *type = rets[unsigned(i)];
			ExpEmit reg(build, type->VmRegKind, type->VmRegCount);
			int regtype = type->VmRegKind;
			if (type->VmRegCount == 2)
				regtype |= REGT_MULTIREG2;
			else if (type->VmRegCount == 3)
				regtype |= REGT_MULTIREG3;
			build->Emit(OP_RESULT, 0, regtype, reg.RegNumber);
			if (WantedResults > 0)
				ResultRegisters.Push(reg);
			else
				result = reg;
		}
	}
	else
	{
		build->Emit(callop, target, count, 0);
	}
	if (!staticcall)
		table.Free(build);
	for (const FCopiedElement &copy : CopiedBack)
		EmitCopyOut(build, copy.Element, copy.Value);
	CopiedBack.Clear();
	for (FxExpression *arg : copied)
		delete arg;
	return result;
}
