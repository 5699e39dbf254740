// What a written call is. By bare name: a method of the code's class (which
// hides every builtin of that name), a float operation, a line special, a
// class cast or a builtin. On an object: the builtins of texture ids,
// vectors, strings and arrays, or a method found in the object's struct or
// class, called statically, virtually, or as Super.

#include "scripting/compiler/codegen_calls.h"

#include "core/foundationimports.h"
#include "core/m_random.h"
#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_classqueries.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_member.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_specials.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

// The use flag of functions that may run on any actor, not only on self.
constexpr uint32_t ActorUseFlag = 1;

// The dynamic array that a dynamic array parameter refers to: such a
// parameter holds the caller's array by reference. Null for other types.
PDynArray *ReferencedDynArray(PType *type)
{
	// Only a pointer whose target is a PDynArray (or a subclass of it, by IsKindOf) yields an
	// array. A dynamic array held by value is not a pointer, so it gives null here, and callers
	// test for it separately before calling this.
	auto *ref = dyn_cast<PPointer>(type);
	if (ref == nullptr || ref->TargetType == nullptr || !ref->TargetType->IsKindOf(RUNTIME_CLASS(PDynArray)))
		return nullptr;
	return static_cast<PDynArray *>(ref->TargetType);
}

// The callee's flags for the play/ui check: a virtual-scope function runs
// on the side of the class it is called through.
int CalleeFlags(PFunction *func, PStruct *cls)
{
	// Only the first variant's flags are read. For a virtual-scope callee the side comes from the
	// object flags of the class it is reached through; with no class, object flags of 0 are used.
	const int flags = int(func->VariantList[0].VariantFlags);
	if (FScopeBarrier::SideFromFlags(flags) == FScopeBarrier::Side_Virtual)
		return FScopeBarrier::FlagsFromSide(FScopeBarrier::SideFromObjectFlags(cls != nullptr ? int(cls->ObjFlags) : 0));
	return flags;
}

// The type a builtin conversion call converts to.
PType *CastTypeNamed(FName name)
{
	switch (name.GetIndex())
	{
	case NAME_Bool: return TypeBool;
	case NAME_Int: return TypeSInt32;
	case NAME_uInt: return TypeUInt32;
	case NAME_Float:
	case NAME_Double: return TypeFloat64;
	case NAME_Name: return TypeName;
	case NAME_Sound: return TypeSound;
	case NAME_Color: return TypeColor;
	case NAME_State: return TypeState;
	case NAME_SpriteID: return TypeSpriteID;
	case NAME_TextureID: return TypeTextureID;
	default: return nullptr;
	}
}

bool IsRandomName(FName name)
{
	switch (name.GetIndex())
	{
	case NAME_Random:
	case NAME_FRandom:
	case NAME_Random2:
	case NAME_RandomPick:
	case NAME_FRandomPick:
		return true;
	default:
		return false;
	}
}

} // namespace

// A callee that is not a method passes anywhere. A method passes only if the caller exists and has
// a variant, the callee carries every usage flag of the caller, the caller is itself a method, and
// the caller's self struct equals the callee's or is a class inheriting from it. Each failure
// reports its own error and returns false.
bool CheckFunctionCompatibility(FScriptPosition &scriptPosition, PFunction *caller, PFunction *callee)
{
	const PFunction::Variant &called = callee->VariantList[0];
	if (!(called.VariantFlags & VFLAG_Method))
		return true;
	const char *name = callee->Ident.GetChars();
	if (caller == nullptr || caller->VariantList.Size() == 0)
	{
		scriptPosition.Message(MSGSEV_Error, "Call to non-static function %s from a static context", name);
		return false;
	}
	const PFunction::Variant &calling = caller->VariantList[0];
	// The callee must hold all of the caller's usage bits. For example, caller 0b11 and callee
	// 0b01 give 0b01, which is not equal to 0b11, so the call is refused.
	if ((called.UsageFlags & calling.UsageFlags) != calling.UsageFlags)
	{
		scriptPosition.Message(MSGSEV_Error, "Function %s incompatible with current context\n", name);
		return false;
	}
	if (!(calling.VariantFlags & VFLAG_Method))
	{
		scriptPosition.Message(MSGSEV_Error, "Call to non-static function %s from a static context", name);
		return false;
	}
	if (calling.SelfStruct == called.SelfStruct)
		return true;
	// Two self structs that differ and are not both classes can never match, because dyn_cast
	// gives null for a plain struct.
	auto *from = dyn_cast<PClass>(calling.SelfStruct);
	auto *to = dyn_cast<PClass>(called.SelfStruct);
	if (from == nullptr || to == nullptr || !from->InheritsFrom(to))
	{
		scriptPosition.Message(MSGSEV_Error, "Call to member function %s with incompatible self pointer.", name);
		return false;
	}
	return true;
}

