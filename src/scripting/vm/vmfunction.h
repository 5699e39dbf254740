#pragma once
// Script-callable functions. A function lives in the class data arena: it
// is never freed on its own, its memory goes when the class system frees
// the arena at shutdown. Destroying one releases only what it owns.

#include <cstddef>
#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "scripting/vm/vm.h"

class PPrototype;

class VMFunction
{
public:
	explicit VMFunction(FName name = NAME_None);
	virtual ~VMFunction() = default;

	VMFunction(const VMFunction &) = delete;
	VMFunction &operator=(const VMFunction &) = delete;

	void *operator new(size_t size);
	// The arena keeps the memory; a delete only runs the destructor.
	void operator delete(void *) {}

	FName Name;
	PPrototype *Proto = nullptr;
	uint32_t VarFlags = 0; // EVarFlags
	// The slot in a class's virtual table, ~0u for a function that is not
	// virtual.
	unsigned VirtualIndex = ~0u;
	// The values of parameters the caller left out.
	TArray<VMValue> DefaultArgs;

	// Every function made, in order.
	static TArray<VMFunction *> AllFunctions;
	// Destroys every function in place and empties the list.
	static void DestroyAll();
};

// A function implemented by the engine.
class VMNativeFunction : public VMFunction
{
public:
	VMNativeFunction(VMNativeCall call, FName name) : VMFunction(name), NativeCall(call) {}

	VMNativeCall NativeCall;
};
