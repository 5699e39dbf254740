// The functions of the file's structs and classes: their symbols with
// prototypes, flags and default arguments, the binding of native ones, the
// virtual tables, and the bodies queued for the build list.

#include <bit>
#include <strings.h>

#include "actors/info.h"
#include "actors/states.h"
#include "objects/dobjtype.h"
#include "objects/varflags.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// Qualifiers that mean nothing on a function; they are dropped after the
// message.
constexpr uint32_t FunctionForbidden = YCC_Latent | YCC_Meta | YCC_ReadOnly | YCC_Abstract;
// At most one of these may be given.
constexpr uint32_t FunctionKinds = YCC_Virtual | YCC_Override | YCC_Action | YCC_Static;
// FunctionFlags allows at most one of these; PlaceVirtual rejects any of them on an override.
constexpr uint32_t ScopeQualifiers = YCC_UIFlag | YCC_Play | YCC_ClearScope | YCC_VirtualScope;
// Parameter qualifier bit of "out".
constexpr uint32_t ParamOut = 2;
// Scripts from this version on carry scopes.
const VersionInfo FunctionScopeVersion = {2, 4, 0};

// Maps an action usage name to its bit. FunctionUsage compares the names without regard to case.
struct UsageName
{
	const char *Name;
	uint32_t Bit;
};
const UsageName UsageNames[] = {
    {"Actor", SUF_ACTOR}, {"Overlay", SUF_OVERLAY}, {"Weapon", SUF_WEAPON}, {"Item", SUF_ITEM}};

// Calls f for every node of a circular sibling list.
template<class T, class F>
void ForEachNode(T *head, F &&f)
{
	T *node = head;
	// A null head stands for an empty list.
	if (node == nullptr)
		return;
	do
	{
		f(node);
		// Every sibling is cast to the head's node type.
		node = static_cast<T *>(node->Next);
	} while (node != head);
}

// Vectors are the only structs passed by value, taking two or three cells; other structs and
// dynamic arrays go by pointer.
bool IsVector(PType *type)
{
	return type == TypeVector2 || type == TypeVector3;
}

} // namespace

// Structs are done first, then classes in ClassWorks order. A type that was never created is
// skipped. Each child copies its parent's table at the moment it is reached, so any slot the
// parent adds later in this pass is missing from the copy.
void YCCCompiler::InitFunctions()
{
	for (YCC_StructWork *s : StructWorks)
	{
		if (s->Type() == nullptr)
			continue;
		for (YCC_FuncDeclarator *f : s->FunctionList)
			CompileFunction(s, f, false);
	}
	for (YCC_ClassWork *c : ClassWorks)
	{
		PClass *type = c->ClassType();
		if (type == nullptr)
			continue;
		// A child's table starts as its parent's finished one, so that
		// overrides take the parent's slots.
		if (type->Parent != nullptr && type->Parent != type)
			type->VirtualTable = type->Parent->VirtualTable;
		for (YCC_FuncDeclarator *f : c->FunctionList)
			CompileFunction(c, f, true);
	}
}

// With no usage list, all four usages apply. Otherwise the result is the union of the names given,
// and an unknown name is reported and adds nothing. Example: action(Weapon, Item) gives SUF_WEAPON
// | SUF_ITEM.
uint32_t YCCCompiler::FunctionUsage(YCC_FuncDeclarator *f)
{
	if (f->UsageNames == nullptr)
		return SUF_ACTOR | SUF_OVERLAY | SUF_WEAPON | SUF_ITEM;
	uint32_t usage = 0;
	ForEachNode(f->UsageNames, [&](YCC_Identifier *id) {
		for (const UsageName &u : UsageNames)
		{
			if (strcasecmp(id->Name.GetChars(), u.Name) == 0)
			{
				usage |= u.Bit;
				// This return leaves only the lambda, so the next name in the list is still
				// checked.
				return;
			}
		}
		Error(id, "Unknown Action qualifier %s", id->Name.GetChars());
	});
	return usage;
}