//==========================================================================
//
// Calls by name
//
//==========================================================================

FxFunctionCall::FxFunctionCall(FName methodname, FName rngname, TArray<FxExpression *> &args, const FScriptPosition &pos)
    : FxExpression(EFX_FunctionCall, pos), MethodName(methodname), RNG(&pr_exrandom)
{
	// Only the five random builtins accept a named generator. Any other name reports an error, but
	// construction still completes with pr_exrandom as the generator.
	if (rngname != NAME_None)
	{
		if (IsRandomName(methodname))
			RNG = FRandom::StaticFindRNG(rngname.GetChars());
		else
			pos.Message(MSGSEV_Error, "Cannot use named RNGs with %s", methodname.GetChars());
	}
	// The arguments move into ArgList through its TArray base, and args is cleared so the caller
	// no longer lists the nodes this call now holds.
	static_cast<TArray<FxExpression *> &>(ArgList) = std::move(args);
	args.Clear();
}

FxExpression *FxFunctionCall::Resolve(FCompileContext &ctx)
{
	const char *name = MethodName.GetChars();
	// failed formats the message with the method name and deletes this, so a caller must return
	// its result at once and touch no member afterwards.
	auto failed = [&](const char *message) -> FxExpression * {
		Position.Message(MSGSEV_Error, message, name);
		delete this;
		return nullptr;
	};
	// The node is deleted before the replacement resolves, so x must not depend on this node. The
	// result is whatever resolving x gives, which may be null.
	auto replaced = [&](FxExpression *x) -> FxExpression * {
		delete this;
		return x->Resolve(ctx);
	};
	// Takes an argument out of the list for a node that owns it.
	auto arg = [&](unsigned i) {
		// Nulling the slot means ArgList and the new node never both hold the same argument.
		FxExpression *x = ArgList[i];
		ArgList[i] = nullptr;
		return x;
	};

	// An empty argument is refused before any name lookup takes place.
	for (FxExpression *x : ArgList)
	{
		if (x == nullptr)
			return failed("Empty function argument.");
	}

	if (ctx.Class != nullptr)
	{
		bool error = false;
		// The error flag is filled by the lookup but is not read here. Only a found function
		// changes the path taken.
		if (PFunction *afd = FindClassMemberFunction(ctx.Class, ctx.Class, MethodName, Position, &error))
		{
			if (ctx.Function == nullptr)
				return failed("Unable to call function %s from constant declaration");
			FScopeBarrier barrier(AccessingFlags(ctx), CalleeFlags(afd, ctx.Class), name);
			if (!barrier.Callable)
			{
				Position.Message(MSGSEV_Error, "%s", barrier.CallError.GetChars());
				delete this;
				return nullptr;
			}
			if (!CheckFunctionCompatibility(Position, ctx.Function, afd))
			{
				delete this;
				return nullptr;
			}
			// A static member function gets no self. A method gets FxSelf, but only after the
			// play/ui barrier and the compatibility check have both passed.
			FxExpression *self = (afd->VariantList[0].VariantFlags & VFLAG_Method) ? new FxSelf(Position) : nullptr;
			return replaced(new FxVMFunctionCall(self, afd, ArgList, Position, false));
		}
	}

	// The index into FxFlops, not the name, tells the new node which float operation to emit.
	for (size_t i = 0; i < std::size(FxFlops); ++i)
	{
		if (FxFlops[i].Name == MethodName)
			return replaced(new FxFlopFunctionCall(i, ArgList, Position));
	}

	int min = 0, max = 0, special;
	// These two names map to a fixed special number that takes 1 to 5 arguments. Every other name
	// asks FindLineSpecial, which fills min and max. A result of 0, or a negative min, skips the
	// special path.
	if (MethodName == NAME_ACS_NamedExecuteWithResult || MethodName == NAME_CallACS)
	{
		special = -84;
		min = 1;
		max = 5;
	}
	else
	{
		special = FoundationImports.ScriptValue.FindLineSpecial(name, &min, &max);
	}
	if (special != 0 && min >= 0)
	{
		if (ctx.Function == nullptr || ctx.Class == nullptr)
			return failed("Unable to call action special %s from constant declaration");
		const int count = int(ArgList.Size());
		// For example, with min 1, max 5 and no arguments, the error reads "Not enough parameters
		// ... expected 1, got 0".
		if (count < min || count > max)
		{
			Position.Message(MSGSEV_Error,
			    count < min ? "Not enough parameters for '%s' (expected %d, got %d)"
			                : "too many parameters for '%s' (expected %d, got %d)",
			    name, count < min ? min : max, count);
			delete this;
			return nullptr;
		}
		FxExpression *self;
		// Self is passed only when the calling function is a method of an actor class. Otherwise a
		// constant built from the position alone takes the first place.
		if ((ctx.Function->VariantList[0].VariantFlags & VFLAG_Method) && ActorClassOf(ctx.Class) != nullptr)
			self = new FxSelf(Position);
		else
			self = new FxConstant(Position);
		return replaced(new FxActionSpecialCall(self, special, ArgList, Position));
	}

	if (ctx.CurrentNamespace != nullptr)
	{
		// A script-defined class named like a function, such as Foo(x), is a cast that needs
		// exactly one argument.
		PClass *cls = FindClassInNamespace(MethodName, ctx.CurrentNamespace);
		if (cls != nullptr && cls->DefinedInScript)
		{
			if (!CheckArgumentCount(name, ArgList, 1, 1, Position))
			{
				delete this;
				return nullptr;
			}
			return replaced(new FxDynamicCast(cls, arg(0)));
		}
	}

	// The builtins, each with its argument counts.
	auto counted = [&](int lo, int hi) { return CheckArgumentCount(name, ArgList, lo, hi, Position); };
	// The count is taken once. arg() nulls slots but never shrinks the list, so the count still
	// describes the call as it was written.
	const unsigned count = ArgList.Size();
	FxExpression *x = nullptr;
	switch (MethodName.GetIndex())
	{
	case NAME_Random:
		// Without arguments, a byte; otherwise both bounds.
		if (count != 0 && !counted(2, 2))
			break;
		// Random() with no arguments draws from 0 to 255. One argument fails counted(2,2), and two
		// arguments become the bounds.
		if (count == 0)
			x = new FxRandom(RNG, new FxConstant(0, Position), new FxConstant(255, Position), Position, ctx.FromDecorate);
		else
			x = new FxRandom(RNG, arg(0), arg(1), Position, ctx.FromDecorate);
		break;
	case NAME_FRandom:
		if (counted(2, 2))
			x = new FxFRandom(RNG, arg(0), arg(1), Position);
		break;
	case NAME_Random2:
		if (counted(0, 1))
			x = new FxRandom2(RNG, count > 0 ? arg(0) : nullptr, Position, ctx.FromDecorate);
		break;
	case NAME_RandomPick:
	case NAME_FRandomPick:
		if (counted(1, -1))
			x = new FxRandomPick(RNG, ArgList, MethodName == NAME_FRandomPick, Position, ctx.FromDecorate);
		break;
	case NAME_GetClass:
		if (counted(0, 0))
			x = new FxGetClass(new FxSelf(Position));
		break;
	case NAME_GetParentClass:
		if (counted(0, 0))
			x = new FxGetParentClass(new FxSelf(Position));
		break;
	case NAME_GetDefaultByType:
		if (counted(1, 1))
			x = new FxGetDefaultByType(arg(0));
		break;
	case NAME_ATan2:
		if (counted(2, 2))
			x = new FxATan2(arg(0), arg(1), Position);
		break;
	case NAME_VectorAngle:
		if (counted(2, 2))
		{
			// VectorAngle(x, y) swaps its operands into atan2(y, x). For example, VectorAngle(1,
			// 0) is atan2(0, 1), which is 0 degrees. The first argument is taken out first so that
			// both slots are emptied.
			FxExpression *first = arg(0);
			x = new FxATan2(arg(1), first, Position);
		}
		break;
	case NAME_New:
		if (!counted(0, 1))
			break;
		// new() without an argument creates the enclosing class. The pushed constant raises
		// ArgList's size to 1, so arg(0) then takes it even though count is still 0.
		if (count == 0)
		{
			auto *cls = dyn_cast<PClass>(ctx.Class);
			if (cls == nullptr)
				return failed("Cannot use implicit new() in a struct");
			ArgList.Push(new FxConstant(cls, NewClassPointer(cls), Position));
		}
		x = new FxNew(arg(0));
		break;
	case NAME_Abs:
		if (counted(1, 1))
			x = new FxAbs(arg(0));
		break;
	case NAME_Clamp:
		if (counted(3, 3))
		{
			// Clamp(v, lo, hi) becomes Min(Max(v, lo), hi). For example, Clamp(7, 0, 5) gives Max
			// 7, then Min 5. When lo > hi, hi wins: Clamp(3, 5, 2) gives 5, then 2.
			TArray<FxExpression *> low;
			low.Push(arg(0));
			low.Push(arg(1));
			TArray<FxExpression *> high;
			high.Push(new FxMinMax(low, NAME_Max, Position));
			high.Push(arg(2));
			x = new FxMinMax(high, NAME_Min, Position);
		}
		break;
	case NAME_Min:
	case NAME_Max:
		if (counted(2, -1))
			x = new FxMinMax(ArgList, MethodName, Position);
		break;
	default:
		// Color with 3 or 4 arguments is a color literal. Any other count falls through to
		// CastTypeNamed, where Color maps to TypeColor and needs exactly one argument.
		if (MethodName == NAME_Color && (count == 3 || count == 4))
		{
			x = new FxColorLiteral(ArgList, Position);
		}
		else if (PType *type = CastTypeNamed(MethodName))
		{
			if (counted(1, 1))
				x = new FxTypeCast(arg(0), type, true, true);
		}
		else
		{
			return failed("Call to unknown function '%s'");
		}
		break;
	}
	// A failed count check has already reported its error and left x null.
	if (x == nullptr)
	{
		delete this;
		return nullptr;
	}
	return replaced(x);
}

