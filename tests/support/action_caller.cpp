/*
 * Packs the cells each kind of native expects and runs the native on the global VM stack.
 * CallMethod puts self before the arguments; CallAction puts self, invoker and the state info
 * before them. Both then go through one Call, which sets the native's implicit count and default
 * list before the call. The int-result Call wraps that Call with a VMReturn aimed at a local int.
 */
#include "support/action_caller.h"

#include <gtest/gtest.h>

#include "objects/dobject.h"
#include "playsim/actor.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"

int FActionCaller::Call(const char *cls, const char *name, std::vector<VMValue> cells, int implicit,
    const std::vector<VMValue> &defaults, int *result)
{
	int value = 0;
	VMReturn ret;
	// The native writes its integer result into value; when result is null, no VMReturn is passed
	// and value stays 0.
	ret.IntAt(&value);
	int written = Call(cls, name, std::move(cells), implicit, defaults, result != nullptr ? &ret : nullptr);
	if (result != nullptr)
		*result = value;
	return written;
}

int FActionCaller::Call(const char *cls, const char *name, std::vector<VMValue> cells, int implicit,
    const std::vector<VMValue> &defaults, VMReturn *ret, int numret)
{
	VMNativeFunction *func = Functions.Native(cls, name);
	if (func == nullptr)
	{
		// ADD_FAILURE records a non-fatal failure, so the test goes on and this call answers 0.
		ADD_FAILURE() << "no native " << cls << "." << name;
		return 0;
	}
	func->ImplicitArgs = uint8_t(implicit);
	// Sizing the list to the implicit count first puts the explicit defaults after it, so default
	// i lines up with argument cell implicit + i.
	func->DefaultArgs.Resize(unsigned(implicit));
	for (const VMValue &cell : defaults)
		func->DefaultArgs.Push(cell);
	// With no VMReturn the native is asked for no results, whatever numret says.
	return GlobalVMStack.Call(func, cells.data(), int(cells.size()), ret, ret != nullptr ? numret : 0);
}

int FActionCaller::CallMethod(const char *cls, const char *name, AActor *self, const std::vector<VMValue> &args,
    const std::vector<VMValue> &defaults, int *result)
{
	std::vector<VMValue> cells = {VMValue(static_cast<DObject *>(self))};
	cells.insert(cells.end(), args.begin(), args.end());
	return Call(cls, name, cells, 1, defaults, result);
}

int FActionCaller::CallAction(const char *cls, const char *name, AActor *self, AActor *invoker, FStateParamInfo *info,
    const std::vector<VMValue> &args, const std::vector<VMValue> &defaults)
{
	std::vector<VMValue> cells = {VMValue(static_cast<DObject *>(self)), VMValue(static_cast<DObject *>(invoker)),
	    VMValue(static_cast<void *>(info))};
	cells.insert(cells.end(), args.begin(), args.end());
	// The cast picks the VMReturn overload; a bare nullptr would match both Call overloads.
	return Call(cls, name, cells, 3, defaults, static_cast<VMReturn *>(nullptr));
}

int FActionCaller::CallMethod(const char *cls, const char *name, AActor *self, const std::vector<VMValue> &args,
    const std::vector<VMValue> &defaults, VMReturn *ret, int numret)
{
	std::vector<VMValue> cells = {VMValue(static_cast<DObject *>(self))};
	cells.insert(cells.end(), args.begin(), args.end());
	return Call(cls, name, cells, 1, defaults, ret, numret);
}

int FActionCaller::CallAction(const char *cls, const char *name, AActor *self, AActor *invoker, FStateParamInfo *info,
    const std::vector<VMValue> &args, const std::vector<VMValue> &defaults, VMReturn *ret, int numret)
{
	std::vector<VMValue> cells = {VMValue(static_cast<DObject *>(self)), VMValue(static_cast<DObject *>(invoker)),
	    VMValue(static_cast<void *>(info))};
	cells.insert(cells.end(), args.begin(), args.end());
	return Call(cls, name, cells, 3, defaults, ret, numret);
}