uint32_t YCCCompiler::FunctionFlags(YCC_StructWork *c, YCC_FuncDeclarator *f, uint32_t usage, int &implicitargs)
{
	const char *name = f->Name.GetChars();
	if (f->Flags & FunctionForbidden)
	{
		Error(f, "Invalid qualifiers for %s (%s not allowed)", name, FlagsToString(f->Flags & FunctionForbidden).GetChars());
		f->Flags &= ~FunctionForbidden;
	}
	// Every function starts as a method; static removes that bit further down.
	uint32_t varflags = VFLAG_Method;
	const struct
	{
		uint32_t Qualifier, Flag;
	} plain[] = {{YCC_Private, VFLAG_Private}, {YCC_Protected, VFLAG_Protected}, {YCC_Deprecated, VFLAG_Deprecated},
	    {YCC_Virtual, VFLAG_Virtual}, {YCC_Override, VFLAG_Override}, {YCC_VarArg, VFLAG_VarArg},
	    {YCC_FuncConst, VFLAG_ReadOnly}};
	for (const auto &q : plain)
	{
		if (f->Flags & q.Qualifier)
			varflags |= q.Flag;
	}

	// The type's scope is applied before the function's own qualifiers, so an explicit qualifier
	// overrides it. If several are given, the last in table order wins, and the combination is
	// also reported below.
	if (CompilerVersion >= FunctionScopeVersion)
	{
		const uint32_t objflags = c->Type()->ObjFlags;
		if (objflags & ObjUiScope)
			varflags = FScopeBarrier::ChangeSideInFlags(varflags, FScopeBarrier::Side_UI);
		if (objflags & ObjPlayScope)
			varflags = FScopeBarrier::ChangeSideInFlags(varflags, FScopeBarrier::Side_Play);
		const struct
		{
			uint32_t Qualifier;
			int Side;
		} scopes[] = {{YCC_UIFlag, FScopeBarrier::Side_UI}, {YCC_Play, FScopeBarrier::Side_Play},
		    {YCC_ClearScope, FScopeBarrier::Side_Clear}, {YCC_VirtualScope, FScopeBarrier::Side_Virtual}};
		for (const auto &s : scopes)
		{
			if (f->Flags & s.Qualifier)
				varflags = FScopeBarrier::ChangeSideInFlags(varflags, s.Side);
		}
	}
	else
	{
		varflags |= VFLAG_Play;
	}

	if ((f->Flags & YCC_VarArg) && !(f->Flags & YCC_Native))
		Error(f, "'VarArg' can only be used with native methods");

	// Counts the hidden leading arguments. A method has 1, an action usable by overlays, weapons
	// or items has 3, and a static function has 0. Example: action(Actor) keeps 1, action(Weapon)
	// gets 3.
	implicitargs = 1;
	if (f->Flags & YCC_Action)
	{
		if (varflags & VFLAG_ReadOnly)
		{
			Error(f, "Action functions cannot be declared const");
			varflags &= ~VFLAG_ReadOnly;
		}
		if (varflags & VFLAG_UI)
			Error(f, "Action functions cannot be declared UI");
		if (dyn_cast<PClassActor>(static_cast<DObject *>(c->Type())) == nullptr)
			Error(f, "'Action' can only be used in child classes of Actor");
		// Actions are always final, so PlaceVirtual rejects any override of them.
		varflags |= VFLAG_Final;
		if (usage & (SUF_OVERLAY | SUF_WEAPON | SUF_ITEM))
		{
			varflags |= VFLAG_Action;
			implicitargs = 3;
		}
	}
	if (f->Flags & YCC_Static)
	{
		varflags = (varflags & ~VFLAG_Method) | VFLAG_Final;
		implicitargs = 0;
	}

	// Counts how many of the four kind qualifiers are set. Example: "static virtual" counts 2. On
	// an error, Method is restored so the declaration carries on as a method.
	if (std::popcount(f->Flags & FunctionKinds) > 1)
	{
		Error(f, "Invalid combination of qualifiers %s on function %s",
		    FlagsToString(f->Flags & FunctionKinds).GetChars(), name);
		varflags |= VFLAG_Method;
	}
	// Override implies Virtual, which sends the function to PlaceVirtual.
	if (varflags & VFLAG_Override)
		varflags |= VFLAG_Virtual;

	if ((varflags & VFLAG_ReadOnly) && !(varflags & VFLAG_Method))
		Error(f, "'Const' on a static method is not supported");
	if ((varflags & VFLAG_VirtualScope) && !(varflags & VFLAG_Method))
		Error(f, "'VirtualScope' on a static method is not supported");

	if (std::popcount(f->Flags & ScopeQualifiers) > 1)
	{
		Error(f, "Invalid combination of scope qualifiers %s on function %s",
		    FlagsToString(f->Flags & ScopeQualifiers).GetChars(), name);
		varflags &= ~(VFLAG_UI | VFLAG_Play);
	}
	return varflags;
}

