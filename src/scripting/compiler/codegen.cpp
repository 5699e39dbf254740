// The compile context, the base of every expression node and the checks
// that several node families share.

#include "scripting/compiler/codegen.h"

#include <cassert>
#include <cstring>

#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "resourcefiles/w_wad.h"
#include "scripting/compiler/codegen_statements.h"

FMemArena FxAlloc(65536);

//==========================================================================
//
// The compile context
//
//==========================================================================

FString VersionTextOf(const VersionInfo &ver)
{
	FString text;
	// Versions from 2.3 up get the long text. Example: 2.3.0 and 3.0.0 give "YScript version ...",
	// while 2.2.9 gives "DECORATE".
	if (ver.Major > 2 || (ver.Major == 2 && ver.Minor >= 3))
		text.Format("YScript version %d.%d.%d", ver.Major, ver.Minor, ver.Revision);
	else
		text = "DECORATE";
	return text;
}

// Class comes from the function's owner struct. A null function leaves Class null, so FindInClass
// then finds nothing.
FCompileContext::FCompileContext(PNamespace *spc, PFunction *func, PPrototype *ret, bool fromdecorate, int stateindex,
    int statecount, int lump, const VersionInfo &ver)
    : ReturnPrototype(ret), Function(func), Class(func != nullptr ? func->OwnerStruct : nullptr),
      FromDecorate(fromdecorate), StateIndex(stateindex), StateCount(statecount), Lump(lump), CurrentNamespace(spc),
      Version(ver), VersionText(VersionTextOf(ver))
{
}

// Nothing in a constant context depends on the version; the newest
// language rules apply.
FCompileContext::FCompileContext(PNamespace *spc, PStruct *cls, bool fromdecorate)
    : Class(cls), FromDecorate(fromdecorate), CurrentNamespace(spc)
{
	Version.Major = 65534;
}

FCompileContext::~FCompileContext() = default;

PSymbol *FCompileContext::FindInClass(FName identifier, PSymbolTable *&symt)
{
	// With no Class, null is returned and symt is left untouched.
	return Class != nullptr ? Class->TypeSymbols.FindSymbolInTable(identifier, symt) : nullptr;
}

PSymbol *FCompileContext::FindInSelfClass(FName identifier, PSymbolTable *&symt)
{
	// Only the first variant's self struct is searched.
	if (Function == nullptr || Function->VariantList.Size() == 0 || Function->VariantList[0].SelfStruct == nullptr)
		return nullptr;
	return Function->VariantList[0].SelfStruct->TypeSymbols.FindSymbolInTable(identifier, symt);
}

PSymbol *FCompileContext::FindGlobal(FName identifier)
{
	return CurrentNamespace != nullptr ? CurrentNamespace->NamespaceSymbols.FindSymbol(identifier, true) : nullptr;
}

FxLocalVariableDeclaration *FCompileContext::FindLocalVariable(FName name)
{
	return Block != nullptr ? Block->FindLocalVariable(name, *this) : nullptr;
}

// Returns false for flags without VFLAG_ReadOnly and true for read-only, non-internal ones. For
// read-only internal ones it returns true unless Lump belongs to file 0.
bool FCompileContext::CheckWritable(int flags)
{
	if (!(flags & VFLAG_ReadOnly))
		return false;
	if (!(flags & VFLAG_Internal))
		return true;
	// Internal variables are writable from the engine's own archive only.
	return Wads.GetLumpFile(Lump) != 0;
}

void FCompileContext::CheckReturn(PPrototype *proto, const FScriptPosition &pos)
{
	assert(proto != nullptr);
	// The first return seen fixes the prototype.
	if (ReturnPrototype == nullptr)
	{
		ReturnPrototype = proto;
		return;
	}
	const TArray<PType *> &stored = ReturnPrototype->RetTypes;
	const TArray<PType *> &fresh = proto->RetTypes;
	bool fail = false;
	// Example: stored () and fresh (int) fail. Stored (int) and fresh () fail as well. Stored
	// (int) and fresh (int, double) pass, and the longer prototype is adopted.
	if (stored.Size() < fresh.Size())
	{
		fail = stored.Size() == 0;
		ReturnPrototype = proto;
	}
	else if (fresh.Size() == 0 && stored.Size() != 0)
	{
		fail = true;
	}
	if (fail)
	{
		pos.Message(MSGSEV_Error, "Return type mismatch");
		return;
	}
	// The list compared is the one kept before a longer one replaced it.
	const TArray<PType *> &kept = stored.Size() <= fresh.Size() ? stored : fresh;
	const TArray<PType *> &other = &kept == &stored ? fresh : stored;
	for (unsigned i = 0; i < kept.Size(); ++i)
	{
		// Both branches take dest from the earlier list and source from the new one. Only the
		// shorter length is compared, so extra trailing types are never checked.
		PType *dest = &kept == &stored ? kept[i] : other[i];
		PType *source = &kept == &stored ? other[i] : kept[i];
		// Equal type pointers pass. Any other pair passes only if both are compatible pointers,
		// since non-pointer types always fail that check.
		if (dest != source && !ArePointerTypesCompatible(dest, source))
		{
			Printf("Return type %s mismatch with %s\n", dest->DescriptiveName(), source->DescriptiveName());
			pos.Message(MSGSEV_Error, "Return type mismatch");
			return;
		}
	}
}

