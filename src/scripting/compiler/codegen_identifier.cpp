// Bare names search, in a fixed order, the locals and arguments, Default,
// the fields of self's class, the symbols of the code's class, the global
// symbols, the line specials and the console variables; the first match
// wins. Member names search the symbols of the value's type.

#include "scripting/compiler/codegen_identifier.h"

#include "console/c_cvars.h"
#include "core/foundationimports.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_cvar.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_member.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_states.h"

namespace
{

// The node that uses a local variable or argument.
FxExpression *LocalUse(FxLocalVariableDeclaration *local, const FScriptPosition &pos)
{
	// A static array declaration gets its own node, which ConvertArgument refuses as a reference
	// argument.
	if (local->Kind == EFX_StaticArray)
		return new FxStaticArrayVariable(static_cast<FxStaticArray *>(local), pos);
	// A value with no register kind lives in the stack frame and is addressed by its offset;
	// anything else is a register-held local.
	if (local->ValueType->VmRegKind == REGT_NIL)
		return new FxStackVariable(local->ValueType, local->StackOffset, pos);
	return new FxLocalVariable(local, pos);
}

// The basic numeric type a member access may name by its keyword.
PType *BasicTypeNamed(FName name)
{
	// The classic keyword and the sized alias map to the same type, e.g. Byte and uint8 to
	// TypeUInt8. Any other name yields null, so the caller skips the limit lookup.
	switch (name.GetIndex())
	{
	case NAME_sByte:
	case NAME_int8:
		return TypeSInt8;
	case NAME_Byte:
	case NAME_uint8:
		return TypeUInt8;
	case NAME_Short:
	case NAME_int16:
		return TypeSInt16;
	case NAME_uShort:
	case NAME_uint16:
		return TypeUInt16;
	case NAME_Int:
		return TypeSInt32;
	case NAME_uInt:
		return TypeUInt32;
	case NAME_Float:
		return TypeFloat32;
	case NAME_Double:
		return TypeFloat64;
	default:
		return nullptr;
	}
}

// The class whose own table holds a field found from objtype.
PClass *DeclaringClass(PClass *objtype, PSymbolTable *symtbl)
{
	// Walks up from objtype through Parent until it reaches the class whose own symbol table is
	// symtbl; protected access is checked against that class.
	for (PClass *cls = objtype; cls != nullptr; cls = cls->Parent)
	{
		if (&cls->TypeSymbols == symtbl)
			return cls;
	}
	// When no class on the chain owns the table, objtype itself stands in.
	return objtype;
}

} // namespace

// The class's symbols are searched before the namespace's. The result is null unless the symbol
// names a type that is a struct or class.
PStruct *FindNamedStructType(FName name, PStruct *cls, PNamespace *spc)
{
	PSymbol *sym = nullptr;
	PSymbolTable *symtbl;
	if (cls != nullptr)
		sym = cls->TypeSymbols.FindSymbolInTable(name, symtbl);
	if (sym == nullptr && spc != nullptr)
		sym = spc->NamespaceSymbols.FindSymbol(name, true);
	auto *type = dyn_cast<PSymbolType>(sym);
	return type != nullptr ? dyn_cast<PStruct>(type->NamedType) : nullptr;
}

//==========================================================================
//
// Bare names
//
//==========================================================================

