// Namespaces and the symbol clean-up after compiling.

#include "objects/namespaces.h"

#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/typetable.h"

IMPLEMENT_CLASS(PNamespace, false, true)
IMPLEMENT_POINTERS_START(PNamespace)
IMPLEMENT_POINTER(ParentNamespace)
IMPLEMENT_POINTERS_END

FNamespaceManager Namespaces;

// With a parent, lookups that miss this table continue in the parent's. The barrier covers the new
// reference to the parent.
PNamespace::PNamespace(int filenum, PNamespace *parent) : ParentNamespace(parent), FileIndex(filenum)
{
	if (parent != nullptr)
	{
		NamespaceSymbols.SetParentTable(&parent->NamespaceSymbols);
		GC::WriteBarrier(this, parent);
	}
}

PNamespace *FNamespaceManager::NewNamespace(int filenum)
{
	PNamespace *parent = nullptr;
	// The search runs newest first and takes the first namespace whose file is not after filenum.
	// Example: files 0, 2 and 5 give file 3 the parent from file 2; an empty list gives no parent.
	for (unsigned i = NamespaceList.Size(); i-- > 0;)
	{
		if (NamespaceList[i]->FileIndex <= filenum)
		{
			parent = NamespaceList[i];
			break;
		}
	}
	auto *newns = new PNamespace(filenum, parent);
	NamespaceList.Push(newns);
	return newns;
}

void FNamespaceManager::MarkSymbols()
{
	for (PNamespace *ns : NamespaceList)
		GC::Mark(ns);
}

void FNamespaceManager::ReleaseSymbols()
{
	RemoveSymbols();
	// Forgotten namespaces are no longer marked by MarkSymbols, so the collector frees them.
	RootNamespace = nullptr;
	NamespaceList.Clear();
}

int FNamespaceManager::RemoveSymbols()
{
	int count = 0;
	for (PNamespace *ns : NamespaceList)
	{
		// Counted before release, because releasing empties the table.
		count += int(ns->NamespaceSymbols.Entries.CountUsed());
		ns->NamespaceSymbols.ReleaseSymbols();
	}
	return count;
}

void RemoveUnusedSymbols()
{
	int count = Namespaces.RemoveSymbols();

	// Removing entries moves others within the node array, so a walk that
	// removed as it went could pass over some; the victims are gathered
	// first.
	TArray<PSymbol *> victims;
	for (PType *head : TypeTable.TypeHash)
	{
		for (PType *type = head; type != nullptr; type = type->NextInBucket)
		{
			// Only struct and class types are trimmed; their fields and functions remain.
			if (!type->IsKindOf(RUNTIME_CLASS(PStruct)))
				continue;
			victims.Clear();
			for (auto &pair : type->TypeSymbols.Entries)
			{
				PSymbol *sym = pair.Value;
				if (!sym->IsKindOf(RUNTIME_CLASS(PField)) && !sym->IsKindOf(RUNTIME_CLASS(PFunction)))
					victims.Push(sym);
			}
			// Removal happens after the walk, on the gathered list, for the reason given above.
			for (PSymbol *sym : victims)
				type->TypeSymbols.RemoveSymbol(sym);
			count += int(victims.Size());
		}
	}
	// The total counts both the namespace symbols and the removed members.
	DPrintf(4, "%d symbols removed after compilation\n", count);
}