//==========================================================================
//
// Calls on an object
//
//==========================================================================

FxMemberFunctionCall::FxMemberFunctionCall(FxExpression *self, FName methodname, TArray<FxExpression *> &args,
    const FScriptPosition &pos)
    : FxExpression(EFX_MemberFunctionCall, pos), Self(self), MethodName(methodname)
{
	static_cast<TArray<FxExpression *> &>(ArgList) = std::move(args);
	args.Clear();
}

// Failed deletes this. Helpers that call it return false, and their callers only return null, so
// the node is never deleted twice.
FxExpression *FxMemberFunctionCall::Failed(const char *message)
{
	Position.Message(MSGSEV_Error, message, MethodName.GetChars());
	delete this;
	return nullptr;
}

FxExpression *FxMemberFunctionCall::Resolve(FCompileContext &ctx)
{
	if (ctx.Class == nullptr)
		return Failed("Expression is not constant");
	for (FxExpression *x : ArgList)
	{
		if (x == nullptr)
			return Failed("Empty function argument");
	}

	PStruct *named = nullptr;
	// An identifier naming a struct or class (String maps to the string struct) gets noglobal set
	// before it resolves. When it then resolves to TypeError, the call is read as made through
	// that type.
	if (Self->Kind == EFX_Identifier)
	{
		auto *id = static_cast<FxIdentifier *>(Self);
		named = id->Identifier == NAME_String ? TypeStringStruct
		                                      : FindNamedStructType(id->Identifier, ctx.Class, ctx.CurrentNamespace);
		if (named != nullptr)
			id->noglobal = true;
	}
	Self = Self->Resolve(ctx);
	if (Self == nullptr)
	{
		delete this;
		return nullptr;
	}

	FCall call;
	if (Self->ValueType == TypeError && named != nullptr)
	{
		// A false result means ResolveTypeName has already deleted this.
		if (!ResolveTypeName(ctx, named, call))
			return nullptr;
	}
	// Struct stays unset for an ordinary object expression, and also for a class that is not
	// defined in script. Both go through the builtins and then the object's own type.
	if (call.Struct == nullptr)
	{
		if (Self->Kind == EFX_Super)
		{
			// Super is retyped as self pointing to the parent class, and virtual dispatch is
			// turned off so that the parent's implementation runs.
			auto *cls = dyn_cast<PClass>(SelfClassOf(ctx));
			if (cls == nullptr || cls->Parent == nullptr)
				return Failed("Super requires a class type");
			Self->ValueType = NewPointer(cls->Parent);
			Self->Kind = EFX_Self;
			call.NoVirtual = true;
		}
		bool handled = false;
		// When handled is true, x is final: either a resolved builtin or null after an error that
		// has already deleted this.
		FxExpression *x = ResolveBuiltin(ctx, handled);
		if (handled)
			return x;
		if (!ResolveObjectStruct(ctx, call))
			return nullptr;
	}
	return ResolveMethod(ctx, call);
}

