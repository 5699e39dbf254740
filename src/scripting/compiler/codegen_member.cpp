/*
 * Resolves and emits field reads: of an object through a pointer, of a struct value, of a struct
 * local in the frame's extra space, and of an engine global at a fixed address.
 * FxStructMember::Resolve first checks the scope barrier and records the side the access ends on.
 * It then chooses a route. A pointer object keeps the member, which loads at its offset. A holder
 * that is itself a field absorbs the member into one field at the summed offset. A vector or
 * colour local becomes a register component or a shift and mask. Anything else must give an
 * address. RequestAddress makes Emit return an address instead of loading, and reports whether
 * writing is allowed.
 */
#include "scripting/compiler/codegen_member.h"

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_bitops.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/scopebarrier.h"

// A bit field keeps its BitIndex so that Emit reads it with LBIT; a negative index marks a whole
// field.
PField *FoldedField(PType *type, uint32_t flags, uintptr_t offset, int bit)
{
	auto *field = new PField(NAME_None, type, flags, offset);
	field->BitIndex = bit;
	return field;
}

// Without a function or variant, the flags are 0. Otherwise they are the first variant's flags,
// unless it is virtual with virtual scope in a class, in which case the class's object flags
// choose the side.
int AccessingFlags(FCompileContext &ctx)
{
	if (ctx.Function == nullptr || ctx.Function->VariantList.Size() == 0)
		return 0;
	int flags = int(ctx.Function->VariantList[0].VariantFlags);
	auto *cls = dyn_cast<PClass>(ctx.Class);
	if ((flags & VFLAG_Virtual) && (flags & VFLAG_VirtualScope) && cls != nullptr)
		flags = FScopeBarrier::FlagsFromSide(FScopeBarrier::SideFromObjectFlags(int(cls->ObjFlags)));
	return flags;
}

bool IsFieldHolder(FxExpression *x)
{
	return x->Kind == EFX_GlobalVariable || x->Kind == EFX_StackVariable || x->Kind == EFX_ClassMember ||
	    x->Kind == EFX_StructMember;
}

FxMemberBase::FxMemberBase(EFxType kind, PField *field, const FScriptPosition &pos)
    : FxExpression(kind, pos), membervar(field)
{
}

int FxMemberBase::GetBitValue()
{
	return membervar->BitIndex;
}

//==========================================================================
//
// Struct and class members
//
//==========================================================================

FxStructMember::FxStructMember(FxExpression *object, PField *field, const FScriptPosition &pos)
    : FxStructMember(EFX_StructMember, object, field, pos)
{
}

FxStructMember::FxStructMember(EFxType kind, FxExpression *object, PField *field, const FScriptPosition &pos)
    : FxMemberBase(kind, field, pos), classx(object)
{
}

FxStructMember::~FxStructMember()
{
	delete classx;
}

// Deletes the node together with its object, so callers can return the null straight from Resolve.
FxExpression *FxStructMember::Failed()
{
	delete this;
	return nullptr;
}

FxExpression *FxStructMember::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// The object resolves first, because everything below inspects its kind and type.
	classx = classx->Resolve(ctx);
	if (classx == nullptr)
		return Failed();

	// Checks the field's own flags against those of the accessing code. An unreadable field stops
	// here with the barrier's message.
	FScopeBarrier barrier(AccessingFlags(ctx), int(membervar->FieldFlags), membervar->Ident.GetChars());
	if (!barrier.Readable)
	{
		Position.Message(MSGSEV_Error, "%s", barrier.ReadError.GetChars());
		return Failed();
	}
	// Example: in a.b.c, where b and c are plain structs, c takes the side of b, which took the
	// side of a.
	BarrierSide = barrier.SideLast;
	// A plain struct takes the side of whatever holds it.
	if (Kind == EFX_StructMember && classx->Kind == EFX_StructMember && BarrierSide == FScopeBarrier::Side_PlainData)
		BarrierSide = static_cast<FxMemberBase *>(classx)->BarrierSide;

	// Through a pointer, Emit loads the field at its offset from that pointer, so no address is
	// needed from the object.
	if (classx->ValueType->IsKindOf(RUNTIME_CLASS(PPointer)))
	{
		ValueType = membervar->FieldType;
		return this;
	}
	// A global, stack, class or struct member holder replaces this node entirely.
	if (IsFieldHolder(classx))
		return FoldIntoHolder(ctx);
	if (classx->Kind == EFX_LocalVariable)
	{
		PType *type = classx->ValueType;
		if (type == TypeVector2 || type == TypeVector3 || type == TypeColorStruct)
			return ResolveLocalComponent(ctx);
	}
	// A struct value held elsewhere must hand out its address, and whether that address is
	// writable carries over to this member.
	bool writable = false;
	if (!classx->RequestAddress(ctx, &writable))
	{
		Position.Message(MSGSEV_Error, "Unable to dereference left side of %s", membervar->Ident.GetChars());
		return Failed();
	}
	AddressWritable = writable;
	ValueType = membervar->FieldType;
	return this;
}

