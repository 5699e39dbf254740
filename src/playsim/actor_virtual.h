#pragma once
// How native callers let script classes override a native operation: the
// slot of the operation's script declaration is looked up by name once per
// start of the actor classes, and each call then takes the function in the
// object's class's virtual table at that slot, if there is one.

#include <type_traits>

#include "objects/dobject.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmvirtualslot.h"
#include "scripting/vm/vmframe.h"

class PClass;
class VMFunction;


// The operation's arguments as cells after self: objects as object cells,
// names as their index.
inline VMValue OverrideArg(DObject *object)
{
	return VMValue(object);
}
inline VMValue OverrideArg(int value)
{
	return VMValue(value);
}
inline VMValue OverrideArg(double value)
{
	return VMValue(value);
}
inline VMValue OverrideArg(FName name)
{
	return VMValue(int(name.GetIndex()));
}

// Runs func with self and args and no result.
template<class... Args>
void CallOverride(VMFunction *func, DObject *self, Args... args)
{
	VMValue params[] = {VMValue(self), OverrideArg(args)...};
	GlobalVMStack.Call(func, params, int(sizeof...(Args)) + 1, nullptr, 0);
}

// Runs func with self and args and one result of type R (int, double or a pointer).
template<class R, class... Args>
R CallOverrideWithResult(VMFunction *func, DObject *self, Args... args)
{
	VMValue params[] = {VMValue(self), OverrideArg(args)...};
	R result{};
	VMReturn ret;
	if constexpr (std::is_pointer_v<R>)
		ret.PointerAt(reinterpret_cast<void **>(&result));
	else if constexpr (std::is_floating_point_v<R>)
		ret.FloatAt(&result);
	else
		ret.IntAt(&result);
	GlobalVMStack.Call(func, params, int(sizeof...(Args)) + 1, &ret, 1);
	return result;
}