//==========================================================================
//
// Constant values
//
//==========================================================================

void ExpVal::Release()
{
	if (HoldsString())
		std::launder(reinterpret_cast<FString *>(str))->~FString();
}

void ExpVal::CopyFrom(const ExpVal &other)
{
	// It constructs into str without calling Release, so the destination must not hold a string
	// yet.
	if (other.HoldsString())
		::new (str) FString(other.Str());
	else
		memcpy(str, other.str, sizeof(str));
}

void ExpVal::SetString(const FString &text)
{
	// The old string is destroyed first, because the new one is built in the same storage.
	Release();
	Type = TypeString;
	::new (str) FString(text);
}

int ExpVal::GetInt() const
{
	switch (RegKind())
	{
	case REGT_INT:
		return Int;
	case REGT_FLOAT:
	{
		// Out of range and NaN give the processor's 0x80000000.
		if (Float > -2147483649.0 && Float < 2147483648.0)
			return int(Float);
		return INT32_MIN;
	}
	default:
		// Strings, pointers and other kinds give 0.
		return 0;
	}
}

double ExpVal::GetFloat() const
{
	switch (RegKind())
	{
	case REGT_INT:
		// Example: an Int of -1 typed as TypeUInt32 gives 4294967295.0.
		return Type == TypeUInt32 ? double(unsigned(Int)) : double(Int);
	case REGT_FLOAT:
		return Float;
	default:
		return 0.0;
	}
}

bool ExpVal::GetBool() const
{
	switch (RegKind())
	{
	case REGT_INT:
		return Int != 0;
	case REGT_FLOAT:
		return Float != 0.0;
	case REGT_POINTER:
		return pointer != nullptr;
	default:
		// Strings give false whatever their text.
		return false;
	}
}

const FString ExpVal::GetString() const
{
	if (HoldsString())
		return Str();
	if (Type == TypeName)
		return FName(Int).GetChars();
	return "";
}

FName ExpVal::GetName() const
{
	if (Type == TypeString)
		return Str().Len() == 0 ? FName(NAME_None) : FName(Str().GetChars());
	if (Type == TypeName)
		return FName(Int);
	return NAME_None;
}

//==========================================================================
//
// The node base
//
//==========================================================================

FxExpression *FxExpression::Resolve(FCompileContext &)
{
	// The base version checks nothing and returns the node itself.
	Resolved = true;
	return this;
}

bool FxExpression::RequestAddress(FCompileContext &, bool *writable)
{
	if (writable != nullptr)
		*writable = false;
	return false;
}

PPrototype *FxExpression::ReturnProto()
{
	// A void value gives a prototype with no return types. The argument list is always empty.
	TArray<PType *> ret;
	TArray<PType *> none;
	if (ValueType != TypeVoid)
		ret.Push(ValueType);
	return NewPrototype(ret, none);
}

ExpEmit FxExpression::Emit(VMFunctionBuilder *)
{
	// Reaching the base version is an error, and an empty ExpEmit is returned.
	Position.Message(MSGSEV_Error, "Unemitted expression found");
	return ExpEmit();
}