FxExpression *FxStructMember::FoldIntoHolder(FCompileContext &ctx)
{
	// Example: a member at offset 4 inside a field at offset 16 becomes one field at 20. For a
	// global, that sum is the member's absolute address. The flags of both fields are merged and
	// set to this node's side.
	auto *holder = static_cast<FxMemberBase *>(classx);
	PField *outer = holder->membervar;
	const int side = BarrierSide;
	const uint32_t flags = uint32_t(FScopeBarrier::ChangeSideInFlags(int(membervar->FieldFlags | outer->FieldFlags), side));
	PField *folded = FoldedField(membervar->FieldType, flags, outer->FieldOffset + membervar->FieldOffset, membervar->BitIndex);
	// The stack variable owns its field and frees the old one; other holders only switch the
	// pointer.
	if (holder->Kind == EFX_StackVariable)
		static_cast<FxStackVariable *>(holder)->ReplaceField(folded);
	else
		holder->membervar = folded;
	// Clearing Resolved makes the holder take its ValueType from the folded field again;
	// FxStackVariable::Resolve would otherwise return early.
	holder->Resolved = false;
	// classx is nulled so that deleting this node leaves the holder alive.
	classx = nullptr;
	delete this;
	return holder->Resolve(ctx);
}

FxExpression *FxStructMember::ResolveLocalComponent(FCompileContext &ctx)
{
	auto *local = static_cast<FxLocalVariable *>(classx);
	if (local->ValueType == TypeColorStruct)
	{
		// The components are bytes of the colour word: a is the top one.
		local->ValueType = TypeColor;
		const FName name = membervar->Ident;
		// Any name other than a, r or g gets shift 0, the low byte. Example: g gives (colour >>>
		// 8) & 255.
		const int shift = name == FName("a") ? 24 : name == FName("r") ? 16 : name == FName("g") ? 8 : 0;
		FxExpression *value = local;
		if (shift != 0)
			value = new FxShift(TK_URShift, value, new FxConstant(shift, Position));
		value = new FxBitOp('&', value, new FxConstant(255, Position));
		classx = nullptr;
		delete this;
		return value->Resolve(ctx);
	}
	// A vector component is its own register, or 8 bytes on behind the
	// address of an out parameter.
	const bool byaddress = (local->Declaration->VarFlags & VFLAG_Out) != 0;
	// Example: a component at field offset 8 sits one register on in a register vector, or 8 bytes
	// on from an out parameter's address.
	local->RegisterOffset = byaddress ? int(membervar->FieldOffset) : int(membervar->FieldOffset / 8);
	// The local itself becomes the component, typed as the field.
	local->ValueType = membervar->FieldType;
	classx = nullptr;
	delete this;
	return local;
}

bool FxStructMember::RequestAddress(FCompileContext &ctx, bool *writable)
{
	// Meta fields refuse an address, so they can only be read.
	if (membervar->FieldFlags & VFLAG_Meta)
		return false;
	AddressRequested = true;
	if (writable != nullptr)
	{
		auto *ptr = dyn_cast<PPointer>(classx->ValueType);
		const bool readonlyobject = ptr != nullptr && ptr->IsReadOnly;
		FScopeBarrier barrier(AccessingFlags(ctx), FScopeBarrier::FlagsFromSide(BarrierSide), membervar->Ident.GetChars());
		*writable = AddressWritable && !ctx.CheckWritable(int(membervar->FieldFlags)) && !readonlyobject &&
		    barrier.Writable;
	}
	return true;
}

ExpEmit FxStructMember::Emit(VMFunctionBuilder *build)
{
	ExpEmit obj = classx->Emit(build);
	// A constant object is first loaded into an address register.
	if (obj.Constant)
	{
		ExpEmit loaded(build, REGT_POINTER);
		build->Emit(OP_LKA, loaded.RegNumber, short(obj.RegNumber));
		obj = loaded;
	}
	// For a meta field, the offset applies to the pointer that OP_META gives from the object.
	if (membervar->FieldFlags & VFLAG_Meta)
	{
		obj.Free(build);
		ExpEmit meta(build, REGT_POINTER);
		build->Emit(OP_META, meta.RegNumber, obj.RegNumber, 0);
		obj = meta;
	}
	const int offset = int(membervar->FieldOffset);
	if (AddressRequested)
	{
		// Offset 0 is the object's own address, so no add is emitted.
		if (offset == 0)
			return obj;
		obj.Free(build);
		ExpEmit out(build, REGT_POINTER);
		build->Emit(OP_ADDA_RK, out.RegNumber, obj.RegNumber, int(build->GetConstantInt(offset)));
		return out;
	}
	PType *type = membervar->FieldType;
	ExpEmit loc(build, type->VmRegKind, type->VmRegCount);
	if (membervar->BitIndex < 0)
	{
		build->Emit(type->VmLoadOp, loc.RegNumber, obj.RegNumber, int(build->GetConstantInt(offset)));
	}
	else
	{
		ExpEmit address(build, REGT_POINTER);
		build->Emit(OP_ADDA_RK, address.RegNumber, obj.RegNumber, int(build->GetConstantInt(offset)));
		// The mask has one bit: BitIndex 3 gives 8.
		build->Emit(OP_LBIT, loc.RegNumber, address.RegNumber, 1 << membervar->BitIndex);
		address.Free(build);
	}
	obj.Free(build);
	return loc;
}