bool FxMemberFunctionCall::ResolveTypeName(FCompileContext &ctx, PStruct *named, FCall &call)
{
	auto *cls = dyn_cast<PClass>(named);
	if (cls != nullptr && !cls->DefinedInScript)
		return true; // nothing is callable through it; refused below
	// A call through a type name is static-only and never dispatches. Only the virtual-method case
	// below relaxes StaticOnly.
	call.Struct = named;
	call.StaticOnly = true;
	call.NoVirtual = true;
	if (cls == nullptr)
		return true;
	if (ctx.Function == nullptr)
	{
		Failed("Unable to call %s from constant declaration");
		return false;
	}
	auto *selfclass = dyn_cast<PClass>(SelfClassOf(ctx));
	// A class that self does not inherit from stays static-only, so a method reached through it is
	// refused in ResolveMethod.
	if (selfclass == nullptr || !selfclass->InheritsFrom(cls))
		return true;
	bool error = false;
	PFunction *afd = FindClassMemberFunction(cls, ctx.Class, MethodName, Position, &error);
	if (afd == nullptr)
		return true; // the lookup of the method reports it
	const uint32_t flags = afd->VariantList[0].VariantFlags;
	// A non-virtual method stays StaticOnly and is refused in ResolveMethod as a qualified parent
	// call. A virtual one keeps NoVirtual, so the named ancestor's version runs on self.
	if ((flags & VFLAG_Method) && (flags & VFLAG_Virtual))
	{
		// An ancestor's implementation, run on self without dispatch.
		delete Self;
		Self = (new FxSelf(Position))->Resolve(ctx);
		Self->ValueType = NewPointer(cls);
		call.StaticOnly = false;
	}
	return true;
}

