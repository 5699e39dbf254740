#pragma once
// Namespaces: one per game-data file that holds scripts, each chaining its
// symbol table to the namespace of an earlier file, under one root
// namespace that holds the built-in names.

#include "core/tarray.h"
#include "objects/symbols.h"
#include "objects/types.h"

class PNamespace : public PTypeBase
{
	DECLARE_CLASS(PNamespace, PTypeBase)
	HAS_OBJECT_POINTERS
public:
	explicit PNamespace(int filenum = 0, PNamespace *parent = nullptr);

	PSymbolTable NamespaceSymbols; // chains to the parent namespace's table
	PNamespace *ParentNamespace;
	int FileIndex;                 // the game-data file; 0 for the root
};

// Namespaces are collected objects that stay in the collector; the manager's
// list keeps them alive as a root.
struct FNamespaceManager
{
	PNamespace *RootNamespace = nullptr;
	TArray<PNamespace *> NamespaceList; // in creation order

	// The parent is the latest namespace of a file not after filenum.
	PNamespace *NewNamespace(int filenum);
	void MarkSymbols();
	// Deletes every namespace's symbols and forgets the namespaces; the
	// collector frees them.
	void ReleaseSymbols();
	// Deletes every namespace's symbols; returns how many there were.
	int RemoveSymbols();
};

extern FNamespaceManager Namespaces;

// Once every script and actor definition is compiled: deletes what only the
// compiler needed, every namespace symbol and every member of a struct or
// class that is neither a field nor a function.
void RemoveUnusedSymbols();