FxExpression *FxIdentifier::Resolve(FCompileContext &ctx)
{
	// A node that is already resolved is returned as is, so a second Resolve does no lookup again.
	if (Resolved)
		return this;

	// What replaces the name, resolved, or null after an error.
	auto replaced = [&](FxExpression *x) -> FxExpression * {
		delete this;
		return x != nullptr ? x->Resolve(ctx) : nullptr;
	};
	// Reports the message with at most one string argument for its format, frees this node and
	// yields null.
	auto failed = [&](const char *message, const char *arg = nullptr) -> FxExpression * {
		Position.Message(MSGSEV_Error, message, arg);
		delete this;
		return nullptr;
	};

	// A default value or constant has no block and sees no arguments.
	if (ctx.Block != nullptr)
	{
		// Locals and arguments are searched first, so they hide fields, constants, globals and
		// console variables of the same name.
		if (FxLocalVariableDeclaration *local = ctx.FindLocalVariable(Identifier))
			return replaced(LocalUse(local, Position));
	}

	PStruct *selfclass = SelfClassOf(ctx);
	// Default needs a function whose self is of an actor class. A constant declaration, a static
	// function and a non-actor self each get their own error.
	if (Identifier == NAME_Default)
	{
		if (ctx.Function == nullptr)
			return failed("Unable to access class defaults from constant declaration");
		if (selfclass == nullptr)
			return failed("Unable to access class defaults from static function");
		if (ActorClassOf(selfclass) == nullptr)
			return failed("'Default' requires an actor type.");
		return replaced(new FxClassDefaults(new FxSelf(Position), Position));
	}

	PSymbolTable *symtbl;
	if (selfclass != nullptr)
	{
		// A field of self's class becomes a member access on a resolved self, with self's class as
		// the access context, so its private fields pass the check in ResolveMember.
		if (dyn_cast<PField>(ctx.FindInSelfClass(Identifier, symtbl)) != nullptr)
		{
			FxExpression *self = (new FxSelf(Position))->Resolve(ctx);
			FxExpression *x = ResolveMember(ctx, selfclass, self, selfclass);
			delete this;
			return x;
		}
	}

	// Symbols visible from the code's class: constants become their value and fields are read
	// through self. A function named without a call, or any other symbol, is an error.
	if (PSymbol *sym = ctx.FindInClass(Identifier, symtbl))
	{
		if (sym->IsKindOf(RUNTIME_CLASS(PSymbolConst)))
		{
			Position.Message(MSGSEV_DebugLog, "Resolving name '%s' as class constant\n", Identifier.GetChars());
			return replaced(FxConstant::MakeConstant(sym, Position));
		}
		if (ctx.Function == nullptr)
			return failed("Unable to access class member %s from constant declaration", sym->Ident.GetChars());
		if (ctx.Class != selfclass && sym->IsKindOf(RUNTIME_CLASS(PField)))
		{
			// Code of another class than self's (a weapon state run by its
			// owner): the field is read through self, which must then be
			// an object of the context class.
			FxExpression *self = (new FxSelf(Position, true))->Resolve(ctx);
			FxExpression *x = ResolveMember(ctx, ctx.Class, self, ctx.Class);
			if (x != nullptr)
			{
				// The field did resolve, but the read is still reported, and ctx.Unsafe records
				// that the compiled code relies on self being of the context class.
				Position.Message(MSGSEV_OptError, "Self pointer used in ambiguous context; VM execution may abort!");
				ctx.Unsafe = true;
			}
			delete this;
			return x;
		}
		if (sym->IsKindOf(RUNTIME_CLASS(PFunction)))
			return failed("Function '%s' used without ().\n", Identifier.GetChars());
		return failed("Invalid member identifier '%s'.\n", Identifier.GetChars());
	}

	// FxMemberIdentifier sets this flag when this name is a struct or class type. The name then
	// stops before globals, line specials and console variables, and the TypeError returned here
	// is what that node tests for.
	if (noglobal)
	{
		// The member access that named this type takes over.
		Resolved = true;
		ValueType = TypeError;
		return this;
	}

	if (PSymbol *sym = ctx.FindGlobal(Identifier))
	{
		if (sym->IsKindOf(RUNTIME_CLASS(PSymbolConst)))
		{
			Position.Message(MSGSEV_DebugLog, "Resolving name '%s' as global constant\n", Identifier.GetChars());
			return replaced(FxConstant::MakeConstant(sym, Position));
		}
		if (auto *field = dyn_cast<PField>(sym))
		{
			// A global from a later version than the code's is an error; the search does not fall
			// through to line specials or console variables.
			if (ctx.Version < field->GetVersion())
			{
				Position.Message(MSGSEV_Error, "%s not accessible to %s", field->Ident.GetChars(), ctx.VersionText.GetChars());
				delete this;
				return nullptr;
			}
			Position.Message(MSGSEV_DebugLog, "Resolving name '%s' as global variable\n", Identifier.GetChars());
			return replaced(new FxGlobalVariable(field, Position));
		}
		return failed("Invalid global identifier '%s'\n", Identifier.GetChars());
	}

	// A zero result counts as no line special, so the search moves on to console variables.
	if (const int special = FoundationImports.ScriptValue.FindLineSpecial(Identifier.GetChars(), nullptr, nullptr))
	{
		Position.Message(MSGSEV_DebugLog, "Resolving name '%s' as line special %d\n", Identifier.GetChars(), special);
		return replaced(new FxConstant(special, Position));
	}

	// Console variables come last, after every script symbol. A userinfo variable is refused with
	// a pointer to GetCVar().
	if (FBaseCVar *cvar = FindCVar(Identifier.GetChars()))
	{
		if (cvar->GetFlags() & CVF_USERINFO)
			return failed("Cannot access userinfo CVARs directly. Use GetCVar() instead.");
		return replaced(new FxCVar(cvar, Position));
	}

	return failed("Unknown identifier '%s'", Identifier.GetChars());
}