FxExpression *FxMemberFunctionCall::ResolveBuiltin(FCompileContext &ctx, bool &handled)
{
	handled = true;
	PType *type = Self->ValueType;
	const bool noargs = ArgList.Size() == 0;
	// The builtin in the call's place, resolved.
	auto replaced = [&](FxExpression *x) -> FxExpression * {
		Self = nullptr;
		delete this;
		return x->Resolve(ctx);
	};

	if (type == TypeTextureID)
	{
		static const struct
		{
			ENamedName Name;
			int Value;
			int Op; // 0 for an assignment
		} tests[] = {
		    {NAME_IsValid, 0, '>'},
		    {NAME_IsNull, 0, TK_Eq},
		    {NAME_Exists, 0, TK_Geq},
		    {NAME_SetInvalid, -1, 0},
		    {NAME_SetNull, 0, 0},
		};
		for (const auto &test : tests)
		{
			if (MethodName != test.Name)
				continue;
			if (!noargs)
				return Failed("Too many parameters in call to %s");
			// Retyped as a signed int, the id uses plain compare and assign nodes. For id -1,
			// IsValid, IsNull and Exists are all false. For id 0, only IsNull and Exists are true.
			Self->ValueType = TypeSInt32;
			FxExpression *value = new FxConstant(test.Value, Position);
			FxExpression *x;
			if (test.Op == 0)
				x = new FxAssign(Self, value);
			else if (test.Op == TK_Eq)
				x = new FxCompareEq(test.Op, Self, value);
			else
				x = new FxCompareRel(test.Op, Self, value);
			x = replaced(x);
			// The setters are statements.
			if (x != nullptr && test.Op == 0)
				x->ValueType = TypeVoid;
			return x;
		}
	}

	// Length and Unit of a vector take no arguments. Any other vector method falls through to the
	// struct lookup.
	if ((type == TypeVector2 || type == TypeVector3) && (MethodName == NAME_Length || MethodName == NAME_Unit))
	{
		if (!noargs)
			return Failed("Too many parameters in call to %s");
		return replaced(new FxVectorBuiltin(Self, MethodName));
	}

	if (type == TypeString)
	{
		if (MethodName == NAME_Length)
			return replaced(new FxStrLen(Self));
		// The other string methods are natives of the string struct.
		Self->ValueType = TypeStringStruct;
	}

	if (auto *array = dyn_cast<PDynArray>(type))
	{
		// A dynamic array value becomes its method struct. Size reads that struct's Size member,
		// and other methods continue as struct calls after their arguments are checked.
		Self->ValueType = array->MethodStruct;
		if (MethodName == NAME_Size)
			return replaced(new FxMemberIdentifier(Self, NAME_Size, Position));
		// A false result means this is already deleted. Null is then returned with handled still
		// true.
		if (!ResolveDynArrayArguments(ctx, array))
			return nullptr;
	}
	else if (PDynArray *array = ReferencedDynArray(type))
	{
		// The referenced array is already an address, so it becomes a pointer to the method
		// struct, and ResolveObjectStruct takes the pointer path.
		Self->ValueType = NewPointer(array->MethodStruct);
		if (MethodName == NAME_Size)
			return replaced(new FxMemberIdentifier(Self, NAME_Size, Position));
		if (!ResolveDynArrayArguments(ctx, array))
			return nullptr;
	}

	auto *ptr = dyn_cast<PPointer>(type);
	auto *array = dyn_cast<PArray>(ptr != nullptr ? ptr->TargetType : type);
	if (array != nullptr && MethodName == NAME_Size)
	{
		if (!noargs)
			return Failed("Too many parameters in call to %s");
		if (!Self->IsResizableArray())
		{
			// A fixed array's size is its item count, a compile-time unsigned constant.
			FxExpression *x = new FxConstant(int(array->ItemCount), Position);
			x->ValueType = TypeUInt32;
			return replaced(x);
		}
		if (Self->Kind != EFX_ClassMember && Self->Kind != EFX_StructMember && Self->Kind != EFX_GlobalVariable)
			return Failed("Cannot retrieve size of array");
		// The count follows the data pointer, at the alignment of the
		// array's field type.
		auto *member = static_cast<FxMemberBase *>(Self);
		PField *field = member->membervar;
		// For example, a field at offset 16 whose type aligns to 8 has its count read as a
		// read-only uint32 at offset 24.
		member->membervar = FoldedField(TypeUInt32, VFLAG_ReadOnly, field->FieldOffset + field->FieldType->Align, -1);
		member->ValueType = TypeUInt32;
		// Self is cleared first so that the retargeted member node survives the delete and is
		// returned as the result.
		Self = nullptr;
		delete this;
		return member;
	}

	// GetParentClass works on objects and class pointers. GetClass works only on objects.
	if (MethodName == NAME_GetParentClass && (Self->IsObject() || type->IsKindOf(RUNTIME_CLASS(PClassPointer))))
	{
		if (!noargs)
			return Failed("too many parameters in call to %s");
		return replaced(new FxGetParentClass(Self));
	}
	if (MethodName == NAME_GetClass && Self->IsObject())
	{
		if (!noargs)
			return Failed("Too many parameters in call to %s");
		return replaced(new FxGetClass(Self));
	}
	handled = false;
	return nullptr;
}

