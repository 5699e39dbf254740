// Written types as run-time types.

#include <strings.h>

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/frontends/yscript/ycc_compiler.h"

namespace
{

// No object may reach this size: offsets and sizes are 32-bit values that
// code adds to without checking.
constexpr uint64_t MaxTypeSize = 0x7FFFFFFF;

// Maps a basic type code to its run-time type. The 8- and 16-bit integers exist only as members
// and give TypeError anywhere else, while float32 outside a member widens to float64.
PType *BasicTypeOf(EYCCTypeCode code, bool formember)
{
	switch (code)
	{
	case TC_SInt8: return formember ? static_cast<PType *>(TypeSInt8) : TypeError;
	case TC_UInt8: return formember ? static_cast<PType *>(TypeUInt8) : TypeError;
	case TC_SInt16: return formember ? static_cast<PType *>(TypeSInt16) : TypeError;
	case TC_UInt16: return formember ? static_cast<PType *>(TypeUInt16) : TypeError;
	case TC_SInt32: return TypeSInt32;
	case TC_UInt32: return TypeUInt32;
	// An automatic integer is a signed 32-bit one.
	case TC_IntAuto: return TypeSInt32;
	case TC_Bool: return TypeBool;
	case TC_Float64: return TypeFloat64;
	case TC_Float32: return formember ? static_cast<PType *>(TypeFloat32) : TypeFloat64;
	case TC_String: return TypeString;
	case TC_Vector2: return TypeVector2;
	case TC_Vector3: return TypeVector3;
	case TC_Name: return TypeName;
	case TC_Color: return TypeColor;
	case TC_State: return TypeState;
	case TC_Sound: return TypeSound;
	case TC_Auto: return TypeAuto;
	default: return TypeError;
	}
}

// The types that a user type name stands for without any declaration.
PType *BuiltinUserType(FName name)
{
	// Names are matched without regard to case, so voidptr or VOIDPTR also give TypeVoidPtr.
	const struct
	{
		const char *Name;
		PType *Type;
	} builtins[] = {
	    {"Voidptr", TypeVoidPtr},
	    {"StateLabel", TypeStateLabel},
	    {"SpriteID", TypeSpriteID},
	    {"TextureID", TypeTextureID},
	};
	for (const auto &builtin : builtins)
	{
		if (strcasecmp(name.GetChars(), builtin.Name) == 0)
			return builtin.Type;
	}
	return nullptr;
}

} // namespace

// Resolves a written type for the named field or variable. Element, key and value types are
// resolved with array types forbidden, so a dynamic array of fixed arrays fails at the first check
// of the recursive call.
PType *YCCCompiler::DetermineType(PType *outertype, YCC_TreeNode *field, FName name, YCC_Type *ztype,
    bool allowarraytypes, bool formember)
{
	if (!allowarraytypes && ztype->ArraySize != nullptr)
	{
		Error(field, "%s: Array type not allowed", name.GetChars());
		return TypeError;
	}

	PType *retval = TypeError;
	switch (ztype->Kind)
	{
	case AST_MapType:
		if (allowarraytypes)
		{
			auto *map = static_cast<YCC_MapType *>(ztype);
			Error(field, "%s: Map types not implemented yet", name.GetChars());
			PType *keytype = DetermineType(outertype, field, name, map->KeyType, false, false);
			PType *valuetype = DetermineType(outertype, field, name, map->ValueType, false, false);
			retval = NewMap(keytype, valuetype);
		}
		break;

	case AST_DynArrayType:
	{
		auto *dyn = static_cast<YCC_DynArrayType *>(ztype);
		// Elements are resolved as members, so a dynamic array of 8-bit integers is accepted. The
		// element must fill exactly one VM register of a real kind.
		PType *elem = DetermineType(outertype, field, name, dyn->ElementType, false, true);
		if (elem->VmRegKind == REGT_NIL || elem->VmRegCount > 1)
		{
			Error(field, "%s: Base type  for dynamic array types nust be integral, but got %s", name.GetChars(),
			    elem->DescriptiveName());
			return TypeError;
		}
		retval = NewDynArray(elem);
		break;
	}

	case AST_ClassType:
	{
		auto *ctype = static_cast<YCC_ClassType *>(ztype);
		// A class type with no base class names the root class DObject.
		if (ctype->BaseClass == nullptr)
		{
			retval = NewClassPointer(RUNTIME_CLASS(DObject));
			break;
		}
		const FName classname = ctype->BaseClass->Name;
		// The outer type's own symbols are searched before the target namespace, so a nested
		// declaration hides a global one of the same name.
		PSymbol *sym = outertype != nullptr ? outertype->TypeSymbols.FindSymbol(classname, true) : nullptr;
		if (sym == nullptr)
			sym = TargetNamespace->NamespaceSymbols.FindSymbol(classname, true);
		if (sym == nullptr)
		{
			Error(field, "%s: Unknown identifier", classname.GetChars());
			return TypeError;
		}
		auto *typesym = dyn_cast<PSymbolType>(sym);
		PClass *cls = typesym != nullptr ? dyn_cast<PClass>(typesym->NamedType) : nullptr;
		if (cls == nullptr)
		{
			Error(field, "%s does not represent a class type", classname.GetChars());
			return TypeError;
		}
		// A class declared for a later script version than the one being compiled is refused.
		if (cls->TypeVersion > CompilerVersion)
		{
			Error(field, "Class %s not accessible to YScript version %d.%d.%d", cls->TypeIdent.GetChars(),
			    CompilerVersion.Major, CompilerVersion.Minor, int(CompilerVersion.Revision));
			return TypeError;
		}
		retval = NewClassPointer(cls);
		break;
	}

	case AST_BasicType:
	{
		auto *btype = static_cast<YCC_BasicType *>(ztype);
		if (btype->Code == TC_UserType)
		{
			// The built-in names are tried first, so a declared type with one of those names is
			// never reached here.
			retval = BuiltinUserType(btype->UserType->Name);
			if (retval == nullptr)
				retval = ResolveUserType(btype, outertype != nullptr ? &outertype->TypeSymbols : nullptr);
		}
		else
		{
			retval = BasicTypeOf(btype->Code, formember);
		}
		break;
	}

	default:
		break;
	}

	// This applies to every kind above: a type marked OnlyAsMember is refused anywhere but in a
	// member.
	if (retval != TypeError && retval->OnlyAsMember && !formember)
	{
		Error(field, "Invalid type %s", retval->DescriptiveName());
		return TypeError;
	}
	return retval;
}