//==========================================================================
//
// Members of a value's type
//
//==========================================================================

FxExpression *FxIdentifier::ResolveMember(FCompileContext &ctx, PStruct *classctx, FxExpression *&object, PStruct *objtype)
{
	// The caller's pointer is cleared at once. From here on, each path either frees obj or hands
	// it to the node it builds, so the caller must not free it.
	FxExpression *obj = object;
	object = nullptr;
	auto failed = [&](const char *message, const char *arg = nullptr) -> FxExpression * {
		Position.Message(MSGSEV_Error, message, arg);
		delete obj;
		return nullptr;
	};
	// A null object means it already failed to resolve and reported its own error.
	if (obj == nullptr)
		return nullptr;

	auto *objclass = dyn_cast<PClass>(objtype);
	if (Identifier == NAME_Default)
	{
		if (ActorClassOf(objtype) == nullptr)
			return failed("'Default' requires an actor type.");
		return (new FxClassDefaults(obj, Position))->Resolve(ctx);
	}

	PSymbolTable *symtbl;
	// FindSymbolInTable also reports which table held the symbol; the private and protected tests
	// below compare against that table.
	PSymbol *sym = objtype->TypeSymbols.FindSymbolInTable(Identifier, symtbl);
	if (sym == nullptr)
		return failed("Unknown identifier '%s'", Identifier.GetChars());

	if (sym->IsKindOf(RUNTIME_CLASS(PSymbolConst)))
	{
		Position.Message(MSGSEV_DebugLog, "Resolving name '%s' as %s constant\n", Identifier.GetChars(),
		    objclass != nullptr ? "class" : "struct");
		// A constant named through a value drops the value entirely, and only the constant
		// remains.
		delete obj;
		FxExpression *x = FxConstant::MakeConstant(sym, Position);
		return x != nullptr ? x->Resolve(ctx) : nullptr;
	}

	auto *field = dyn_cast<PField>(sym);
	if (field == nullptr)
	{
		if (sym->IsKindOf(RUNTIME_CLASS(PFunction)))
			return failed("Function '%s' used without ().\n", Identifier.GetChars());
		return failed("Invalid member identifier '%s'.\n", Identifier.GetChars());
	}

	if (ctx.Version < field->GetVersion())
	{
		Position.Message(MSGSEV_Error, "%s not accessible to %s", field->Ident.GetChars(), ctx.VersionText.GetChars());
		delete obj;
		return nullptr;
	}
	if ((field->FieldFlags & VFLAG_Deprecated) && ctx.Version >= field->SinceVersion)
	{
		Position.Message(MSGSEV_Warning, "Accessing deprecated member variable %s - deprecated since %d.%d.%d",
		    field->Ident.GetChars(), field->SinceVersion.Major, field->SinceVersion.Minor, field->SinceVersion.Revision);
	}
	// A private field is visible only when it is found in classctx's own table, so even a subclass
	// of the declaring type is refused. A null classctx refuses every private field.
	if ((field->FieldFlags & VFLAG_Private) && (classctx == nullptr || symtbl != &classctx->TypeSymbols))
		return failed("Private member %s not accessible", field->Ident.GetChars());
	if (field->FieldFlags & VFLAG_Protected)
	{
		auto *accessor = dyn_cast<PClass>(classctx);
		// A protected field needs both sides to be classes, and the accessing class must inherit
		// from the declaring class that DeclaringClass finds. A struct context never qualifies.
		if (accessor == nullptr || objclass == nullptr || !accessor->InheritsFrom(DeclaringClass(objclass, symtbl)))
			return failed("Protected member %s not accessible", field->Ident.GetChars());
	}

	// Class fields and struct fields get different member nodes; the new node owns obj.
	FxExpression *x = objclass != nullptr ? static_cast<FxExpression *>(new FxClassMember(obj, field, Position))
	                                      : new FxStructMember(obj, field, Position);
	return x->Resolve(ctx);
}