//==========================================================================
//
// Struct locals on the stack
//
//==========================================================================

FxStackVariable::FxStackVariable(PType *type, int offset, const FScriptPosition &pos)
    : FxMemberBase(EFX_StackVariable, new PField(NAME_None, type, 0, uintptr_t(offset)), pos)
{
	// The flag is set on each field this node owns, here and in ReplaceField, and its destructor
	// deletes that field.
	membervar->ObjFlags |= ObjDeleteAllowed;
}

FxStackVariable::~FxStackVariable()
{
	delete membervar;
}

void FxStackVariable::ReplaceField(PField *field)
{
	delete membervar;
	membervar = field;
	membervar->ObjFlags |= ObjDeleteAllowed;
}

FxExpression *FxStackVariable::Resolve(FCompileContext &)
{
	// Like a member, a local that a method call has retyped (a dynamic
	// array seen as its method struct) keeps that type when resolved again.
	if (Resolved)
		return this;
	Resolved = true;
	ValueType = membervar->FieldType;
	return this;
}

bool FxStackVariable::RequestAddress(FCompileContext &ctx, bool *writable)
{
	AddressRequested = true;
	if (writable != nullptr)
		*writable = AddressWritable && !ctx.CheckWritable(int(membervar->FieldFlags));
	return true;
}

ExpEmit FxStackVariable::Emit(VMFunctionBuilder *build)
{
	const int offset = int(membervar->FieldOffset);
	const ExpEmit &frame = build->FramePointer;
	const int konst = int(build->GetConstantInt(offset));
	// An address at offset 0 is the frame pointer register itself.
	if (AddressRequested)
	{
		if (offset == 0)
			return frame;
		ExpEmit out(build, REGT_POINTER);
		build->Emit(OP_ADDA_RK, out.RegNumber, frame.RegNumber, konst);
		return out;
	}
	PType *type = membervar->FieldType;
	ExpEmit loc(build, type->VmRegKind, type->VmRegCount);
	if (membervar->BitIndex < 0)
	{
		// Stack data is no collected object: no read barrier.
		const int load = type->VmLoadOp == OP_LO ? int(OP_LOS) : int(type->VmLoadOp);
		build->Emit(load, loc.RegNumber, frame.RegNumber, konst);
	}
	else if (offset == 0)
	{
		// A bit field at offset 0 reads straight from the frame pointer.
		build->Emit(OP_LBIT, loc.RegNumber, frame.RegNumber, 1 << membervar->BitIndex);
	}
	else
	{
		ExpEmit address(build, REGT_POINTER);
		build->Emit(OP_ADDA_RK, address.RegNumber, frame.RegNumber, konst);
		build->Emit(OP_LBIT, loc.RegNumber, address.RegNumber, 1 << membervar->BitIndex);
		address.Free(build);
	}
	return loc;
}

//==========================================================================
//
// Engine globals
//
//==========================================================================

FxExpression *FxGlobalVariable::Resolve(FCompileContext &)
{
	// There is no Resolved guard, so after a fold this simply retakes the type of the new field.
	Resolved = true;
	ValueType = membervar->FieldType;
	return this;
}

bool FxGlobalVariable::RequestAddress(FCompileContext &ctx, bool *writable)
{
	AddressRequested = true;
	if (writable != nullptr)
		*writable = AddressWritable && !ctx.CheckWritable(int(membervar->FieldFlags));
	return true;
}

ExpEmit FxGlobalVariable::Emit(VMFunctionBuilder *build)
{
	ExpEmit address(build, REGT_POINTER);
	// The field offset holds the absolute address, which is loaded as a constant.
	void *where = reinterpret_cast<void *>(membervar->FieldOffset);
	build->Emit(OP_LKA, address.RegNumber, short(build->GetConstantAddress(where, ATAG_PLAIN)));
	// An address request returns this register instead of loading through it.
	if (AddressRequested)
		return address;
	PType *type = membervar->FieldType;
	ExpEmit loc(build, type->VmRegKind, type->VmRegCount);
	if (membervar->BitIndex < 0)
		build->Emit(type->VmLoadOp, loc.RegNumber, address.RegNumber, int(build->GetConstantInt(0)));
	else
		build->Emit(OP_LBIT, loc.RegNumber, address.RegNumber, 1 << membervar->BitIndex);
	address.Free(build);
	return loc;
}
