#pragma once
// The queue of function bodies that the script front ends declare. The
// bodies wait until every class, field and function of every script exists;
// Build then compiles them all in one pass at start-up.

#include <cstdio>

#include "core/fstring.h"
#include "core/sc_man.h"
#include "core/tarray.h"

class FxExpression;
class PFunction;
class PNamespace;
class PPrototype;
class VMFunction;
class VMScriptFunction;

struct FunctionBuildItem
{
	PFunction *Symbol = nullptr;
	FxExpression *Body = nullptr; // in the node arena
	PPrototype *ReturnProto = nullptr;
	VMScriptFunction *ScriptFunction = nullptr;
	PNamespace *CurrentNamespace = nullptr;
	FString PrintableName;
	int StateIndex = -1;
	int StateCount = 0;
	int Lump = -1;
	VersionInfo Version;
	bool FromDecorate = false;
};
// Pointers, numbers and an FString, which moves by its bytes.
template <> struct IsRelocatable<FunctionBuildItem> : std::true_type
{
};

class FFunctionBuildList
{
public:
	// Returns the function that will run the body: the target of a body that
	// only forwards (the body is then dropped), or a new script function
	// that Build fills.
	VMFunction *AddFunction(PNamespace *gnspc, const VersionInfo &ver, PFunction *functype, FxExpression *code,
	    const FString &name, bool fromdecorate, int stateindex, int statecount, int lumpnum);
	// Compiles every queued body; errors are counted, never thrown, and every
	// body is tried. Empties the list and the node arena.
	void Build();

	unsigned Size() const { return mItems.Size(); }
	unsigned Capacity() const { return mItems.Max(); }

private:
	void BuildItem(FunctionBuildItem &item, FILE *dump, int &codesize, int &datasize);

	TArray<FunctionBuildItem> mItems;
};

extern FFunctionBuildList FunctionBuildList;