//==========================================================================
//
// Names after a dot
//
//==========================================================================

FxExpression *FxMemberIdentifier::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	auto failed = [&](const char *message, const char *arg) -> FxExpression * {
		Position.Message(MSGSEV_Error, message, arg);
		delete this;
		return nullptr;
	};

	PStruct *named = nullptr;
	// A bare name on the left is tried first as a struct or class type, then as a numeric type
	// keyword, and only then resolved as a value.
	if (Object->Kind == EFX_Identifier)
	{
		auto *left = static_cast<FxIdentifier *>(Object);
		named = FindNamedStructType(left->Identifier, ctx.Class, ctx.CurrentNamespace);
		if (named != nullptr)
		{
			// Makes the left name resolve to a TypeError placeholder instead of to a global of the
			// same name. A local, field or class symbol of that name still wins, and the ordinary
			// member path then follows.
			left->noglobal = true;
		}
		else if (PType *basic = BasicTypeNamed(left->Identifier))
		{
			// The limits and properties of the numeric types.
			if (auto *limit = dyn_cast<PSymbolConstNumeric>(basic->TypeSymbols.FindSymbol(Identifier, true)))
			{
				ExpVal value;
				value.Type = limit->ConstType;
				// Integer types take the constant's integer value and the other types its float
				// value; ConstType records which kind the constant carries.
				if (basic->GetClass() == RUNTIME_CLASS(PInt))
					value.Int = limit->Value;
				else
					value.Float = limit->Float;
				// The constant is returned without a Resolve call, as the static constant below is
				// too.
				FxExpression *x = new FxConstant(value, Position);
				delete this;
				return x;
			}
		}
	}

	Object = Object->Resolve(ctx);
	if (Object == nullptr)
	{
		delete this;
		return nullptr;
	}

	// Only a named type's placeholder reaches this branch. A class not defined in script is not
	// searched here, and a non-constant member is an error because there is no object to read it
	// from.
	if (Object->ValueType == TypeError && named != nullptr)
	{
		auto *namedclass = dyn_cast<PClass>(named);
		if (namedclass == nullptr || namedclass->DefinedInScript)
		{
			if (PSymbol *sym = named->TypeSymbols.FindSymbol(Identifier, true))
			{
				if (!sym->IsKindOf(RUNTIME_CLASS(PSymbolConst)))
				{
					Position.Message(MSGSEV_Error, "Unable to access '%s.%s' in a static context\n",
					    named->TypeIdent.GetChars(), Identifier.GetChars());
					delete this;
					return nullptr;
				}
				Position.Message(MSGSEV_DebugLog, "Resolving name '%s.%s' as constant\n", named->TypeIdent.GetChars(),
				    Identifier.GetChars());
				FxExpression *x = FxConstant::MakeConstant(sym, Position);
				delete this;
				return x;
			}
		}
	}

	// A color value is treated as the color struct type, so that its members resolve through the
	// struct path.
	if (Object->ValueType == TypeColor)
		Object->ValueType = TypeColorStruct;

	PStruct *objtype = nullptr;
	// Pointers are followed to their target. A pointer to a non-struct, or a value of any other
	// type, ends in the error below.
	if (auto *ptr = dyn_cast<PPointer>(Object->ValueType))
		objtype = ptr->TargetType != nullptr ? dyn_cast<PStruct>(ptr->TargetType) : nullptr;
	else
		objtype = dyn_cast<PStruct>(Object->ValueType);
	if (objtype == nullptr)
		return failed("Left side of %s is not a struct or class", Identifier.GetChars());

	// The code's own class is the access context for the private and protected tests.
	FxExpression *x = ResolveMember(ctx, ctx.Class, Object, objtype);
	delete this;
	return x;
}