// Fills the parameter's cells from its default expression; false when the
// value is no usable constant (after the message).
bool YCCCompiler::DefaultArgOf(YCC_StructWork *c, YCC_FuncDeclarator *f, YCC_FuncParamDecl *p, PType *type,
    TArray<VMValue> &cells)
{
	// The default is cast to the parameter type and resolved in the owner's context. Resolve may
	// return a different node, so x is reassigned and the final node is the one deleted.
	FxExpression *x = new FxTypeCast(ConvertNode(p->Default), type, false, false);
	FCompileContext ctx(TargetNamespace, c->Type(), false);
	x = x->Resolve(ctx);
	if (x == nullptr)
		return false; // the expression reported why
	bool filled = false;
	const unsigned cellcount = type == TypeVector3 ? 3 : type == TypeVector2 ? 2 : 1;
	// A vector default must be an all-constant vector literal with exactly as many components as
	// the vector has cells. Example: a Vector3 parameter with (1, 2) has 2 components and fails.
	if (IsVector(type) && x->Kind == EFX_VectorValue && static_cast<FxVectorValue *>(x)->AllConstant)
	{
		auto *vec = static_cast<FxVectorValue *>(x);
		unsigned components = 0;
		while (components < 3 && vec->Components[components] != nullptr)
			++components;
		if (components == cellcount)
		{
			for (unsigned i = 0; i < cellcount; ++i)
				cells.Push(VMValue(ConstantValue(vec->Components[i]).GetFloat()));
			filled = true;
		}
	}
	// Any other type needs a constant whose type equals the parameter's exactly, and it fills one
	// cell chosen by register kind. A pointer to a class is tagged as an object.
	if (!filled && !IsVector(type) && x->isConstant() && x->ValueType == type)
	{
		const ExpVal &value = ConstantValue(x);
		switch (type->VmRegKind)
		{
		case REGT_INT: cells.Push(VMValue(value.GetInt())); break;
		case REGT_FLOAT: cells.Push(VMValue(value.GetFloat())); break;
		case REGT_STRING: cells.Push(VMValue(value.GetString())); break;
		case REGT_POINTER:
			cells.Push(VMValue(value.GetPointer(), dyn_cast<PClassPointer>(type) != nullptr ? ATAG_OBJECT : ATAG_PLAIN));
			break;
		default: cells.Push(VMValue()); break;
		}
		filled = true;
	}
	if (!filled)
	{
		if (x->isConstant())
			Error(p, "Default parameter %s could not be converted to target type %s", p->Name.GetChars(),
			    type->DescriptiveName());
		else
			Error(p, "Default parameter %s is not constant in %s", p->Name.GetChars(), f->Name.GetChars());
	}
	delete x;
	return filled;
}

// Appends each parameter to the parallel arrays of a. Types, Flags and Names get one entry per
// parameter, while Defaults gets one per register cell, so a Vector3 adds three default cells.
// Returns true when at least one default converted.
bool YCCCompiler::CompileParams(YCC_StructWork *c, YCC_FuncDeclarator *f, FunctionArgs &a)
{
	bool hasoptionals = false;
	bool hasdefaults = false;
	ForEachNode(f->Params, [&](YCC_FuncParamDecl *p) {
		if (p->ParamType == nullptr)
		{
			// The variable-argument marker.
			a.Types.Push(nullptr);
			a.Flags.Push(0);
			a.Names.Push(NAME_None);
			a.Defaults.Push(VMValue());
			return;
		}
		PType *type = DetermineType(c->Type(), p, f->Name, p->ParamType, false, false);
		uint32_t flags = 0;
		unsigned cellcount = 1;
		bool valid = true;
		// By-reference parameters get VFLAG_Ref, and out is honoured only on the other types.
		if ((type->GetClass() == RUNTIME_CLASS(PStruct) && !IsVector(type)) ||
		    type->GetClass() == RUNTIME_CLASS(PDynArray))
		{
			type = NewPointer(type);
			flags = VFLAG_Ref;
		}
		else if (type->VmRegKind == 128 && !IsVector(type))
		{
			Error(p, "Invalid type %s for function parameter", type->DescriptiveName());
			valid = false;
		}
		else
		{
			if (p->Flags & ParamOut)
				flags = VFLAG_Out;
			cellcount = type == TypeVector3 ? 3 : type == TypeVector2 ? 2 : 1;
		}

		TArray<VMValue> cells;
		if (valid && p->Default != nullptr)
		{
			hasdefaults |= DefaultArgOf(c, f, p, type, cells);
			// The parameter is marked optional even when its default failed, so the parameters
			// after it are not also reported as needing a default.
			flags |= VFLAG_Optional;
			hasoptionals = true;
		}
		else if (valid && hasoptionals)
		{
			Error(p, "All arguments after the first optional one need also be optional");
		}
		// A default that did not convert leaves its cells empty, so the
		// later parameters keep their places.
		while (cells.Size() < cellcount)
			cells.Push(VMValue());

		a.Types.Push(type);
		a.Flags.Push(flags);
		a.Names.Push(p->Name);
		for (const VMValue &cell : cells)
			a.Defaults.Push(cell);
	});
	return hasdefaults;
}