// The arguments of a dynamic array's method, which the natives of its
// backing struct receive.
bool FxMemberFunctionCall::ResolveDynArrayArguments(FCompileContext &ctx, PDynArray *array)
{
	auto failed = [&](const char *message) {
		Position.Message(MSGSEV_Error, "%s", message);
		delete this;
		return false;
	};
	auto *element = dyn_cast<PPointer>(array->ItemType);
	// Only element pointers that are not class pointers get the class compatibility check below.
	const bool objects = element != nullptr && !element->IsKindOf(RUNTIME_CLASS(PClassPointer));
	for (FxExpression *&arg : ArgList)
	{
		// Arguments resolve in place. A null result deletes this and stops the loop.
		arg = arg->Resolve(ctx);
		if (arg == nullptr)
		{
			delete this;
			return false;
		}
		if (auto *other = dyn_cast<PDynArray>(arg->ValueType))
		{
			// A dynamic array argument must have the same item type. It is passed by address,
			// retyped as a pointer to its method struct.
			if (other->ItemType != array->ItemType)
				return failed("Type mismatch in function argument");
			bool writable;
			if (!arg->RequestAddress(ctx, &writable))
				return failed("Unable to dereference array variable");
			arg->ValueType = NewPointer(other->MethodStruct);
			if (arg->Kind == EFX_ClassMember || arg->Kind == EFX_StructMember || arg->Kind == EFX_StackVariable)
			{
				auto *member = static_cast<FxMemberBase *>(arg);
				// Members and stack variables get a field typed as the method struct, with the
				// same flags and offset, so reads through them match the new type.
				PField *retyped = FoldedField(other->MethodStruct, member->membervar->FieldFlags,
				    member->membervar->FieldOffset, -1);
				if (arg->Kind == EFX_StackVariable)
					static_cast<FxStackVariable *>(arg)->ReplaceField(retyped);
				else
					member->membervar = retyped;
			}
			continue;
		}
		if (PDynArray *other = ReferencedDynArray(arg->ValueType))
		{
			// A dynamic array parameter already holds the array's address.
			if (other->ItemType != array->ItemType)
				return failed("Type mismatch in function argument");
			arg->ValueType = NewPointer(other->MethodStruct);
			continue;
		}
		// The natives take any pointer; an object of an unrelated class
		// would later be read through the element type's fields.
		if (objects && arg->ValueType->IsKindOf(RUNTIME_CLASS(PPointer)) && arg->ValueType != TypeNullPtr &&
		    !ArePointerTypesCompatible(element, arg->ValueType))
		{
			Position.Message(MSGSEV_Error, "Type mismatch in function argument. Got %s, expected %s",
			    arg->ValueType->DescriptiveName(), element->DescriptiveName());
			delete this;
			return false;
		}
	}
	return true;
}