void FxExpression::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &, TArray<unsigned> &patchspots_no)
{
	ExpEmit op = Emit(build);
	// Each register kind is compared against its own zero: 0, 0.0, a string length of 0, or null.
	// invert selects the check operand, either 0 or CMP_CHECK.
	const int check = invert ? 0 : CMP_CHECK;
	switch (op.RegType)
	{
	case REGT_INT:
		build->Emit(OP_BEQ_RK, check, op.RegNumber, build->GetConstantInt(0));
		break;
	case REGT_FLOAT:
		build->Emit(OP_BEQF_RK, check, op.RegNumber, build->GetConstantFloat(0));
		break;
	case REGT_STRING:
	{
		// Strings are tested through their length, held in a temporary int register that is freed
		// right after the branch.
		ExpEmit length(build, REGT_INT);
		build->Emit(OP_LENS, length.RegNumber, op.RegNumber, 0);
		build->Emit(OP_BEQ_RK, check, length.RegNumber, build->GetConstantInt(0));
		length.Free(build);
		break;
	}
	case REGT_POINTER:
		build->Emit(OP_BEQA_RK, check, op.RegNumber, build->GetConstantAddress(nullptr, ATAG_PLAIN));
		break;
	// Other register kinds get no compare, only the jump below.
	default:
		break;
	}
	// The jump is emitted with offset 0, and its address is recorded so that it can be patched
	// later.
	patchspots_no.Push(build->Emit(OP_JMP, 0));
	op.Free(build);
}

void FxExpression::EmitStatement(VMFunctionBuilder *build)
{
	build->BeginStatement(this);
	// The value is emitted and then discarded at once, so only its side effects remain.
	ExpEmit result = Emit(build);
	result.Free(build);
	build->EndStatement();
}

bool FxExpression::IsObject() const
{
	auto *ptr = dyn_cast<PPointer>(ValueType);
	// True only for pointers to a class, excluding class-pointer types and the null-pointer type.
	return ptr != nullptr && !ptr->IsKindOf(RUNTIME_CLASS(PClassPointer)) && ValueType != TypeNullPtr &&
	    ptr->TargetType != nullptr && ptr->TargetType->IsKindOf(RUNTIME_CLASS(PClass));
}

bool FxExpression::IsResizableArray() const
{
	auto *ptr = dyn_cast<PPointer>(ValueType);
	return ptr != nullptr && ptr->TargetType != nullptr && ptr->TargetType->IsKindOf(RUNTIME_CLASS(PResizableArray));
}

bool FxExpression::IsInteger() const
{
	return ValueType != nullptr && ValueType->isNumeric() && ValueType->VmRegKind == REGT_INT;
}

//==========================================================================
//
// Shared checks
//
//==========================================================================

bool ArePointerTypesCompatible(PType *dest, PType *source, bool forcompare)
{
	// Any non-pointer fails. A void-pointer destination accepts every pointer, even before the
	// read-only check.
	auto *destptr = dyn_cast<PPointer>(dest);
	auto *sourceptr = dyn_cast<PPointer>(source);
	if (destptr == nullptr || sourceptr == nullptr)
		return false;
	if (destptr == TypeVoidPtr)
		return true;
	// Read-only must match, except in comparisons.
	if (!forcompare && destptr->IsReadOnly != sourceptr->IsReadOnly)
		return false;
	if (destptr == sourceptr)
		return true;
	auto *destcls = dyn_cast<PClass>(destptr->TargetType);
	auto *sourcecls = dyn_cast<PClass>(sourceptr->TargetType);
	if (destcls == nullptr || sourcecls == nullptr)
		return false;
	// Example: with B deriving from A, a pointer to B fits a destination pointer to A. The reverse
	// is accepted only when forcompare is set.
	if (sourcecls->InheritsFrom(destcls))
		return true;
	return forcompare && destcls->InheritsFrom(sourcecls);
}

bool CheckArgumentCount(const char *funcname, const TArray<FxExpression *> &args, int min, int max,
    const FScriptPosition &pos)
{
	const int count = int(args.Size());
	if (count < min)
	{
		pos.Message(MSGSEV_Error, "Insufficient arguments in call to %s, expected %d, got %d", funcname, min, count);
		return false;
	}
	// A negative max means there is no upper limit. Example: min 1, max 2 and 3 arguments give the
	// "Too many" error.
	if (max >= 0 && count > max)
	{
		pos.Message(MSGSEV_Error, "Too many arguments in call to %s, expected %d, got %d", funcname, max, count);
		return false;
	}
	return true;
}

PClass *FindClassInNamespace(FName name, PNamespace *spc)
{
	// spc must not be null. The result is null when the symbol is missing, is not a type, or is a
	// type but not a class.
	PSymbol *sym = spc->NamespaceSymbols.FindSymbol(name, true);
	auto *typesym = dyn_cast<PSymbolType>(sym);
	return typesym != nullptr ? dyn_cast<PClass>(typesym->NamedType) : nullptr;
}