void YCCCompiler::CompileFunction(YCC_StructWork *c, YCC_FuncDeclarator *f, bool forclass)
{
	if (AddTreeNode(f->Name, f, &c->MemberSymbols) == nullptr)
		return;
	PStruct *owner = c->Type();
	const char *name = f->Name.GetChars();

	TArray<PType *> rets;
	// Return types form their own circular list. Struct returns other than vectors become
	// pointers, just as struct parameters do.
	ForEachNode(f->DeclType, [&](YCC_Type *t) {
		PType *type = DetermineType(owner, f, f->Name, t, false, false);
		if (dyn_cast<PStruct>(type) != nullptr && !IsVector(type))
			type = NewPointer(type);
		rets.Push(type);
	});

	const uint32_t usage = FunctionUsage(f);
	int implicitargs = 1;
	uint32_t varflags = FunctionFlags(c, f, usage, implicitargs);

	VMFunction *impl = nullptr;
	if (f->Flags & YCC_Native)
	{
		varflags |= VFLAG_Native;
		const AFuncDesc *desc = FindFunction(owner, name);
		// A native function needs an exported descriptor with a filled VM pointer. The
		// implicit-argument count is written onto that engine function object.
		if (desc != nullptr && *desc->VMPointer != nullptr)
		{
			impl = *desc->VMPointer;
			impl->ImplicitArgs = uint8_t(implicitargs);
		}
		else
		{
			Error(f, "The function '%s.%s' has not been exported from the executable", owner->TypeIdent.GetChars(),
			    name);
		}
	}

	FunctionArgs args;
	SetImplicitArgs(&args.Types, &args.Flags, &args.Names, owner, varflags, int(usage));
	// One empty cell per implicit argument, so the cells of the declared parameters follow at the
	// right positions.
	for (unsigned i = 0; i < args.Types.Size(); ++i)
		args.Defaults.Push(VMValue());
	const bool hasdefaults = CompileParams(c, f, args);

	auto *sym = new PFunction(owner, f->Name);
	sym->AddVariant(NewPrototype(rets, args.Types), args.Flags, args.Names, impl, varflags, usage);
	owner->TypeSymbols.ReplaceSymbol(sym);

	// For a struct, forclass is false, so there are no parent checks, no virtual placement and no
	// override check at the end.
	PClass *clstype = forclass ? static_cast<PClass *>(owner) : nullptr;
	PClass *parent = clstype != nullptr ? clstype->Parent : nullptr;
	if (parent != nullptr)
	{
		auto *base = dyn_cast<PFunction>(parent->TypeSymbols.FindSymbol(f->Name, true));
		if (base != nullptr && base->VariantList.Size() > 0 && base->VariantList[0].Impl == nullptr)
			Error(f, "Virtual base function %s not found in %s", name, parent->TypeIdent.GetChars());
	}
	if (f->Flags & (YCC_Version | YCC_Deprecated))
	{
		sym->SinceVersion = f->Version;
		if (varflags & VFLAG_Override)
			Error(f, "Overridden function %s may not alter version restriction in %s", name,
			    (parent != nullptr ? parent : owner)->TypeIdent.GetChars());
	}

	if (!(varflags & VFLAG_Native))
	{
		// A script function without a body is reported and stops here, before defaults or virtual
		// placement.
		if (f->Body == nullptr)
		{
			Error(f, "Empty function %s", name);
			return;
		}
		if (FxCompoundStatement *code = ConvertAST(owner, f->Body))
		{
			FString printable;
			printable.Format("%s.%s", owner->TypeIdent.GetChars(), name);
			FunctionBuildList.AddFunction(TargetNamespace, CompilerVersion, sym, code, printable, false, -1, 0, Lump);
		}
	}

	PFunction::Variant &variant = sym->VariantList[0];
	// impl is read back from the variant. When it is null, defaults and flags are not stored, and
	// for a virtual function this is an error.
	impl = variant.Impl;
	// Defaults are stored only if at least one of them converted. They are moved, which leaves
	// args.Defaults empty.
	if (impl != nullptr && hasdefaults)
		impl->DefaultArgs = std::move(args.Defaults);
	if (impl == nullptr)
	{
		if (varflags & VFLAG_Virtual)
		{
			Error(f, "Virtual function %s.%s not present", owner->TypeIdent.GetChars(), name);
			return;
		}
	}
	else
	{
		impl->VarFlags = variant.VariantFlags;
		if (varflags & VFLAG_Virtual)
		{
			if (forclass)
				PlaceVirtual(clstype, f, sym);
			else
				Error(f, "Virtual functions can only be defined for classes");
			return;
		}
	}
	// A non-virtual function whose name and prototype match an existing virtual slot is rejected.
	if (clstype != nullptr && clstype->FindVirtualIndex(f->Name, variant.Prototype) != -1)
		Error(f, "Function %s attempts to override parent function without 'override' qualifier", name);
}