// Looks the name up in the given table and then in the namespace. Anything that is not a type
// symbol with a named type fails.
PType *YCCCompiler::ResolveUserType(YCC_BasicType *type, PSymbolTable *symt)
{
	const FName name = type->UserType->Name;
	PSymbol *sym = symt != nullptr ? symt->FindSymbol(name, true) : nullptr;
	if (sym == nullptr)
		sym = TargetNamespace->NamespaceSymbols.FindSymbol(name, true);
	auto *typesym = dyn_cast<PSymbolType>(sym);
	if (typesym == nullptr || typesym->NamedType == nullptr)
	{
		Error(type, "Unable to resolve %s as type.", name.GetChars());
		return TypeError;
	}
	PType *ptype = typesym->NamedType;
	if (ptype->TypeVersion > CompilerVersion)
	{
		Error(type, "Type %s not accessible to YScript version %d.%d.%d", name.GetChars(), CompilerVersion.Major,
		    CompilerVersion.Minor, int(CompilerVersion.Revision));
		return TypeError;
	}
	// Enums are held as signed 32-bit integers.
	if (ptype->IsKindOf(RUNTIME_CLASS(PEnum)))
		return TypeSInt32;
	// Native structs and classes live in the engine's memory: scripts hold
	// them by reference.
	if (ptype->IsKindOf(RUNTIME_CLASS(PNativeStruct)))
		return NewPointer(ptype, type->IsConst);
	return ptype;
}

// arraysize is a ring linked through Next, and the loop walks it once. Each size wraps the type
// built so far, so sizes 2 then 3 on int give an array of 3 arrays of 2.
PType *YCCCompiler::ResolveArraySize(PType *baseType, YCC_Expression *arraysize, PStruct *cls)
{
	YCC_Expression *node = arraysize;
	do
	{
		FxExpression *val = ConvertNode(node);
		FCompileContext ctx(TargetNamespace, cls, false);
		val = val->Resolve(ctx);
		// A failed resolve ends with TypeError and no further message here.
		if (val == nullptr)
			return TypeError;

		// Only a constant whose type's class is exactly PInt counts. The value is read before the
		// expression is deleted.
		const bool isint = val->isConstant() && val->ValueType->GetClass() == RUNTIME_CLASS(PInt);
		const int64_t count = isint ? ConstantValue(val).GetInt() : 0;
		delete val;
		if (!isint)
		{
			Error(node, "Array index must be an integer constant");
			return TypeError;
		}
		if (count < 1)
		{
			Error(node, "Array size must be positive");
			return TypeError;
		}
		// The element size is rounded up to the alignment: Size 6 with Align 4 gives (6 + 3) & ~3
		// = 8.
		const uint64_t stride = (uint64_t(baseType->Size) + baseType->Align - 1) & ~uint64_t(baseType->Align - 1);
		// The product is taken in 64 bits. With stride 8, a count of 300000000 gives 2400000000
		// and is refused rather than wrapping.
		if (uint64_t(count) * stride > MaxTypeSize)
		{
			Error(node, "Array size too large");
			return TypeError;
		}
		baseType = NewArray(baseType, unsigned(count));
		node = static_cast<YCC_Expression *>(node->Next);
	} while (node != arraysize);
	return baseType;
}
