#include "scripting/vm/vmframe.h"

#include "objects/dobject.h"
#include "scripting/vm/vmfunction.h"

thread_local VMFrameStack GlobalVMStack;

int VMFrameStack::Call(VMFunction *func, VMValue *params, int numparams, VMReturn *results, int numresults,
    VMException **)
{
	auto *native = dynamic_cast<VMNativeFunction *>(func);
	if (native == nullptr)
		return 0;
	return native->NativeCall(params, native->DefaultArgs, numparams, results, numresults);
}

namespace
{

// The object hooks of the class code: one parameter, the object, no results.
void CallObjectHook(VMFunction *func, DObject *self)
{
	VMValue param(static_cast<void *>(self), ATAG_OBJECT);
	GlobalVMStack.Call(func, &param, 1, nullptr, 0, nullptr);
}

struct FVMHooksInstaller
{
	FVMHooksInstaller()
	{
		VMHooks.CallObjectHook = CallObjectHook;
		VMHooks.DestroyAllFunctions = VMFunction::DestroyAll;
	}
} VMHooksInstaller;

} // namespace