void YCCCompiler::PlaceVirtual(PClass *cls, YCC_FuncDeclarator *f, PFunction *sym)
{
	const char *name = f->Name.GetChars();
	PFunction::Variant &variant = sym->VariantList[0];
	VMFunction *impl = variant.Impl;
	// The slot is searched in the table that InitFunctions copied from the parent, matching name
	// and prototype.
	const int slot = cls->FindVirtualIndex(f->Name, variant.Prototype);
	if (!(variant.VariantFlags & VFLAG_Override))
	{
		if (slot != -1)
			Error(f, "Function %s attempts to override parent function without 'override' qualifier", name);
		// A new virtual function is appended, and its index is the position Push returns.
		impl->VirtualIndex = cls->VirtualTable.Push(impl);
		return;
	}
	if (slot == -1)
	{
		Error(f, "Attempt to override non-existent virtual function %s", name);
		return;
	}

	VMFunction *old = cls->VirtualTable[slot];
	PFunction *parentsym =
	    cls->Parent != nullptr ? dyn_cast<PFunction>(cls->Parent->TypeSymbols.FindSymbol(f->Name, true)) : nullptr;
	// Overriding a function introduced in a later version than this script declares is rejected.
	if (parentsym != nullptr && parentsym->SinceVersion > CompilerVersion)
		Error(f, "Attempt to override function %s which is incompatible with version %d.%d.%d", name,
		    CompilerVersion.Major, CompilerVersion.Minor, int(CompilerVersion.Revision));
	if (old->VarFlags & VFLAG_Final)
		Error(f, "Attempt to override final function %s", name);
	if (f->Flags & ScopeQualifiers)
		Error(f, "Attempt to change scope for virtual function %s", name);
	if ((variant.VariantFlags & VFLAG_ReadOnly) && !(old->VarFlags & VFLAG_ReadOnly))
		Error(f, "Attempt to add const qualifier to virtual function %s", name);
	if (f->Flags & (YCC_Private | YCC_Protected))
		Error(f, "Attempt to change private/protected qualifiers for virtual function %s", name);

	// The override keeps the contract callers of the parent's slot rely on.
	uint32_t flags = FScopeBarrier::ChangeSideInFlags(variant.VariantFlags, FScopeBarrier::SideFromFlags(old->VarFlags));
	// Const and protected carry over from the parent's slot. Example: if the parent is protected
	// const, the override is too, even without writing either.
	flags |= old->VarFlags & (VFLAG_ReadOnly | VFLAG_Protected);
	variant.VariantFlags = flags;
	// Only this class's copied table is changed; the parent's table keeps its own function.
	cls->VirtualTable[slot] = impl;
	impl->VirtualIndex = unsigned(slot);
	impl->VarFlags = flags;
}
