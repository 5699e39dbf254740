#pragma once
// Calls the engine's action natives as the virtual machine does: argument
// cells through VMFrameStack::Call, with the declared defaults of omitted
// arguments built by the test.

#include <vector>

#include "actors/states.h"
#include "core/name.h"
#include "scripting/vm/vm.h"
#include "support/native_records.h"

class AActor;
class PClass;

// Cells of the kinds the actions take.
inline VMValue NameCell(FName name)
{
	return VMValue(name.GetIndex());
}
inline VMValue ClassCell(PClass *cls)
{
	return VMValue(static_cast<void *>(cls));
}

// n declared defaults of zero: 0, 0.0, None, no sound, null all read as
// zero from the same cell.
inline std::vector<VMValue> ZeroCells(int n)
{
	return std::vector<VMValue>(size_t(n), VMValue(0));
}

class FActionCaller
{
public:
	// A plain method: cell 0 self, then the arguments. defaults are the
	// explicit arguments' declared defaults, from the first on; the call
	// passes only the first args.size() of them.
	int CallMethod(const char *cls, const char *name, AActor *self, const std::vector<VMValue> &args,
	    const std::vector<VMValue> &defaults, int *result = nullptr);
	// An action function: self, invoker, state information, then the
	// arguments.
	int CallAction(const char *cls, const char *name, AActor *self, AActor *invoker, FStateParamInfo *info,
	    const std::vector<VMValue> &args, const std::vector<VMValue> &defaults);

	// The same two, with the result slots the caller prepared (a state, a
	// bool, a double, an object), numret of them; null asks for no result.
	int CallMethod(const char *cls, const char *name, AActor *self, const std::vector<VMValue> &args,
	    const std::vector<VMValue> &defaults, VMReturn *ret, int numret = 1);
	int CallAction(const char *cls, const char *name, AActor *self, AActor *invoker, FStateParamInfo *info,
	    const std::vector<VMValue> &args, const std::vector<VMValue> &defaults, VMReturn *ret, int numret = 1);

private:
	int Call(const char *cls, const char *name, std::vector<VMValue> cells, int implicit,
	    const std::vector<VMValue> &defaults, int *result);
	int Call(const char *cls, const char *name, std::vector<VMValue> cells, int implicit,
	    const std::vector<VMValue> &defaults, VMReturn *ret, int numret = 1);

	FScopedFunctions Functions;
};
