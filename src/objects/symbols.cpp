// Symbols and symbol tables.

#include "objects/symbols.h"

#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/vm/vmfunction.h"

IMPLEMENT_CLASS(PSymbol, false, false)
IMPLEMENT_CLASS(PSymbolConst, false, false)
IMPLEMENT_CLASS(PSymbolConstNumeric, false, false)
IMPLEMENT_CLASS(PSymbolConstString, false, false)
IMPLEMENT_CLASS(PSymbolType, false, false)
IMPLEMENT_CLASS(PSymbolTreeNode, false, false)
IMPLEMENT_CLASS(PSymbolVMFunction, false, false)
IMPLEMENT_CLASS(PFunction, false, false)
IMPLEMENT_CLASS(PField, false, false)
IMPLEMENT_CLASS(PProperty, false, false)

PSymbolConstString::PSymbolConstString(FName name, const FString &text) : PSymbolConst(name, TypeString), Text(text)
{
}

//===========================================================================
// Functions
//===========================================================================

PFunction::PFunction(PStruct *owner, FName name) : PSymbol(name), OwnerStruct(owner)
{
}

PFunction::~PFunction() = default;

unsigned PFunction::AddVariant(PPrototype *proto, TArray<uint32_t> &argflags, TArray<FName> &argnames,
    VMFunction *impl, uint32_t flags, uint32_t useflags)
{
	Variant variant;
	variant.Prototype = proto;
	variant.ArgFlagList = std::move(argflags);
	variant.ArgNameList = std::move(argnames);
	variant.Impl = impl;
	variant.VariantFlags = flags;
	variant.UsageFlags = useflags;
	if (impl != nullptr)
		impl->Proto = proto;

	if (flags & VFLAG_Method)
	{
		// Self is the first argument, a pointer to the struct or class that
		// declares the method.
		PPointer *self = nullptr;
		if (proto != nullptr && proto->ArgTypes.Size() > 0)
			self = dyn_cast<PPointer>(proto->ArgTypes[0]);
		if (self != nullptr)
			variant.SelfStruct = dyn_cast<PStruct>(self->TargetType);
	}
	// Nearly every function has one variant, where the growth rule would
	// make room for 16 (a kilobyte) in every function. A copy of an array
	// holds exactly its elements, so the list is grown in a scratch array
	// and copied back: the scratch block is freed at once and serves the
	// next function's.
	TArray<Variant> grown = VariantList;
	const unsigned index = grown.Push(variant);
	VariantList = grown;
	return index;
}

int PFunction::GetImplicitArgs() const
{
	if (VariantList.Size() == 0)
		return 0;
	uint32_t flags = VariantList[0].VariantFlags;
	if (flags & VFLAG_Action)
		return 3;
	if (flags & VFLAG_Method)
		return 1;
	return 0;
}

//===========================================================================
// Symbol tables
//===========================================================================

PSymbolTable::~PSymbolTable()
{
	ReleaseSymbols();
}

PSymbol *PSymbolTable::FindSymbol(FName symname, bool searchparents) const
{
	for (const PSymbolTable *table = this; table != nullptr; table = table->ParentTable)
	{
		if (PSymbol *const *sym = table->Entries.CheckKey(symname))
			return *sym;
		if (!searchparents)
			break;
	}
	return nullptr;
}

PSymbol *PSymbolTable::FindSymbolInTable(FName symname, PSymbolTable *&symtable)
{
	for (PSymbolTable *table = this; table != nullptr; table = table->ParentTable)
	{
		if (PSymbol **sym = table->Entries.CheckKey(symname))
		{
			symtable = table;
			return *sym;
		}
	}
	symtable = nullptr;
	return nullptr;
}

PSymbol *PSymbolTable::AddSymbol(PSymbol *sym)
{
	if (Entries.CheckKey(sym->Ident) != nullptr)
		return nullptr;
	Entries.Insert(sym->Ident, sym);
	sym->Release();
	return sym;
}

void PSymbolTable::ReplaceSymbol(PSymbol *sym)
{
	if (PSymbol **old = Entries.CheckKey(sym->Ident))
	{
		// Replacing a symbol by itself keeps it.
		if (*old != sym)
		{
			delete *old;
			*old = sym;
		}
	}
	else
	{
		Entries.Insert(sym->Ident, sym);
	}
	sym->Release();
}

void PSymbolTable::RemoveSymbol(PSymbol *sym)
{
	PSymbol **held = Entries.CheckKey(sym->Ident);
	if (held == nullptr || *held != sym)
		return;
	Entries.Remove(sym->Ident);
	delete sym;
}

void PSymbolTable::ReleaseSymbols()
{
	for (auto &pair : Entries)
		delete pair.Value;
	Entries.Clear();
}
