// Classes that scripts and actor definitions derive: placeholders for
// classes named before they are defined, inherited virtual tables, and the
// lookup of script functions by class and name.

#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "platform/i_system.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// The Size of a class that is named but not defined yet.
constexpr uint32_t PlaceholderSize = ~0u;

} // namespace

void PClass::Derive(PClass *newclass, FName name)
{
	newclass->IsScriptDerived = true;
	newclass->TypeIdent = name;
	newclass->NativeConstructor = NativeConstructor;
	newclass->NativeDefaultsCopy = NativeDefaultsCopy;
	newclass->NativeSize = NativeSize;
	newclass->Parent = this;
	newclass->TypeSymbols.SetParentTable(&TypeSymbols);
	newclass->DescriptiveText.Format("Class<%s>", name.GetChars());
	newclass->TypeVersion = TypeVersion;
	newclass->MetaBlockSize = MetaBlockSize;
}

PClass *PClass::CreateDerivedClass(FName name, unsigned int size)
{
	PClass *type = nullptr;
	bool notnew = false;

	if (PClass *existing = FindClass(name))
	{
		if (existing->Size != PlaceholderSize)
			return nullptr;
		// Completing it from itself or from a class derived from it would
		// make the class its own ancestor, and every walk up the line would
		// never end.
		if (!InheritsFrom(existing->Parent) || InheritsFrom(existing))
		{
			I_Error("%s must inherit from %s but doesn't.", name.GetChars(),
			    existing->Parent->TypeIdent.GetChars());
		}
		DPrintf(4, "Defining placeholder class %s\n", name.GetChars());
		type = existing;
		notnew = true;
	}
	else
	{
		// Actor classes make actor class descriptors.
		type = static_cast<PClass *>(GetClass()->CreateNew());
	}

	Derive(type, name);
	type->Size = size;
	if (size == PlaceholderSize)
	{
		// Of the descriptor's own flags only the transient one stays; the
		// collector's bookkeeping must survive, or the filed descriptor
		// would count as a collected object again.
		constexpr uint32_t collector = ObjMarkBits | ObjFixed | ObjRooted | ObjDeleteAllowed | ObjReleased;
		type->ObjFlags &= ObjTransient | collector;
	}
	else
	{
		type->InitializeDefaults();
		if (type != this)
			type->VirtualTable = VirtualTable;
		DeriveData(type);
	}

	if (!notnew)
		type->InsertIntoHash();
	return type;
}

PClass *PClass::FindClassTentative(FName name)
{
	if (name == NAME_None)
		return nullptr;
	if (PClass *found = FindClass(name))
		return found;

	auto *type = static_cast<PClass *>(GetClass()->CreateNew());
	DPrintf(4, "Creating placeholder class %s : %s\n", name.GetChars(), TypeIdent.GetChars());
	Derive(type, name);
	type->Size = PlaceholderSize;
	type->InsertIntoHash();
	return type;
}

int PClass::FindVirtualIndex(FName name, PPrototype *proto)
{
	for (unsigned i = 0; i < VirtualTable.Size(); i++)
	{
		const VMFunction *func = VirtualTable[i];
		if (func == nullptr || func->Name != name || func->Proto == nullptr)
			continue;
		const PPrototype *fproto = func->Proto;
		if (fproto->RetTypes.Size() != proto->RetTypes.Size() || fproto->ArgTypes.Size() != proto->ArgTypes.Size())
			continue;

		// The first argument is self, which differs between the classes.
		bool match = true;
		for (unsigned a = 1; a < proto->ArgTypes.Size() && match; a++)
			match = fproto->ArgTypes[a] == proto->ArgTypes[a];
		for (unsigned r = 0; r < proto->RetTypes.Size() && match; r++)
			match = fproto->RetTypes[r] == proto->RetTypes[r];
		if (match)
			return int(i);
	}
	return -1;
}

VMFunction *PClass::FindFunction(FName clsname, FName funcname)
{
	if (clsname == NAME_None)
		return nullptr;
	PClass *cls = FindClass(clsname);
	if (cls == nullptr)
		return nullptr;
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(funcname, true));
	if (func == nullptr || func->VariantList.Size() == 0)
		return nullptr;
	return func->VariantList[0].Impl;
}

void PClass::FindFunction(VMFunction **pptr, FName clsname, FName funcname)
{
	VMFunction *func = FindFunction(clsname, funcname);
	if (func == nullptr)
		return;
	*pptr = func;
	// Shutdown clears the variable before the functions go.
	FunctionPtrList.Push(pptr);
}