bool FxMemberFunctionCall::ResolveObjectStruct(FCompileContext &ctx, FCall &call)
{
	PType *type = Self->ValueType;
	// A class pointer on the left has no methods to call here and is refused.
	if (type->IsKindOf(RUNTIME_CLASS(PClassPointer)))
	{
		Failed("Invalid expression on left hand side of %s");
		return false;
	}
	if (auto *ptr = dyn_cast<PPointer>(type))
	{
		auto *target = ptr->TargetType != nullptr ? dyn_cast<PStruct>(ptr->TargetType) : nullptr;
		if (target == nullptr)
		{
			Failed("Left hand side of %s must point to a class object");
			return false;
		}
		call.Struct = target;
		// ClassLookup lets a read-only object pointer reach methods that are not read-only.
		call.ClassLookup = target->IsKindOf(RUNTIME_CLASS(PClass));
		return true;
	}
	if (auto *st = dyn_cast<PStruct>(type))
	{
		bool writable = false;
		// When the address cannot be taken, or is not writable, the struct is read-only. Only
		// methods flagged VFLAG_ReadOnly may then be called on it.
		call.ReadOnly = !(Self->RequestAddress(ctx, &writable) && writable);
		Self->ValueType = NewPointer(st);
		call.Struct = st;
		return true;
	}
	Failed("Invalid expression on left hand side of %s");
	return false;
}

FxExpression *FxMemberFunctionCall::ResolveMethod(FCompileContext &ctx, FCall &call)
{
	const char *name = MethodName.GetChars();
	bool error = false;
	PFunction *afd = FindClassMemberFunction(call.Struct, ctx.Class, MethodName, Position, &error);
	if (afd == nullptr)
		return Failed("Unknown function %s");
	const PFunction::Variant &variant = afd->VariantList[0];
	if (call.ReadOnly && !call.ClassLookup && !(variant.VariantFlags & VFLAG_ReadOnly))
		return Failed("Readonly struct on left hand side of %s not allowed");

	int calleeflags = CalleeFlags(afd, call.Struct);
	// A plain-data callee reached through a struct member takes that member's side for the barrier
	// check.
	if (FScopeBarrier::SideFromFlags(calleeflags) == FScopeBarrier::Side_PlainData && Self->Kind == EFX_StructMember)
		calleeflags = FScopeBarrier::ChangeSideInFlags(calleeflags, static_cast<FxMemberBase *>(Self)->BarrierSide);
	FScopeBarrier barrier(AccessingFlags(ctx), calleeflags, name);
	if (!barrier.Callable)
	{
		Position.Message(MSGSEV_Error, "%s", barrier.CallError.GetChars());
		delete this;
		return nullptr;
	}

	const bool method = (variant.VariantFlags & VFLAG_Method) != 0;
	if (call.StaticOnly)
	{
		// On a static-only path a method is refused. The first message applies when the current
		// class inherits from the named one.
		if (method)
		{
			auto *from = dyn_cast<PClass>(ctx.Class);
			auto *through = dyn_cast<PClass>(call.Struct);
			Position.Message(MSGSEV_Error,
			    from != nullptr && through != nullptr && from->InheritsFrom(through)
			        ? "Qualified member call to parent class %s::%s is not yet implemented"
			        : "Cannot call non-static function %s::%s from here",
			    call.Struct->TypeIdent.GetChars(), name);
			delete this;
			return nullptr;
		}
		delete Self;
		Self = nullptr;
	}
	else if (method)
	{
		if (ctx.Function == nullptr)
			return Failed("Unable to call %s from constant declaration");
		// A method called on self is checked for compatibility. A method called on another object
		// must carry ActorUseFlag.
		if (Self->Kind == EFX_Self)
		{
			if (!CheckFunctionCompatibility(Position, ctx.Function, afd))
			{
				delete this;
				return nullptr;
			}
		}
		else if (!(variant.UsageFlags & ActorUseFlag))
		{
			Position.Message(MSGSEV_Error, "Function %s cannot be used with a non-self object", afd->Ident.GetChars());
			delete this;
			return nullptr;
		}
	}
	else
	{
		// A static function found through an object runs without it.
		delete Self;
		Self = nullptr;
	}

	// NoVirtual is true after Super or a call through a type name, which makes the call static
	// rather than dispatched.
	FxExpression *x = new FxVMFunctionCall(Self, afd, ArgList, Position, call.NoVirtual);
	// Self is cleared before the delete so that the new call node keeps the object expression.
	Self = nullptr;
	delete this;
	return x->Resolve(ctx);
}
